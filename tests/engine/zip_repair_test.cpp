/*
 * Repairs deliberately damaged ZIP archives and checks what is left on disk, then covers backups,
 * the scan report and the folder repair that joins these steps. Archives come from build_zip,
 * which can spoil a single field of one entry, and rebuilt ones are read back through libzip. A
 * repair backs up the archive first, gathers the readable entries through a working folder under
 * the backup folder, and puts the rebuilt file in place of the original. When it fails, the
 * original must keep its bytes and the backup must remain.
 */
#include "engine/zip_repair.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <map>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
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

// Entry name -> contents, read back with libzip so the rebuilt archive is judged by another reader.
std::map<std::string, std::string> read_archive(const fs::path& path) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening, so an archive whose
    // headers disagree is rejected here.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        // A non-fatal failure is recorded because the ASSERT macros return without a value and
        // cannot be used in a function that returns a map.
        ADD_FAILURE() << "libzip cannot open " << path << " (" << code << ")";
        return {};
    }
    std::map<std::string, std::string> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string data(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(file, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
        zip_fclose(file);
        // Rebuilt entries are expected to be deflated even if the source entry was stored, as
        // c.bin is in the first test.
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
        // Entries are read by index but kept by name, so of two with the same name only the later
        // one would stay in the map.
        entries[stat.name] = data;
    }
    zip_discard(archive);
    return entries;
}

