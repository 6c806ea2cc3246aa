// What the quarantine does when things go wrong: a broken or hostile index, protection that fails or data
// that does not unprotect, a file too large to protect, and an original that cannot be removed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/quarantine_store.h"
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
using platform::path_to_utf8;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;

// What the folder holds besides the lock file that orders the processes sharing it.
std::size_t count_files(const fs::path& folder) {
    // An operation refused early may not have made the folder, and directory_iterator throws on a
    // missing one, so a missing folder counts as empty.
    if (!fs::exists(folder)) {
        return 0;
    }
    // The {} becomes a default-constructed directory_iterator, which is the end iterator. The
    // iteration is not recursive: a subfolder counts as one, whatever it holds.
    return static_cast<std::size_t>(std::count_if(fs::directory_iterator(folder), {}, [](const auto& entry) {
        return entry.path().filename() != fs::path(std::string(QUARANTINE_LOCK_NAME));
    }));
}

class QuarantineFaultsTest : public ::testing::Test {
protected:
    // Members are initialised in this order and destroyed in reverse, so dir has to stay first:
    // the paths below are built from it, and the temporary folder must outlive what uses it.
    TempDir dir;
    fs::path quarantine = dir / "quarantine";
    fs::path index = quarantine / "quarantine_index.json";
#ifdef _WIN32
    DataProtection& protection = platform::default_data_protection();
#else
    // Owns the object that protection refers to, so it must be declared before it. The key's path
    // lies beside the quarantine folder, not in it, which keeps it out of count_files.
    std::unique_ptr<DataProtection> own_protection =
        platform::make_key_file_protection(dir / "key" / "protection.key");
    DataProtection& protection = *own_protection;
#endif

    void expect_restore_refused(const QuarantineEntry& entry, const std::string& stored);
    QuarantineEntry quarantine_payload();
};

// Stands in for a protection service that refuses to work.
class FailingProtection : public DataProtection {
public:
    std::string protect(std::string_view, std::string_view, std::string_view) override {
        // Counted before the throw, so that a test can tell a request that was refused from one
        // that was never made.
        ++calls;
        throw DataProtectionError("CryptProtectData failed (error 5): Access is denied.");
    }
    std::string unprotect(std::string_view, std::string_view) override {
        ++calls;
        throw DataProtectionError("CryptUnprotectData failed (error 13): The data is invalid.");
    }
    std::string mode() const override { return "dpapi"; }
    int calls = 0;
};

TEST_F(QuarantineFaultsTest, BrokenIndexFailsEveryOperationAndIsNeverRewritten) {
    // The cases go from text that is not JSON, through JSON of the wrong shape, to a single wrong
    // entry. The entry with a missing key lacks created_at; the last two have all five keys and
    // are wrong only in the type of one value.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "[{\"entry_id\": "},
        {"empty file", ""},
        {"not a list", "{\"entry_id\": \"1\"}"},
        {"not an object", "[1]"},
        {"a required key missing",
         "[{\"entry_id\": \"1\", \"original_path\": \"/a\", \"quarantined_path\": \"/b\", \"size\": 1}]"},
        {"size as text",
         "[{\"entry_id\": \"1\", \"original_path\": \"/a\", \"quarantined_path\": \"/b\", \"created_at\": "
         "\"t\", "
         "\"size\": \"1\"}]"},
        {"path not text",
         "[{\"entry_id\": \"1\", \"original_path\": 7, \"quarantined_path\": \"/b\", \"created_at\": \"t\", "
         "\"size\": 1}]"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // A folder for each case keeps the files of one case out of the count made for the next.
        TempDir case_dir;
        const fs::path folder = case_dir / "quarantine";
        const fs::path case_index = folder / "quarantine_index.json";
        write_bytes(case_index, text);
        const fs::path victim = case_dir / "suspect.exe";
        write_bytes(victim, "suspect");

        // EXPECT_THROW checks only the type, so a try block is used where the message matters too.
        // ADD_FAILURE records the failure without throwing, and the rest of the case still runs.
        try {
            load_quarantine_entries(folder);
            ADD_FAILURE() << "a broken index loaded";
        } catch (const QuarantineError& error) {
            EXPECT_THAT(error.what(), HasSubstr("The quarantine index cannot be read"));
        }
        EXPECT_THROW(quarantine_file(victim, folder, protection), QuarantineError);
        EXPECT_THROW(restore_quarantine_entry("1", folder, protection), QuarantineError);
        EXPECT_THROW(delete_quarantine_entry("1", folder), QuarantineError);

        // Read after all four operations, so one comparison covers them together: none may replace
        // a broken index with an empty or repaired one, as that would lose the entries it still
        // holds.
        EXPECT_EQ(read_bytes(case_index), text);
        EXPECT_EQ(read_bytes(victim), "suspect");
        // The one file is the index itself.
        EXPECT_EQ(count_files(folder), 1u) << "no stored or temporary file was made";
    }
}

