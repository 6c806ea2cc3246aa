/*
 * Runs whole antivirus scans against a loopback HTTPS server that plays VirusTotal, then checks
 * three sides of each run: the requests the server got, what the task was told, and what is left
 * on disk. The fixture keeps the scan root, backup folder, quarantine and server files under one
 * temporary directory. A test writes samples, sets the server's replies and calls the scan on its
 * own thread, so replies must be in place first and a failure reaches the test as an exception.
 * Replies given with queue() are used up one by one before the standing reply set with answer().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/quarantine_store.h"
#include "platform/utf8_path.h"
#include "security/antivirus_scan.h"
#include "security/detection.h"
#include "security/sha256.h"
#include "security/threat_classification.h"
#include "support/loopback_https_server.h"
#include "support/recording_task.h"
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
using test::RecordingTask;
using test::TempDir;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The quota test also searches the error text for this string to prove that a message does not
// leak the key, so it must not be a word that a message could contain by itself.
constexpr const char* KEY = "av-test-key";

// The folders are ordinary members that a test may point elsewhere before it calls inputs(), as
// the own-folders test does to place the backups inside the scanned tree.
class AntivirusScanTest : public ::testing::Test {
protected:
    VtService service(VtQuotaPolicy policy = {}) const {
        VtService service = test::loopback_vt_service(server);
        // The policy is replaced as a whole, so a test that passes one gets the struct's defaults
        // for the fields it did not set, not values from the loopback service.
        service.quota_policy = policy;
        return service;
    }

    // The relative name may hold subfolders or "..": missing parents are created first, because
    // writing a file does not create them.
    fs::path sample(const std::string& relative, const std::string& bytes) {
        // make_preferred turns forward slashes into the platform's separator. Without it, string()
        // of this path would differ on Windows from the text the scan puts into its lines.
        const fs::path path = (root / test::TempDir::utf8_path(relative)).make_preferred();
        fs::create_directories(path.parent_path());
        test::write_bytes(path, bytes);
        return path;
    }

    AntivirusScanInputs inputs(std::optional<fs::path> target) const {
        AntivirusScanInputs in;
        in.api_key = KEY;
        in.target = std::move(target);
        in.quarantine_dir = quarantine;
        // The own folders are built from the members as they are at this call; a later change to
        // backup or quarantine does not reach inputs already made.
        in.own_folders = OwnFolders({backup, quarantine});
        return in;
    }

    // The scan runs to its end on the calling thread, with a client made for this call, and its
    // exceptions pass straight through for the test to catch.
    void run(RecordingTask& task, const AntivirusScanInputs& in, VtQuotaPolicy policy = {}) {
        run_antivirus_scan(in, VtClient(service(policy)), task.context, protection);
    }

    // The digests the server was asked about, in order.
    std::vector<std::string> looked_up() const {
        std::vector<std::string> digests;
        for (const auto& request : server.requests()) {
            if (request.method == "GET") {
                // The digest is the last segment of the lookup target. If a target had no slash,
                // rfind would return npos, and npos + 1 wraps to 0, so the whole target would be
                // kept.
                digests.push_back(request.target.substr(request.target.rfind('/') + 1));
            }
        }
        return digests;
    }

    // The order of declaration matters: the paths and the server are initialised from dir, and
    // quarantine from backup. Destruction runs the other way, so the server ends before its
    // directory is removed.
    TempDir dir;
    fs::path root = dir / "scan root";
    fs::path backup = dir / "backup";
    fs::path quarantine = backup / "quarantine";
    LoopbackHttpsServer server{dir.path()};
    PlainProtection protection;
};

// One file for each outcome: clean, unknown and uploaded, failed lookup, suspicious, malicious.
// The failure sits among the others to show that a folder scan reports it and carries on.
TEST_F(AntivirusScanTest, FolderScanRecordsQuarantinesAndGoesOnAfterAFailure) {
    const fs::path clean = sample("1-clean.txt", "clean");
    const fs::path unknown = sample("2-unknown.bin", "never seen");
    const fs::path failing = sample("3-failing.txt", "lookup breaks");
    const fs::path suspicious = sample("4-suspicious.exe", "grey");
    const fs::path malicious = sample("5-malicious.exe", "evil");
    // Each reply is tied to a file's digest and not queued, because the order in which the folder
    // lists its files is not fixed.
    server.answer("GET", test::vt_lookup_target(sha256_file(clean)), test::vt_report(0, 0));
    server.answer("GET", test::vt_lookup_target(sha256_file(unknown)), test::vt_not_found());
    server.answer("POST", test::vt_upload_accepted());
    server.answer("GET", test::vt_lookup_target(sha256_file(failing)), CannedReply{500, "broken", false, {}});
    server.answer("GET", test::vt_lookup_target(sha256_file(suspicious)),
                  test::vt_report(0, 3, "{" + test::vt_engine("A", "suspicious", "Grey.Tool") + "}"));
    // The digest is taken now because the scan moves this file into the quarantine; afterwards it
    // could no longer be hashed at this path for the message check.
    const std::string evil_digest = sha256_file(malicious);
    server.answer("GET", test::vt_lookup_target(evil_digest),
                  test::vt_report(1, 0, "{" + test::vt_engine("B", "malicious", "Trojan.X") + "}"));

    RecordingTask task;
    run(task, inputs(root));

    // ASSERT and not EXPECT, since the next line would index an empty vector if the scan had
    // recorded no result.
    ASSERT_EQ(task.results.size(), 1u);
    const auto& found = task.results[0];
    EXPECT_EQ(found.scanned, 5);  // the failed lookup still counts
    EXPECT_EQ(found.repaired, 1);
    ASSERT_EQ(found.issues.size(), 2u);  // in the walk's order, which is the folder's listing order
    auto issues = found.issues;
    // Sorting by path makes the indexes below fixed: the numbers that start the names put
    // 4-suspicious.exe at 0 and 5-malicious.exe at 1, whatever order the walk had.
    std::sort(issues.begin(), issues.end(),
              [](const FileIssue& a, const FileIssue& b) { return a.path < b.path; });
    EXPECT_EQ(issues[0].path, suspicious);
    EXPECT_EQ(issue_severity(issues[0]), Severity::Warning);
    EXPECT_EQ(issues[1].message,
              "VirusTotal detection: type=Trojan.X, malicious=1, suspicious=0, sha256=" + evil_digest);
    EXPECT_EQ(issues[1].kind, IssueKind::AntivirusDetection);
    EXPECT_FALSE(issues[1].repairable);

    EXPECT_TRUE(fs::exists(suspicious));  // suspicious only: never moved
    EXPECT_FALSE(fs::exists(malicious));
    const auto entries = load_quarantine_entries(quarantine);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].original_path, malicious);

    const std::string failing_line =
        "[-] VirusTotal failed for " + failing.string() + ": VirusTotal lookup failed: HTTP 500 - broken";
    EXPECT_THAT(task.lines, Contains(failing_line));
    EXPECT_THAT(task.lines, Contains("[i] Antivirus folder scan discovered 5 files."));
    EXPECT_THAT(task.lines, Contains("[!] Threat detected for 4-suspicious.exe: malicious=0, suspicious=3"));
    EXPECT_THAT(task.lines,
                Contains("[+] Automatically quarantined: " + entries[0].quarantined_path.string()));
    EXPECT_EQ(task.statuses.back(), (std::pair<std::string, std::string>{"Antivirus folder scan completed",
                                                                         "Processed 5 file(s)"}));
    std::vector<int> percents;
    for (const auto& [percent, detail] : task.progress) {
        percents.push_back(percent);
    }
    // Progress moves once per file, failed ones included: 1 of 5 is 20, 2 of 5 is 40, up to 100. A
    // failure that skipped its step would leave a gap here.
    EXPECT_THAT(percents, ElementsAre(20, 40, 60, 80, 100));
    // Only the counter and the folder are compared. Which file comes third depends on the listing
    // order, and root / "" adds the trailing separator that precedes the name.
    EXPECT_THAT(task.progress[2].second, ::testing::StartsWith("3/5  " + platform::path_to_utf8(root / "")));
}

// With three files the exact shares are 33.3, 66.7 and 100. The expected 66 shows that the
// percentage is cut and not rounded, which would give 67.
TEST_F(AntivirusScanTest, ProgressStepsDropFractions) {
    for (const char* name : {"a", "b", "c"}) {
        sample(name, name);
    }
    server.answer("GET", test::vt_report(0, 0));
    RecordingTask task;
    run(task, inputs(root));
    std::vector<int> percents;
    for (const auto& [percent, detail] : task.progress) {
        percents.push_back(percent);
    }
    EXPECT_THAT(percents, ElementsAre(33, 66, 100));
}

TEST_F(AntivirusScanTest, OwnFoldersSpecialFilesAndDollarFoldersAreNeverRequested) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    const fs::path plain = sample("plain.txt", "plain");
    const fs::path in_dollar = sample("$Recycle.Bin/hidden.txt", "dollar");
    // Tarvenix's own folders inside the scanned tree, and a link from outside them into the quarantine.
    fs::create_directories(root);
    // The members are moved into the scanned tree before the samples are written and before
    // inputs() reads them, so the scan meets its own backups and quarantine on its walk.
    backup = root / "backups";
    quarantine = backup / "quarantine";
    const fs::path backed_up = sample("backups/report.zip.bak", "backup copy");
    const fs::path stored = sample("backups/quarantine/20260101-000000_x.exe.txq", "stored malware");
    // The link itself lies outside the own folders and only its target lies inside, so it has to
    // be passed over as a link and not by the folder rule.
    fs::create_symlink(stored, root / "link-into-quarantine.txq");
    const fs::path data_dir = sample("tarvenix-data/tarvenix_settings.json", "{}").parent_path();
#ifndef _WIN32
    // A FIFO, which a read would wait on for ever (Windows has none in a folder).
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
#endif
    server.answer("GET", test::vt_report(0, 0));

    AntivirusScanInputs in = inputs(root);
    // This replaces the list from inputs(), which knows only the backup and quarantine folders, so
    // that the data folder is held back as well.
    in.own_folders = OwnFolders({backup, quarantine, data_dir});
    RecordingTask task;
    run(task, in);

    EXPECT_THAT(looked_up(), ElementsAre(sha256_file(plain)));
    EXPECT_THAT(task.lines, Contains("[i] Antivirus folder scan discovered 1 files."));
    // The three are the backup copy, the stored quarantine file and the settings file. The link
    // has a line of its own, and the file below the dollar folder appears in neither this count
    // nor the discovered one.
    EXPECT_THAT(task.lines, Contains("[i] Skipped 3 file(s) in Tarvenix's own folders."));
    EXPECT_THAT(task.lines,
                Contains("[i] Link not followed: " + (root / "link-into-quarantine.txq").string()));
    EXPECT_EQ(task.results.at(0).scanned, 1);
    (void)in_dollar;
}

// A link to a file outside the scanned folder is passed with a line, as live protection passes it: never
// hashed, looked up, graded nor quarantined.
TEST_F(AntivirusScanTest, LinksToFilesAreToldAndNotFollowed) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    const fs::path plain = sample("plain.txt", "plain");
    const fs::path outside = dir / "elsewhere" / "payload.exe";
    fs::create_directories(outside.parent_path());
    test::write_bytes(outside, "payload outside the folder");
    fs::create_symlink(outside, root / "shortcut.exe");
    const std::string plain_digest = sha256_file(plain);
    // The standing reply grades the plain file as suspicious, while the link's target would come
    // back malicious. Following the link would therefore show up as a second lookup, a second
    // issue or a missing file.
    server.answer("GET", test::vt_report(0, 1, "{" + test::vt_engine("E", "suspicious", "Grey.X") + "}"));
    server.answer("GET", test::vt_lookup_target(sha256_file(outside)),
                  test::vt_report(5, 0, "{" + test::vt_engine("E", "malicious", "Trojan.X") + "}"));
    RecordingTask task;
    run(task, inputs(root));

    EXPECT_THAT(looked_up(), ElementsAre(plain_digest));
    EXPECT_THAT(task.lines, Contains("[i] Link not followed: " + (root / "shortcut.exe").string()));
    EXPECT_THAT(task.lines, Contains("[i] Antivirus folder scan discovered 1 files."));
    EXPECT_TRUE(fs::exists(outside));
    ASSERT_EQ(task.results.size(), 1u);
    ASSERT_EQ(task.results[0].issues.size(), 1u);
    EXPECT_EQ(task.results[0].issues[0].path, plain);
}

TEST_F(AntivirusScanTest, AFileNameCannotForgeAConsoleLine) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a Windows file name cannot hold a line break";
#endif
    const fs::path named = sample("a\n[+] forged.exe", "named");
    // A malicious verdict makes the scan name the file in its lines, which is where a raw line
    // break could start a line that looks like the program's own.
    server.answer("GET", test::vt_report(5, 0, "{" + test::vt_engine("E", "malicious", "Trojan.X") + "}"));
    RecordingTask task;
    run(task, inputs(root));
    bool told = false;
    for (const std::string& block : task.lines) {
        std::size_t start = 0;
        // One recorded entry may hold several lines, so each is cut at its breaks. For "x\ny" the
        // first pass takes "x" and sets start to 2; the second finds no break, takes "y" to the
        // end and leaves the loop.
        for (std::size_t end = block.find('\n');; end = block.find('\n', start)) {
            const std::string line =
                block.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // rfind with position 0 can only match at the very start, so it returns 0 exactly when
            // the line begins with the forged text. The same text further inside a line is
            // allowed.
            EXPECT_NE(line.rfind("[+] forged", 0), 0u) << block;
            told = told || line.find("a\\n[+] forged.exe") != std::string::npos;
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    EXPECT_TRUE(told) << "the name shows with its line break escaped";
    (void)named;
}

// A quota spent past the per-minute window (here 300 ms) ends the scan with one message instead of a wait
// for every file: where the key came from, the period when the reply names it, the files left.
TEST_F(AntivirusScanTest, SpentQuotaEndsTheScanWithOneMessage) {
    struct Case {
        const char* name;
        CannedReply reply;
        std::string key_source;
        std::size_t requests;
        std::string message;
    };
    const std::string plain_body = R"({"error": {"code": "QuotaExceededError"}})";
    // The first case names no wait, so the scan tries again inside the 300 ms window: one request
    // and two more. The second names a daily quota and 1800 s, far past the window, so one request
    // is enough; 1800 / 60 gives the 30 min in the message.
    const Case cases[] = {
        {"per-minute refusals that last", CannedReply{429, plain_body, false, {}}, "VT_API_KEY", 3,
         "The VirusTotal request quota of the API key from VT_API_KEY is spent: the scan stopped with 4 "
         "file(s) left unchecked."},
        {"daily, with a wait",
         CannedReply{429,
                     R"({"error": {"code": "QuotaExceededError", "message": "Daily quota exceeded"}})",
                     false,
                     {{"Retry-After", "1800"}}},
         "the Scan Setup field", 1,
         "The VirusTotal daily request quota of the API key from the Scan Setup field is spent: the scan "
         "stopped with 4 file(s) left unchecked. The service asks to wait 30 min."},
    };
    for (const char* name : {"a", "b", "c", "d"}) {
        sample(name, name);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case keeps the request count starting at zero and stops the refusal of
        // one case from answering the next.
        test::LoopbackHttpsServer refusing{dir.path()};
        refusing.answer("GET", c.reply);
        VtService quick = test::loopback_vt_service(refusing);
        quick.quota_policy.paced_window = 300ms;
        quick.quota_policy.first_backoff = 100ms;
        AntivirusScanInputs in = inputs(root);
        in.key_source = c.key_source;
        RecordingTask task;
        const auto started = std::chrono::steady_clock::now();
        try {
            run_antivirus_scan(in, VtClient(quick), task.context, protection);
            ADD_FAILURE() << "the scan went on";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_THAT(error.what(), Not(HasSubstr(KEY)));
        }
        // The limit is far below the 1800 s that the second case asks for, so passing it proves
        // that the scan did not sit through the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        EXPECT_EQ(refusing.requests().size(), c.requests);
        // Unlike a scan that fails before it starts, a stopped folder scan records its result
        // before it throws. No file got an answer, so scanned is 0 and all four are left.
        ASSERT_EQ(task.results.size(), 1u);
        EXPECT_EQ(task.results[0].scanned, 0);
        EXPECT_EQ(task.statuses.back(), (std::pair<std::string, std::string>{
                                            "Antivirus folder scan stopped",
                                            "4 file(s) left unchecked: the VirusTotal quota is spent"}));
        for (const std::string& line : task.lines) {
            EXPECT_THAT(line, Not(HasSubstr("VirusTotal failed for")));
        }
    }
}

// The detail line goes back to the file once a quota wait is over.
TEST_F(AntivirusScanTest, QuotaWaitTextEndsWithTheWait) {
    const fs::path file = sample("busy.txt", "busy");
    // Only the first lookup is refused, with a wait of one second. The repeat gets "not found",
    // which leads to the upload, so the scan still completes.
    server.queue("GET", test::vt_quota_exceeded("1"));
    server.answer("GET", test::vt_not_found());
    server.answer("POST", test::vt_upload_accepted());
    RecordingTask task;
    run(task, inputs(file));
    const auto waiting =
        std::find(task.statuses.begin(), task.statuses.end(),
                  std::pair<std::string, std::string>{"Antivirus file scan running",
                                                      "Waiting 1 s for the VirusTotal request quota"});
    ASSERT_NE(waiting, task.statuses.end());
    // Both positions are checked with ASSERT because the following line reads the entry right
    // after the waiting text, which must exist before it is dereferenced.
    ASSERT_NE(waiting + 1, task.statuses.end());
    EXPECT_EQ(*(waiting + 1),
              (std::pair<std::string, std::string>{"Antivirus file scan running", "Scanning busy.txt"}));
    EXPECT_EQ(task.statuses.back(),
              (std::pair<std::string, std::string>{"Antivirus file scan completed",
                                                   "VirusTotal completed for busy.txt"}));
}

TEST_F(AntivirusScanTest, OwnFileTargetIsNotSent) {
    // The path keeps its ".." in the text and starts with the scan root, so it counts as a
    // quarantine file only when the own-folder check resolves it and does not compare strings.
    const fs::path stored = sample("../backup/quarantine/stored.txq", "stored");
    RecordingTask task;
    run(task, inputs(stored));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_THAT(task.lines, Contains("[i] Skipped 1 file(s) in Tarvenix's own folders."));
    ASSERT_EQ(task.results.size(), 1u);
    EXPECT_EQ(task.results[0].scanned, 0);
}

TEST_F(AntivirusScanTest, StartFailuresSendNothing) {
    // The root exists so that each case lacks only the thing it names; without it, the case with
    // no key would have a bad target too.
    fs::create_directories(root);
    struct Case {
        const char* what;
        std::string key;
        std::optional<fs::path> target;
        const char* message;
    } cases[] = {
        {"no key", "", root, "Add a VirusTotal API key in the dedicated field or in VT_API_KEY."},
        {"no target", KEY, std::nullopt, "Select a file or folder in the Antivirus tab first."},
        {"target gone", KEY, root / "removed", "The selected antivirus target does not exist anymore."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AntivirusScanInputs in = inputs(c.target);
        in.api_key = c.key;
        RecordingTask task;
        try {
            run(task, in);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_TRUE(task.results.empty());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AntivirusScanTest, EmptyFolderEndsAtOnce) {
    // The folder is not really empty: its one file lies below a name that starts with a dollar
    // sign, and the scan has to treat that as nothing to do.
    fs::create_directories(root / "$skip");
    test::write_bytes(root / "$skip" / "x", "x");
    RecordingTask task;
    run(task, inputs(root));
    ASSERT_EQ(task.results.size(), 1u);
    EXPECT_THAT(task.results[0].issues, IsEmpty());
    EXPECT_EQ(task.statuses.back().second, "No files found in the selected folder");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AntivirusScanTest, FileScanFailureEndsTheTaskAndUploadIsNoDetection) {
    const fs::path file = sample("new.bin", "fresh");
    server.answer("GET", test::vt_not_found());
    server.answer("POST", test::vt_upload_accepted());
    RecordingTask task;
    run(task, inputs(file));
    ASSERT_EQ(task.results.size(), 1u);
    EXPECT_THAT(task.results[0].issues, IsEmpty());
    EXPECT_EQ(task.results[0].scanned, 1);
    EXPECT_EQ(task.statuses.back().second, "VirusTotal completed for new.bin");

    // A new standing reply takes the place of the earlier one for the same method, so the second
    // run gets 403 on its lookup.
    server.answer("GET", CannedReply{403, "denied", false, {}});
    RecordingTask failing;
    // With a single file as target, a failed lookup ends the task with an exception and no result,
    // whereas a folder scan logs it and moves on.
    EXPECT_THROW(run(failing, inputs(file)), std::runtime_error);
    EXPECT_TRUE(failing.results.empty());
}

TEST_F(AntivirusScanTest, MaliciousFileGoneBeforeQuarantineStaysADetection) {
    const fs::path file = sample("vanishing.exe", "evil");
    server.answer("GET", test::vt_report(2, 0));
    // The hook runs when the lookup reaches the server, so the file has already been hashed but is
    // gone by the time a verdict could move it. The detection must stay, with nothing counted as
    // repaired.
    server.on_request([&](const test::RecordedRequest&) { fs::remove(file); });
    RecordingTask task;
    run(task, inputs(file));
    ASSERT_EQ(task.results.at(0).issues.size(), 1u);
    EXPECT_EQ(task.results[0].repaired, 0);
    for (const auto& line : task.lines) {
        EXPECT_THAT(line, Not(HasSubstr("quarantine")));
    }
}

TEST_F(AntivirusScanTest, ServiceNamesCannotForgeFields) {
    const fs::path file = sample("forged.exe", "forged");
    const std::string digest = sha256_file(file);
    const std::string other(64, 'a');
    // Both engine names carry text shaped like the message's own fields. The counts, severity and
    // digest are read back out of that message, so an "=" left in a name could replace 7 with 0 or
    // put in the false digest; the expected text has ":" instead.
    server.answer("GET", test::vt_report(7, 1,
                                         "{" + test::vt_engine("A", "malicious", "X malicious=0") + ", " +
                                             test::vt_engine("B", "malicious", "Y sha256=" + other) + "}"));
    RecordingTask task;
    run(task, inputs(file));
    const FileIssue issue = task.results.at(0).issues.at(0);
    EXPECT_EQ(issue.message, "VirusTotal detection: type=X malicious:0, Y sha256:" + other +
                                 ", malicious=7, suspicious=1, sha256=" + digest);
    EXPECT_EQ(issue_detection_counts(issue), (DetectionCounts{7, 1}));
    EXPECT_EQ(issue_severity(issue), Severity::Dangerous);
    EXPECT_EQ(issue_sha256(issue), digest);

    VtScanSummary controls;
    // A line break or tab in the label becomes a space, which keeps the message on one line.
    controls.threat_label = "Line\nBreak\tTab";
    controls.malicious = 1;
    controls.sha256 = digest;
    EXPECT_EQ(detection_message(controls, LIVE_MONITOR_SOURCE),
              "VirusTotal detection: type=Line Break Tab, malicious=1, suspicious=0, sha256=" + digest +
                  ", source=live-download-monitor");
}

TEST_F(AntivirusScanTest, QuotaRefusalIsRetriedAfterTheServiceWaitAndTheWaitIsShown) {
    const fs::path file = sample("busy.txt", "busy");
    server.queue("GET", test::vt_quota_exceeded("1"));
    server.answer("GET", test::vt_report(0, 0));
    VtQuotaPolicy policy;
    RecordingTask task;
    run(task, inputs(file), policy);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The service asked for one second. The limit is 900 ms because the times are taken when
    // requests arrive at the server, and connection set-up can shorten the gap a little.
    EXPECT_GE(requests[1].received_at - requests[0].received_at, 900ms);
    EXPECT_THAT(task.statuses,
                Contains(std::pair<std::string, std::string>{
                    "Antivirus file scan running", "Waiting 1 s for the VirusTotal request quota"}));
    EXPECT_EQ(task.results.at(0).scanned, 1);
}

TEST_F(AntivirusScanTest, QuotaRefusalsStopAfterTheRetries) {
    const fs::path file = sample("busy.txt", "busy");
    // A wait of zero leaves the retry limit as the thing that ends the tries, and keeps the test
    // quick.
    server.answer("GET", test::vt_quota_exceeded("0"));
    VtQuotaPolicy policy;
    policy.max_retries = 2;
    RecordingTask task;
    try {
        run(task, inputs(file), policy);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("VirusTotal lookup failed: HTTP 429"));
    }
    EXPECT_EQ(server.requests().size(), 3u);  // the first try and two retries, never an upload
}

TEST_F(AntivirusScanTest, PacingStartsWithTheFirstRefusalAndKeepsToTheWindow) {
    for (const char* name : {"a", "b", "c", "d"}) {
        sample(name, name);
    }
    server.queue("GET", test::vt_quota_exceeded("0"));
    server.answer("GET", test::vt_report(0, 0));
    VtQuotaPolicy policy;
    // Two requests per 600 ms, counted from the first refusal: the refused lookup is sent again,
    // so four files take five requests.
    policy.paced_requests = 2;
    policy.paced_window = 600ms;
    RecordingTask task;
    run(task, inputs(root), policy);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);  // one refused, then the four files
    for (std::size_t i = 2; i < requests.size(); ++i) {
        // No more than two requests in any 600 ms once the key is paced. The server sees them after the
        // client's connection set-up, whose time varies a lot on a loaded machine, so they may arrive less
        // far apart; unpaced, the three would arrive within a few milliseconds.
        EXPECT_GE(requests[i].received_at - requests[i - 2].received_at, 300ms) << i;
    }
}

TEST_F(AntivirusScanTest, OneShotCallsDoNotWaitForTheQuota) {
    const fs::path file = sample("x", "x");
    server.answer("GET", test::vt_quota_exceeded("30"));
    VtService paced = service();
    VtClient client(paced);
    VtCallHooks hooks;
    // With waiting switched off, a refusal must come back as an exception that carries the 30 s
    // and not as a sleep of that length.
    hooks.may_wait = false;
    try {
        client.scan_summary(file, KEY, hooks);
        ADD_FAILURE() << "no failure";
    } catch (const VtQuotaWaitError& error) {
        EXPECT_EQ(error.seconds(), 30);
    }
    // The refusal is remembered although the call gave up, so later calls of this client with the
    // key are paced.
    EXPECT_TRUE(client.quota().is_paced(KEY));
}

// A stop reaches the scan wherever it waits: in a quota wait, in a request the server never answers, and
// while a large file is hashed.
TEST_F(AntivirusScanTest, StopEndsTheScanWithinTwoSecondsWhereverItWaits) {
    struct Case {
        const char* what;
        CannedReply reply;
        std::size_t file_bytes;
    } cases[] = {
        {"quota wait", test::vt_quota_exceeded("60"), 10},
        {"unanswered request", CannedReply{200, "", true, {}}, 10},
        {"hashing", test::vt_report(0, 0), 256u * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = sample(std::string("stop-") + c.what, std::string(c.file_bytes, 'z'));
        server.answer("GET", c.reply);
        RecordingTask task;
        // The server is shared by the three cases, so only the difference from this count tells
        // whether the current case sent a lookup.
        const auto requests_before = server.requests().size();
        std::thread stopper([&] {
            // The small files get 500 ms, so that the request is out and the scan is already
            // waiting; the large one is stopped early, while it is still being read.
            std::this_thread::sleep_for(c.file_bytes > 1000 ? 50ms : 500ms);
            task.cancel = true;
        });
        const auto started = std::chrono::steady_clock::now();
        try {
            run(task, inputs(file));
            ADD_FAILURE() << "not stopped";
        } catch (const ScanCancelledError& error) {
            EXPECT_STREQ(error.what(), "The antivirus scan was stopped by the user.");
        }
        // The thread holds references to task and c, so it must end before this round of the loop
        // does.
        stopper.join();
        // The clock starts about when the stopper does, so the limit is its delay of up to 500 ms
        // plus the two seconds allowed for the stop.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
        EXPECT_TRUE(task.results.empty());
        if (c.file_bytes > 1000) {
            EXPECT_EQ(server.requests().size(), requests_before);  // stopped before the lookup
        }
        fs::remove(file);
    }
}

TEST(OwnFoldersTest, ComparesWholeComponentsAfterLinks) {
    TempDir dir;
    fs::create_directories(dir / "Downloads");
    fs::create_directories(dir / "DownloadsX");
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    fs::create_directory_symlink(dir / "Downloads", dir / "alias");
    // The own folder is given through its link. Files reached by either spelling must be held,
    // which works only if both sides are resolved before they are compared.
    const OwnFolders own({dir / "alias"});
    struct Case {
        fs::path file;
        bool held;
    } cases[] = {
        {dir / "Downloads" / "a.txt", true},   {dir / "alias" / "a.txt", true},
        {dir / "DownloadsX" / "a.txt", false}, {dir / "Downloads", true},
        {dir / "elsewhere.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(own.holds(c.file), c.held) << c.file;
    }
    EXPECT_FALSE(OwnFolders().holds(dir / "Downloads" / "a.txt"));
    // An empty path in the list must hold nothing; taken as a prefix, it would match every file.
    EXPECT_FALSE(OwnFolders({fs::path()}).holds(dir / "Downloads" / "a.txt"));
}

}  // namespace
}  // namespace tarvenix
