/*
 * Checks the quarantine store in a single process, on real files in a temporary folder. A fixture
 * supplies a quarantine folder that does not exist yet, the path of its index and the protection,
 * so every test starts from nothing. Most tests write a file, quarantine it, then compare what
 * three places say: the original path, the stored file and the index. Others write the index text
 * or stored files by hand, to fix how old, odd or contradictory records are read and which
 * leftovers may be removed. Failure tests also check that the index, the stored file or the
 * original is still as it was.
 */
#include "engine/quarantine_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <regex>

#include "platform/utf8_path.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using platform::DataProtection;
using platform::DataProtectionError;
using platform::path_from_utf8;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#ifdef _WIN32
// The index is compared byte for byte, so the expected text needs the line ending that the store
// writes on this platform.
constexpr const char* NL = "\r\n";
#else
constexpr const char* NL = "\n";
#endif

// A path as a JSON string; Windows paths carry backslashes, which JSON escapes.
std::string json_text(const fs::path& path) {
    // Escapes just the backslash and the quote, so C:\a becomes "C:\\a". Other characters go
    // through as UTF-8, and control characters are not handled, so a path holding one would give
    // invalid JSON.
    std::string text = "\"";
    for (const char c : platform::path_to_utf8(path)) {
        if (c == '\\' || c == '"') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

// What the folder holds besides the lock file that orders the processes sharing it.
std::size_t count_files(const fs::path& folder) {
    // The throwing directory_iterator constructor fails on a missing folder, so that case is
    // answered first.
    if (!fs::exists(folder)) {
        return 0;
    }
    // The {} becomes a default-constructed directory_iterator, which is the end of every listing.
    // The count does not go into subfolders, but a subfolder itself counts as one.
    return static_cast<std::size_t>(std::count_if(fs::directory_iterator(folder), {}, [](const auto& entry) {
        return entry.path().filename() != fs::path(std::string(QUARANTINE_LOCK_NAME));
    }));
}

// GoogleTest builds a new fixture for each test, so no state passes between tests. The members
// depend on one another in declaration order: the folder first, then the paths inside it, then the
// protection, whose key file lies in the same folder. Reordering them would use a member before it
// is initialised.
class QuarantineStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Neither "backup" nor "quarantine" is created here, so the first file quarantined also shows
    // that the store makes both levels.
    fs::path quarantine = dir / "backup" / "quarantine";
    fs::path index = quarantine / "quarantine_index.json";
#ifdef _WIN32
    DataProtection& protection = platform::default_data_protection();
#else
    // The user's real key stays untouched: every test protects with a key of its own.
    std::unique_ptr<DataProtection> own_protection =
        platform::make_key_file_protection(dir / "key" / "protection.key");
    // The reference lets the tests use one name on both platforms. It has to stay below
    // own_protection, which it dereferences when the fixture is built.
    DataProtection& protection = *own_protection;
#endif

    // Takes the name as UTF-8 and converts it explicitly, because a narrow string given straight
    // to fs::path would be read in the local code page on Windows. Missing parent folders are left
    // to write_bytes.
    fs::path make_file(const std::string& relative_utf8, std::string_view bytes) {
        const fs::path path = dir.path() / path_from_utf8(relative_utf8);
        write_bytes(path, bytes);
        return path;
    }
    QuarantineEntry quarantine_it(const fs::path& path) {
        return quarantine_file(path, quarantine, protection);
    }
    void expect_round_trip(const std::string& relative, const std::string& bytes);
};

// Quarantines the file made at `relative` with `bytes`, checks the entry, the stored file and the index,
// restores it and checks that the same bytes are back and the store is empty again.
void QuarantineStoreTest::expect_round_trip(const std::string& relative, const std::string& bytes) {
    // Matches 20240131-142501 as well as 20240131-142501-2, where the extra number tells apart
    // entries whose time-based id is already taken.
    const std::regex id_form(R"(\d{8}-\d{6}(-\d+)?)");
    const std::regex time_form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    const fs::path original = make_file(relative, bytes);
    const QuarantineEntry entry = quarantine_it(original);

    EXPECT_TRUE(std::regex_match(entry.entry_id, id_form)) << entry.entry_id;
    EXPECT_TRUE(std::regex_match(entry.created_at, time_form)) << entry.created_at;
    EXPECT_EQ(entry.original_path, original);
    // The += operator joins text without a separator, where / would start a new path component.
    // With the id 20240131-142501 and the file setup.exe the stored name is
    // 20240131-142501_setup.exe.txq. Appending the file name as a path also keeps non-ASCII names
    // intact.
    fs::path stored_name = path_from_utf8(entry.entry_id + "_");
    stored_name += original.filename();
    stored_name += ".txq";
    EXPECT_EQ(entry.quarantined_path, quarantine / stored_name);
    EXPECT_EQ(entry.size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(entry.encrypted);
    EXPECT_EQ(entry.encryption_mode, protection.mode());

    EXPECT_FALSE(fs::exists(original));
    const std::string stored = read_bytes(entry.quarantined_path);
    // An empty string is found at position 0 of any text, so the check would fail for an empty
    // file. For longer content the first 64 bytes are enough to show whether the plain bytes were
    // stored; shorter content is searched for whole.
    if (!bytes.empty()) {
        EXPECT_EQ(stored.find(bytes.substr(0, 64)), std::string::npos) << "the stored file is protected";
    }
    EXPECT_EQ(crypt_unprotect_bytes(stored, protection), bytes);
    // Comparing with a list of exactly one entry means the store must be empty when this helper is
    // called.
    EXPECT_EQ(load_quarantine_entries(quarantine), std::vector<QuarantineEntry>{entry});

    EXPECT_EQ(restore_quarantine_entry(entry.entry_id, quarantine, protection), entry);
    EXPECT_EQ(read_bytes(original), bytes);
    EXPECT_FALSE(fs::exists(entry.quarantined_path));
    // Restoring the last entry leaves an empty list in the index and does not delete the index
    // file, which is why one file is still counted below.
    EXPECT_EQ(read_bytes(index), "[]");
    EXPECT_EQ(count_files(quarantine), 1u) << "only the index is left";
}

TEST_F(QuarantineStoreTest, QuarantineAndRestoreRoundTripTheBytes) {
    std::string binary;
    for (int i = 0; i < 70000; ++i) {
        // 7919 is odd, so its multiples run through all 256 byte values before repeating: 0, 239,
        // 222 and so on. The content therefore holds zeros and line-ending bytes, which text
        // handling would damage. The largest product is about 554 million, which fits in a 32-bit
        // int.
        binary += static_cast<char>((i * 7919) & 0xFF);
    }
    struct Case {
        const char* name;
        std::string relative;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"binary", "downloads/setup.exe", binary},
        {"non-ASCII path", "Descărcări/fișier_ță ✓.dll", "MZ\x90\x00 payload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases can share one quarantine folder because each round trip ends with an empty
        // index and no stored file.
        expect_round_trip(c.relative, c.bytes);
    }
}

TEST_F(QuarantineStoreTest, QuarantineAndRestoreAnEmptyFile) {
    TARVENIX_SKIP_UNDER_WINE("its CryptProtectData refuses an empty buffer (ERROR_INVALID_DATA)");
    // Zero bytes are still protected like any others: the entry must show size 0 and encrypted
    // true, and the stored file must unprotect to an empty string.
    expect_round_trip("downloads/empty.txt", "");
}

TEST_F(QuarantineStoreTest, IndexHasTheExactFormatAndReadsBack) {
    // The paths need not exist, since saving and loading handle only the records. Between them the
    // two entries cover quotes, letters outside ASCII, a character beyond 16 bits, a zero size and
    // both values of the flag.
    const std::vector<QuarantineEntry> entries = {
        {"20240131-142501", path_from_utf8("/home/ana/Descărcări/fișier \"1\".exe"),
         path_from_utf8("/q/20240131-142501_fișier \"1\".exe.txq"), "2024-01-31 14:25:01", 1234, true,
         "dpapi"},
        {"20240131-142501-2", path_from_utf8("/home/ana/😀.bin"),
         path_from_utf8("/q/20240131-142501-2_😀.bin.txq"), "2024-01-31 14:25:01", 0, false, "plain"},
    };
    save_quarantine_entries(quarantine, entries);
    const std::string expected =
        std::string("[") + NL +                          //
        "  {" + NL +                                     //
        "    \"entry_id\": \"20240131-142501\"," + NL +  //
        "    \"original_path\": \"/home/ana/Desc\\u0103rc\\u0103ri/fi\\u0219ier "
        "\\\"1\\\".exe\"," +
        NL +  //
        "    \"quarantined_path\": \"/q/20240131-142501_fi\\u0219ier "
        "\\\"1\\\".exe.txq\"," +
        NL +                                                                                 //
        "    \"created_at\": \"2024-01-31 14:25:01\"," + NL +                                //
        "    \"size\": 1234," + NL +                                                         //
        "    \"encrypted\": true," + NL +                                                    //
        "    \"encryption_mode\": \"dpapi\"" + NL +                                          //
        "  }," + NL +                                                                        //
        "  {" + NL +                                                                         //
        "    \"entry_id\": \"20240131-142501-2\"," + NL +                                    //
        "    \"original_path\": \"/home/ana/\\ud83d\\ude00.bin\"," + NL +                    //
        "    \"quarantined_path\": \"/q/20240131-142501-2_\\ud83d\\ude00.bin.txq\"," + NL +  //
        "    \"created_at\": \"2024-01-31 14:25:01\"," + NL +                                //
        "    \"size\": 0," + NL +                                                            //
        "    \"encrypted\": false," + NL +                                                   //
        "    \"encryption_mode\": \"plain\"" + NL +                                          //
        "  }" + NL +                                                                         //
        "]";
    EXPECT_EQ(read_bytes(index), expected);
    EXPECT_EQ(load_quarantine_entries(quarantine), entries);

    save_quarantine_entries(quarantine, {});
    EXPECT_EQ(read_bytes(index), "[]");
    EXPECT_EQ(count_files(quarantine), 1u) << "no temporary file is left beside the index";
}

TEST_F(QuarantineStoreTest, ANewStoreIsEmptyAndMadeOnFirstUse) {
    // Listing has to come before the first quarantine here: it must answer with an empty list and
    // leave the disk alone, so merely looking at the store does not create it.
    EXPECT_TRUE(load_quarantine_entries(quarantine).empty());
    EXPECT_FALSE(fs::exists(quarantine));
    quarantine_it(make_file("a.txt", "a"));
    EXPECT_TRUE(fs::is_directory(quarantine));
    EXPECT_EQ(load_quarantine_entries(quarantine).size(), 1u);
}

TEST_F(QuarantineStoreTest, RestoreRecreatesFoldersAndReplacesWhatStandsThere) {
    const fs::path deep = make_file("gone/deeper/tool.exe", "original tool");
    const fs::path taken = make_file("kept/report.pdf", "original report");
    const QuarantineEntry deep_entry = quarantine_it(deep);
    const QuarantineEntry taken_entry = quarantine_it(taken);
    // Quarantining took the file but not its folders, so they are removed here to make restore
    // build both levels again. The other entry meets the opposite case, a newer regular file at
    // its path, which restore replaces.
    fs::remove_all(dir / "gone");
    write_bytes(taken, "a newer file with the same name");

    restore_quarantine_entry(deep_entry.entry_id, quarantine, protection);
    restore_quarantine_entry(taken_entry.entry_id, quarantine, protection);
    EXPECT_EQ(read_bytes(deep), "original tool");
    EXPECT_EQ(read_bytes(taken), "original report");
    EXPECT_EQ(count_files(taken.parent_path()), 1u) << "no temporary file is left beside the restored one";
}

// Restore never writes over something that is not a regular file standing at the original path: the
// folder (or pipe) stays, the entry stays listed and its stored file is kept.
TEST_F(QuarantineStoreTest, RestoreRefusesATargetThatIsNotARegularFile) {
    const fs::path original = make_file("place/data.bin", "bytes");
    const QuarantineEntry entry = quarantine_it(original);
    // This makes a folder at the original path itself, with another one inside, so the check below
    // would notice if restore had cleared the way by deleting the contents.
    fs::create_directories(original / "inside");
    EXPECT_THROW(restore_quarantine_entry(entry.entry_id, quarantine, protection), std::exception);
    EXPECT_TRUE(fs::is_directory(original / "inside"));
    EXPECT_EQ(load_quarantine_entries(quarantine), std::vector<QuarantineEntry>{entry});
    EXPECT_TRUE(fs::exists(entry.quarantined_path));
}

TEST_F(QuarantineStoreTest, LegacyIndexIsReadLenientlyAndItsPlainFilesMoveBack) {
    // An older index: no "encrypted" or "encryption_mode", stored files kept as they were.
    fs::create_directories(quarantine);
    const fs::path original = dir / "old" / "macro.docm";
    const fs::path stored = quarantine / "20230101-090000_macro.docm.txq";
    write_bytes(stored, "plain stored bytes");
    // The size of 18 is the length of "plain stored bytes". The record leaves out both protection
    // fields and carries an unknown "extra" key, and neither may make loading fail: the missing
    // fields read as false and "plain", and the extra key is ignored.
    write_bytes(index, "[{\"entry_id\": \"20230101-090000\", \"original_path\": " + json_text(original) +
                           ", \"quarantined_path\": " + json_text(stored) +
                           ", \"created_at\": \"2023-01-01 09:00:00\", \"size\": 18, \"extra\": 1}]");
    const auto entries = load_quarantine_entries(quarantine);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].encrypted);
    EXPECT_EQ(entries[0].encryption_mode, "plain");

    // The folder "old" was never created, so this restore also has to make it. The stored bytes
    // come back unchanged because they were never protected.
    restore_quarantine_entry("20230101-090000", quarantine, protection);
    EXPECT_EQ(read_bytes(original), "plain stored bytes");
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_EQ(read_bytes(index), "[]");
}

