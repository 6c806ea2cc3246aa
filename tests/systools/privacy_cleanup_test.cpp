#include "systools/privacy_cleanup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <map>
#include <set>

#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "systools/cleanup_report.h"

namespace tarvenix::systools {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

TEST(FormatBytesSize, UnitsAndOneDecimal) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "0 B"},      {0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"},
        {1536, "1.5 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}, {2048LL << 40, "2048.0 TB"},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(format_bytes_size(size), text) << size;
    }
}

TEST(RemovePathSafely, CountsWhatWentByKind) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    write_bytes(dir / "file.bin", "12345");
    write_bytes(dir / "folder/a.txt", "12");
    write_bytes(dir / "folder/sub/b.txt", "123");
    write_bytes(dir / "target/keep.txt", "k");
    fs::create_directory_symlink(dir / "target", dir / "link");
    struct Case {
        const char* name;
        std::uint64_t files, folders, bytes;
    };
    const Case cases[] = {
        {"file.bin", 1, 0, 5},
        {"folder", 2, 2, 5},  // two files; sub and the folder itself
        {"missing", 0, 0, 0},
        {"link", 1, 0, 0},  // the link itself, never what it leads to
    };
    for (const Case& c : cases) {
        const RemovalCounts counts = remove_path_safely(dir / c.name);
        EXPECT_EQ(counts.files, c.files) << c.name;
        EXPECT_EQ(counts.folders, c.folders) << c.name;
        if (std::string(c.name) != "link") {
            EXPECT_EQ(counts.bytes, c.bytes) << c.name;
        }
        EXPECT_TRUE(counts.left.empty()) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / c.name))) << c.name;
    }
    EXPECT_EQ(test::read_bytes(dir / "target/keep.txt"), "k");
}

