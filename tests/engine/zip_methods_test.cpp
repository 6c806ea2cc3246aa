// What the ZIP checks take as proof that an entry's data is intact: LZMA entries without an end marker,
// Zstandard and XZ entries decoded and their CRC-32 checked (and kept by a repair), a method without a
// decoder named by the scan instead of passing unread in silence, and directory fields that say more
// than the intact data holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "engine/zip_reader.h"
#include "engine/zip_repair.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::FixtureEntry;
using test::TempDir;
using test::write_bytes;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using Lines = std::vector<std::string>;
LogCallback collect(Lines& lines) {
    return [&lines](const std::string& line) { lines.push_back(line); };
}

// Text that compresses, long enough to span several read blocks when asked.
std::string sample_text(std::size_t size) {
    std::string text;
    for (std::uint32_t i = 0; text.size() < size; ++i) {
        text += "line " + std::to_string(i * 2654435761u % 100000) + " of the sample\n";
    }
    text.resize(size);
    return text;
}

// The ZIP form of an LZMA entry: version, properties length, properties, raw LZMA1 stream, here without
// the end marker (liblzma's LZMA1EXT encoder leaves it out unless asked).
std::string lzma_without_end_marker(const std::string& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 16;
    options.ext_flags = 0;
    options.ext_size_low = 0;
    options.ext_size_high = 0;
    lzma_filter classic[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::string payload = {9, 20, 5, 0};
    std::uint8_t properties[5];
    EXPECT_EQ(lzma_properties_encode(&classic[0], properties), LZMA_OK);
    payload.append(reinterpret_cast<const char*>(properties), 5);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    std::size_t written = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()),
                                     data.size(), reinterpret_cast<std::uint8_t*>(out.data()), &written,
                                     out.size()),
              LZMA_OK);
    out.resize(written);
    return payload + out;
}

std::string zstd_frame(const std::string& data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const std::size_t written = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    EXPECT_EQ(ZSTD_isError(written), 0u);
    out.resize(written);
    return out;
}

std::string xz_stream(const std::string& data) {
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    std::size_t written = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                      reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                                      reinterpret_cast<std::uint8_t*>(out.data()), &written, out.size()),
              LZMA_OK);
    out.resize(written);
    return out;
}

FixtureEntry encoded_entry(const std::string& name, const std::string& data, std::uint16_t method,
                           const std::string& payload) {
    FixtureEntry entry{name, data, false};
    entry.method_override = method;
    entry.raw_payload = payload;
    return entry;
}

std::string entry_data(const fs::path& archive, std::size_t index, ZipEntryFailure& failure) {
    ZipReader reader;
    const platform::Outcome opened = reader.open(archive);
    EXPECT_TRUE(opened.ok()) << opened.message();
    std::string data;
    failure = reader
                  .read_entry(reader.entries().at(index),
                              [&](const unsigned char* bytes, std::size_t size) {
                                  data.append(reinterpret_cast<const char*>(bytes), size);
                                  return true;
                              })
                  .failure;
    return data;
}

// check_zip's verdict, after checking that the scan's own check (the archive read once into memory)
// gives the same one word for word.
std::optional<std::string> verdict(const fs::path& archive) {
    const auto message = check_zip(archive);
    const auto scanned = inspect_file(archive);
    EXPECT_EQ(scanned ? std::optional<std::string>(scanned->message) : std::nullopt, message) << archive;
    return message;
}

