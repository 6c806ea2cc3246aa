// bzip2 entries (method 12) are judged by the same reader as every other method: in the forms that reader
// accepts for Deflate (an end record that miscounts its entries, a stub prepended to the archive) a
// healthy bzip2 entry passes, a damaged one is named, and a repair keeps the intact ones.
#include <bzlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "engine/zip_reader.h"
#include "engine/zip_repair.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::FixtureEntry;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using Lines = std::vector<std::string>;

std::string sample_text(std::size_t size) {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i) {
        text += "bzip2 line " + std::to_string(i * 2654435761u % 100000) + "\n";
    }
    text.resize(size);
    return text;
}

std::string bzip2_stream(const std::string& data) {
    std::string out(data.size() + data.size() / 100 + 600, '\0');
    auto size = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                       static_cast<unsigned>(data.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

FixtureEntry bzip2_entry(const std::string& name, const std::string& data) {
    FixtureEntry entry{name, data, false};
    entry.method_override = 12;
    entry.raw_payload = bzip2_stream(data);
    return entry;
}

// The forms of one archive built by build_zip (end record last, no comment).
enum class Form { plain, entry_count_lower, prepended_stub };

std::string in_form(std::string archive, Form form) {
    const std::size_t end = archive.size() - 22;
    switch (form) {
        case Form::plain:
            return archive;
        case Form::entry_count_lower:
            for (const std::size_t at : {end + 8, end + 10}) {
                archive[at] = static_cast<char>(archive[at] - 1);
            }
            return archive;
        case Form::prepended_stub:
            return "MZ" + std::string(4094, '\x90') + archive;
    }
    return archive;
}

// A short stand-in for a large text in failure messages: its size and CRC-32.
std::string digest(const std::string& data) {
    return std::to_string(data.size()) + " bytes, CRC-32 " +
           std::to_string(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// The digest of every entry's data as the engine's reader gives it, by name; a failure is recorded
// instead.
std::map<std::string, std::string> contents(const fs::path& archive) {
    ZipReader reader;
    const platform::Outcome opened = reader.open(archive);
    EXPECT_TRUE(opened.ok()) << opened.message();
    std::map<std::string, std::string> found;
    for (const auto& entry : reader.entries()) {
        std::string data;
        const auto result = reader.read_entry(entry, [&](const unsigned char* bytes, std::size_t size) {
            data.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        });
        found[entry.name] =
            result.failure == ZipEntryFailure::none ? digest(data) : "(failed: " + result.description + ")";
    }
    return found;
}

struct FormCase {
    const char* label;
    Form form;
};

const FormCase FORMS[] = {
    {"plain", Form::plain},
    {"an end record that counts one entry too few", Form::entry_count_lower},
    {"a 4 KiB stub before the archive", Form::prepended_stub},
};

TEST(ZipBzip2, HealthyEntriesPassInEveryFormTheReaderAccepts) {
    const std::string a_text = sample_text(5000);
    const std::string b_text = sample_text(300000);  // several bzip2 blocks' worth of output
    for (const auto& form : FORMS) {
        SCOPED_TRACE(form.label);
        TempDir dir;
        const auto archive = dir / "tree/data.zip";
        const std::string bytes =
            in_form(build_zip({{"a.txt", a_text}, bzip2_entry("b.txt", b_text)}), form.form);
        write_bytes(archive, bytes);
        EXPECT_EQ(check_zip(archive), std::nullopt);
        EXPECT_FALSE(inspect_file(archive).has_value());
        const std::map<std::string, std::string> expected = {{"a.txt", digest(a_text)},
                                                             {"b.txt", digest(b_text)}};
        EXPECT_EQ(contents(archive), expected);

        // Nothing to repair: the archive is left as it is.
        testing::internal::CaptureStdout();
        EXPECT_EQ(folder_repair(dir / "tree", dir / "report.txt", dir / "bk"), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr("[+] No issues found in the scanned folder."));
        EXPECT_TRUE(read_bytes(archive) == bytes) << "the archive was changed";
    }
}

// Damage to a bzip2 entry is found by its own decoder or CRC-32, whatever the archive's form.
TEST(ZipBzip2, DamagedEntriesAreNamed) {
    const std::string text = sample_text(20000);
    struct Damage {
        const char* label;
        FixtureEntry entry;
        const char* message_start;
    };
    FixtureEntry wrong_crc = bzip2_entry("b.txt", text);
    wrong_crc.wrong_crc = true;
    FixtureEntry truncated = bzip2_entry("b.txt", text);
    truncated.truncate_stream = 40;
    FixtureEntry flipped = bzip2_entry("b.txt", text);
    flipped.raw_payload[flipped.raw_payload.size() / 2] ^= 0x10;
    FixtureEntry not_bzip2 = bzip2_entry("b.txt", text);
    not_bzip2.raw_payload[0] = 'X';
    FixtureEntry longer = bzip2_entry("b.txt", text);  // the stream holds more than the headers declare
    longer.declared_size = text.size() - 10;
    const Damage damages[] = {
        {"wrong CRC-32", wrong_crc, "The ZIP archive is corrupted at entry: b.txt"},
        {"stream cut short", truncated, "Error while decompressing entry b.txt: "},
        // The output differs before the stream's own block check is reached: the size or the CRC-32
        // then tells first, which of the two depends on where the bit lands.
        {"one bit flipped", flipped, ""},
        {"not a bzip2 stream", not_bzip2, "Error while decompressing entry b.txt: "},
        {"more data than declared", longer, "The ZIP archive is corrupted at entry: b.txt"},
    };
    for (const auto& form : FORMS) {
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(form.label) + ", " + damage.label);
            TempDir dir;
            write_bytes(dir / "d.zip", in_form(build_zip({{"a.txt", "alpha"}, damage.entry}), form.form));
            const auto message = check_zip(dir / "d.zip");
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->rfind(damage.message_start, 0), 0u) << *message;
            EXPECT_THAT(*message, HasSubstr("b.txt"));
            const auto scanned = inspect_file(dir / "d.zip");
            ASSERT_TRUE(scanned.has_value());
            EXPECT_EQ(scanned->message, *message);
        }
    }
}

// A repair reads bzip2 entries through the same reader as the check: the intact one is kept in every
// form, the damaged Deflate entry beside it is dropped, and the rebuilt archive passes.
TEST(ZipBzip2, ARepairKeepsIntactEntriesInEveryForm) {
    const std::string b_text = sample_text(120000);
    for (const auto& form : FORMS) {
        SCOPED_TRACE(form.label);
        TempDir dir;
        const auto archive = dir / "tree/data.zip";
        write_bytes(archive, in_form(build_zip({{"a.txt", "alpha"},
                                                bzip2_entry("b.txt", b_text),
                                                {"c.txt", sample_text(3000), true, true}}),
                                     form.form));
        EXPECT_EQ(check_zip(archive), "The ZIP archive is corrupted at entry: c.txt");
        Lines lines;
        ASSERT_TRUE(repair_zip(archive, dir / "bk", [&](const std::string& line) { lines.push_back(line); }));
        EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: c.txt"));
        EXPECT_THAT(lines, Not(Contains("[!] Skipping corrupted entry: b.txt")));
        EXPECT_EQ(check_zip(archive), std::nullopt);
        const std::map<std::string, std::string> expected = {{"a.txt", digest("alpha")},
                                                             {"b.txt", digest(b_text)}};
        EXPECT_EQ(contents(archive), expected);
    }
}

// Only bzip2 entries, behind a stub: every one is salvaged.
TEST(ZipBzip2, ARepairBehindAStubSalvagesEveryIntactEntry) {
    TempDir dir;
    FixtureEntry damaged = bzip2_entry("c.txt", "gamma gamma");
    damaged.wrong_crc = true;
    write_bytes(dir / "s.zip",
                in_form(build_zip({bzip2_entry("a.txt", "alpha"), bzip2_entry("b.txt", "beta"), damaged}),
                        Form::prepended_stub));
    Lines lines;
    ASSERT_TRUE(
        repair_zip(dir / "s.zip", dir / "bk", [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: c.txt"));
    const std::map<std::string, std::string> expected = {{"a.txt", digest("alpha")},
                                                         {"b.txt", digest("beta")}};
    EXPECT_EQ(contents(dir / "s.zip"), expected);
}

}  // namespace
}  // namespace tarvenix
