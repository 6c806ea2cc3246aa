/*
 * Checks sha256_file() against published digests, against OpenSSL's one-shot SHA256() for sizes
 * around the read block, and for its error on paths that cannot be read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <system_error>

#include "security/sha256.h"
#include "support/temp_dir.h"

namespace tarvenix {

using namespace tarvenix::security;
namespace {

using test::TempDir;

std::string reference_digest(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char text[2 * SHA256_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        // Each call writes two digits and a terminator that the next call overwrites; the last
        // terminator lands at index 64 of the 65 bytes.
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    }
    return text;
}

TEST(Sha256FileTest, DigestsMatchKnownValuesAcrossBlockBoundaries) {
    TempDir dir;
    EXPECT_EQ(sha256_file([&] {
                  test::write_bytes(dir / "empty", "");
                  return dir / "empty";
              }()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    test::write_bytes(dir / "abc", "abc");
    EXPECT_EQ(sha256_file(dir / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    for (const std::size_t size :
         {SHA256_BLOCK_BYTES - 1, SHA256_BLOCK_BYTES, SHA256_BLOCK_BYTES + 1, 3 * SHA256_BLOCK_BYTES + 5}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // 31 * i alone repeats every 256 bytes. Adding i / 4099 shifts the pattern: byte 0 is
            // 0, but byte 4352, a multiple of 256, is 1.
            bytes[i] = static_cast<char>(i * 31 + i / 4099);
        }
        test::write_bytes(dir / "data", bytes);
        EXPECT_EQ(sha256_file(dir / "data"), reference_digest(bytes));
    }
}

TEST(Sha256FileTest, UnreadableFileRaisesErrorNamingIt) {
    TempDir dir;
    // A directory exists and can often be opened on POSIX systems, failing only when read, so it
    // tests a different step from the missing file.
    for (const auto& path : {dir / "missing", dir.path()}) {
        SCOPED_TRACE(path.string());
        try {
            sha256_file(path);
            ADD_FAILURE() << "no error raised";
        } catch (const std::system_error& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(path.string()));
        }
    }
}

}  // namespace
}  // namespace tarvenix