// A home with a data folder, temporary folders and a folder of sentinels outside every target.
class CleanupFixture : public ::testing::Test {
protected:
    CleanupFixture() {
        home = dir / "home";
        fs::create_directories(home / "Tarvenix/quarantine");
        write_bytes(home / "Tarvenix/tarvenix_settings.json", "{}");
        write_bytes(home / "Documents/letter.txt", "dear");
        write_bytes(dir / "outside/sentinel.txt", "keep");
        environment.home = home;
        environment.own_folders = {home / "Tarvenix"};
        environment.temp_variables = {"TEMP", "TMP", "TMPDIR"};
        environment.windows_profile = false;
        environment.variable = [this](const std::string& name) -> std::optional<std::string> {
            const auto it = variables.find(name);
            if (it == variables.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        environment.browser_running = [this](const fs::path& lock) { return running_locks.count(lock) > 0; };
    }

    bool sentinels_intact() const {
        return fs::exists(dir / "outside/sentinel.txt") && fs::exists(home / "Documents/letter.txt") &&
               fs::exists(home / "Tarvenix/tarvenix_settings.json");
    }

    TempDir dir;
    fs::path home;
    std::map<std::string, std::string> variables;
    std::set<fs::path> running_locks;
    CleanupEnvironment environment;
};

using TempCleanup = CleanupFixture;

TEST_F(TempCleanup, RootsNamedTwiceAreScannedOnceAndNeverRemoved) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    write_bytes(dir / "temp/a.tmp", "1234");
    write_bytes(dir / "temp/sub/b.tmp", "12");
    fs::create_directory_symlink(dir / "temp", dir / "temp-link");
    variables["TEMP"] = (dir / "temp").string();
    variables["TMP"] = "  " + (dir / "temp-link").string() + " ";

    const TempCleanupResult result = clean_temp_locations(environment, false);
    EXPECT_EQ(result.targets_scanned, 1u);
    EXPECT_EQ(result.files_removed, 2u);
    EXPECT_EQ(result.folders_removed, 1u);
    EXPECT_EQ(result.bytes_freed, 6u);
    EXPECT_TRUE(fs::is_directory(dir / "temp"));
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
    EXPECT_TRUE(result.other_failed_items.empty());
}

TEST_F(TempCleanup, DangerousRootsAreRefusedWithTheReasonAndNeverEntered) {
    struct Case {
        std::string value;
        const char* reason;
    };
    const Case cases[] = {
        {dir.path().root_path().string(), "refused: the root of a drive or of the file system"},
        {"relative/temp", "refused: not an absolute path"},
        {"~", "refused: the home folder or a folder above it"},
        {"", "refused: the home folder or a folder above it"},  // the home's parent
        {"~/Tarvenix", "refused: it holds Tarvenix's own data (settings, backups or quarantine)"},
        {"~/Tarvenix/quarantine", "refused: it holds Tarvenix's own data (settings, backups or quarantine)"},
    };
    fs::create_directories(fs::current_path() / "relative/temp");
    for (const Case& c : cases) {
        variables.clear();
        variables["TEMP"] = c.value.empty() ? dir.path().string() : c.value;
        const TempCleanupPlan plan = plan_temp_cleanup(environment);
        ASSERT_EQ(plan.targets.size(), 1u) << c.value;
        EXPECT_EQ(plan.targets[0].refusal, c.reason) << c.value;
        EXPECT_TRUE(plan.targets[0].plan.entries.empty()) << c.value;
        const TempCleanupResult result = run_temp_cleanup_plan(plan, true, environment);
        EXPECT_EQ(result.targets_scanned, 0u);
        ASSERT_EQ(result.other_failed_items.size(), 1u) << c.value;
        EXPECT_NE(result.other_failed_items[0].find(c.reason), std::string::npos);
        EXPECT_TRUE(sentinels_intact()) << c.value;
    }
    fs::remove_all(fs::current_path() / "relative");
}

TEST_F(TempCleanup, SharedTempOnlyWhenAsked) {
    write_bytes(dir / "shared/mine.tmp", "m");
    environment.shared_temp = {dir / "shared"};
    TempCleanupResult result = clean_temp_locations(environment, false);
    EXPECT_EQ(result.targets_scanned, 0u);
    EXPECT_TRUE(fs::exists(dir / "shared/mine.tmp"));
    result = clean_temp_locations(environment, true);
    EXPECT_EQ(result.targets_scanned, 1u);
    EXPECT_FALSE(fs::exists(dir / "shared/mine.tmp"));
}

TEST_F(TempCleanup, HeldOpenFileIsLockedAndItsFolderIsPartlyEmptied) {
    write_bytes(dir / "temp/busy/held.tmp", "12345");
    write_bytes(dir / "temp/busy/free.tmp", "1");
    write_bytes(dir / "temp/loose.tmp", "12");
    variables["TEMP"] = (dir / "temp").string();
    // Held open for reading; on Windows the C runtime opens without delete sharing, as an editor would.
#ifdef _WIN32
    const int held = ::_wopen((dir / "temp/busy/held.tmp").c_str(), O_RDONLY);
#else
    const int held = ::open((dir / "temp/busy/held.tmp").c_str(), O_RDONLY);
#endif
    ASSERT_GE(held, 0);
    const TempCleanupResult result = clean_temp_locations(environment, false);
#ifdef _WIN32
    ::_close(held);
#else
    ::close(held);
#endif
    EXPECT_EQ(result.files_removed, 2u);
    EXPECT_EQ(result.bytes_freed, 3u);
    EXPECT_EQ(result.folders_removed, 0u);
    ASSERT_EQ(result.locked_items.size(), 1u);
    EXPECT_NE(result.locked_items[0].find("held.tmp: in use"), std::string::npos) << result.locked_items[0];
    EXPECT_TRUE(result.admin_required_items.empty());
    EXPECT_TRUE(result.other_failed_items.empty());
    EXPECT_TRUE(fs::exists(dir / "temp/busy/held.tmp"));
}

TEST_F(TempCleanup, LinksInsideTheRootGoAsLinksAndTheirTargetsStay) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    write_bytes(dir / "temp/deep/er/file.tmp", "x");
    fs::create_directory_symlink(dir / "outside", dir / "temp/top-link");
    fs::create_directory_symlink(dir / "outside", dir / "temp/deep/er/deep-link");
    fs::create_directory_symlink(home, dir / "temp/home-link");
    variables["TEMP"] = (dir / "temp").string();
    const TempCleanupResult result = clean_temp_locations(environment, false);
    EXPECT_EQ(result.files_removed, 4u);
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
    EXPECT_TRUE(sentinels_intact());
}

