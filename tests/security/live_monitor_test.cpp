/*
 * Drives the live download watcher by writing files into a watched folder and checks what it asks
 * the loopback server, tells its callbacks and does to the files. In most tests LiveMonitor runs
 * on a thread of its own and its callbacks fill a mutex-guarded record, which the test thread
 * polls until an expected entry appears. The parameterised tests run once with system
 * notifications and once with a watch that refuses, which makes the monitor list the folder
 * itself; others feed it scripted news or call its steps directly. Sleeps after an awaited event
 * leave time for a wrong extra request to show up. The tests at the end check rules that need no
 * server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/quarantine_store.h"
#include "security/detection.h"
#include "security/live_monitor.h"
#include "security/sha256.h"
#include "support/loopback_https_server.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "support/test_protection.h"
#include "support/vt_replies.h"

namespace tarvenix {

using namespace tarvenix::security;
namespace {

using test::PlainProtection;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CannedReply;
using test::LoopbackHttpsServer;
using test::TempDir;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

constexpr const char* KEY = "live-test-key";

// A watch the system refuses, as on a folder of a share without notifications.
class RefusingWatch : public platform::FolderWatch {
public:
    // Returning false with an error is what makes the monitor say that notifications are not
    // available and fall back to listing this root.
    bool add_root(const fs::path&, std::error_code& error) override {
        error = std::make_error_code(std::errc::not_supported);
        return false;
    }
    platform::FolderNews wait(std::chrono::milliseconds timeout) override {
        // The whole timeout is slept through, as a quiet watch would do; returning at once would
        // make the caller's loop spin.
        std::this_thread::sleep_for(timeout);
        return {};
    }
};

// A watch that tells only what the test hands it: files that change untold stay unseen until dropped news
// or a lost root makes the watcher list again.
class ScriptedWatch : public platform::FolderWatch {
public:
    // The monitor owns the watch, while the test has to keep adding news to it. Queue and mutex
    // are therefore shared pointers held by both sides, so neither depends on the other's
    // lifetime.
    explicit ScriptedWatch(std::shared_ptr<std::vector<platform::FolderNews>> queue,
                           std::shared_ptr<std::mutex> mutex)
        : queue_(std::move(queue)), mutex_(std::move(mutex)) {}
    bool add_root(const fs::path&, std::error_code& error) override {
        error.clear();
        return true;
    }
    platform::FolderNews wait(std::chrono::milliseconds timeout) override {
        // The sleep comes before the lock. Holding the mutex while sleeping would block the test
        // thread each time it wanted to add news.
        std::this_thread::sleep_for(timeout);
        std::lock_guard lock(*mutex_);
        if (queue_->empty()) {
            return {};
        }
        // Each wait hands out one piece of news, oldest first, so two pieces told in a row reach
        // the monitor separately and in order.
        platform::FolderNews news = queue_->front();
        queue_->erase(queue_->begin());
        return news;
    }

private:
    std::shared_ptr<std::vector<platform::FolderNews>> queue_;
    std::shared_ptr<std::mutex> mutex_;
};

// What the watcher told, from its own thread.
struct Told {
    // Mutable because the reading helpers are const and still have to take the lock against the
    // watcher's thread.
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::string> lines;
    std::vector<std::pair<FileIssue, bool>> detections;
    std::vector<std::pair<std::string, std::string>> statuses;

    // Returns the field by value, so the test can walk through it while the watcher goes on
    // adding. The argument has to be a field of this same object, as no other data is covered by
    // this mutex.
    template <class T>
    T copy(const T& field) const {
        std::lock_guard lock(mutex);
        return field;
    }
    bool has_event(const std::string& level, const std::string& text) const {
        std::lock_guard lock(mutex);
        return std::find(events.begin(), events.end(), std::make_pair(level, text)) != events.end();
    }
};

// Asks every 10 ms until the limit, so a passing test waits hardly longer than it has to and only
// a failing one uses up the 8 s.
template <class Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = 8000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline counts a condition that came true during the final sleep,
    // and makes sure the predicate runs at least once even with a limit of zero.
    return predicate();
}

// The tests lean on these numbers. Three verdict checks after the first lookup make four lookups
// for a file without a report, and three retry delays make four failed checks; the fixed sleeps
// are chosen to outlast the poll and settle times.
LiveMonitorTimings quick_timings() {
    LiveMonitorTimings timings;
    timings.poll = 200ms;
    timings.step = 20ms;
    timings.settle = 150ms;
    timings.verdict_checks = {300ms, 600ms, 900ms};
    timings.retry_delays = {300ms, 600ms, 900ms};
    return timings;
}

// The parameter is true for system notifications and false for the refusing watch. It exists only
// in TEST_P tests, so tests written with TEST_F pass their own configuration.
class LiveMonitorTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { fs::create_directories(downloads); }
    // The watcher must have ended before the members go: destroying a std::thread that is still
    // joinable terminates the program. After a test that already stopped it, this does nothing
    // more.
    void TearDown() override { stop(); }

    VtService service() const {
        // As long as the service may take: only the stop flag ends a request early.
        VtService service = test::loopback_vt_service(server, 90s);
        service.quota_policy.first_backoff = 100ms;
        // A policy set by the test replaces the whole struct, including the short back-off just
        // above, so such a test has to set first_backoff itself.
        if (quota_policy) {
            service.quota_policy = *quota_policy;
        }
        return service;
    }

    LiveMonitorConfig config(bool notifications) const {
        LiveMonitorConfig config;
        // The root is given resolved, so paths that the monitor reports have the resolved
        // spelling; tests that compare them start from resolved_path(downloads) as well.
        config.roots = {resolved_path(downloads)};
        config.api_key = KEY;
        config.quarantine_dir = quarantine;
        config.own_folders = OwnFolders({quarantine});
        config.timings = quick_timings();
        if (!notifications) {
            // A factory and not a watch is handed over, and it is set only for the listing mode;
            // otherwise the field keeps the configuration's own default.
            config.folder_watch = [] { return std::make_unique<RefusingWatch>(); };
        }
        return config;
    }

    // The callbacks run on the watcher's thread while the test reads the same record, so each
    // takes the lock. Policy, configuration and files meant to be old must be in place before this
    // call.
    void start(LiveMonitorConfig config) {
        LiveMonitorCallbacks callbacks;
        callbacks.log = [this](const std::string& text) {
            std::lock_guard lock(told.mutex);
            told.lines.push_back(text);
        };
        callbacks.event = [this](const std::string& level, const std::string& text) {
            std::lock_guard lock(told.mutex);
            told.events.emplace_back(level, text);
        };
        callbacks.detection = [this](const FileIssue& issue, bool quarantined) {
            std::lock_guard lock(told.mutex);
            told.detections.emplace_back(issue, quarantined);
        };
        callbacks.status = [this](const std::string& text, const std::string& detail) {
            std::lock_guard lock(told.mutex);
            told.statuses.emplace_back(text, detail);
        };
        monitor = std::make_unique<LiveMonitor>(std::move(config), VtClient(service()), std::move(callbacks),
                                                protection);
        thread = std::thread([this] { monitor->run(); });
        // Tests write their new files straight after start(), so it returns only once the watcher
        // has told its first status.
        ASSERT_TRUE(eventually([this] { return !told.copy(told.statuses).empty(); }))
            << "the watcher never said it started";
    }
    // Usable only in parameterised tests, because GetParam() has no value elsewhere.
    void start() { start(config(GetParam())); }

    // Stops the watcher and returns how long it took to end.
    std::chrono::milliseconds stop() {
        // May be called twice, by the test and again by TearDown, since a joined thread is no
        // longer joinable. The monitor object is kept, so its counters can still be read after the
        // end.
        const auto asked = std::chrono::steady_clock::now();
        if (monitor) {
            monitor->stop();
        }
        if (thread.joinable()) {
            thread.join();
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     asked);
    }

    // The name may include subfolders, which are created as needed. The returned path is not
    // resolved, so it is not the spelling to compare with a detection's path.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = downloads / name;
        fs::create_directories(path.parent_path());
        test::write_bytes(path, bytes);
        return path;
    }

    std::vector<std::string> looked_up() const {
        std::vector<std::string> digests;
        for (const auto& request : server.requests()) {
            if (request.method == "GET") {
                digests.push_back(request.target.substr(request.target.rfind('/') + 1));
            }
        }
        return digests;
    }
    std::size_t uploads() const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == "POST" ? 1 : 0;
        }
        return count;
    }

    // Counts entries that contain the text, so a test can demand exactly one line and catch a
    // message that is repeated on each round.
    std::size_t lines_with(const std::string& part) const {
        const auto lines = told.copy(told.lines);
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
    std::size_t events_with(const std::string& part) const {
        const auto events = told.copy(told.events);
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
            return event.second.find(part) != std::string::npos;
        }));
    }
    std::uint64_t bytes_uploaded() const {
        std::uint64_t bytes = 0;
        for (const auto& request : server.requests()) {
            bytes += request.method == "POST" ? request.body_size : 0;
        }
        return bytes;
    }

    // monitor and thread stand last so that they are destroyed first: the callbacks write into
    // told, and the watcher sends its requests to server.
    std::optional<VtQuotaPolicy> quota_policy;
    TempDir dir;
    fs::path home = dir / "home";
    fs::path downloads = home / "Downloads";
    fs::path quarantine = dir / "backup" / "quarantine";
    LoopbackHttpsServer server{dir.path()};
    PlainProtection protection;
    Told told;
    std::unique_ptr<LiveMonitor> monitor;
    std::thread thread;
};

// Only whether a count is above zero matters, and malicious wins over suspicious. With both at
// zero the empty text stands for a report without engine entries.
std::string report_for(long long malicious, long long suspicious) {
    return malicious > 0
               ? "{" + test::vt_engine("E", "malicious", "Trojan.Live") + "}"
               : (suspicious > 0 ? "{" + test::vt_engine("E", "suspicious", "Grey.Live") + "}" : "");
}

TEST_P(LiveMonitorTest, NewMaliciousFileIsQuarantinedWhileFilesPresentAtStartAreLeftAlone) {
    // Written before start(), so it belongs to the files already present. The single digest
    // expected in looked_up() shows that it was not sent.
    const fs::path old = write("old-setup.exe", "present before the start");
    start();
    const fs::path evil = resolved_path(downloads) / "fresh.exe";
    const std::string digest = sha256_bytes("evil bytes");
    // The reply must be set before the file is written, because the watcher may ask as soon as the
    // file has settled.
    server.answer("GET", test::vt_lookup_target(digest), test::vt_report(2, 0, report_for(2, 0)));
    write("fresh.exe", "evil bytes");

    ASSERT_TRUE(eventually([&] { return !told.copy(told.detections).empty(); }));
    const auto detections = told.copy(told.detections);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_TRUE(detections[0].second);
    EXPECT_EQ(detections[0].first.path, evil);
    EXPECT_EQ(detections[0].first.message,
              "VirusTotal detection: type=Trojan.Live, malicious=2, suspicious=0, sha256=" + digest +
                  ", source=live-download-monitor");
    EXPECT_TRUE(told.has_event("danger", "Threat blocked and quarantined: fresh.exe"));
    EXPECT_FALSE(fs::exists(evil));
    EXPECT_TRUE(fs::exists(old));
    const auto entries = load_quarantine_entries(quarantine);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].original_path, evil);
    EXPECT_THAT(looked_up(), ElementsAre(digest));  // the old file was never asked about
    // The watcher is joined first, so that the counters are final and the stop message is the last
    // status.
    stop();
    EXPECT_EQ(monitor->scanned_count(), 1);
    EXPECT_EQ(monitor->detection_count(), 1);
    EXPECT_EQ(monitor->quarantined_count(), 1);
    EXPECT_THAT(told.copy(told.statuses).back(),
                Pair("Live protection stopped", "Real-time download monitoring is paused"));
    // The comparison with !GetParam() checks both directions: the message must appear in listing
    // mode and must be absent when notifications work.
    EXPECT_EQ(
        told.has_event("info", "File-change notifications are not available for " +
                                   resolved_path(downloads).string() + "; checking it every 2 seconds."),
        !GetParam());
}

TEST_P(LiveMonitorTest, PartialDownloadIsIgnoredUntilRenamedAndSuspiciousFilesStay) {
    start();
    server.answer("GET", test::vt_report(0, 3, report_for(0, 3)));
    const fs::path partial = write("tool.zip.crdownload", "grey tool");
    // 600 ms is longer than one poll of 200 ms plus the settle time of 150 ms, so a check of the
    // partial file would have been seen by now.
    std::this_thread::sleep_for(600ms);
    EXPECT_THAT(looked_up(), IsEmpty());
    const fs::path final_name = downloads / "tool.zip";
    // The content stays the same and only the name changes. That alone must make the file a
    // candidate, and its one lookup comes after the rename.
    fs::rename(partial, final_name);

    ASSERT_TRUE(
        eventually([&] { return told.has_event("warning", "Suspicious download detected: tool.zip"); }));
    EXPECT_TRUE(fs::exists(final_name));
    const auto detections = told.copy(told.detections);
    ASSERT_EQ(detections.size(), 1u);
    // The flag tells whether the file was quarantined. Three suspicious votes with no malicious
    // one are reported but leave the file where it is.
    EXPECT_FALSE(detections[0].second);
    EXPECT_THAT(looked_up(), ElementsAre(sha256_bytes("grey tool")));
}

TEST_P(LiveMonitorTest, FileWrittenInPiecesIsCheckedOnceWhole) {
    start();
    server.answer("GET", test::vt_report(0, 0));
    {
        std::ofstream out(downloads / "big.iso", std::ios::binary);
        // A piece arrives every 60 ms, well inside the settle time of 150 ms, and is flushed so
        // that the size visibly grows. A check that did not wait for the file to rest would hash
        // fewer than the full 5 * 4096 = 20480 bytes.
        for (int piece = 0; piece < 5; ++piece) {
            out << std::string(4096, static_cast<char>('a' + piece)) << std::flush;
            std::this_thread::sleep_for(60ms);
        }
    }
    std::string whole;
    for (int piece = 0; piece < 5; ++piece) {
        whole += std::string(4096, static_cast<char>('a' + piece));
    }
    ASSERT_TRUE(eventually([&] { return told.has_event("clean", "Clean download: big.iso"); }));
    // Leaves time for a second check of the same content, which the single expected digest would
    // expose.
    std::this_thread::sleep_for(400ms);
    EXPECT_THAT(looked_up(), ElementsAre(sha256_bytes(whole)));
}

TEST_P(LiveMonitorTest, ChangedFileIsCheckedAgainAndEmptyFilesNeverSettle) {
    server.answer("GET", test::vt_report(0, 0));
    start();
    write("empty.txt", "");
    write("notes.txt", "first");
    // The first lookup has to be out before the file is overwritten; otherwise both versions could
    // settle as one and only the second would be asked about.
    ASSERT_TRUE(eventually([&] { return looked_up().size() == 1; }));
    // The new text has 14 bytes against 5, so the change shows in the size even on a file system
    // whose time stamps are coarse.
    write("notes.txt", "second, longer");
    ASSERT_TRUE(eventually([&] { return looked_up().size() == 2; }));
    std::this_thread::sleep_for(500ms);
    EXPECT_THAT(looked_up(), ElementsAre(sha256_bytes("first"), sha256_bytes("second, longer")));
}

TEST_P(LiveMonitorTest, LinksAreNeitherEnteredNorChecked) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside / "tree");
    test::write_bytes(outside / "secret.doc", "outside file");
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    start();
    fs::create_symlink(outside / "secret.doc", downloads / "link.doc");
    fs::create_directory_symlink(outside / "tree", downloads / "tree-link");
    // Written by its real path after the start, so it would count as new if the watcher entered
    // the linked folder.
    test::write_bytes(outside / "tree" / "inside-link.exe", "reached through a link");
    server.answer("GET", test::vt_report(0, 0));
    // The ordinary file comes last and serves as a marker: when it has been checked, the watcher
    // has had its chance at the links made before it.
    write("real.txt", "real");
    ASSERT_TRUE(eventually([&] { return told.has_event("clean", "Clean download: real.txt"); }));
    std::this_thread::sleep_for(500ms);
    EXPECT_THAT(looked_up(), ElementsAre(sha256_bytes("real")));
}

TEST_P(LiveMonitorTest, NewSubfolderAndTarvenixOwnFolderBelowDownloads) {
    LiveMonitorConfig with_own = config(GetParam());
    const fs::path own = resolved_path(downloads) / "Tarvenix backups";
    fs::create_directories(own);
    // The list from config() holds only the quarantine, so it is given again together with the
    // folder below Downloads.
    with_own.own_folders = OwnFolders({quarantine, own});
    start(std::move(with_own));
    server.answer("GET", test::vt_report(0, 0));
    write("own.txt.bak", "x");  // beside, not inside: checked
    test::write_bytes(own / "kept.zip.bak", "a backup copy");
    write("nested/deeper/file.bin", "deep");
    ASSERT_TRUE(eventually([&] { return looked_up().size() == 2; }));
    std::this_thread::sleep_for(400ms);
    // The two files may be checked in either order; only the backup copy must be missing.
    EXPECT_THAT(looked_up(), ::testing::UnorderedElementsAre(sha256_bytes("x"), sha256_bytes("deep")));
}

TEST_P(LiveMonitorTest, FailedCheckIsRetriedAndThrottledCheckWaitsForTheQuota) {
    start();
    const std::string digest = sha256_bytes("flaky");
    // The two failures take different paths. The 500 ends the check, is told as a warning and
    // comes back after a retry delay, while the 429 is waited out and asked again. That makes
    // three lookups of one digest.
    server.queue("GET", CannedReply{500, "broken", false, {}});
    server.queue("GET", test::vt_quota_exceeded("0"));
    server.answer("GET", test::vt_report(0, 0));
    write("flaky.pdf", "flaky");
    ASSERT_TRUE(eventually([&] { return told.has_event("clean", "Clean download: flaky.pdf"); }));
    EXPECT_TRUE(
        told.has_event("warning", "Scan failed for flaky.pdf: VirusTotal lookup failed: HTTP 500 - broken"));
    EXPECT_THAT(looked_up(), ElementsAre(digest, digest, digest));
}

// A service that refuses the upload of a large download: the file is sent once, its lookup tried again
// after each back-off delay, then given up with one line, until it changes.
TEST_P(LiveMonitorTest, RefusedUploadIsSentOnceAndFailedChecksBackOffThenGiveUp) {
    server.set_record_limit(1024);
    server.answer("GET", test::vt_not_found());
    server.answer("POST", CannedReply{413, R"({"error": {"code": "PayloadTooLarge"}})", false, {}});
    start();
    const std::string big(2 * 1024 * 1024, 'x');
    const fs::path file = write("big-download.iso", big);
    ASSERT_TRUE(eventually([&] { return events_with("Gave up checking big-download.iso") == 1; }));
    // Well past the last delay: nothing more is asked, and the failure was told once.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(uploads(), 1u);
    // One body of 2 MiB plus up to 4096 bytes for the form data around it. A second upload would
    // bring the sum to about 4 MiB.
    EXPECT_LE(bytes_uploaded(), big.size() + 4096);
    EXPECT_EQ(looked_up().size(), 4u);  // the first check and three tries
    EXPECT_EQ(lines_with("[-] Live protection failed for " + file.string()), 1u);
    EXPECT_EQ(events_with("Scan failed for big-download.iso"), 1u);
    EXPECT_EQ(lines_with("[!] Live protection gave up on " + resolved_path(file).string() +
                         " after 4 failed checks; it is checked again when it changes."),
              1u);
    // The reason comes from the later checks: they still find no report, and the refused upload is
    // remembered for this content and not sent again.
    EXPECT_TRUE(told.has_event("warning",
                               "Gave up checking big-download.iso after 4 failed checks: VirusTotal has no "
                               "report for it and refused its upload earlier in this run"));
    EXPECT_EQ(monitor->retries_waiting(), 0u);

    // New content is a new file: one more upload, of the new bytes.
    write("big-download.iso", big + "2");
    ASSERT_TRUE(eventually([&] { return uploads() == 2u; }));
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(uploads(), 2u);
}

// Every request answers 429: after a minute's worth of waits (here 300 ms) the lookups pause with one
// line; the files that arrive meanwhile wait, nothing is asked, and no file is reported as failed.
TEST_P(LiveMonitorTest, SpentQuotaPausesLookupsWithOneLineAndBoundedRequests) {
    VtQuotaPolicy policy;
    policy.paced_window = 300ms;
    policy.first_backoff = 100ms;
    // service() reads this member inside start(), so setting it afterwards would have no effect.
    quota_policy = policy;
    server.answer("GET", test::vt_quota_exceeded());
    LiveMonitorConfig paused = config(GetParam());
    // An hour outlasts the test, so the lookups cannot resume before the counts are taken; it is
    // also the "1 h" in the expected messages.
    paused.timings.quota_pause = 1h;
    start(std::move(paused));
    write("one.exe", "one");
    ASSERT_TRUE(eventually([&] { return monitor->lookups_paused(); }));
    // Both files arrive during the pause. If each were asked about or tried by itself, the request
    // count would go past three.
    write("two.exe", "two");
    write("three.exe", "three");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(server.requests().size(), 3u);  // the first file's request and its two tries in the window
    EXPECT_EQ(lines_with("[!] Live protection paused its VirusTotal lookups: The VirusTotal request quota of "
                         "this API key is spent. They resume on their own in 1 h."),
              1u);
    EXPECT_EQ(events_with("VirusTotal lookups paused for 1 h"), 1u);
    EXPECT_EQ(events_with("Scan failed"), 0u);
    EXPECT_EQ(lines_with("[-]"), 0u);
}

// A daily quota with the wait named by the service: the pause lasts that wait, then every file that
// waited is checked.
TEST_P(LiveMonitorTest, SpentQuotaResumesAfterTheNamedWaitAndChecksWhatWaited) {
    // Queued, so only one request is refused. Its Retry-After of 1 makes the pause one second
    // long, and the standing clean reply serves what comes after.
    server.queue(
        "GET", CannedReply{429,
                           R"({"error": {"code": "QuotaExceededError", "message": "Daily quota exceeded"}})",
                           false,
                           {{"Retry-After", "1"}}});
    server.answer("GET", test::vt_report(0, 0));
    start();
    write("first.pdf", "first");
    ASSERT_TRUE(eventually([&] { return monitor->lookups_paused(); }));
    // Written while the lookups are paused. The three requests expected below are the refused one
    // and then one for each file, so nothing was asked during the pause or asked twice.
    write("second.pdf", "second");
    ASSERT_TRUE(eventually([&] {
        return told.has_event("clean", "Clean download: first.pdf") &&
               told.has_event("clean", "Clean download: second.pdf");
    }));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(lines_with("[!] Live protection paused its VirusTotal lookups: The VirusTotal daily request "
                         "quota of this API key is spent; the service asks to wait 1 s. They resume on their "
                         "own in 1 s."),
              1u);
    EXPECT_EQ(lines_with("[i] Live protection resumed its VirusTotal lookups."), 1u);
}

TEST_P(LiveMonitorTest, UploadIsPendingUntilALaterLookupGivesTheVerdict) {
    start();
    const fs::path file = resolved_path(downloads) / "new-tool.exe";
    const std::string digest = sha256_bytes("never seen before");
    // The course is: first lookup without a report, upload, a re-check after 300 ms that still
    // finds none, then a later one with the malicious verdict. That gives three lookups and a
    // single upload.
    server.queue("GET", test::vt_not_found());
    server.queue("GET", test::vt_not_found());  // first re-check: still no report
    server.answer("GET", test::vt_report(1, 0, report_for(1, 0)));
    server.answer("POST", test::vt_upload_accepted());
    write("new-tool.exe", "never seen before");
    ASSERT_TRUE(eventually([&] { return !told.copy(told.detections).empty(); }));
    EXPECT_TRUE(told.has_event("info", "Submitted to VirusTotal, verdict pending: new-tool.exe"));
    EXPECT_FALSE(told.has_event("clean", "Clean download: new-tool.exe"));
    // A verdict that arrives late is acted on like an immediate one: the file is quarantined and
    // no longer counted as pending.
    EXPECT_TRUE(told.has_event("danger", "Threat blocked and quarantined: new-tool.exe"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(uploads(), 1u);
    EXPECT_THAT(looked_up(), ElementsAre(digest, digest, digest));
    EXPECT_EQ(monitor->pending_verdicts(), 0u);
}

TEST_P(LiveMonitorTest, UploadWithoutVerdictAfterTheLastTryIsAWarning) {
    start();
    server.answer("GET", test::vt_not_found());
    server.answer("POST", test::vt_upload_accepted());
    write("quiet.bin", "nobody knows this");
    ASSERT_TRUE(eventually([&] {
        return told.has_event("warning", "No VirusTotal verdict yet for quiet.bin; open its report later.");
    }));
    EXPECT_EQ(uploads(), 1u);
    // A re-check that finds no report does not upload the file again; after the three delays the
    // wait ends with a warning and the file stays in place.
    EXPECT_EQ(looked_up().size(), 4u);  // the first lookup and three later ones
    EXPECT_TRUE(fs::exists(downloads / "quiet.bin"));
}

TEST_P(LiveMonitorTest, StopEndsARequestTheServiceNeverAnswers) {
    start();
    server.answer("GET", CannedReply{200, "", true, {}});
    const fs::path file = write("hanging.exe", "malware that never gets a verdict");
    // The stop must hit an open request, so the test waits until the server has recorded the
    // lookup it will not answer.
    ASSERT_TRUE(eventually([&] { return looked_up().size() == 1; }));
    const auto took = stop();
    // The service in this fixture may take 90 s, so an end within one second can come only from
    // the stop and not from a timeout.
    EXPECT_LT(took, 1000ms);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_THAT(told.copy(told.detections), IsEmpty());
    // A check cut off by the stop is neither a failure to warn about nor a scanned file.
    for (const auto& [level, text] : told.copy(told.events)) {
        EXPECT_NE(level, "warning") << text;
    }
    EXPECT_EQ(monitor->scanned_count(), 0);
}

class LiveMonitorNews : public LiveMonitorTest {
protected:
    // Only queues the news; the watch picks it up on the watcher's thread after its next wait. As
    // the tests fill it in, a piece of news holds the changed paths, a flag for dropped news, and
    // the roots that were lost.
    void tell(platform::FolderNews news) {
        std::lock_guard lock(*news_mutex);
        news_queue->push_back(std::move(news));
    }
    LiveMonitorConfig scripted() const {
        LiveMonitorConfig scripted = config(true);
        // The lambda copies the shared pointers, so the watch made from it reads the very queue
        // that tell() fills.
        scripted.folder_watch = [queue = news_queue, mutex = news_mutex] {
            return std::make_unique<ScriptedWatch>(queue, mutex);
        };
        return scripted;
    }

    std::shared_ptr<std::vector<platform::FolderNews>> news_queue =
        std::make_shared<std::vector<platform::FolderNews>>();
    std::shared_ptr<std::mutex> news_mutex = std::make_shared<std::mutex>();
};

TEST_F(LiveMonitorNews, OnlyToldPathsAreExaminedUntilNewsIsDroppedOrARootIsLost) {
    server.answer("GET", test::vt_report(0, 0));
    start(scripted());
    const fs::path root = resolved_path(downloads);
    const fs::path told_file = write("told.txt", "told");
    // Written but not told. As the scripted watch accepted the root, the monitor relies on its
    // news and must not find this file by itself.
    write("untold.txt", "untold");
    tell({{told_file}, false, {}});
    ASSERT_TRUE(eventually([&] { return told.has_event("clean", "Clean download: told.txt"); }));
    std::this_thread::sleep_for(400ms);
    EXPECT_THAT(looked_up(), ElementsAre(sha256_bytes("told")));

    const struct {
        const char* what;
        platform::FolderNews news;
        const char* file;
    } cases[] = {
        {"dropped news", {{}, true, {}}, "after-overflow.txt"},
        {"a lost root", {{}, false, {root}}, "after-lost-root.txt"},
    };
    for (const auto& each : cases) {
        write(each.file, each.file);
        // Longer than the settle time, with nothing told yet; the file can be found only through
        // the full listing that the next line sets off.
        std::this_thread::sleep_for(300ms);
        tell(each.news);
        EXPECT_TRUE(eventually([&] {
            return told.has_event("clean", std::string("Clean download: ") + each.file);
        })) << each.what;
    }
    // The untold file was found by the first full listing; nothing was checked twice.
    std::this_thread::sleep_for(400ms);
    EXPECT_THAT(looked_up(), ::testing::UnorderedElementsAre(sha256_bytes("told"), sha256_bytes("untold"),
                                                             sha256_bytes("after-overflow.txt"),
                                                             sha256_bytes("after-lost-root.txt")));
}

TEST_F(LiveMonitorNews, AChangeToldInsideALinkedFolderIsNotChecked) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    // As a system whose subtree watch reports inside a junction would tell it.
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    test::write_bytes(outside / "far.exe", "outside the watched tree");
    server.answer("GET", test::vt_report(0, 0));
    start(scripted());
    const fs::path root = resolved_path(downloads);
    fs::create_directory_symlink(outside, root / "junction");
    // The news names both a file reached through the link and the link itself, and neither may
    // lead to a lookup. The following near.txt is the marker that the news was worked through.
    tell({{root / "junction" / "far.exe", root / "junction"}, false, {}});
    const fs::path near = write("near.txt", "near");
    tell({{near}, false, {}});
    ASSERT_TRUE(eventually([&] { return told.has_event("clean", "Clean download: near.txt"); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_THAT(looked_up(), ElementsAre(sha256_bytes("near")));
}

TEST_F(LiveMonitorNews, PendingVerdictEndsWhenTheFileChanges) {
    // Only the first version lacks a report. It is uploaded and waits for its verdict, while the
    // standing clean reply answers the lookup of the edited version.
    server.queue("GET", test::vt_not_found());
    server.answer("POST", test::vt_upload_accepted());
    server.answer("GET", test::vt_report(0, 0));
    start(scripted());
    const fs::path file = write("draft.docx", "first version");
    tell({{file}, false, {}});
    ASSERT_TRUE(eventually([&] { return monitor->pending_verdicts() == 1; }));
    write("draft.docx", "second, edited version");
    tell({{file}, false, {}});
    ASSERT_TRUE(eventually([&] { return told.has_event("clean", "Clean download: draft.docx"); }));
    std::this_thread::sleep_for(1200ms);  // past every re-check of the first version
    EXPECT_EQ(monitor->pending_verdicts(), 0u);
    // A re-check of the first version would appear here as a third digest. The edit has ended that
    // wait, so it leaves no warning about a missing verdict either.
    EXPECT_THAT(looked_up(),
                ElementsAre(sha256_bytes("first version"), sha256_bytes("second, edited version")));
    EXPECT_FALSE(
        told.has_event("warning", "No VirusTotal verdict yet for draft.docx; open its report later."));
}

// The generator names the two runs by mode in place of numbers. GoogleTest allows only letters,
// digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Watching, LiveMonitorTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Notifications" : "Listing"; });

// An empty subclass gives these tests a suite name of their own, since GoogleTest does not let
// TEST_F and TEST_P share one. They call the monitor's methods directly, so the fixture's own
// monitor and thread stay unset and TearDown has nothing to stop.
class LiveMonitorSteps : public LiveMonitorTest {};

TEST_F(LiveMonitorSteps, StopWhileHashingAbortsTheFileWithoutAWarning) {
    const fs::path large = downloads / "large.iso";
    {
        std::ofstream out(large, std::ios::binary);
        out.seekp(4LL * 1024 * 1024 * 1024 - 1);  // sparse: hashing reads 4 GiB of zeros
        out.put('\0');
    }
    LiveMonitorCallbacks callbacks;
    std::vector<std::pair<std::string, std::string>> events;
    // No lock is needed here: process_file() runs on this thread, and the other thread only calls
    // stop().
    callbacks.event = [&](const std::string& level, const std::string& text) {
        events.emplace_back(level, text);
    };
    LiveMonitor steps(config(true), VtClient(service()), callbacks, protection);
    // The large file is already in this snapshot. Passed back at the end, it must still yield the
    // file as a candidate, which shows that an aborted check is not remembered as done.
    const FileSnapshot snapshot = steps.snapshot_files();
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        steps.stop();
    });
    const auto started = std::chrono::steady_clock::now();
    steps.process_file(resolved_path(large));
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.join();
    // The limit includes the 200 ms before the stop, so the hashing has to look at the stop flag
    // while it reads and not only at the end of the file.
    EXPECT_LT(took, 1500ms);
    EXPECT_THAT(looked_up(), IsEmpty());
    EXPECT_EQ(events.size(), 1u);  // only "Scanning new file"
    EXPECT_EQ(steps.scanned_count(), 0);
    EXPECT_THAT(steps.collect_scan_candidates(snapshot),
                ElementsAre(resolved_path(large)));  // still a candidate
}

TEST_F(LiveMonitorSteps, SnapshotSkipsTransientNamesLinksAndRepeatsAcrossRoots) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    write("a.txt", "a");
    write("Telegram Desktop/b.txt", "b");
    write("c.part", "partial");
    write("d.TMP", "temp");
    fs::create_symlink(downloads / "a.txt", downloads / "a-link.txt");
    LiveMonitorConfig both = config(true);
    // The first root lies inside the second, so b.txt is reached twice but may be listed once, at
    // the place where it was first met. That is why it comes before a.txt.
    both.roots = {resolved_path(downloads / "Telegram Desktop"), resolved_path(downloads)};
    LiveMonitor steps(both, VtClient(service()), {}, protection);
    const FileSnapshot snapshot = steps.snapshot_files();
    const fs::path root = resolved_path(downloads);
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot.order[0],
              root / "Telegram Desktop" / "b.txt");  // first reached through the first root
    EXPECT_EQ(snapshot.order[1], root / "a.txt");
    EXPECT_EQ(snapshot.find(root / "a.txt")->size, 1u);
}

TEST_F(LiveMonitorSteps, RunWithoutAnyExistingFolderEndsAtOnce) {
    LiveMonitorConfig missing = config(true);
    // Downloads itself exists, but neither folder named here does. run() is called on the test's
    // own thread and has to return by itself.
    missing.roots = {downloads / "gone", downloads / "Telegram Desktop"};
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::pair<std::string, std::string>> statuses;
    LiveMonitorCallbacks callbacks;
    callbacks.event = [&](const std::string& level, const std::string& text) {
        events.emplace_back(level, text);
    };
    callbacks.status = [&](const std::string& text, const std::string& detail) {
        statuses.emplace_back(text, detail);
    };
    LiveMonitor steps(missing, VtClient(service()), callbacks, protection);
    steps.run();
    EXPECT_THAT(events, ElementsAre(Pair("warning", "No monitored download folders are available.")));
    EXPECT_THAT(statuses,
                ElementsAre(Pair("Live protection stopped", "No monitored folders were found on this PC")));
}

TEST(LiveMonitorRules, TransientNames) {
    const struct {
        const char* name;
        bool transient;
    } cases[] = {
        {"setup.exe.crdownload", true},
        {"movie.PART", true},
        {"a.partial", true},
        {"b.download", true},
        {"c.tdownload", true},
        {"d.opdownload", true},
        {"e.tmp", true},
        {"report.tmp.pdf", false},
        {"setup.exe", false},
        {"crdownload", false},
        {"partition.img", false},
    };
    // Only the last extension decides, and letter case does not matter. So "report.tmp.pdf" counts
    // as finished, as does "crdownload", which has no extension at all.
    for (const auto& each : cases) {
        EXPECT_EQ(LiveMonitor::is_temporary_download(each.name), each.transient) << each.name;
    }
}

TEST(LiveMonitorRules, AllowedFoldersAreDownloadsAndBelowOnly) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path downloads = resolved_path(home / "Downloads");
    fs::create_directories(downloads / "Work");
    fs::create_directories(home / "DownloadsX");
    fs::create_directories(home / "Documents");
    fs::create_directory_symlink(downloads / "Work", home / "work-link");
    fs::create_directory_symlink(home / "Documents", downloads / "docs-link");
    // Three of nine survive. DownloadsX and Documents lie outside, docs-link resolves to
    // Documents, the empty path is dropped, and work-link and the path with ".." both resolve to
    // Work, which is already listed. "Not Yet" stays although it does not exist.
    const auto allowed = sanitize_live_monitor_roots({home / "Downloads" / "Work",
                                                      home / "DownloadsX",
                                                      home / "Documents",
                                                      home / "Downloads",
                                                      home / "work-link",
                                                      home / "Downloads" / "docs-link",
                                                      home / "Downloads" / "Work" / ".." / "Work",
                                                      {},
                                                      home / "Downloads" / "Not Yet"},
                                                     home);
    EXPECT_THAT(allowed, ElementsAre(downloads / "Work", downloads, downloads / "Not Yet"));
    // The second default folder has not been created here, so the defaults are returned without
    // regard to whether they exist.
    EXPECT_THAT(default_live_monitor_roots(home), ElementsAre(downloads, downloads / "Telegram Desktop"));
#ifndef _WIN32
    // Letter case counts where the system counts it.
    EXPECT_THAT(sanitize_live_monitor_roots({home / "downloads"}, home), IsEmpty());
#endif
}

TEST(LiveMonitorRules, BadgeFollowsTheStatusText) {
    const struct {
        const char* status;
        const char* badge;
    } cases[] = {
        {"Starting", "LIVE PROTECTION ACTIVE"},
        {"Live protection active", "LIVE PROTECTION ACTIVE"},
        {"Live protection scanning", "LIVE PROTECTION ACTIVE"},
        {"Live protection warning", "LIVE PROTECTION WARNING"},
        {"Inactive", "LIVE PROTECTION READY"},
        {"Live protection stopped", "LIVE PROTECTION READY"},
        {"Proactive check", "LIVE PROTECTION READY"},
        {"ACTIVE, with a WARNING", "LIVE PROTECTION ACTIVE"},
        {"", "LIVE PROTECTION READY"},
    };
    // Letter case is ignored, but "active" inside "Inactive" or "Proactive" does not count. When a
    // text holds both words, active wins over warning.
    for (const auto& each : cases) {
        EXPECT_EQ(live_protection_badge(each.status), each.badge) << each.status;
    }
}

TEST(LiveMonitorRules, CountsAndFeedLines) {
    // The first count comes from the second argument, even when it is lower, as 7 becomes 1. The
    // other two keep the larger value: 3 against 1 stays 3, and 2 against 0 stays 2.
    EXPECT_EQ(merge_live_counts({7, 3, 2}, {1, 1, 0}), (LiveCounts{1, 3, 2}));
    EXPECT_EQ(merge_live_counts({0, 3, 2}, {4, 5, 3}), (LiveCounts{4, 5, 3}));
    // Hour, minute and second are padded to two digits, so 9, 5, 7 reads 09:05:07, and the level
    // is put in capitals.
    EXPECT_EQ(live_feed_line(9, 5, 7, "danger", "Threat blocked and quarantined: a.exe"),
              "[09:05:07] [DANGER] Threat blocked and quarantined: a.exe");
}

}  // namespace
}  // namespace tarvenix
