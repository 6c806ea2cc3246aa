// The engine against input that is hostile or merely unusual: special files, shared and overlapping ZIP
// records, a directory size that lies, names in code page 437 or with line breaks, LZMA entries and
// methods without a decoder, links, private archives, long names and deep trees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/display_text.h"
#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "engine/zip_reader.h"
#include "engine/zip_repair.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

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

using Lines = std::vector<std::string>;
LogCallback collect(Lines& lines) {
    return [&lines](const std::string& line) { lines.push_back(line); };
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}
void put16_at(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
void put32_at(std::string& bytes, std::size_t at, std::uint32_t value) {
    put16_at(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put16_at(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Repeats the first central-directory record `copies` more times: every copy names the same local
// header, as in an archive built to make one entry count hundreds of times.
std::string with_shared_first_record(std::string zip, int copies) {
    const std::size_t end = zip.size() - 22;
    const std::uint32_t directory_size = le32(zip, end + 12);
    const std::uint32_t directory_offset = le32(zip, end + 16);
    const std::size_t first_size = 46 + (static_cast<unsigned char>(zip[directory_offset + 28]) |
                                         static_cast<unsigned char>(zip[directory_offset + 29]) << 8);
    const std::string first = zip.substr(directory_offset, first_size);
    std::string extra;
    for (int i = 0; i < copies; ++i) {
        extra += first;
    }
    std::string tail = zip.substr(end);
    zip.resize(end);
    zip += extra;
    const std::uint16_t count = static_cast<std::uint16_t>((directory_size / first_size) + copies);
    put16_at(tail, 8, count);
    put16_at(tail, 10, count);
    put32_at(tail, 12, static_cast<std::uint32_t>(directory_size + extra.size()));
    return zip + tail;
}

// The ZIP form of an LZMA entry's data: version, properties length, properties, raw LZMA1 stream.
std::string lzma_zip_payload(const std::string& data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 16;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::string payload = {9, 20, 5, 0};
    std::uint8_t properties[5];
    lzma_properties_encode(&filters[0], properties);
    payload.append(reinterpret_cast<const char*>(properties), 5);
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    std::size_t written = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()),
                                     data.size(), reinterpret_cast<std::uint8_t*>(out.data()), &written,
                                     out.size()),
              LZMA_OK);
    out.resize(written);
    return payload + out;
}

FixtureEntry lzma_entry(const std::string& name, const std::string& data) {
    FixtureEntry entry{name, data, false};
    entry.method_override = 14;
    entry.raw_payload = lzma_zip_payload(data);
    entry.extra_flags = 0x2;  // the stream ends with an end marker
    return entry;
}

// Name bytes, flags and method of every entry, as this system's own reader sees them.
struct RawEntry {
    std::string name;
    std::uint16_t flags;
    std::uint16_t method;
};
std::vector<RawEntry> raw_entries(const fs::path& archive) {
    ZipReader reader;
    const platform::Outcome opened = reader.open(archive);
    EXPECT_TRUE(opened.ok()) << opened.message();
    std::vector<RawEntry> found;
    for (const auto& entry : reader.entries()) {
        found.push_back({entry.name, entry.flags, entry.method});
    }
    return found;
}

std::string entry_data(const fs::path& archive, std::size_t index) {
    ZipReader reader;
    const platform::Outcome opened = reader.open(archive);
    EXPECT_TRUE(opened.ok()) << opened.message();
    std::string data;
    const auto result =
        reader.read_entry(reader.entries().at(index), [&](const unsigned char* bytes, std::size_t size) {
            data.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        });
    EXPECT_EQ(result.failure, ZipEntryFailure::none) << result.description;
    return data;
}

TEST(DisplayText, ControlsAndInvalidBytesBecomeVisibleEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"tab\tkept", "tab\tkept"},
        {"two\nlines", "two\\nlines"},
        {"cr\rlf\n", "cr\\rlf\\n"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"esc\x1B[31mred", "esc\\x1B[31mred"},
        {"del\x7F", "del\\x7F"},
        {"nel\xC2\x85here", "nel\\u0085here"},
        {"line\xE2\x80\xA8sep", "line\\u2028sep"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"bad\xFF\xC0\xAF", "bad\\xFF\\xC0\\xAF"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"\xF0\x9F\x98\x80 emoji", "\xF0\x9F\x98\x80 emoji"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [raw, shown] : cases) {
        EXPECT_EQ(line_text(raw), shown) << raw;
    }
    EXPECT_EQ(decode_cp437("caf\x82 \x8E\x99\xE1\xFF"), "caf\xC3\xA9 \xC3\x84\xC3\x96\xC3\x9F\xC2\xA0");
}