TEST_F(TempCleanup, PreviewListsExactlyWhatTheRunRemoves) {
    write_bytes(dir / "temp/a.tmp", "1");
    write_bytes(dir / "temp/sub/b.tmp", "22");
    variables["TEMP"] = (dir / "temp").string();
    const TempCleanupPlan plan = plan_temp_cleanup(environment);
    ASSERT_EQ(plan.targets.size(), 1u);
    // Arrives after the preview: not in the plan, so it stays, and so does its folder.
    write_bytes(dir / "temp/sub/new.tmp", "333");
    const TempCleanupResult result = run_temp_cleanup_plan(plan, false, environment);
    EXPECT_EQ(plan.targets[0].plan.tally.files, 2u);
    EXPECT_EQ(result.files_removed, 2u);
    EXPECT_EQ(result.bytes_freed, 3u);
    EXPECT_EQ(result.folders_removed, 0u);
    EXPECT_TRUE(fs::exists(dir / "temp/sub/new.tmp"));
    ASSERT_EQ(result.other_failed_items.size(), 1u);
    EXPECT_NE(result.other_failed_items[0].find("not in the preview"), std::string::npos);
}

// The shared temporary folders' rules for live entries (X and systemd entries, sockets, change times)
// are those of /tmp and /var/tmp: POSIX only.
#ifndef _WIN32
// A socket bound at `path` (as a program listening there), open until the descriptor is closed.
int listen_at(const fs::path& path) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (sock < 0 || text.size() >= sizeof(address.sun_path) ||
        (text.copy(address.sun_path, text.size()),
         ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)) {
        return -1;
    }
    ::listen(sock, 1);
    return sock;
}

