/*
 * Runs the checks for readability, images, text and ZIP archives on small files built byte by byte
 * in a temporary folder. The checks answer with an optional message: empty means the file passed,
 * a text says what is wrong. Most tests are tables whose rows are written to one reused path,
 * checked, and labelled in the failure output. The ZIP tests take a valid archive from build_zip
 * and damage one property at a time, so that the expected message can be traced to that property.
 */
#include "engine/file_checks.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix {
namespace {

using test::build_zip;
using test::FixtureEntry;
using test::TempDir;
using test::write_bytes;

TEST(Extensions, LastExtensionLowerCased) {
    // A leading dot does not start an extension, and a dot in a folder name does not count, so
    // .hidden and dir.d/file both give an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"photo.backup.JPG", ".jpg"}, {"archive.tar.gz", ".gz"}, {".hidden", ""}, {"noext", ""},
        {"dir.d/file", ""},           {"Notes.TXT", ".txt"},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(lower_extension(name), extension) << name;
    }
    EXPECT_TRUE(is_probably_image("PHOTO.JPG"));
    EXPECT_FALSE(is_probably_image("scan.tif"));
    EXPECT_TRUE(is_probably_text("settings.YAML"));
    EXPECT_FALSE(is_probably_text("readme.md"));
}

TEST(CanReadFile, ReadsWholeFilesAndNamesThePathOnFailure) {
    TempDir dir;
    write_bytes(dir / "empty.bin", "");
    // The odd 17 bytes keep the size from being a multiple of any power-of-two buffer, so the last
    // read is a short one that must not pass for a failure.
    write_bytes(dir / "big.bin", std::string(3 * 1024 * 1024 + 17, 'x'));
    EXPECT_FALSE(can_read_file(dir / "empty.bin"));
    EXPECT_FALSE(can_read_file(dir / "big.bin"));

    const auto missing = can_read_file(dir / "gone.bin");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("gone.bin"), std::string::npos);

    std::filesystem::create_directory(dir / "folder");
    // On POSIX systems a folder can be opened for reading and fails at the first read, so a
    // successful open is not enough proof.
    ASSERT_TRUE(can_read_file(dir / "folder"));
}

struct ImageCase {
    const char* label;
    // A std::string rather than a C string, because some headers contain zero bytes and need an
    // explicit length.
    std::string header;
    std::optional<std::string> format;
};

TEST(DetectImageFormat, SignaturesInOrder) {
    // WEBP is told from other RIFF files by bytes 8 to 11, so the 11-byte row ends one byte too
    // early to match. GIF88a shows that the version digits count as well.
    const ImageCase cases[] = {
        {"jpeg", "\xFF\xD8\xFF\xE0rest", "jpeg"},
        {"png", "\x89PNG\r\n\x1A\n....", "png"},
        {"gif87", "GIF87a..", "gif"},
        {"gif89", "GIF89a..", "gif"},
        {"gif88 fails", "GIF88a..", std::nullopt},
        {"bmp", "BM......", "bmp"},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
        {"riff not webp", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
        {"riff too short", std::string("RIFF\x10\0\0\0WEB", 11), std::nullopt},
        {"tiff little", std::string("II*\0", 4), "tiff"},
        {"tiff big", std::string("MM\0*", 4), "tiff"},
        {"empty", "", std::nullopt},
        {"text", "hello world", std::nullopt},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The name stays image.png for every row: a JPEG or TIFF header under it passes, so the
        // content decides and not whether it fits the extension.
        const auto path = dir / "image.png";
        write_bytes(path, c.header);
        EXPECT_EQ(detect_image_format(path), c.format) << c.label;
        EXPECT_EQ(check_image(path).has_value(), !c.format.has_value()) << c.label;
    }
    // A file that cannot be opened gets the same message as a bad header, unlike in check_text.
    EXPECT_EQ(check_image(dir / "missing.png"), std::string(IMAGE_HEADER_INVALID));
}

TEST(CheckText, StrictUtf8AcrossReadBlocks) {
    TempDir dir;
    // One byte short of 1 MiB, so that E2 is the last byte of the first MiB and 82 AC open the
    // next. The decoder must carry the unfinished sequence over, and must reject it if the file
    // ends before it is complete, as in the last row.
    const std::string block(1024 * 1024 - 1, 'a');
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"\xEF\xBB\xBFwith bom", true},
        {"\xFF\xFEh\0i\0", false},
        {std::string("nul\0inside", 10), true},
        {"ends inside \xE2\x82", false},
        {block + "\xE2\x82\xAC tail", true},  // the sequence straddles the first 1 MiB block
        {block + "\xE2\x82", false},
    };
    for (const auto& [bytes, valid] : cases) {
        write_bytes(dir / "notes.log", bytes);
        const auto message = check_text(dir / "notes.log");
        if (valid) {
            // The cut at 20 bytes keeps the rows with a whole block from flooding the output.
            EXPECT_FALSE(message) << bytes.substr(0, 20);
        } else {
            EXPECT_EQ(message, std::string(TEXT_NOT_UTF8)) << bytes.substr(0, 20);
        }
    }
    const auto missing = check_text(dir / "gone.txt");
    ASSERT_TRUE(missing);
    // A read failure must stay distinguishable from bad encoding.
    EXPECT_NE(*missing, TEXT_NOT_UTF8);
}