TEST(ZipLzma, EntriesWithoutAnEndMarkerEndAtTheirSize) {
    struct Case {
        const char* label;
        std::size_t size;
        std::uint16_t flags;  // bit 1: the writer says an end marker follows
        std::size_t padding;  // zero bytes after the stream, inside the entry's compressed size
    };
    // Without a marker the decoder cannot tell where the stream ends: given more input it decodes on,
    // past the data. The declared size is the end.
    const Case cases[] = {
        {"one byte", 1, 0, 0},
        {"short text", 1380, 0, 0},
        {"several read blocks", 3u << 20, 0, 0},
        {"flag set, marker left out by the writer", 200000, 0x2, 0},
        {"bytes after the stream", 1380, 0, 16},
        {"bytes after the stream, several read blocks", 3u << 20, 0, 64},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string text = sample_text(c.size);
        FixtureEntry entry =
            encoded_entry("n.txt", text, 14, lzma_without_end_marker(text) + std::string(c.padding, '\0'));
        entry.extra_flags = c.flags;
        write_bytes(dir / "lzma.zip", build_zip({entry, {"d.txt", "deflated"}}));
        EXPECT_EQ(verdict(dir / "lzma.zip"), std::nullopt) << c.label;
        ZipEntryFailure failure;
        EXPECT_EQ(entry_data(dir / "lzma.zip", 0, failure), text) << c.label;
        EXPECT_EQ(failure, ZipEntryFailure::none) << c.label;

        // The same stream under a wrong CRC-32 is still found.
        entry.wrong_crc = true;
        write_bytes(dir / "bad.zip", build_zip({entry}));
        EXPECT_EQ(verdict(dir / "bad.zip"), "The ZIP archive is corrupted at entry: n.txt") << c.label;
    }
}

TEST(ZipMethods, ZstandardAndXzAreDecodedAndChecked) {
    struct Case {
        const char* label;
        std::uint16_t method;
        std::string (*encode)(const std::string&);
    };
    const Case cases[] = {{"zstd", 93, zstd_frame}, {"xz", 95, xz_stream}};
    TempDir dir;
    for (const auto& c : cases) {
        for (const std::size_t size : {std::size_t{0}, std::size_t{5000}, std::size_t{3u << 20}}) {
            const std::string text = sample_text(size);
            const std::string payload = c.encode(text);
            const std::string label = std::string(c.label) + " of " + std::to_string(size) + " bytes";
            write_bytes(dir / "m.zip", build_zip({encoded_entry("m.txt", text, c.method, payload)}));
            EXPECT_EQ(verdict(dir / "m.zip"), std::nullopt) << label;
            ZipEntryFailure failure;
            EXPECT_EQ(entry_data(dir / "m.zip", 0, failure), text) << label;
            EXPECT_EQ(failure, ZipEntryFailure::none) << label;
            if (size == 0) {
                continue;
            }

            // Damage: a wrong CRC-32, a size the data does not have, a cut stream, changed bytes.
            FixtureEntry entry = encoded_entry("m.txt", text, c.method, payload);
            entry.wrong_crc = true;
            write_bytes(dir / "m.zip", build_zip({entry}));
            EXPECT_EQ(verdict(dir / "m.zip"), "The ZIP archive is corrupted at entry: m.txt") << label;

            entry = encoded_entry("m.txt", text, c.method, payload);
            entry.declared_size = size - 1;
            write_bytes(dir / "m.zip", build_zip({entry}));
            EXPECT_EQ(verdict(dir / "m.zip"), "The ZIP archive is corrupted at entry: m.txt") << label;

            entry = encoded_entry("m.txt", text, c.method, payload);
            entry.truncate_stream = payload.size() / 3;
            write_bytes(dir / "m.zip", build_zip({entry}));
            const auto cut = verdict(dir / "m.zip");
            ASSERT_TRUE(cut) << label;
            EXPECT_THAT(*cut, HasSubstr("m.txt")) << label;

            std::string flipped = payload;
            flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
            write_bytes(dir / "m.zip", build_zip({encoded_entry("m.txt", text, c.method, flipped)}));
            EXPECT_TRUE(verdict(dir / "m.zip")) << label;
        }
    }
}

// Several Zstandard frames one after the other, as a writer that flushes by frame leaves them, are one
// entry's data.
TEST(ZipMethods, ConcatenatedZstandardFramesAreOneEntry) {
    const std::string first = sample_text(70000);
    const std::string second = sample_text(1000);
    TempDir dir;
    write_bytes(
        dir / "f.zip",
        build_zip({encoded_entry("f.txt", first + second, 93, zstd_frame(first) + zstd_frame(second))}));
    EXPECT_EQ(verdict(dir / "f.zip"), std::nullopt);
}

