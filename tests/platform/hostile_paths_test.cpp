// Files users rely on are never written over a device, a pipe or a folder; replacing a file keeps its
// permissions; special files are refused for reading without blocking; folders are reached through
// handles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dir_lister.h"
#include "platform/file_io.h"
#include "platform/file_reader.h"
#include "platform/folder_handle.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;

TEST(ReservedDeviceNames, AreRecognisedInEveryForm) {
    // Case does not matter, and what follows the first dot is ignored, as are trailing spaces:
    // "con.tar.gz" counts as "con". The rest must match in full, so "console" and "xNUL" are
    // ordinary names. The numbered devices run from 1 to 9, which leaves "COM0", "COM10" and a
    // bare "LPT" free.
    const std::pair<const char*, bool> cases[] = {
        {"NUL", true},         {"nul", true},       {"Nul.txt", true}, {"CON", true},
        {"con.tar.gz", true},  {"PRN", true},       {"AUX", true},     {"COM1", true},
        {"com9.log", true},    {"LPT1", true},      {"lpt9", true},    {"NUL ", true},
        {"nul.", true},        {"CONIN$", true},    {"CONOUT$", true}, {"COM0", false},
        {"COM10", false},      {"LPT", false},      {"null", false},   {"console", false},
        {"report.txt", false}, {"NULL.txt", false}, {"xNUL", false},   {"", false},
    };
    for (const auto& [name, reserved] : cases) {
        EXPECT_EQ(is_reserved_device_name(fs::path(name)), reserved) << name;
    }
    // The last part of the path decides; a folder before it does not hide the device name.
    EXPECT_TRUE(is_reserved_device_name(fs::path("folder") / "aux.csv"));
}

TEST(EnsureReplaceable, AcceptsRegularAndAbsentFilesAndRefusesFolders) {
    TempDir dir;
    write_bytes(dir / "report.txt", "old");
    EXPECT_NO_THROW(ensure_replaceable_regular_file(dir / "report.txt"));
    // An absent file passes, because writing a new file is as welcome as replacing one.
    EXPECT_NO_THROW(ensure_replaceable_regular_file(dir / "new.txt"));
    fs::create_directories(dir / "folder");
    try {
        ensure_replaceable_regular_file(dir / "folder");
        // This records a failure without throwing, so the handler below cannot mistake it for the
        // expected refusal.
        ADD_FAILURE() << "a folder was accepted";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("it exists and is a folder, not a regular file"));
    }
    EXPECT_THROW(write_file_atomically(dir / "folder", "text"), std::exception);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
#ifdef _WIN32
    // Nothing of this name was made in the folder: the name alone has to cause the refusal.
    EXPECT_THROW(write_file_atomically(dir / "NUL", "text"), std::exception);
    EXPECT_THROW(write_file_atomically(dir / "com1.csv", "text"), std::exception);
#endif
}

#ifndef _WIN32
TEST(EnsureReplaceable, RefusesDevicesPipesAndLinksToThem) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir / "null-link");
    fs::create_symlink(dir / "missing", dir / "broken-link");
    // The link to a device is reported as a device, so the check follows links and judges what
    // they lead to. The message must name the kind, to tell the user why the file was not written.
    const std::pair<fs::path, const char*> refused[] = {
        {"/dev/null", "a device"}, {dir / "pipe", "a named pipe"}, {dir / "null-link", "a device"}};
    for (const auto& [path, kind] : refused) {
        try {
            write_file_atomically(path, "report");
            ADD_FAILURE() << path << " was written";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(std::string("it exists and is ") + kind)) << path;
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // Replacing by rename would have put a regular file in the device's place, which a test run as
    // root would be permitted to do. Checking the type afterwards shows that this did not happen.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    // A broken link names nothing to protect: the new file takes the name.
    EXPECT_NO_THROW(write_file_atomically(dir / "broken-link", "fine"));
    EXPECT_EQ(read_bytes(dir / "broken-link"), "fine");
    // The three are the pipe, the link to the device, and the file that took the broken link's
    // name. Links are counted as entries, wherever they lead.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);  // no temporary left behind
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsPermissionsAndIsPrivateWhileWritten) {
    TempDir dir;
    const auto target = dir / "secret.zip";
    write_bytes(target, "old");
    // This is mode 0640, which differs both from the temporary's 0600 and from the 0644 a new file
    // gets under the common mask 022. A match after the commit therefore comes from the replaced
    // file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    {
        AtomicFileWriter writer(target);
        // Checked before the first write, so the contents are at no time readable by the group,
        // even though the finished file will be.
        EXPECT_EQ(fs::status(writer.temporary_path()).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        writer.write("new");
        writer.commit();
    }
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    copy_file_atomically(target, dir / "copy.zip");
    // The one-call form replaces the file by its own route and has to keep the mode as well.
    write_file_atomically(target, "newer");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new file gets the ordinary permissions of the process.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    write_file_atomically(dir / "fresh.txt", "x");
    // With a mask of 022 this is 0666 & ~022 = 0644. A new file must not be left with the
    // temporary's private 0600.
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "fresh.txt").permissions()), 0666 & ~mask);
}

TEST(FileReader, RefusesSpecialFilesWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    // Opening a pipe to read would normally wait for a writer, and /dev/zero never comes to an
    // end. The second is reached through a link, so the kind of the link's target has to be found.
    const std::pair<fs::path, SpecialFile> cases[] = {{dir / "pipe", SpecialFile::fifo},
                                                      {dir / "zero", SpecialFile::character_device}};
    for (const auto& [path, kind] : cases) {
        FileReader reader;
        std::error_code error;
        EXPECT_FALSE(reader.open(path, error)) << path;
        // Callers can ask whether the file was special at all, or, as in the next check, compare
        // with one exact kind.
        EXPECT_TRUE(is_special_file_error(error)) << path;
        EXPECT_EQ(error, make_error_code(kind)) << path;
    }
    std::error_code error;
    const auto folder = FolderHandle::open(dir.path(), error);
    ASSERT_TRUE(folder.is_open()) << error.message();
    FileReader reader;
    // Opening by name inside a folder handle is a separate way in and must refuse the pipe just
    // the same, again without waiting.
    EXPECT_FALSE(reader.open_in(folder, "pipe", error));
    EXPECT_EQ(error, make_error_code(SpecialFile::fifo));
}
#endif

#ifdef _WIN32
TEST(FileReader, RefusesADeviceOnWindows) {
    FileReader reader;
    std::error_code error;
    EXPECT_FALSE(reader.open(fs::path(L"\\\\.\\NUL"), error));
    EXPECT_TRUE(is_special_file_error(error)) << error.message();
}
#endif

TEST(FolderHandle, ListsAndOpensThroughHandlesAndNeverEntersALinkInAFoldersPlace) {
    TempDir dir;
    write_bytes(dir / "top/inner/file.txt", "inside");
    std::error_code error;
    const auto top = FolderHandle::open(dir / "top", error);
    ASSERT_TRUE(top.is_open()) << error.message();
    // The native form has wide characters on Windows and plain ones elsewhere, which is what the
    // handle takes as a name.
    const auto inner = top.open_child(fs::path("inner").native(), error);
    ASSERT_TRUE(inner.is_open()) << error.message();
    DirectoryLister lister;
    ASSERT_TRUE(lister.open(inner, error)) << error.message();
    std::basic_string_view<FolderHandle::char_type> name;
    EntryKind kind{};
    // The folder's one file must come first, so the lister does not hand out "." or "..".
    ASSERT_TRUE(lister.next(name, kind, error));
    EXPECT_EQ(fs::path(std::basic_string<FolderHandle::char_type>(name)), fs::path("file.txt"));
    FileReader reader;
    ASSERT_TRUE(reader.open_in(inner, fs::path("file.txt").c_str(), error)) << error.message();
    char buffer[16];
    // "inside" has 6 bytes and the buffer 16: a read returns the count it got, not the size of the
    // buffer.
    EXPECT_EQ(reader.read(buffer, sizeof buffer, error), 6u);
    EXPECT_FALSE(top.open_child(fs::path("missing").native(), error).is_open());
    EXPECT_TRUE(error);
#ifndef _WIN32
    fs::create_directory_symlink(dir / "top/inner", dir / "top/link");
    // The link leads to the folder that opened without trouble above, so the refusal can only be
    // due to the link.
    EXPECT_FALSE(top.open_child("link", error).is_open());
#endif
}

// A folder's identity stays with the folder: the same through another handle, another for a folder put
// in its place under its name.
TEST(FolderHandle, IdentityTellsAFolderPutInAnothersPlace) {
    TempDir dir;
    write_bytes(dir / "top/inner/file.txt", "inside");
    write_bytes(dir / "spare/file.txt", "spare");
    std::error_code error;
    const auto top = FolderHandle::open(dir / "top", error);
    ASSERT_TRUE(top.is_open()) << error.message();
    const auto inner = top.open_child(fs::path("inner").native(), error);
    ASSERT_TRUE(inner.is_open()) << error.message();
    FolderIdentity first;
    ASSERT_TRUE(inner.identity(first, error)) << error.message();
    FolderIdentity again;
    // This handle is opened by full path and not through the parent, and is a temporary that ends
    // with the statement. The identity must be equal all the same.
    ASSERT_TRUE(FolderHandle::open(dir / "top/inner", error).identity(again, error)) << error.message();
    EXPECT_EQ(again, first);
    FolderIdentity of_top;
    ASSERT_TRUE(top.identity(of_top, error)) << error.message();
    EXPECT_NE(of_top, first);

    // After the two renames the former inner folder is called "moved" and the former spare folder
    // bears the name "inner".
    fs::rename(dir / "top/inner", dir / "moved");
    fs::rename(dir / "spare", dir / "top/inner");
    // The parent's handle is still the one opened at the start. The same name looked up through it
    // now reaches the other folder, and only the identity gives the swap away.
    const auto swapped = top.open_child(fs::path("inner").native(), error);
    ASSERT_TRUE(swapped.is_open()) << error.message();
    FolderIdentity now;
    ASSERT_TRUE(swapped.identity(now, error)) << error.message();
    EXPECT_NE(now, first);
    FolderIdentity moved;
    ASSERT_TRUE(FolderHandle::open(dir / "moved", error).identity(moved, error)) << error.message();
    // The identity went along with the folder to its new name, so it depends on neither path nor
    // parent.
    EXPECT_EQ(moved, first);
}

#ifndef _WIN32
TEST(AtomicFileWriter, NamesNearTheLimitStillGetATemporaryFile) {
    TempDir dir;
    // The name has 254 characters. A temporary named by adding an 11-character suffix would come
    // to 265, above the usual 255, so a shorter form is needed.
    const std::string name = std::string(250, 'n') + ".txt";
    write_file_atomically(dir / name, "long");
    EXPECT_EQ(read_bytes(dir / name), "long");
    // The first write made a new file; this one has to replace an existing file of the same long
    // name.
    write_file_atomically(dir / name, "again");
    EXPECT_EQ(read_bytes(dir / name), "again");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}
#endif

}  // namespace
}  // namespace tarvenix::platform