TEST_F(QuarantineStoreTest, EncryptedAndModeAreReadByTheirTruthAndAsText) {
    struct Case {
        const char* encrypted;
        const char* mode;
        bool expected_encrypted;
        std::string expected_mode;
    };
    // The flag counts as false for false, 0, null and an empty string, list or object, and as true
    // otherwise: [0] is true because it has an element, whatever that element is. A mode that is
    // not a string is kept as its JSON text, so 5 becomes "5". A null mode becomes "null", unlike
    // a missing one, which reads as "plain".
    const std::vector<Case> cases = {
        {"true", "\"dpapi\"", true, "dpapi"},
        {"false", "\"dpapi\"", false, "dpapi"},
        {"\"yes\"", "\"x\"", true, "x"},
        {"\"\"", "\"\"", false, ""},
        {"1", "5", true, "5"},
        {"0", "null", false, "null"},
        {"0.5", "true", true, "true"},
        {"null", "\"plain\"", false, "plain"},
        {"[]", "\"plain\"", false, "plain"},
        {"[0]", "\"plain\"", true, "plain"},
        {"{}", "\"plain\"", false, "plain"},
    };
    fs::create_directories(quarantine);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encrypted) + " / " + c.mode);
        // Each case replaces the whole index. Loading does not look for the stored file, so the
        // made-up paths /a and /b are enough.
        write_bytes(index,
                    std::string("[{\"entry_id\": \"1\", \"original_path\": \"/a\", \"quarantined_path\": "
                                "\"/b\", \"created_at\": \"t\", \"size\": 1, \"encrypted\": ") +
                        c.encrypted + ", \"encryption_mode\": " + c.mode + "}]");
        const auto entries = load_quarantine_entries(quarantine);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].encrypted, c.expected_encrypted);
        EXPECT_EQ(entries[0].encryption_mode, c.expected_mode);
    }
}