// Sets an entry's access and modification times `offset` from now, never following a link.
bool stamp(const fs::path& path, std::chrono::hours offset) {
    const auto when = std::chrono::system_clock::now() + offset;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
    const timespec time{static_cast<time_t>(seconds.count()), 0};
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

TEST_F(TempCleanup, SharedTempKeepsLiveEntriesAndNoSocketIsAWarning) {
    using namespace std::chrono_literals;
    write_bytes(dir / "shared/old.tmp", "old");
    write_bytes(dir / "shared/new.tmp", "new");
    write_bytes(dir / "shared/.X0-lock", "      1234\n");
    write_bytes(dir / "shared/systemd-private-1-x.service-a/tmp/cache", "c");
    write_bytes(dir / "shared/job/partial.out", "p");
    write_bytes(dir / "temp/own.tmp", "own");
    // The single-instance socket of a running Tarvenix (Qt puts it in TMPDIR, else /tmp).
    const int in_temp = listen_at(dir / "temp/tarvenix-0123456789abcdef01234567");
    const int in_shared = listen_at(dir / "shared/tarvenix-0123456789abcdef01234567");
    ASSERT_GE(in_temp, 0);
    ASSERT_GE(in_shared, 0);
    for (const char* old :
         {"shared/old.tmp", "shared/.X0-lock", "shared/systemd-private-1-x.service-a/tmp/cache",
          "shared/systemd-private-1-x.service-a/tmp", "shared/systemd-private-1-x.service-a"}) {
        ASSERT_TRUE(stamp(dir / old, -48h)) << old;
    }
    // Touched within the last day: a new file, and a file a job wrote into an old folder.
    ASSERT_TRUE(stamp(dir / "shared/new.tmp", 1h));
    ASSERT_TRUE(stamp(dir / "shared/job/partial.out", 1h));
    ASSERT_TRUE(stamp(dir / "shared/job", -48h));
    variables["TMPDIR"] = (dir / "temp").string();
    environment.shared_temp = {dir / "shared"};
    environment.shared_temp_holds_live_entries = true;
    // A change time cannot be set back: the clock runs a day ahead, so the cut-off lies just after the
    // fixtures were made, and what counts as touched within the last day is stamped after it.
    environment.now = [] { return std::chrono::system_clock::now() + 24h + 10min; };

    const TempCleanupPlan plan = plan_temp_cleanup(environment);
    const std::vector<std::string> preview = temp_preview_lines(plan, true);
    const TempCleanupResult result = run_temp_cleanup_plan(plan, true, environment);
    ::close(in_temp);
    ::close(in_shared);

    EXPECT_FALSE(fs::exists(dir / "shared/old.tmp"));
    for (const char* stays :
         {"shared/new.tmp", "shared/.X0-lock", "shared/systemd-private-1-x.service-a/tmp/cache",
          "shared/job/partial.out", "shared/tarvenix-0123456789abcdef01234567",
          "temp/tarvenix-0123456789abcdef01234567"}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / stays))) << stays;
    }
    // TMPDIR keeps its rule: everything of the user's own goes, whatever its age.
    EXPECT_FALSE(fs::exists(dir / "temp/own.tmp"));
    EXPECT_EQ(result.files_removed, 2u);
    EXPECT_TRUE(result.locked_items.empty());
    EXPECT_TRUE(result.admin_required_items.empty());
    EXPECT_TRUE(result.other_failed_items.empty()) << result.other_failed_items.front();
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0], fs::canonical(dir / "temp").string() +
                              " - 1 file(s), 0 folder(s), 3 B, 1 recent or live item(s) left alone");
    EXPECT_EQ(preview[1], fs::canonical(dir / "shared").string() +
                              " - 1 file(s), 0 folder(s), 3 B, 5 recent or live item(s) left alone");
}
#endif

using BrowserCleanup = CleanupFixture;

TEST_F(BrowserCleanup, ProfilesAreDefaultOrProfileFoldersOnly) {
    const fs::path chrome = home / ".config/google-chrome";
    write_bytes(chrome / "Default/Network/Cookies", "c");
    write_bytes(chrome / "Default/History", "h");
    write_bytes(chrome / "Profile 2/Cookies", "c");
    write_bytes(chrome / "System Profile/Cookies", "s");
    write_bytes(chrome / "Guest/History", "g");
    EXPECT_EQ(chromium_cookie_targets(chrome),
              (std::vector<fs::path>{chrome / "Default/Network/Cookies", chrome / "Profile 2/Cookies"}));
    EXPECT_EQ(chromium_history_targets(chrome), (std::vector<fs::path>{chrome / "Default/History"}));
}

TEST_F(BrowserCleanup, HistoryOnlyLeavesCookiesAndSortsTheBrowsers) {
    const fs::path config = home / ".config";
    write_bytes(config / "google-chrome/Default/Cookies", "c");
    write_bytes(config / "google-chrome/Default/History", "hh");
    write_bytes(config / "BraveSoftware/Brave-Browser/Profile 1/Visited Links", "v");
    write_bytes(home / ".mozilla/firefox/abc.default/cookies.sqlite", "c");
    write_bytes(home / ".mozilla/firefox/abc.default/places.sqlite", "p");

    const BrowserCleanupResult result = clean_browser_cookie_files(environment, false, true);
    EXPECT_TRUE(fs::exists(config / "google-chrome/Default/Cookies"));
    EXPECT_TRUE(fs::exists(home / ".mozilla/firefox/abc.default/cookies.sqlite"));
    EXPECT_FALSE(fs::exists(config / "google-chrome/Default/History"));
    EXPECT_FALSE(fs::exists(home / ".mozilla/firefox/abc.default/places.sqlite"));
    EXPECT_EQ(result.files_removed, 3u);
    EXPECT_EQ(result.bytes_freed, 4u);
    EXPECT_EQ(result.browsers_detected,
              (std::vector<std::string>{"Brave", "Google Chrome", "Mozilla Firefox"}));
    EXPECT_EQ(result.browsers_touched, result.browsers_detected);
    EXPECT_TRUE(result.locked_items.empty());
}