TEST_F(QuarantineFaultsTest, EntriesThatLeadOutsideTheirOwnStoredFileAreRefused) {
    const QuarantineEntry good = quarantine_file(
        [&] {
            write_bytes(dir / "in" / "tool.exe", "tool");
            return dir / "in" / "tool.exe";
        }(),
        quarantine, protection);
    const fs::path bystander = dir / "bystander.txt";
    write_bytes(bystander, "must survive");
    // A copy of the genuine stored file, one folder too high. Its bytes are the real protected
    // ones, so a refusal has to come from where the entry points and not from what the file holds.
    const fs::path outside_stored = dir / (good.entry_id + "_tool.exe.txq");
    fs::copy_file(good.quarantined_path, outside_stored);

    auto with = [&](auto change) {
        // Each case starts from the valid entry and changes only the fields it sets, so nothing
        // else can be the cause of the refusal.
        QuarantineEntry entry = good;
        change(entry);
        return entry;
    };
    const std::vector<std::pair<const char*, QuarantineEntry>> cases = {
        {"stored file in the parent folder",
         with([&](QuarantineEntry& e) { e.quarantined_path = outside_stored; })},
        {"a step back out of the folder", with([&](QuarantineEntry& e) {
             // Written out, this begins with the quarantine folder, yet its two steps up cancel
             // "sub" and "quarantine" and end at outside_stored. Comparing the start of the path
             // as text would let it through.
             e.quarantined_path = quarantine / "sub" / ".." / ".." / outside_stored.filename();
         })},
        {"another name inside the folder",
         with([&](QuarantineEntry& e) { e.quarantined_path = quarantine / "quarantine_index.json"; })},
        {"a bystander named as the stored file", with([&](QuarantineEntry& e) {
             // The original's file name is changed along with the stored path, so that both end in
             // bystander.txt and a check that only compares the two names finds them in agreement.
             e.original_path = dir / "x" / "bystander.txt";
             e.quarantined_path = bystander;
         })},
        {"an id with a path in it", with([&](QuarantineEntry& e) {
             // The id and the stored path are changed together and so match each other: the
             // quarantine folder followed by "../", the id and "_tool.exe.txq" is again
             // outside_stored.
             e.entry_id = "../" + good.entry_id;
             e.quarantined_path = quarantine / ("../" + good.entry_id + "_tool.exe.txq");
         })},
        {"a relative original path (restore only)", with([&](QuarantineEntry& e) {
             // Here the stored path stays genuine and only the place to restore to is wrong: a
             // relative path would depend on the current directory of the process.
             e.original_path = "in/tool.exe";
             e.quarantined_path = good.quarantined_path;
         })},
    };
    for (const auto& [name, entry] : cases) {
        SCOPED_TRACE(name);
        // The saved list holds this entry alone, so nothing is carried over from the case before.
        // The index is read after saving, which makes the later comparison cover just the restore
        // and the delete.
        save_quarantine_entries(quarantine, {entry});
        const std::string before = read_bytes(index);
        try {
            restore_quarantine_entry(entry.entry_id, quarantine, protection);
            ADD_FAILURE() << "restore followed a hostile entry";
        } catch (const QuarantineError& error) {
            EXPECT_THAT(error.what(), HasSubstr(entry.entry_id));
            EXPECT_THAT(error.what(), HasSubstr("left unchanged"));
        }
        // The relative case is left out because its stored path is the right one, so a delete has
        // no wrong file to refuse.
        if (entry.original_path.is_absolute()) {
            EXPECT_THROW(delete_quarantine_entry(entry.entry_id, quarantine), QuarantineError);
        }
        EXPECT_EQ(read_bytes(index), before);
        EXPECT_EQ(read_bytes(bystander), "must survive");
        EXPECT_TRUE(fs::exists(outside_stored));
        EXPECT_TRUE(fs::exists(good.quarantined_path));
        // Quarantining took the original away, so finding it here would mean that a restore had
        // gone through.
        EXPECT_FALSE(fs::exists(good.original_path));
    }
}