TEST_F(QuarantineStoreTest, ARecordThatCallsAProtectedFileUnprotectedIsRefused) {
    // Moved back as they are, the protected bytes would replace the file with ciphertext and the only
    // copy would be deleted: the stored file's own header decides, and a record that contradicts it is
    // refused with nothing changed.
    TARVENIX_SKIP_UNDER_WINE(
        "its CryptProtectData writes \"Wine Crypt32 ok\" where Windows writes the "
        "provider's GUID after the blob's version");
    for (const char* false_like : {"false", "0", "null", "\"\"", "[]"}) {
        SCOPED_TRACE(false_like);
        const fs::path original = make_file("suspect.exe", "MZ the original bytes");
        const QuarantineEntry entry = quarantine_it(original);
        std::string text = read_bytes(index);
        // Only the flag in the saved text is changed, so the rest of the record stays as the store
        // wrote it. The search depends on the index's exact spacing, and the assertion stops the
        // test if that ever changes.
        const auto at = text.find("\"encrypted\": true");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::string("\"encrypted\": true").size(),
                     std::string("\"encrypted\": ") + false_like);
        write_bytes(index, text);
        const std::string stored = read_bytes(entry.quarantined_path);

        // EXPECT_THROW could check the type but not the message. If restore returns normally,
        // ADD_FAILURE records that without throwing, so it does not end up in the handler.
        try {
            restore_quarantine_entry(entry.entry_id, quarantine, protection);
            ADD_FAILURE() << "the protected bytes were restored as the file";
        } catch (const QuarantineError& error) {
            EXPECT_THAT(error.what(), HasSubstr("recorded as unprotected, but its stored file is protected"));
        }
        EXPECT_FALSE(fs::exists(original));
        EXPECT_EQ(read_bytes(entry.quarantined_path), stored);
        EXPECT_EQ(read_bytes(index), text);

        // Empties the store for the next value; otherwise the search for the flag could hit this
        // round's record instead of the new one. Deleting needs no protection object and works
        // although the record contradicts its file.
        delete_quarantine_entry(entry.entry_id, quarantine);
    }
    // (An entry of an index that kept files unprotected still moves back: see the legacy index test.)
}