// A repair decodes Zstandard and XZ entries like any other: the intact ones are kept (re-encoded with
// Deflate, as every rebuilt entry is), the damaged Deflate one is dropped.
TEST(ZipMethods, ARepairKeepsIntactZstandardAndXzEntries) {
    const std::string zstd_text = sample_text(90000);
    const std::string xz_text = sample_text(40000);
    TempDir dir;
    const auto archive = dir / "mixed.zip";
    write_bytes(archive, build_zip({{"gone.txt", sample_text(3000), true, true},
                                    encoded_entry("z.txt", zstd_text, 93, zstd_frame(zstd_text)),
                                    encoded_entry("x.txt", xz_text, 95, xz_stream(xz_text))}));
    EXPECT_EQ(verdict(archive), "The ZIP archive is corrupted at entry: gone.txt");
    Lines lines;
    ASSERT_TRUE(repair_zip(archive, dir / "bk", collect(lines)));
    EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: gone.txt"));
    EXPECT_THAT(lines, Not(Contains("[!] Skipping corrupted entry: z.txt")));
    EXPECT_EQ(verdict(archive), std::nullopt);
    ZipReader reader;
    const platform::Outcome opened = reader.open(archive);
    ASSERT_TRUE(opened.ok()) << opened.message();
    ASSERT_EQ(reader.entries().size(), 2u);
    EXPECT_EQ(reader.entries()[0].name, "z.txt");
    EXPECT_EQ(reader.entries()[1].name, "x.txt");
    ZipEntryFailure failure;
    EXPECT_EQ(entry_data(archive, 0, failure), zstd_text);
    EXPECT_EQ(entry_data(archive, 1, failure), xz_text);
}