#ifndef _WIN32

// A tree with a named pipe, a socket and a link to /dev/zero beside a normal file: none of them is read
// (a read would block or never end), each is named in an information line, and the scan ends.
TEST(SpecialFiles, AreSkippedWithALineAndNeverBlock) {
    TempDir dir;
    const auto tree = dir / "t";
    fs::create_directories(tree);
    ASSERT_EQ(::mkfifo((tree / "p.log").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tree / "z.log");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (tree / "s.zip").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    write_bytes(tree / "a.txt", "plain");

    Lines lines;
    EXPECT_TRUE(scan_folder(tree, collect(lines)).empty());
    ::close(sock);
    EXPECT_THAT(lines, Contains("[i] Skipped: Not a regular file (a named pipe), not read: " +
                                (tree / "p.log").string()));
    EXPECT_THAT(lines, Contains("[i] Skipped: Not a regular file (a device), not read: " +
                                (tree / "z.log").string()));
    EXPECT_THAT(lines, Contains("[i] Skipped: Not a regular file (a socket), not read: " + socket_path));
    EXPECT_EQ(lines.back(), "[+] Scan completed. Issues found: 0");

    // The single-file checks answer at once too.
    EXPECT_THAT(can_read_file(tree / "p.log").value_or(""), HasSubstr("named pipe"));
    EXPECT_THAT(check_zip(tree / "z.log").value_or(""), HasSubstr("device"));
    EXPECT_FALSE(check_text(tree / "p.log").value_or("") == TEXT_NOT_UTF8);
    EXPECT_FALSE(inspect_file(tree / "p.log"));
}

#endif

// Stop is honoured between the 1 MiB blocks of one file, not only between files.
TEST(ScanCancel, StopsInsideOneLargeFile) {
    TempDir dir;
    {
        std::ofstream big(dir / "big.bin", std::ios::binary);
        big.seekp((256LL << 20) - 1);
        big.put('\0');
    }
    int polls = 0;
    Lines lines;
    EXPECT_THROW(scan_folder(dir.path(), collect(lines), {}, [&] { return ++polls > 3; }),
                 ScanCancelledError);
    EXPECT_EQ(polls, 4);  // once before the file, then before its second and third blocks
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[-] The scan was stopped by the user."), 1);
}

TEST(ScanCancel, StopsInsideOneLargeArchive) {
    TempDir dir;
    write_bytes(dir / "big.zip", build_zip({{"zeros.bin", std::string(8 << 20, '\0')}}));
    int polls = 0;
    // The read test takes the first polls; later ones fall inside the archive's decompression.
    EXPECT_THROW(scan_folder(dir.path(), {}, {}, [&] { return ++polls > 3; }), ScanCancelledError);
}

// Records that share one local header: the later ones are damage, reported at once, and a repair keeps
// the entry once instead of writing it again for every record.
TEST(SharedLocalHeader, IsCorruptionAtTheSecondRecord) {
    TempDir dir;
    const std::string data(1 << 20, 'x');
    const std::string zip = with_shared_first_record(build_zip({{"big.bin", data}}), 199);
    write_bytes(dir / "shared.zip", zip);

    ZipReader reader;
    const platform::Outcome opened = reader.open(dir / "shared.zip");
    ASSERT_TRUE(opened.ok()) << opened.message();
    ASSERT_EQ(reader.entries().size(), 200u);
    EXPECT_EQ(reader.read_entry(reader.entries()[0], {}).failure, ZipEntryFailure::none);
    EXPECT_EQ(reader.read_entry(reader.entries()[1], {}).failure, ZipEntryFailure::bad_local_header);
    EXPECT_EQ(reader.read_entry(reader.entries()[199], {}).failure, ZipEntryFailure::bad_local_header);
    EXPECT_EQ(check_zip(dir / "shared.zip"), "The ZIP archive is corrupted at entry: big.bin");

    Lines lines;
    ASSERT_TRUE(repair_zip(dir / "shared.zip", dir / "bk", collect(lines)));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[!] Skipping corrupted entry: big.bin"), 199);
    const auto rebuilt = raw_entries(dir / "shared.zip");
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(entry_data(dir / "shared.zip", 0), data);
    EXPECT_FALSE(check_zip(dir / "shared.zip"));
}

// An end record that claims a directory of several GiB is read in small pieces: a sparse file whose
// "directory" is zeros is judged at once.
TEST(DirectorySize, ALargeClaimedDirectoryIsReadInPieces) {
    TempDir dir;
    const std::uint64_t size = 3ULL << 30;
    std::string end = {'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0};
    end.resize(22, '\0');
    put32_at(end, 12, static_cast<std::uint32_t>(size));
    put32_at(end, 16, 0);
    {
        std::ofstream out(dir / "sparse.zip", std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size));
        out.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
    EXPECT_EQ(check_zip(dir / "sparse.zip"), std::string(ZIP_INVALID_STRUCTURE));
}

// Names without the UTF-8 flag are code page 437: messages show them decoded, the rebuilt archive keeps
// the original bytes and flag (libzip used to refuse such names as UTF-8).
TEST(EntryNames, CodePage437NamesAreDecodedAndKeptAsStored) {
    TempDir dir;
    FixtureEntry good{"\x82t\x82.txt", "summer"};  // "été.txt"
    good.utf8_flag = false;
    FixtureEntry bad{"caf\x82.txt", "coffee", true, true};  // "café.txt"
    bad.utf8_flag = false;
    FixtureEntry flagged{"\xC3\xA9l\xC3\xA8ve.txt", "pupil"};  // "élève.txt", UTF-8 flagged
    write_bytes(dir / "old.zip", build_zip({good, bad, flagged}));

    EXPECT_EQ(check_zip(dir / "old.zip"), "The ZIP archive is corrupted at entry: caf\xC3\xA9.txt");
    Lines lines;
    ASSERT_TRUE(repair_zip(dir / "old.zip", dir / "bk", collect(lines)));
    EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: caf\xC3\xA9.txt"));
    const auto entries = raw_entries(dir / "old.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "\x82t\x82.txt");
    EXPECT_EQ(entries[0].flags & 0x800, 0);
    EXPECT_EQ(entries[1].name, "\xC3\xA9l\xC3\xA8ve.txt");
    EXPECT_NE(entries[1].flags & 0x800, 0);
    EXPECT_EQ(entry_data(dir / "old.zip", 0), "summer");
    EXPECT_FALSE(check_zip(dir / "old.zip"));
}

// A line break in an entry name or a file name cannot forge a report record or a console line.
TEST(EntryNames, LineBreaksAreEscapedInEveryLineOutput) {
    TempDir dir;
    const std::string forged = "x.txt\n[+] Archive rebuilt: /etc/passwd";
    write_bytes(dir / "in/names.zip", build_zip({{forged, "data", true, true}, {"ok.txt", "fine"}}));
#ifndef _WIN32
    write_bytes(dir / "in/line\nbreak.txt", std::string("\xFF", 1));
#endif
    Lines lines;
    const auto issues = scan_folder(dir / "in", collect(lines));
    for (const auto& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    ASSERT_FALSE(issues.empty());
    const auto zip_issue = std::find_if(issues.begin(), issues.end(), [](const FileIssue& issue) {
        return issue.kind == IssueKind::ZipCorruption;
    });
    ASSERT_NE(zip_issue, issues.end());
    EXPECT_EQ(zip_issue->message, "The ZIP archive is corrupted at entry: " + forged);  // the record is exact

    write_report(issues, dir / "report.txt");
    std::ifstream report(dir / "report.txt");
    std::vector<std::string> report_lines;
    for (std::string line; std::getline(report, line);) {
        report_lines.push_back(line);
    }
    EXPECT_EQ(report_lines.size(), 3 + 5 * issues.size());
    EXPECT_THAT(report_lines, Contains("Message: The ZIP archive is corrupted at entry: x.txt\\n[+] Archive "
                                       "rebuilt: /etc/passwd"));

    Lines repair_lines;
    ASSERT_TRUE(repair_zip(zip_issue->path, dir / "bk", collect(repair_lines)));
    EXPECT_THAT(repair_lines,
                Contains("[!] Skipping corrupted entry: x.txt\\n[+] Archive rebuilt: /etc/passwd"));
}

#ifndef _WIN32
// A file name that is not UTF-8 keeps its exact bytes in the finding and shows as "\xNN" in text.
TEST(FileNames, InvalidUtf8IsKeptExactAndShownEscaped) {
    TempDir dir;
    const fs::path odd = dir / "in" / std::string("bad\xFF\xFEname.txt");
    write_bytes(odd, std::string("\xC0", 1));
    Lines lines;
    const auto issues = scan_folder(dir / "in", collect(lines));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].path, odd);
    const std::string shown = (dir / "in").string() + "/bad\\xFF\\xFEname.txt";
    EXPECT_THAT(lines, Contains("[!] Problematic text file: " + shown));
    write_report(issues, dir / "report.txt");
    EXPECT_THAT(read_bytes(dir / "report.txt"), HasSubstr("File: " + shown + "\n"));
    EXPECT_TRUE(inspect_file(issues[0].path));
}
#endif

// LZMA (method 14) is decoded here; a damaged LZMA entry is found; a method without any decoder is
// neither called corruption nor dropped by a repair: its compressed bytes are carried over unchanged.
TEST(Methods, LzmaIsCheckedAndUnknownMethodsAreCopiedAsStored) {
    TempDir dir;
    const std::string text(200000, 'l');
    write_bytes(dir / "lzma.zip", build_zip({lzma_entry("l.txt", text), {"d.txt", "deflated"}}));
    EXPECT_FALSE(check_zip(dir / "lzma.zip"));
    EXPECT_EQ(entry_data(dir / "lzma.zip", 0), text);

    FixtureEntry damaged = lzma_entry("bad.txt", text);
    damaged.wrong_crc = true;
    write_bytes(dir / "bad.zip", build_zip({damaged}));
    EXPECT_EQ(check_zip(dir / "bad.zip"), "The ZIP archive is corrupted at entry: bad.txt");

    FixtureEntry unknown{"z.bin", "ppmd data", false};
    unknown.method_override = 98;  // PPMd: no decoder here
    unknown.raw_payload = "opaque PPMd bytes";
    write_bytes(dir / "mixed.zip",
                build_zip({unknown, lzma_entry("l.txt", text), {"gone.txt", "lost", true, true}}));
    EXPECT_FALSE(check_zip(dir / "mixed.zip").has_value() &&
                 check_zip(dir / "mixed.zip")->find("z.bin") != std::string::npos);
    Lines lines;
    ASSERT_TRUE(repair_zip(dir / "mixed.zip", dir / "bk", collect(lines))) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines, Contains("[!] Skipping corrupted entry: gone.txt"));
    const auto entries = raw_entries(dir / "mixed.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "z.bin");
    EXPECT_EQ(entries[0].method, 98);
    EXPECT_EQ(entries[1].method, 8);
    EXPECT_EQ(entry_data(dir / "mixed.zip", 1), text);
    const std::string rebuilt = read_bytes(dir / "mixed.zip");
    EXPECT_NE(rebuilt.find(unknown.raw_payload), std::string::npos);
    EXPECT_FALSE(check_zip(dir / "mixed.zip"));
}

#ifndef _WIN32
// A private archive stays private: the repaired file, its backup and the kept rebuilt copy.
TEST(Permissions, ARepairedPrivateArchiveStaysPrivate) {
    TempDir dir;
    const auto archive = dir / "secret.zip";
    write_bytes(archive, build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_TRUE(repair_zip(archive, dir / "bk", {}));
    const auto owner_rw = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(archive).permissions(), owner_rw);
    EXPECT_EQ(fs::status(dir / "bk/secret_rebuilt.zip").permissions(), owner_rw);
    for (const auto& entry : fs::directory_iterator(dir / "bk")) {
        EXPECT_EQ(fs::status(entry.path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << entry.path();
    }
}

// A damaged archive reached through a link: the link is not turned into a copy, nothing is claimed,
// and the line says why.
TEST(Links, ARepairThroughALinkChangesNothingAndSaysWhy) {
    TempDir dir;
    const std::string damaged = build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}});
    write_bytes(dir / "real/data.zip", damaged);
    fs::create_directories(dir / "scan");
    fs::create_symlink(dir / "real/data.zip", dir / "scan/link.zip");
    Lines lines;
    EXPECT_FALSE(repair_zip(dir / "scan/link.zip", dir / "bk", collect(lines)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("[-] ZIP repair failed for " + (dir / "scan/link.zip").string() +
                                    ": The path is a symbolic link"));
    EXPECT_TRUE(fs::is_symlink(dir / "scan/link.zip"));
    EXPECT_EQ(read_bytes(dir / "real/data.zip"), damaged);
}

// Deep trees: thirty folders of 200-character names, far beyond the system's path length, are walked
// and their files checked.
TEST(DeepTree, FilesBeyondThePathLimitAreChecked) {
    TempDir dir;
    const std::string segment(200, 'd');
    int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    fs::path deep = dir.path();
    for (int depth = 0; depth < 30; ++depth) {
        ASSERT_EQ(::mkdirat(folder, segment.c_str(), 0700), 0);
        const int next = ::openat(folder, segment.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
        deep /= segment;
    }
    const int file = ::openat(folder, "bad.txt", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(file, "\xFF", 1), 1);
    ::close(file);
    ::close(folder);
    ASSERT_GT(deep.native().size(), 4096u);

    Lines lines;
    const auto issues = scan_folder(dir.path(), collect(lines));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].path, deep / "bad.txt");
    EXPECT_EQ(issues[0].kind, IssueKind::TextEncodingIssue);
    EXPECT_EQ(count_files(dir.path()), 1);
}

// A folder that cannot be entered is a finding, never a silently missing subtree.
TEST(DeepTree, AFolderThatCannotBeEnteredIsAReadError) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "run as root: every folder can be entered";
    }
    TempDir dir;
    write_bytes(dir / "closed/inside.txt", "hidden");
    fs::permissions(dir / "closed", fs::perms::none, fs::perm_options::replace);
    Lines lines;
    const auto issues = scan_folder(dir.path(), collect(lines));
    fs::permissions(dir / "closed", fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].path, dir / "closed");
    EXPECT_EQ(issues[0].kind, IssueKind::ReadError);
    EXPECT_THAT(lines, Contains("[!] Folder cannot be read: " + (dir / "closed").string()));
}
#endif