// The folder must exist, since directory_iterator throws otherwise. The rebuilt archive and the
// working folder may lie beside the backups and are left out by their extension.
std::vector<fs::path> backups_in(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".bak") {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(RepairZip, OneDamagedEntryOutOfThreeIsDroppedAndTheRestKept) {
    TempDir dir;
    const auto archive = dir / "data/data.zip";
    // The third field chooses deflate and the fourth spoils the CRC: b.txt is compressed with a
    // wrong checksum, while c.bin is stored and healthy.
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
    // The backup must equal the damaged input byte for byte, so it has to be taken before anything
    // is rewritten.
    EXPECT_EQ(read_bytes(backups[0]), damaged);
    EXPECT_EQ(backups[0].filename().string().rfind("data.zip.", 0), 0u);
    EXPECT_TRUE(fs::exists(backup_dir / "data_rebuilt.zip"));
    EXPECT_FALSE(fs::exists(backup_dir / "data_zip_repair"));

    // Entries that are kept produce no line: the three lines are the backup, the one skipped entry
    // and the rebuild.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[+] Backup created: " + backups[0].string());
    EXPECT_EQ(lines[1], "[!] Skipping corrupted entry: b.txt");
    EXPECT_EQ(lines[2], "[+] Archive rebuilt: " + archive.string());

    // The backup folder is a sibling of "data", so this scan covers the rebuilt archive and not
    // the damaged copy.
    EXPECT_TRUE(scan_folder(dir / "data", [](const std::string&) {}).empty());
}

// With both checksums wrong, an empty archive must not replace the original; the call returns
// false and leaves the working folder behind.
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

TEST(RepairZip, NotAnArchiveFailsWithDescriptionAndKeepsBackup) {
    TempDir dir;
    write_bytes(dir / "fake.zip", "plain text");
    std::vector<std::string> lines;
    EXPECT_FALSE(
        repair_zip(dir / "fake.zip", dir / "bk", [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_EQ(read_bytes(dir / "fake.zip"), "plain text");
    EXPECT_EQ(backups_in(dir / "bk").size(), 1u);
    // Only the start of the line is compared, because the description after the colon depends on
    // the error.
    EXPECT_EQ(lines.back().rfind("[-] ZIP repair failed for " + (dir / "fake.zip").string() + ": ", 0), 0u);
}

TEST(RepairZip, HostileNamesStayInsideTheWorkingFolderAndDoNotCollide) {
    TempDir dir;
    // The nesting gives "../../escape.txt" somewhere to land: from nest/bk/evil_zip_repair it
    // would reach nest/escape.txt. The checks below also cover one level less and one level more.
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
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "nest/escape.txt"));
    EXPECT_FALSE(fs::exists(backup_dir / "escape.txt"));
    const auto entries = read_archive(dir / "evil.zip");
    // The rebuilt archive keeps the "../../" name, but loses the leading slash and the drive
    // prefix, and backslashes become slashes. README and readme must both survive, even where file
    // names ignore case.
    const std::map<std::string, std::string> expected = {
        {"../../escape.txt", "up"}, {"abs/root.txt", "abs"}, {"win/drive.txt", "drive"},
        {"README", "upper"},        {"readme", "lower"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(RepairZip, ALinkInPlaceOfTheWorkingFolderIsNotFollowed) {
    TempDir dir;
    write_bytes(dir / "keep/precious.txt", "do not delete");
    fs::create_directories(dir / "bk");
    // The link has the name that the working folder for x.zip would get. Clearing or filling that
    // folder through the link would touch "keep", so the repair must give up instead.
    fs::create_directory_symlink(dir / "keep", dir / "bk/x_zip_repair");
    write_bytes(dir / "x.zip", build_zip({{"a.txt", "a"}, {"b.txt", "b", true, true}}));
    EXPECT_FALSE(repair_zip(dir / "x.zip", dir / "bk"));
    EXPECT_EQ(read_bytes(dir / "keep/precious.txt"), "do not delete");
}

// Three files with the same name go to one folder in quick succession, so the backup name alone
// has to tell them apart. Reading all three afterwards also shows that the third did not overwrite
// the first.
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
    EXPECT_THROW(make_backup(dir / "missing.zip", dir / "bk"), std::exception);
    EXPECT_EQ(backups_in(dir / "bk").size(), 3u);
    // Copies are written under a temporary name first; none may stay after a finished or failed backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "bk"), fs::directory_iterator()), 3);
}

TEST(WriteReport, LinesForNoneAndTwoIssues) {
    TempDir dir;
    write_report({}, dir / "deep/er/report.txt");
    EXPECT_EQ(read_bytes(dir / "deep/er/report.txt"),
              "Corrupted File Scan Report\n" + std::string(40, '=') + "\n\nNo issues were found.\n");

    // Writing to the same path replaces the earlier report. The 13 line ends are 3 for the heading
    // and 5 for each of the two issues; appending would add the 4 of the first report.
    write_report({{"/x/a.zip", "zip-corruption", "The ZIP archive has an invalid structure.", true},
                  {"/x/b.txt", "text-encoding-issue", "Text file that cannot be read as UTF-8.", false}},
                 dir / "deep/er/report.txt");
    const std::string text = read_bytes(dir / "deep/er/report.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_NE(text.find("File: /x/a.zip\nType: zip-corruption\nMessage: The ZIP archive has an invalid "
                        "structure.\nAuto-repairable: yes\n" +
                        std::string(40, '-') + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("Auto-repairable: no\n"), std::string::npos);
}

TEST(FolderRepair, ScansReportsAndRepairs) {
    TempDir dir;
    write_bytes(dir / "tree/d.zip", build_zip({{"a.txt", "a"}, {"b.txt", "b", true, true}}));
    testing::internal::CaptureStdout();
    // The result is 0 although an issue was found, since the repair was applied. The last check
    // confirms it on the file itself: no message means that the archive is healthy.
    EXPECT_EQ(folder_repair(dir / "tree", dir / "report.txt", dir / "bk"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        out.find("[!] Issues found: 1\n - " + (dir / "tree/d.zip").string() + "\n   type: zip-corruption\n"),
        std::string::npos);
    EXPECT_NE(out.find("[+] Report saved to: " + (dir / "report.txt").string()), std::string::npos);
    EXPECT_NE(out.find("[+] Some repairs were applied. Run another scan to confirm."), std::string::npos);
    EXPECT_FALSE(check_zip(dir / "tree/d.zip"));
}

}  // namespace
}  // namespace tarvenix
