/*
 * Feeds a file block by block through one OpenSSL digest context and spells the finished digest as
 * hexadecimal text.
 */
#include "security/sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "security/file_stream.h"

namespace tarvenix::security {

namespace {

// Lets the unique_ptr in sha256_file free the context on every way out, the throws in its read
// loop included.
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The high half of a byte comes first, so 0x3a gives "3a" and a digest of 32 bytes gives 64
// characters.
std::string to_hex(const unsigned char* bytes, unsigned int size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        text.push_back(DIGITS[bytes[i] >> 4]);
        text.push_back(DIGITS[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace

std::string sha256_file(const std::filesystem::path& path) {
    FileStream reader(path);
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available in the cryptography library.");
    }
    std::vector<unsigned char> block(SHA256_BLOCK_BYTES);
    for (;;) {
        const std::size_t got = reader.read(block.data(), block.size());
        if (got == 0) {
            break;
        }
        // Only the `got` bytes just read are hashed, as a short last block leaves bytes of the
        // previous one behind it.
        if (EVP_DigestUpdate(context.get(), block.data(), got) != 1) {
            throw std::runtime_error("SHA-256 computation failed.");
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digest_size) != 1) {
        throw std::runtime_error("SHA-256 computation failed.");
    }
    return to_hex(digest, digest_size);
}

}  // namespace tarvenix::security