// An entry that declares more data than the disk has room for is not written: it is skipped with the
// reason before anything is written for it, wherever it sits, and the rest of the archive is rebuilt.
TEST(FreeSpace, AnEntryThatWouldFillTheDiskIsSkipped) {
    FixtureEntry huge{"huge.bin", "small in truth"};
    huge.declared_size = 1ULL << 62;
    const FixtureEntry alpha{"a.txt", "alpha"};
    const FixtureEntry damaged{"c.txt", "gamma", true, true};
    const FixtureEntry beta{"b.txt", "beta"};
    const std::vector<std::vector<FixtureEntry>> cases = {
        {alpha, huge, damaged, beta},
        {huge, alpha, beta},
        {alpha, beta, huge},
    };
    for (const auto& entries : cases) {
        SCOPED_TRACE(entries.front().name + " first, " + std::to_string(entries.size()) + " entries");
        TempDir dir;
        write_bytes(dir / "claims.zip", build_zip(entries, true));
        Lines lines;
        EXPECT_TRUE(repair_zip(dir / "claims.zip", dir / "bk", collect(lines)));
        const auto reason = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("[!] Not enough free space in ", 0) == 0;
        });
        ASSERT_NE(reason, lines.end());
        EXPECT_THAT(*reason, HasSubstr("to write entry huge.bin: 4611686018427387904 bytes needed"));
        ASSERT_NE(reason + 1, lines.end());
        EXPECT_EQ(*(reason + 1), "[!] Skipping corrupted entry: huge.bin");
        EXPECT_EQ(lines.back(), "[+] Archive rebuilt: " + (dir / "claims.zip").string());
        EXPECT_FALSE(check_zip(dir / "claims.zip"));
        ZipReader reader;
        const platform::Outcome opened = reader.open(dir / "claims.zip");
        ASSERT_TRUE(opened.ok()) << opened.message();
        std::vector<std::string> kept;
        for (const auto& entry : reader.entries()) {
            kept.push_back(entry.name);
        }
        EXPECT_EQ(kept, (std::vector<std::string>{"a.txt", "b.txt"}));
    }
}

// Names near the file system's limit still get their backup, working folder and rebuilt copy.
TEST(LongNames, AnArchiveWithA240ByteNameIsRepaired) {
    TempDir dir;
    const std::string name = std::string(236, 'n') + ".zip";
    write_bytes(dir / name, build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    Lines lines;
    ASSERT_TRUE(repair_zip(dir / name, dir / "bk", collect(lines))) << lines.back();
    EXPECT_FALSE(check_zip(dir / name));
    write_report({}, dir / (std::string(250, 'r') + ".txt"));
}

}  // namespace
}  // namespace tarvenix
