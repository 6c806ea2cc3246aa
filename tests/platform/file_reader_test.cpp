/*
 * Checks the two ways FileReader reads a file: read() moves through it from the start, and
 * read_at() takes an offset and leaves that position alone. Both return the number of bytes they
 * got, and the end of the file is a short or empty result, not an error. A failed open is reported
 * through an error code, which describe_file_error() turns into text.
 */
#include "platform/file_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_path.h"
#include "support/temp_dir.h"

namespace tarvenix::platform {
namespace {

using test::TempDir;
using test::write_bytes;

// Cuts the buffer to the count that was read, so a short read shows as a shorter string.
std::string read_some(FileReader& reader, std::size_t size) {
    std::string buffer(size, '\0');
    std::error_code error;
    buffer.resize(reader.read(buffer.data(), size, error));
    EXPECT_FALSE(error) << error.message();
    return buffer;
}

std::string read_some_at(FileReader& reader, std::uint64_t offset, std::size_t size) {
    std::string buffer(size, '\0');
    std::error_code error;
    buffer.resize(reader.read_at(offset, buffer.data(), size, error));
    EXPECT_FALSE(error) << error.message();
    return buffer;
}

TEST(FileReader, ReadsSequentiallyToTheEnd) {
    TempDir dir;
    write_bytes(dir / "data.bin", std::string("hello\0world", 11));
    FileReader reader;
    std::error_code error;
    ASSERT_TRUE(reader.open(dir / "data.bin", error)) << error.message();
    EXPECT_EQ(reader.size(error), 11u);
    EXPECT_EQ(read_some(reader, 4), "hell");
    // Eleven bytes in steps of four come as 4, 4, 3 and then 0; the zero byte inside the file ends
    // nothing.
    EXPECT_EQ(read_some(reader, 4), std::string("o\0wo", 4));
    EXPECT_EQ(read_some(reader, 4), "rld");
    EXPECT_EQ(read_some(reader, 4), "");
}

TEST(FileReader, PositionedReadsLeaveTheSequentialPositionAlone) {
    TempDir dir;
    write_bytes(dir / "data.bin", "0123456789");
    FileReader reader;
    std::error_code error;
    ASSERT_TRUE(reader.open(dir / "data.bin", error)) << error.message();
    EXPECT_EQ(read_some(reader, 3), "012");
    EXPECT_EQ(read_some_at(reader, 7, 10), "789");  // short at the end, not an error
    EXPECT_EQ(read_some_at(reader, 20, 4), "");     // past the end
    // Continues at offset 3, although the reads between were at 7 and 20.
    EXPECT_EQ(read_some(reader, 3), "345");
}

TEST(FileReader, MissingFileFailsWithTheSystemsWordsAndThePath) {
    TempDir dir;
    const auto missing = dir / "absent.txt";
    FileReader reader;
    std::error_code error;
    EXPECT_FALSE(reader.open(missing, error));
    EXPECT_FALSE(reader.is_open());
    ASSERT_TRUE(error);
    const std::string text = describe_file_error(error, missing);
    const std::string suffix = ": " + path_to_utf8(missing);
    // The system's wording varies, so only the path at the end is compared. Some text must stand
    // before it, and the check also keeps the subtraction below from wrapping around.
    ASSERT_GT(text.size(), suffix.size() + 1);
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace
}  // namespace tarvenix::platform