struct ZipCase {
    const char* label;
    std::vector<FixtureEntry> entries;
    std::optional<std::string> message;  // exact message, or nullopt for a pass
    // When set, it takes precedence and the message field is not looked at, which is why those
    // rows leave it as nullopt.
    const char* contains = nullptr;      // for decompressor descriptions
};

TEST(CheckZip, FirstBadEntryInDirectoryOrder) {
    const std::string text(5000, 'z');
    // As the labels show, the values after name and contents switch on, in order: deflate instead
    // of stored, a wrong CRC, a bad local signature, a different local name, truncation,
    // encryption and another method number. With two bad entries, the earlier one is reported.
    const ZipCase cases[] = {
        {"healthy", {{"a.txt", "alpha"}, {"b/b.txt", text}, {"c.bin", "stored", false}}, std::nullopt},
        {"no entries", {}, std::nullopt},
        {"second crc wrong, third too",
         {{"a.txt", "alpha"}, {"b.txt", text, true, true}, {"c.txt", "x", true, true}},
         "The ZIP archive is corrupted at entry: b.txt"},
        {"stored crc wrong",
         {{"s.bin", "stored", false, true}},
         "The ZIP archive is corrupted at entry: s.bin"},
        {"bad local signature",
         {{"a.txt", "alpha"}, {"b.txt", "beta", true, false, true}},
         "The ZIP archive is corrupted at entry: b.txt"},
        {"local name differs",
         {{"a.txt", "alpha", true, false, false, "A.txt"}},
         "The ZIP archive is corrupted at entry: a.txt"},
        {"truncated deflate stream", {{"t.txt", text, true, false, false, "", 3}}, std::nullopt, "t.txt"},
        {"encrypted", {{"e.txt", "secret", true, false, false, "", 0, true}}, std::nullopt, "password"},
        // Nothing shows the data of a method without a decoder damaged: the archive is not called corrupted.
        {"method without a decoder",
         {{"m.bin", "data", false, false, false, "", 0, false, 99}},
         std::nullopt},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "archive.zip";
        write_bytes(path, build_zip(c.entries));
        const auto message = check_zip(path);
        if (c.contains != nullptr) {
            ASSERT_TRUE(message) << c.label;
            EXPECT_NE(message->find(c.contains), std::string::npos) << c.label << ": " << *message;
            // Searching backwards from position 0 can match at the very start alone, so this
            // asserts that the message does not begin with those words.
            EXPECT_EQ(message->rfind("The ZIP archive is corrupted", 0), std::string::npos) << c.label;
        } else {
            EXPECT_EQ(message, c.message) << c.label;
        }
    }
}

TEST(CheckZip, StructureFailures) {
    TempDir dir;
    const std::string good = build_zip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    // The end record is 22 bytes long. The third row drops the 8 bytes before it, so the record is
    // intact but describes a directory that is now too short; the fourth leaves just 12 bytes of
    // the record.
    const std::pair<const char*, std::string> cases[] = {
        {"zero bytes", ""},
        {"not an archive", "just some text that is long enough to hold an end record"},
        {"directory cut off", good.substr(0, good.size() - 30) + good.substr(good.size() - 22)},
        {"end record only half there", good.substr(0, good.size() - 10)},
    };
    for (const auto& [label, bytes] : cases) {
        write_bytes(dir / "bad.zip", bytes);
        EXPECT_EQ(check_zip(dir / "bad.zip"), std::string(ZIP_INVALID_STRUCTURE)) << label;
    }
}