// Restoring an entry whose stored file holds `stored` must fail on the protection, keep the stored file
// and the index as they were and create nothing at the original place.
void QuarantineFaultsTest::expect_restore_refused(const QuarantineEntry& entry, const std::string& stored) {
    const std::string before = read_bytes(index);
    // The stored file is left with these bytes; a caller that wants to restore the entry later has
    // to write the sealed ones back.
    write_bytes(entry.quarantined_path, stored);
    EXPECT_THROW(restore_quarantine_entry(entry.entry_id, quarantine, protection), DataProtectionError);
    EXPECT_EQ(read_bytes(entry.quarantined_path), stored);
    EXPECT_EQ(read_bytes(index), before);
    // Looks at the parent folder and not just the file, to notice a restore that makes the folder
    // before it has unprotected the data. This needs an entry whose parent folder is already gone,
    // as quarantine_payload leaves it.
    EXPECT_FALSE(fs::exists(entry.original_path.parent_path())) << "a failed restore creates nothing";
}

QuarantineEntry QuarantineFaultsTest::quarantine_payload() {
    write_bytes(dir / "downloads" / "payload.exe", "the payload bytes");
    const QuarantineEntry entry = quarantine_file(dir / "downloads" / "payload.exe", quarantine, protection);
    // With the folder gone, a refused restore can be seen to create nothing, and a successful one
    // has to make the folder again.
    fs::remove_all(dir / "downloads");
    return entry;
}

TEST_F(QuarantineFaultsTest, StoredFilesThatDoNotUnprotectStayWithTheirEntry) {
    const QuarantineEntry entry = quarantine_payload();
    const std::string sealed = read_bytes(entry.quarantined_path);
    // The first two cases protect the same bytes with the same protection and description, so the
    // entropy is the only thing that differs. The third is the genuine stored file cut to half its
    // length.
    std::vector<std::pair<const char*, std::string>> cases = {
        {"other entropy", protection.protect("the payload bytes", "Other.Entropy", "Tarvenix Quarantine")},
        {"no entropy", protection.protect("the payload bytes", "", "Tarvenix Quarantine")},
        {"cut short", sealed.substr(0, sealed.size() / 2)},
    };
#ifndef _WIN32
    // Another Windows account cannot be played here; another user's key can.
    TempDir other_dir;
    // A separate key file gives a second protection of the same sort, so the bytes are well formed
    // and only the key is wrong.
    const auto other_user = platform::make_key_file_protection(other_dir / "protection.key");
    cases.emplace_back("another user's key", crypt_protect_bytes("the payload bytes", *other_user));
#endif
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        expect_restore_refused(entry, stored);
    }
    // The failed attempts must not have spoiled the entry: once its sealed bytes are back, the
    // same id restores as usual.
    write_bytes(entry.quarantined_path, sealed);
    restore_quarantine_entry(entry.entry_id, quarantine, protection);
    EXPECT_EQ(read_bytes(entry.original_path), "the payload bytes");
}