TEST_F(QuarantineStoreTest, LeftoversOfAnInterruptedRunAreRemovedAndNothingElse) {
    const QuarantineEntry kept = quarantine_it(make_file("listed.exe", "listed bytes"));
    // Gives three ages: the limit is one hour ago, old files are 25 hours old, and recent ones are
    // 30 minutes old, on the near side of the limit.
    const auto cut = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto old = cut - std::chrono::hours(24);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"20200101-000000_orphan.exe.txq", true, true},  // written, never listed: its original stayed
        {"20200101-000000-2_orphan.exe.txq", true, true},
        {"20990101-000000_recent.exe.txq", false, false},  // may be another process's, being written
        {"quarantine_index.json.tmp-abc123", true, true},  // an index save that never committed
        {"quarantine_index.json.tmp-abc124", false, false},
        {"notes.txt", true, false},  // not of our name forms
        {"orphan.exe.txq", true, false},
    };
    for (const auto& c : cases) {
        write_bytes(quarantine / c.name, "x");
        // Writing the file sets its time to now, so the wanted age can be set only afterwards.
        fs::last_write_time(quarantine / c.name, c.old ? old : cut + std::chrono::minutes(30));
    }
    // The listed file is made as old as the orphans and its name has the same form, so only its
    // entry in the index can save it from removal.
    fs::last_write_time(kept.quarantined_path, old);

    const auto removed = remove_quarantine_leftovers(quarantine, cut);
    // The three are the two old orphans and the old temporary index. A file has to be both old
    // enough and named in one of the store's own forms to go.
    EXPECT_EQ(removed.size(), 3u);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(quarantine / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::exists(kept.quarantined_path));
    restore_quarantine_entry(kept.entry_id, quarantine, protection);
    EXPECT_EQ(read_bytes(kept.original_path), "listed bytes");
    // A folder that does not exist gives an empty result and no exception.
    EXPECT_TRUE(remove_quarantine_leftovers(dir / "no quarantine here", cut).empty());
}