TEST(CheckZip, EntryDataRunningIntoTheNextEntryIsCorruption) {
    // The first entry's compressed size is enlarged in the central directory so its data would overlap
    // the second entry's local header.
    std::string bytes = build_zip({{"a.bin", "aaaa", false}, {"b.bin", "bbbb", false}});
    // Neither entry's contents hold this signature, so the first match is the directory header of
    // a.bin.
    const auto directory = bytes.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    // Sizes are 4-byte little-endian fields, so writing the low byte turns 4 into 40. Both sizes
    // change together because a stored entry with two different sizes would be wrong for another
    // reason.
    bytes[directory + 20] = 40;  // compressed size
    bytes[directory + 24] = 40;  // uncompressed size
    TempDir dir;
    write_bytes(dir / "overlap.zip", bytes);
    EXPECT_EQ(check_zip(dir / "overlap.zip"), "The ZIP archive is corrupted at entry: a.bin");
}

TEST(CheckZip, ReadsZip64Archives) {
    TempDir dir;
    write_bytes(dir / "big.zip", build_zip({{"a.txt", "alpha"}, {"b.bin", "beta", false}}, true));
    EXPECT_FALSE(check_zip(dir / "big.zip"));
    // The same archive with a wrong CRC proves that entry data is really read through the ZIP64
    // records, and that the pass above is not just a skipped check.
    write_bytes(dir / "big.zip", build_zip({{"a.txt", "alpha"}, {"b.bin", "beta", false, true}}, true));
    EXPECT_EQ(check_zip(dir / "big.zip"), "The ZIP archive is corrupted at entry: b.bin");
}

// A bzip2 stream of 1 MiB of zero bytes (45 bytes): the same few bytes with more rounds would expand
// to gigabytes, so an entry that yields more than its declared size must stop being read right there.
const std::string BZIP2_MEBIBYTE_OF_ZEROS(
    "\x42\x5a\x68\x39\x31\x41\x59\x26\x53\x59\x38\x57\x1c\xe5\x00\x08\x08\x40\x00\xc0\x04\x00\x08"
    "\x20\x00\x30\xcc\x05\x29\xa6\x08\x06\xc4\x20\x1e\x2e\xe4\x8a\x70\xa1\x20\x70\xae\x39\xca",
    45);

TEST(CheckZip, OtherMethodsStopAtTheDeclaredSize) {
    TempDir dir;
    FixtureEntry entry{"zeros.bin", std::string(1 << 20, '\0'), false};
    entry.method_override = 12;  // bzip2, read through libzip
    // The payload is already compressed, while the CRC and the size have to describe the 1,048,576
    // zeros for the first check to pass.
    entry.raw_payload = BZIP2_MEBIBYTE_OF_ZEROS;
    write_bytes(dir / "bz.zip", build_zip({entry}));
    EXPECT_FALSE(check_zip(dir / "bz.zip"));

    // The CRC matches the whole stream; only the declared size is wrong, too small and then too large.
    entry.declared_size = 10;
    write_bytes(dir / "bz.zip", build_zip({entry}));
    // Output beyond the tenth byte is enough to call the entry corrupted.
    EXPECT_EQ(check_zip(dir / "bz.zip"), "The ZIP archive is corrupted at entry: zeros.bin");
    entry.declared_size = (1 << 20) + 1;
    write_bytes(dir / "bz.zip", build_zip({entry}));
    // Here the stream ends one byte before the declared 1,048,577.
    EXPECT_EQ(check_zip(dir / "bz.zip"), "The ZIP archive is corrupted at entry: zeros.bin");
}

TEST(CheckZip, ReadsArchivesWithPrependedData) {
    TempDir dir;
    // The prefix is added after the archive is built, so its recorded offsets are 13 bytes too
    // small and the reader has to shift them.
    write_bytes(dir / "sfx.zip", "MZ-stub-bytes" + build_zip({{"a.txt", "alpha"}}));
    EXPECT_FALSE(check_zip(dir / "sfx.zip"));
}

}  // namespace
}  // namespace tarvenix