TEST_F(BrowserCleanup, RunningBrowserIsDetectedAndLockedButNotTouched) {
    const fs::path chrome = home / ".config/google-chrome";
    write_bytes(chrome / "Default/Cookies", "c");
    running_locks.insert(chrome / "SingletonLock");
    const BrowserCleanupResult result = clean_browser_cookie_files(environment, true, false);
    EXPECT_TRUE(fs::exists(chrome / "Default/Cookies"));
    EXPECT_EQ(result.browsers_detected, (std::vector<std::string>{"Google Chrome"}));
    EXPECT_EQ(result.browsers_locked, (std::vector<std::string>{"Google Chrome"}));
    EXPECT_TRUE(result.browsers_touched.empty());
    EXPECT_EQ(result.locked_items.size(), 1u);
    EXPECT_EQ(result.files_removed, 0u);
}

TEST_F(BrowserCleanup, WindowsProfileWithoutItsFoldersSkipsThemAndSaysSo) {
    environment.windows_profile = true;
    variables["LOCALAPPDATA"] = "AppData\\Local";  // relative: never against the current folder
    const BrowserCleanupPlan plan = plan_browser_cleanup(environment, true, true);
    EXPECT_TRUE(plan.targets.empty());
    ASSERT_EQ(plan.notes.size(), 2u);
    EXPECT_NE(plan.notes[0].find("LOCALAPPDATA is not an absolute folder"), std::string::npos);
    EXPECT_NE(plan.notes[1].find("APPDATA is not set"), std::string::npos);
}

TEST_F(BrowserCleanup, InternetExplorerBelongsToHistoryOnly) {
    environment.windows_profile = true;
    const fs::path local = dir / "Local";
    variables["LOCALAPPDATA"] = local.string();
    variables["APPDATA"] = (dir / "Roaming").string();
    write_bytes(local / "Microsoft/Windows/INetCookies/c.txt", "c");
    write_bytes(local / "Microsoft/Windows/WebCache/V01.log", "l");
    EXPECT_TRUE(clean_browser_cookie_files(environment, true, false).browsers_detected.empty());
    EXPECT_TRUE(fs::exists(local / "Microsoft/Windows/INetCookies/c.txt"));
    const BrowserCleanupResult result = clean_browser_cookie_files(environment, false, true);
    EXPECT_EQ(result.browsers_touched, (std::vector<std::string>{"Internet Explorer"}));
    EXPECT_EQ(result.files_removed, 2u);
    EXPECT_EQ(result.folders_removed, 1u);  // INetCookies
    EXPECT_FALSE(fs::exists(local / "Microsoft/Windows/INetCookies"));
}

TEST(RegistryCleanup, WithoutARegistryTheOnlyFailureSaysSo) {
    if (platform::UserRegistry::available()) {
        GTEST_SKIP() << "this system has a registry";
    }
    const RegistryCleanupResult result = clean_registry_history(platform::UserRegistry());
    EXPECT_EQ(result.keys_reset, 0u);
    EXPECT_EQ(result.failed_items,
              (std::vector<std::string>{"Registry access is not available on this platform."}));
}

}  // namespace
}  // namespace tarvenix::systools