TEST_F(QuarantineStoreTest, UnknownIdsFailAndLeaveTheIndexUntouched) {
    quarantine_it(make_file("a.exe", "a"));
    const std::string before = read_bytes(index);
    // Comparing the bytes alone would miss a save that wrote the same text again, so the write
    // time is compared as well.
    const auto modified = fs::last_write_time(index);
    try {
        restore_quarantine_entry("19990101-000000", quarantine, protection);
        ADD_FAILURE() << "restore of an unknown id succeeded";
    } catch (const QuarantineNotFoundError& error) {
        EXPECT_STREQ(error.what(), "There is no quarantine entry for id: 19990101-000000");
    }
    try {
        // This id does not have the date and time form, yet it gets the same "no entry" error as a
        // well-formed unknown one.
        delete_quarantine_entry("nope", quarantine);
        ADD_FAILURE() << "delete of an unknown id succeeded";
    } catch (const QuarantineNotFoundError& error) {
        EXPECT_STREQ(error.what(), "There is no quarantine entry for id: nope");
    }
    EXPECT_EQ(read_bytes(index), before);
    EXPECT_EQ(fs::last_write_time(index), modified);
}

TEST_F(QuarantineStoreTest, StoredFileRemovedByHand) {
    const QuarantineEntry entry = quarantine_it(make_file("lost.exe", "bytes"));
    fs::remove(entry.quarantined_path);

    EXPECT_THROW(restore_quarantine_entry(entry.entry_id, quarantine, protection), std::exception);
    EXPECT_EQ(load_quarantine_entries(quarantine).size(), 1u) << "a failed restore keeps the entry";

    // Delete accepts that the stored file is already gone and still returns the entry, so a record
    // that can no longer be restored can be cleared from the list.
    EXPECT_EQ(delete_quarantine_entry(entry.entry_id, quarantine), entry);
    EXPECT_TRUE(load_quarantine_entries(quarantine).empty());
}