TEST_F(QuarantineFaultsTest, TamperedStoredFilesStayWithTheirEntry) {
    TARVENIX_SKIP_UNDER_WINE("its CryptUnprotectData does not check a protected blob's integrity");
    const QuarantineEntry entry = quarantine_payload();
    const std::string sealed = read_bytes(entry.quarantined_path);
    std::string tampered = sealed;
    // Flips a single bit in the middle. The length stays the same, so unlike a file cut short this
    // can be noticed only by checking the contents.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x20);
    expect_restore_refused(entry, tampered);
    write_bytes(entry.quarantined_path, sealed);
    restore_quarantine_entry(entry.entry_id, quarantine, protection);
    EXPECT_EQ(read_bytes(entry.original_path), "the payload bytes");
}

TEST_F(QuarantineFaultsTest, FailingProtectionLeavesTheFileInPlace) {
    const fs::path suspect = dir / "suspect.exe";
    write_bytes(suspect, "suspect");
    FailingProtection failing;
    try {
        quarantine_file(suspect, quarantine, failing);
        ADD_FAILURE() << "quarantine succeeded without protection";
    } catch (const DataProtectionError& error) {
        // The text is the one FailingProtection throws, so the reason given by the protection
        // itself has to reach the caller.
        EXPECT_THAT(error.what(), HasSubstr("error 5"));
    }
    // Exactly one call: protection was asked for, and a refusal is not tried again.
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(read_bytes(suspect), "suspect");
    // No index has been written at this point, and loading answers an empty list for that instead
    // of throwing as it does for a broken one.
    EXPECT_TRUE(load_quarantine_entries(quarantine).empty());
    EXPECT_EQ(count_files(quarantine), 0u);
}

TEST_F(QuarantineFaultsTest, TheStoresOwnFilesAreNotQuarantined) {
    write_bytes(dir / "tool.exe", "tool");
    const QuarantineEntry entry = quarantine_file(dir / "tool.exe", quarantine, protection);
    const std::string before = read_bytes(index);
    for (const fs::path& own :
         {index, entry.quarantined_path, quarantine / "sub" / ".." / "quarantine_index.json"}) {
        SCOPED_TRACE(own.string());
        // Without this folder, the system could not resolve "sub/..", and the third path would
        // name no file at all. Repeating the call on later rounds is harmless, since an existing
        // folder is no error.
        fs::create_directories(quarantine / "sub");
        try {
            quarantine_file(own, quarantine, protection);
            ADD_FAILURE() << "the store quarantined its own file";
        } catch (const QuarantineError& error) {
            EXPECT_THAT(error.what(), HasSubstr("quarantine folder itself"));
        }
    }
    EXPECT_EQ(read_bytes(index), before);
    EXPECT_EQ(load_quarantine_entries(quarantine), std::vector<QuarantineEntry>{entry});
}

TEST_F(QuarantineFaultsTest, FilesTooLargeToProtectAreRefusedBeforeReading) {
    // A sparse file just over the limit: reading or protecting it would take seconds and gigabytes.
    const fs::path huge = dir / "disk.img";
    write_bytes(huge, "");
    std::error_code error;
    // One byte over the limit is the smallest size that must be refused. Growing the file this way
    // writes no data, so it takes up little disk space where sparse files are supported.
    fs::resize_file(huge, platform::MAX_PROTECTED_INPUT_BYTES + 1, error);
    if (error) {
        GTEST_SKIP() << "this file system cannot hold a sparse file that large: " << error.message();
    }
    FailingProtection never_called;
    // The real protection shows the refusal as a user meets it; the failing one, through its count
    // of calls, shows that protect was not reached. The cast gives both pointers one type, which
    // the braced list needs.
    for (DataProtection* used : {&protection, static_cast<DataProtection*>(&never_called)}) {
        try {
            quarantine_file(huge, quarantine, *used);
            ADD_FAILURE() << "a file over the limit was quarantined";
        } catch (const QuarantineError& refusal) {
            EXPECT_THAT(refusal.what(), HasSubstr("too large to quarantine"));
            EXPECT_THAT(refusal.what(), HasSubstr(path_to_utf8(huge)));
        }
    }
    EXPECT_EQ(never_called.calls, 0);
    EXPECT_EQ(fs::file_size(huge), platform::MAX_PROTECTED_INPUT_BYTES + 1);
    EXPECT_EQ(count_files(quarantine), 0u);
}

