/*
 * Checks how a damaged ZIP is rebuilt from its readable entries, and how backups, text reports and
 * whole-folder repair behave. Repair tests build an archive in a temporary folder, run the repair
 * on it, then compare the archive, the backup folder and the logged lines with exact expectations.
 * The result is read back in two ways: through libzip as a map of names to contents, and through
 * the engine's own reader as an ordered list that also shows each name's encoding flag. Each test
 * has its own temporary folder, so the tests share no files and can run in any order.
 */
#include "engine/zip_repair.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "engine/zip_reader.h"
#include "platform/line_ending.h"
#include "platform/utf8_path.h"
#include "support/skip_under_wine.h"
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
// The callback holds a reference to the vector, not a copy, so the vector must outlive every call
// made through it.
LogCallback collect(Lines& lines) {
    return [&lines](const std::string& line) { lines.push_back(line); };
}

// Entry name -> contents, read back with libzip so the rebuilt archive is judged by another reader.
std::map<std::string, std::string> read_archive(const fs::path& path) {
    // Filled in by zip_open when it returns null; the failure message below prints it.
    int code = 0;
    // libzip takes the name in UTF-8 on Windows as well.
    zip_t* archive = zip_open(platform::path_to_utf8(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // An ASSERT macro cannot be used in a function that returns a value. The failure is recorded
    // by hand, and the empty map then fails the caller's comparison as well.
    if (archive == nullptr) {
        ADD_FAILURE() << "libzip cannot open " << path << " (" << code << ")";
        return {};
    }
    std::map<std::string, std::string> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // The buffer has exactly the size the directory declares, so the check on zip_fread below
        // catches both a short read and its negative error result.
        std::string data(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(file, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
        zip_fclose(file);
        // Rebuilt entries are expected to be deflated whatever their size: even the five bytes of
        // "gamma" must not come back stored.
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
        // A map forgets the order of the entries, and a repeated name would overwrite the earlier
        // one. Tests that care about order or flags use raw_entries instead.
        entries[stat.name] = data;
    }
    // Frees the archive without writing anything back, so that reading the result cannot alter the
    // file under test.
    zip_discard(archive);
    return entries;
}

// Only the last extension is compared, so "data.zip.<something>.bak" counts while
// "data_rebuilt.zip" does not. The iterator throws if the folder does not exist, and the order of
// the result is unspecified.
std::vector<fs::path> backups_in(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".bak") {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Covers a whole successful repair: what stays in the archive, what is left in the backup folder,
// and the full log in order.
TEST(RepairZip, OneDamagedEntryOutOfThreeIsDroppedAndTheRestKept) {
    TempDir dir;
    const auto archive = dir / "data/data.zip";
    const std::string damaged = build_zip({{"docs/a.txt", "alpha alpha"},
                                           {"b.txt", std::string(4000, 'b'), true, true},
                                           {"c.bin", "gamma", false}});
    write_bytes(archive, damaged);
    const auto backup_dir = dir / "backups";

    std::vector<std::string> lines;
    ASSERT_TRUE(repair_zip(archive, backup_dir, [&](const std::string& line) { lines.push_back(line); }));

    const auto entries = read_archive(archive);
    const std::map<std::string, std::string> expected = {{"docs/a.txt", "alpha alpha"}, {"c.bin", "gamma"}};
    EXPECT_EQ(entries, expected);

    const auto backups = backups_in(backup_dir);
    ASSERT_EQ(backups.size(), 1u);
    // The backup must be the damaged input byte for byte, which shows it was taken before the
    // archive was replaced.
    EXPECT_EQ(read_bytes(backups[0]), damaged);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // part of the name after the prefix is left unchecked.
    EXPECT_EQ(backups[0].filename().string().rfind("data.zip.", 0), 0u);
    // The rebuilt copy stays beside the backup under the archive's stem, so data.zip gives
    // data_rebuilt.zip. The working folder, data_zip_repair, is gone after success.
    EXPECT_TRUE(fs::exists(backup_dir / "data_rebuilt.zip"));
    EXPECT_FALSE(fs::exists(backup_dir / "data_zip_repair"));

    // The exact count also shows that nothing else was logged, such as a clean-up message when
    // there were no leftovers. It is an ASSERT because the lines below index the vector.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[+] Backup created: " + backups[0].string());
    EXPECT_EQ(lines[1], "[!] Skipping corrupted entry: b.txt");
    EXPECT_EQ(lines[2], "[+] Archive rebuilt: " + archive.string());

    // The backups folder lies outside the scanned one, so the damaged copy kept there cannot show
    // up as an issue.
    EXPECT_TRUE(scan_folder(dir / "data", [](const std::string&) {}).empty());
}

// Leftovers are told apart by age and by content as well as by name: each kind that must go is
// paired with a lookalike that must stay.
TEST(RepairZip, LeftoversOfAKilledRepairGoFirstAndNothingElse) {
    TempDir dir;
    const auto archive = dir / "data" / "data.zip";
    write_bytes(archive, build_zip({{"a.txt", "alpha"}, {"b.txt", std::string(4000, 'b'), true, true}}));
    const auto backup_dir = dir / "backups";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // A killed replacement of this archive, a killed repair's working folder of another archive, and
    // what is not ours: a folder of that name form holding another file, and a fresh temporary.
    write_bytes(dir / "data" / "data.zip.tmp-k1ll3d", std::string(1000, 'x'));
    fs::last_write_time(dir / "data" / "data.zip.tmp-k1ll3d", old);
    write_bytes(dir / "data" / "data.zip.tmp-fr35h0", "being written");
    // An hour in the future keeps this temporary recent however slowly the test runs, so that age
    // is what separates it from the 48-hour-old one.
    fs::last_write_time(dir / "data" / "data.zip.tmp-fr35h0",
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
    write_bytes(backup_dir / "other_zip_repair" / "entry-0.bin", "decompressed");
    write_bytes(backup_dir / "other_zip_repair" / "entry-12.bin", "decompressed");
    fs::last_write_time(backup_dir / "other_zip_repair" / "entry-0.bin", old);
    fs::last_write_time(backup_dir / "other_zip_repair" / "entry-12.bin", old);
    // The folder's own time is set last, because creating files inside a folder updates that
    // folder's modification time and would make it look fresh again.
    test::set_modification_time(backup_dir / "other_zip_repair", old);
    // This folder has the right name form and is as old as the one above. Only the foreign file in
    // it can be the reason it is spared.
    write_bytes(backup_dir / "mine_zip_repair" / "notes.txt", "the operator's");
    fs::last_write_time(backup_dir / "mine_zip_repair" / "notes.txt", old);
    test::set_modification_time(backup_dir / "mine_zip_repair", old);

    std::vector<std::string> lines;
    ASSERT_TRUE(repair_zip(archive, backup_dir, [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_FALSE(fs::exists(dir / "data" / "data.zip.tmp-k1ll3d"));
    EXPECT_TRUE(fs::exists(dir / "data" / "data.zip.tmp-fr35h0"));
    EXPECT_FALSE(fs::exists(backup_dir / "other_zip_repair"));
    EXPECT_EQ(read_bytes(backup_dir / "mine_zip_repair" / "notes.txt"), "the operator's");
    ASSERT_GE(lines.size(), 2u);
    // Clean-up comes before the rest of the repair, so its messages are the first two lines: the
    // temporary beside the archive, then the working folder among the backups.
    EXPECT_EQ(lines[0], "[i] Removed the temporary of an interrupted repair: " +
                            (dir / "data" / "data.zip.tmp-k1ll3d").string());
    EXPECT_EQ(lines[1], "[i] Removed the working folder of an interrupted repair: " +
                            (backup_dir / "other_zip_repair").string());
    // Clearing leftovers does not replace the repair itself: the damaged b.txt is still dropped
    // and a.txt kept.
    EXPECT_EQ(read_archive(archive), (std::map<std::string, std::string>{{"a.txt", "alpha"}}));
}

// With both entries damaged there is nothing to rebuild from. The repair returns false and leaves
// the archive's bytes as they were, but the backup has been made and the working folder stays,
// unlike after a success.
TEST(RepairZip, NothingSalvageableLeavesTheArchiveAndWorkingFolder) {
    TempDir dir;
    const std::string damaged = build_zip({{"a.txt", "alpha", true, true}, {"b.txt", "beta", false, true}});
    write_bytes(dir / "all.zip", damaged);
    std::vector<std::string> lines;
    EXPECT_FALSE(
        repair_zip(dir / "all.zip", dir / "bk", [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_EQ(lines.back(), "[-] Could not recover any valid entry from the archive.");
    EXPECT_EQ(read_bytes(dir / "all.zip"), damaged);
    EXPECT_TRUE(fs::is_directory(dir / "bk/all_zip_repair"));
    EXPECT_EQ(backups_in(dir / "bk").size(), 1u);
}

// A file that cannot be read as a ZIP is still backed up, so the backup does not depend on opening
// the archive. Only the start of the last log line is compared; the description after the colon
// may vary.
TEST(RepairZip, NotAnArchiveFailsWithDescriptionAndKeepsBackup) {
    TempDir dir;
    write_bytes(dir / "fake.zip", "plain text");
    std::vector<std::string> lines;
    EXPECT_FALSE(
        repair_zip(dir / "fake.zip", dir / "bk", [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_EQ(read_bytes(dir / "fake.zip"), "plain text");
    EXPECT_EQ(backups_in(dir / "bk").size(), 1u);
    EXPECT_EQ(lines.back().rfind("[-] ZIP repair failed for " + (dir / "fake.zip").string() + ": ", 0), 0u);
}

// Names that climb upwards, are absolute or carry a drive must not decide where data is written
// during the repair. README and readme must both survive even where the file system ignores case.
TEST(RepairZip, HostileNamesStayInsideTheWorkingFolderAndDoNotCollide) {
    TempDir dir;
    const auto backup_dir = dir / "nest/bk";
    write_bytes(dir / "evil.zip", build_zip({
                                      {"../../escape.txt", "up"},
                                      {"/abs/root.txt", "abs"},
                                      {"C:\\win\\drive.txt", "drive"},
                                      {"README", "upper"},
                                      {"readme", "lower"},
                                      {"bad.txt", "bad", true, true},
                                  }));
    ASSERT_TRUE(repair_zip(dir / "evil.zip", backup_dir));
    // The three places "../../escape.txt" could reach: from nest/bk it climbs to the temporary
    // folder itself, from a working folder inside nest/bk it climbs to nest, and one step short of
    // that is nest/bk.
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "nest/escape.txt"));
    EXPECT_FALSE(fs::exists(backup_dir / "escape.txt"));
    const auto entries = read_archive(dir / "evil.zip");
    // Names in the rebuilt archive are normalised: the leading slash and the drive are removed and
    // backslashes become slashes, so "C:\\win\\drive.txt" turns into "win/drive.txt". Leading ".."
    // parts are kept when a file name follows them.
    const std::map<std::string, std::string> expected = {
        {"../../escape.txt", "up"}, {"abs/root.txt", "abs"}, {"win/drive.txt", "drive"},
        {"README", "upper"},        {"readme", "lower"},
    };
    EXPECT_EQ(entries, expected);
}

// Each entry of a rebuilt archive as the engine's reader sees it: the stored name's bytes, its UTF-8
// flag and its data (or the failure).
struct RawEntry {
    // The bytes as stored, with no conversion, so a change of encoding cannot hide behind
    // equal-looking text.
    std::string name;
    bool utf8_flag = false;
    std::string data;
    // Compares name, flag and data together. Comparing two vectors of entries therefore checks
    // their order and number too.
    bool operator==(const RawEntry&) const = default;
};

// GoogleTest uses this operator to print mismatches. PrintToString escapes control characters,
// which some of the tested names contain.
std::ostream& operator<<(std::ostream& out, const RawEntry& entry) {
    return out << testing::PrintToString(entry.name) << (entry.utf8_flag ? " (UTF-8) " : " (cp437) ")
               << testing::PrintToString(entry.data);
}

std::vector<RawEntry> raw_entries(const fs::path& archive) {
    ZipReader reader;
    const platform::Outcome opened = reader.open(archive);
    EXPECT_TRUE(opened.ok()) << opened.message();
    std::vector<RawEntry> found;
    for (const auto& entry : reader.entries()) {
        // Bit 0x0800 of the general purpose flags marks a name stored as UTF-8; without it the
        // name counts as code page 437.
        RawEntry item{entry.name, (entry.flags & 0x0800) != 0, {}};
        // Data is appended piece by piece, so an entry delivered in several calls still ends up
        // whole.
        const auto result = reader.read_entry(entry, [&](const unsigned char* bytes, std::size_t size) {
            item.data.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        });
        // Replaces whatever arrived before the failure, so a partly read entry cannot match the
        // expected data.
        if (result.failure != ZipEntryFailure::none) {
            item.data = "(failed)";
        }
        found.push_back(std::move(item));
    }
    return found;
}

// An intact entry whose name, once normalised, names no file ("..", "a/..", ".", "") would be written by
// an extractor onto a folder or nowhere; it is kept under a generated name, logged, rather than dropped or
// kept under a name that escapes. A name with a real last component ("../x") keeps its normalised name,
// as before.
TEST(RepairZip, EntriesWhoseNamesNameNoFileAreKeptUnderAGeneratedName) {
    struct Case {
        const char* label;
        std::string name;
        std::string kept_as;
        std::string logged;  // the log line about the name; empty when there is none
    };
    // In the rows that expect a generated name, the odd entry comes first in the archive, hence
    // the 1 in "recovered-entry-1". The last two rows are the counterpart: a real file name
    // remains after normalising, so "a/../x.txt" becomes "x.txt" with no message.
    const Case cases[] = {
        {"parent", "..", "recovered-entry-1",
         "[!] Entry name \"..\" names no file; kept as recovered-entry-1"},
        {"folder then parent", "a/..", "recovered-entry-1",
         "[!] Entry name \"a/..\" names no file; kept as recovered-entry-1"},
        {"two parents", "../..", "recovered-entry-1",
         "[!] Entry name \"../..\" names no file; kept as recovered-entry-1"},
        {"deeper parents", "a/b/../../..", "recovered-entry-1",
         "[!] Entry name \"a/b/../../..\" names no file; kept as recovered-entry-1"},
        {"dot", ".", "recovered-entry-1", "[!] Entry name \".\" names no file; kept as recovered-entry-1"},
        {"empty", "", "recovered-entry-1", "[!] Entry name \"\" names no file; kept as recovered-entry-1"},
        {"backslash only", "\\", "recovered-entry-1",
         "[!] Entry name \"\\\" names no file; kept as recovered-entry-1"},
        {"drive only", "C:", "recovered-entry-1",
         "[!] Entry name \"C:\" names no file; kept as recovered-entry-1"},
        {"parent then file", "../x.txt", "../x.txt", ""},
        {"file then parent then file", "a/../x.txt", "x.txt", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        TempDir dir;
        write_bytes(
            dir / "n.zip",
            build_zip({{test.name, "intact data"}, {"ok.txt", "ok"}, {"bad.txt", "bad", true, true}}));
        Lines lines;
        ASSERT_TRUE(repair_zip(dir / "n.zip", dir / "bk", collect(lines)));
        const std::vector<RawEntry> expected = {{test.kept_as, false, "intact data"},
                                                {"ok.txt", false, "ok"}};
        EXPECT_EQ(raw_entries(dir / "n.zip"), expected);
        EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: bad.txt"));
        // An intact entry with an odd name must not be reported as corrupted; that message belongs
        // to entries whose data cannot be read.
        EXPECT_THAT(lines, Not(Contains("[!] Skipping corrupted entry: " + test.name)));
        if (!test.logged.empty()) {
            EXPECT_THAT(lines, Contains(test.logged));
        } else {
            EXPECT_THAT(lines, Not(Contains(HasSubstr("names no file"))));
        }
        // No value means no issue found, so the engine's own check must accept the names the
        // repair has chosen.
        EXPECT_EQ(check_zip(dir / "n.zip"), std::nullopt);
    }
}

// Generated names never take the name of another entry, nor each other's.
TEST(RepairZip, GeneratedNamesDoNotCollide) {
    TempDir dir;
    // The number is the entry's position in the archive, not a count of generated names: "." is
    // third and asks for recovered-entry-3. Each wanted name belongs to a later entry, so names
    // further on must be taken into account too. A suffix then settles the clash, giving
    // recovered-entry-1-2 and recovered-entry-3-2.
    write_bytes(dir / "c.zip", build_zip({{"..", "first"},
                                          {"recovered-entry-1", "taken"},
                                          {".", "third"},
                                          {"recovered-entry-3", "taken too"},
                                          {"bad.txt", "bad", true, true}}));
    Lines lines;
    ASSERT_TRUE(repair_zip(dir / "c.zip", dir / "bk", collect(lines)));
    const std::vector<RawEntry> expected = {
        {"recovered-entry-1-2", false, "first"},
        {"recovered-entry-1", false, "taken"},
        {"recovered-entry-3-2", false, "third"},
        {"recovered-entry-3", false, "taken too"},
    };
    EXPECT_EQ(raw_entries(dir / "c.zip"), expected);
    EXPECT_THAT(lines, Contains("[!] Entry name \"..\" names no file; kept as recovered-entry-1-2"));
    EXPECT_THAT(lines, Contains("[!] Entry name \".\" names no file; kept as recovered-entry-3-2"));
}

// A name libzip refuses under the archive's own encoding flag (a UTF-8 flag on a name with control
// characters or bytes that are not UTF-8; no flag on a name whose bytes read as UTF-8) no longer fails the
// whole rebuild: the entry keeps its name's bytes under the other flag, logged.
TEST(RepairZip, NamesRefusedUnderTheirEncodingFlagKeepTheirBytes) {
    struct Case {
        const char* label;
        std::string name;
        // The flag on the input entry; the rebuilt entry is expected to carry the opposite one.
        bool utf8_flag;
        std::string logged;
    };
    // In the log, control characters and invalid bytes appear as \xNN while valid UTF-8 is printed
    // as it is. The last row has no UTF-8 flag, so its bytes C3 A9 are shown as the two code page
    // 437 characters they stand for, written in UTF-8 as E2 94 9C and E2 8C 90.
    const Case cases[] = {
        {"escape", "a\x1b[31m.txt", true,
         "[!] Entry name \"a\\x1B[31m.txt\" cannot be stored as UTF-8; kept as its bytes without the "
         "UTF-8 flag"},
        {"U+0001", "a\x01.txt", true,
         "[!] Entry name \"a\\x01.txt\" cannot be stored as UTF-8; kept as its bytes without the UTF-8 "
         "flag"},
        {"invalid UTF-8", "bad\xff\xfe.txt", true,
         "[!] Entry name \"bad\\xFF\\xFE.txt\" cannot be stored as UTF-8; kept as its bytes without the "
         "UTF-8 flag"},
        {"UTF-8 and a control character", "caf\xc3\xa9\x1b.txt", true,
         "[!] Entry name \"caf\xc3\xa9\\x1B.txt\" cannot be stored as UTF-8; kept as its bytes without the "
         "UTF-8 flag"},
        {"code page 437 that reads as UTF-8", "caf\xc3\xa9.txt", false,
         "[!] Entry name \"caf\xe2\x94\x9c\xe2\x8c\x90.txt\" cannot be stored as code page 437; kept as its "
         "bytes with the UTF-8 flag"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        TempDir dir;
        FixtureEntry odd{test.name, "odd but intact"};
        odd.utf8_flag = test.utf8_flag;
        write_bytes(dir / "u.zip", build_zip({{"ok.txt", "ok"}, odd, {"bad.txt", "bad", true, true}}));
        Lines lines;
        ASSERT_TRUE(repair_zip(dir / "u.zip", dir / "bk", collect(lines)));
        // Only the flag flips and the name's bytes stay the same: "bad\xff\xfe.txt" goes in with
        // the UTF-8 flag and comes out without it. The plain "ok.txt" keeps its cleared flag.
        const std::vector<RawEntry> expected = {{"ok.txt", false, "ok"},
                                                {test.name, !test.utf8_flag, "odd but intact"}};
        EXPECT_EQ(raw_entries(dir / "u.zip"), expected);
        EXPECT_THAT(lines, Contains(test.logged));
        EXPECT_EQ(check_zip(dir / "u.zip"), std::nullopt);
    }
}

// The working folder's name follows from the archive's, so x.zip leads to bk/x_zip_repair. If a
// link already stands there, the repair must fail rather than clear or fill the folder it points
// to.
TEST(RepairZip, ALinkInPlaceOfTheWorkingFolderIsNotFollowed) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    write_bytes(dir / "keep/precious.txt", "do not delete");
    // Creating a link does not create its parent folders, so bk has to exist first.
    fs::create_directories(dir / "bk");
    fs::create_directory_symlink(dir / "keep", dir / "bk/x_zip_repair");
    write_bytes(dir / "x.zip", build_zip({{"a.txt", "a"}, {"b.txt", "b", true, true}}));
    EXPECT_FALSE(repair_zip(dir / "x.zip", dir / "bk"));
    EXPECT_EQ(read_bytes(dir / "keep/precious.txt"), "do not delete");
}

// Three sources share one file name and are backed up in quick succession, the case where backup
// names are most likely to clash. Each call must return a path of its own that still holds its own
// content.
TEST(MakeBackup, NeverReplacesAnExistingBackup) {
    TempDir dir;
    write_bytes(dir / "a/data.zip", "first");
    write_bytes(dir / "b/data.zip", "second");
    write_bytes(dir / "c/data.zip", "third");
    const auto one = make_backup(dir / "a/data.zip", dir / "bk");
    const auto two = make_backup(dir / "b/data.zip", dir / "bk");
    const auto three = make_backup(dir / "c/data.zip", dir / "bk");
    EXPECT_NE(one, two);
    EXPECT_NE(two, three);
    EXPECT_EQ(read_bytes(one), "first");
    EXPECT_EQ(read_bytes(two), "second");
    EXPECT_EQ(read_bytes(three), "third");
    // A missing source is reported by an exception, and the count below shows that no backup file
    // appears for it.
    EXPECT_THROW(make_backup(dir / "missing.zip", dir / "bk"), std::exception);
    EXPECT_EQ(backups_in(dir / "bk").size(), 3u);
    // Copies are written under a temporary name first; none may stay after a finished or failed backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "bk"), fs::directory_iterator()), 3);
}

TEST(WriteReport, LinesForNoneAndTwoIssues) {
    TempDir dir;
    // The report is text for the operator: its lines end as the system's text files do.
    const auto native = [](std::string text) {
        std::string out;
        for (const char c : text) {
            out += c == '\n' ? std::string(platform::native_line_ending()) : std::string(1, c);
        }
        return out;
    };
    // The folders deep/er do not exist yet, so writing the report has to create them.
    write_report({}, dir / "deep/er/report.txt");
    EXPECT_EQ(read_bytes(dir / "deep/er/report.txt"),
              native("Corrupted File Scan Report\n" + std::string(40, '=') + "\n\nNo issues were found.\n"));

    // Written to the same path as the empty report. The exact line count below holds only if the
    // old text is replaced, not appended to.
    write_report(
        {{"/x/a.zip", IssueKind::ZipCorruption, "The ZIP archive has an invalid structure.", true},
         {"/x/b.txt", IssueKind::TextEncodingIssue, "Text file that cannot be read as UTF-8.", false}},
        dir / "deep/er/report.txt");
    const std::string text = read_bytes(dir / "deep/er/report.txt");
    // Three lines of heading (title, rule, blank) plus five for each issue (file, type, message,
    // repairable, rule) give 3 + 2 * 5 = 13. Counting '\n' works for both LF and CR LF endings.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_NE(
        text.find(native("File: /x/a.zip\nType: zip-corruption\nMessage: The ZIP archive has an invalid "
                         "structure.\nAuto-repairable: yes\n" +
                         std::string(40, '-') + "\n")),
        std::string::npos);
    EXPECT_NE(text.find(native("Auto-repairable: no\n")), std::string::npos);
}

// Runs the whole sequence on a small tree: scan, report, repair. The result is judged by the exit
// value, the printed text and the state of the archive afterwards.
TEST(FolderRepair, ScansReportsAndRepairs) {
    TempDir dir;
    write_bytes(dir / "tree/d.zip", build_zip({{"a.txt", "a"}, {"b.txt", "b", true, true}}));
    // Output is captured only between this call and GetCapturedStdout, so folder_repair has to run
    // between the two.
    testing::internal::CaptureStdout();
    EXPECT_EQ(folder_repair(dir / "tree", dir / "report.txt", dir / "bk"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        out.find("[!] Issues found: 1\n - " + (dir / "tree/d.zip").string() + "\n   type: zip-corruption\n"),
        std::string::npos);
    EXPECT_NE(out.find("[+] Report saved to: " + (dir / "report.txt").string()), std::string::npos);
    EXPECT_NE(out.find("[+] Some repairs were applied. Run another scan to confirm."), std::string::npos);
    // An empty optional converts to false: the archive that was listed as corrupted now passes the
    // check.
    EXPECT_FALSE(check_zip(dir / "tree/d.zip"));
}

}  // namespace
}  // namespace tarvenix