TEST_F(QuarantineStoreTest, DeleteRemovesTheStoredFileAndTheEntry) {
    const QuarantineEntry first = quarantine_it(make_file("one.exe", "1"));
    const QuarantineEntry second = quarantine_it(make_file("two.exe", "2"));
    EXPECT_EQ(delete_quarantine_entry(first.entry_id, quarantine), first);
    EXPECT_FALSE(fs::exists(first.quarantined_path));
    // Deleting an entry does not bring the original back: after this the file is in neither place,
    // while the other entry stays as it was.
    EXPECT_FALSE(fs::exists(first.original_path));
    EXPECT_EQ(load_quarantine_entries(quarantine), std::vector<QuarantineEntry>{second});
}

TEST_F(QuarantineStoreTest, MissingFilesAreReportedAsNotFound) {
    fs::create_directories(dir / "a folder");
    // A folder is treated like a missing file: both functions accept only something that exists as
    // a file, and report the same error otherwise.
    for (const fs::path& path : {dir / "missing.exe", dir / "a folder"}) {
        SCOPED_TRACE(path.string());
        try {
            quarantine_it(path);
            ADD_FAILURE() << "quarantined something that is not a file";
        } catch (const QuarantineNotFoundError& error) {
            EXPECT_EQ(error.what(), "The file to quarantine does not exist: " + platform::path_to_utf8(path));
        }
        try {
            delete_file_permanently(path);
            ADD_FAILURE() << "deleted something that is not a file";
        } catch (const QuarantineNotFoundError& error) {
            EXPECT_EQ(error.what(), "The file does not exist: " + platform::path_to_utf8(path));
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "a folder"));
    // The refusal comes before the store is set up, so a failed first call leaves no empty
    // quarantine folder behind.
    EXPECT_FALSE(fs::exists(quarantine));
}

TEST_F(QuarantineStoreTest, DeleteFilePermanentlyRemovesTheFile) {
    const fs::path path = make_file("junk.tmp", "junk");
    delete_file_permanently(path);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(QuarantineStoreTest, FilesQuarantinedTogetherGetTheirOwnIdsAndNames) {
    // Stored files left by an interrupted run for the next few seconds must not be reused or replaced.
    fs::create_directories(quarantine);
    std::vector<fs::path> orphans;
    const std::time_t now = std::time(nullptr);
    // Occupies the ids of the current second and the next three, in local time as the store forms
    // them. The quarantine calls below must fall within those four seconds, since a later one
    // would find its plain id free and fail the pattern.
    for (int second = 0; second < 4; ++second) {
        const std::time_t when = now + second;
        std::tm parts{};
#ifdef _WIN32
        localtime_s(&parts, &when);
#else
        localtime_r(&when, &parts);
#endif
        char id[32];
        std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &parts);
        // The rest of the name differs from the files quarantined below, so an id must count as
        // taken when any stored file starts with it, not only when the full names would collide.
        orphans.push_back(quarantine / (std::string(id) + "_other.bin.txq"));
        write_bytes(orphans.back(), "orphan");
    }

    std::set<std::string> ids;
    std::set<fs::path> stored;
    // All six files are called same.txt, so their stored names can differ only through the id.
    // Each id must carry a number after the time, as in 20240131-142501-2.
    for (int i = 0; i < 6; ++i) {
        const QuarantineEntry entry =
            quarantine_it(make_file("folder" + std::to_string(i) + "/same.txt", "x"));
        ids.insert(entry.entry_id);
        stored.insert(entry.quarantined_path);
        EXPECT_TRUE(std::regex_match(entry.entry_id, std::regex(R"(\d{8}-\d{6}-\d+)")))
            << entry.entry_id << ": the plain time-based id is taken by an orphan";
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(stored.size(), 6u);
    for (const auto& orphan : orphans) {
        EXPECT_EQ(read_bytes(orphan), "orphan");
    }
}

}  // namespace
}  // namespace tarvenix