// A repair carries over an entry without a decoder only when nothing shows it unsound: an encrypted one
// (AES is method 99) is skipped, whatever its method, and the rest is rebuilt.
TEST(ZipMethods, ARepairSkipsAnEncryptedEntryWithoutADecoder) {
    TempDir dir;
    FixtureEntry aes = encoded_entry("secret.txt", "secret", 99, "opaque AES bytes");
    aes.encrypted = true;
    write_bytes(dir / "aes.zip", build_zip({aes, {"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    Lines lines;
    ASSERT_TRUE(repair_zip(dir / "aes.zip", dir / "bk", collect(lines)));
    EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: secret.txt"));
    EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: b.txt"));
    ZipReader reader;
    const platform::Outcome opened = reader.open(dir / "aes.zip");
    ASSERT_TRUE(opened.ok()) << opened.message();
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(reader.entries()[0].name, "a.txt");
}

// A method without a decoder still passes (nothing shows its data damaged), but the scan says which
// entry of which archive it did not check, with the name escaped like every outside text.
TEST(ZipMethods, TheScanNamesAnEntryItCouldNotCheck) {
    TempDir dir;
    FixtureEntry ppmd = encoded_entry("p\nforged.bin", "ppmd data", 98, "opaque PPMd bytes");
    write_bytes(dir / "in/ppmd.zip", build_zip({{"a.txt", "alpha"}, ppmd}));
    Lines lines;
    const auto issues = scan_folder(dir / "in", collect(lines));
    EXPECT_TRUE(issues.empty());
    EXPECT_THAT(lines, Contains("[i] Entry not checked (compression method 98 has no decoder here): "
                                "p\\nforged.bin in " +
                                (dir / "in/ppmd.zip").string()));

    // One line per unchecked entry, before the finding of a damaged one later in the archive.
    write_bytes(dir / "in/ppmd.zip", build_zip({ppmd, {"b.txt", "beta", true, true}}));
    lines.clear();
    ASSERT_EQ(scan_folder(dir / "in", collect(lines)).size(), 1u);
    const auto note = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("[i] Entry not", 0) == 0;
    });
    const auto finding =
        std::find(lines.begin(), lines.end(), "[!] Corrupted ZIP: " + (dir / "in/ppmd.zip").string());
    ASSERT_NE(note, lines.end());
    ASSERT_NE(finding, lines.end());
    EXPECT_LT(note, finding);

    // Entries that are decoded get no such line.
    const std::string text = sample_text(4000);
    write_bytes(dir / "in/ppmd.zip", build_zip({encoded_entry("z.txt", text, 93, zstd_frame(text))}));
    lines.clear();
    EXPECT_TRUE(scan_folder(dir / "in", collect(lines)).empty());
    EXPECT_THAT(lines, Not(Contains(HasSubstr("[i] Entry not checked"))));
}

// Offsets of the central directory's records in an archive built by build_zip.
std::vector<std::size_t> central_records(const std::string& archive) {
    std::vector<std::size_t> found;
    for (auto at = archive.find("PK\x01\x02"); at != std::string::npos;
         at = archive.find("PK\x01\x02", at + 4)) {
        found.push_back(at);
    }
    return found;
}

void put16_at(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put32_at(std::string& bytes, std::size_t at, std::uint32_t value) {
    put16_at(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16_at(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// One wrong field in the directory where the data is intact: the data decides. The uncompressed size in
// the directory larger than what the stream holds is not damage when the data ends at the local
// header's size with the right CRC-32; neither is a last record whose comment length runs past the
// directory. What the data contradicts stays damage.
TEST(ZipHeaders, TheDataDecidesWhenOneDirectoryFieldSaysMore) {
    const std::string text = sample_text(20000);
    struct Case {
        const char* label;
        bool deflate;
        std::optional<std::uint64_t> both_headers_size;  // the size in both headers, when not the data's
        std::uint32_t central_size_added;
        std::uint16_t last_comment_length;  // claimed for the last record (it has no comment)
        bool first_record_comment = false;  // the comment length claimed for the first record instead
        std::optional<std::string> message;
    };
    const std::string corrupted = "The ZIP archive is corrupted at entry: b.txt";
    const Case cases[] = {
        {"directory size larger, deflate", true, std::nullopt, 100, 0, false, std::nullopt},
        {"directory size larger, stored", false, std::nullopt, 100, 0, false, std::nullopt},
        {"directory size far larger", true, std::nullopt, 1u << 30, 0, false, std::nullopt},
        {"last comment longer than the directory", true, std::nullopt, 0, 40, false, std::nullopt},
        {"both headers larger than the data", true, text.size() + 100, 0, 0, false, corrupted},
        {"both headers smaller than the data", true, text.size() - 1, 0, 0, false, corrupted},
        {"directory size smaller", true, std::nullopt, 0xFFFFFFFFu, 0, false, corrupted},
        {"first comment eats the next record", true, std::nullopt, 0, 40, true,
         std::string(ZIP_INVALID_STRUCTURE)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        FixtureEntry entry{"b.txt", text, c.deflate};
        entry.declared_size = c.both_headers_size;
        std::string bytes = build_zip({{"a.txt", "alpha"}, entry});
        const auto records = central_records(bytes);
        ASSERT_EQ(records.size(), 2u);
        if (c.central_size_added != 0) {
            // 0xFFFFFFFF wraps around: one less than the data's size.
            put32_at(bytes, records[1] + 24, static_cast<std::uint32_t>(text.size() + c.central_size_added));
        }
        if (c.last_comment_length != 0) {
            put16_at(bytes, records[c.first_record_comment ? 0 : 1] + 32, c.last_comment_length);
        }
        write_bytes(dir / "h.zip", bytes);
        EXPECT_EQ(verdict(dir / "h.zip"), c.message) << c.label;
        if (!c.message) {
            ZipEntryFailure failure;
            EXPECT_EQ(entry_data(dir / "h.zip", 1, failure), text) << c.label;
            EXPECT_EQ(failure, ZipEntryFailure::none) << c.label;
        }
    }
}

}  // namespace
}  // namespace tarvenix