#ifdef __linux__

// Makes one file impossible to delete for the test's length: the immutable flag where the system allows
// it (root), else a read-only parent folder (an ordinary user). Answers false when neither works.
class Undeletable {
public:
    // The file must exist already. The guard has to be destroyed before the temporary folder is,
    // or the cleanup could not delete the file; a local in the test body is, because the fixture's
    // members outlive it.
    explicit Undeletable(const fs::path& path) : path_(path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flags are read first and written back with one bit added, which keeps the others
            // as they were.
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        // Deleting a file needs write permission on its folder, not on the file. Root is not held
        // back by such permissions, so this way is tried only for other users.
        if (!immutable_ && ::geteuid() != 0) {
            fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
            read_only_parent_ = true;
        }
    }
    ~Undeletable() {
        // Undoes only what the constructor managed to do. An immutable file can still be opened
        // for reading, which is enough to clear the flag.
        if (immutable_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) {
                ::close(fd);
            }
        }
        if (read_only_parent_) {
            fs::permissions(path_.parent_path(), fs::perms::owner_all);
        }
    }
    bool active() const { return immutable_ || read_only_parent_; }

private:
    fs::path path_;
    bool immutable_ = false;
    bool read_only_parent_ = false;
};

TEST_F(QuarantineFaultsTest, AnOriginalThatCannotBeRemovedIsTakenBackOut) {
    // The file gets a folder of its own because the guard may make its parent read-only; in dir
    // itself, that would also stop the store from working in the quarantine folder's parent.
    const fs::path locked = dir / "locked" / "in_use.dll";
    write_bytes(locked, "in use");
    write_bytes(dir / "earlier.exe", "earlier");
    // An entry made before the failure shows that taking the new one back out leaves the others in
    // the index.
    const QuarantineEntry earlier = quarantine_file(dir / "earlier.exe", quarantine, protection);
    Undeletable guard(locked);
    if (!guard.active()) {
        GTEST_SKIP() << "cannot make a file undeletable here";
    }
    try {
        quarantine_file(locked, quarantine, protection);
        ADD_FAILURE() << "quarantine reported success for a file that stayed";
    } catch (const QuarantineError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Cannot remove " + path_to_utf8(locked)));
        EXPECT_THAT(error.what(), HasSubstr("was not quarantined"));
    }
    EXPECT_EQ(read_bytes(locked), "in use");
    EXPECT_EQ(load_quarantine_entries(quarantine), std::vector<QuarantineEntry>{earlier});
    // The two are the index and the stored file of the earlier entry.
    EXPECT_EQ(count_files(quarantine), 2u) << "the new stored file was removed again";
}

TEST_F(QuarantineFaultsTest, PathsTheIndexCannotHoldAreRefusedUpFront) {
    // The bytes 0xFF and 0xFE never occur in UTF-8, while Linux accepts them in a file name. JSON
    // text is Unicode, so the index could not give this path back unchanged.
    const fs::path odd = dir / std::string("name\xff\xfe.exe");
    write_bytes(odd, "bytes");
    try {
        quarantine_file(odd, quarantine, protection);
        ADD_FAILURE() << "a path that is not UTF-8 was quarantined";
    } catch (const QuarantineError& error) {
        EXPECT_THAT(error.what(), HasSubstr("not valid UTF-8"));
    }
    EXPECT_EQ(read_bytes(odd), "bytes");
    // Not even an index was made, so the path was refused before anything was stored.
    EXPECT_EQ(count_files(quarantine), 0u);
}

#endif

}  // namespace
}  // namespace tarvenix
