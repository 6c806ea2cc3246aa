/*
 * Tests the dashboard's figures from the bottom up: the CPU load calculation, the hub text, then
 * both inside a real window. A scripted source of CPU times replaces the system's counters, which
 * makes each percentage exact. In the window tests values reach the cards and the hub by different
 * routes: direct setters, published news, and a metrics refresh run by hand or by its timer. Some
 * facts show up in the hub only when a status change rewrites it, so the order of calls matters
 * there.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextEdit>

#include "app/dashboard.h"
#include "app/dashboard_metrics.h"
#include "app/shell/paths.h"
#include "gui_test_support.h"
#include "security/detection.h"

namespace tarvenix::test {
namespace {

using Sample = platform::CpuTimesSample;

// Plays its samples in order, then keeps answering with the last; a missing sample is a failed read.
class FakeCpuTimes : public platform::CpuTimes {
public:
    // Needs at least one entry, since the repeat of the last answer indexes the end of the list.
    explicit FakeCpuTimes(std::vector<std::optional<Sample>> samples) : samples_(std::move(samples)) {}

    // Const because the interface asks for it; the position is mutable so that reading can still
    // move on. With two samples the calls return entries 0, 1, 1, 1 and so on.
    std::optional<Sample> sample() const override {
        const std::size_t at = next_ < samples_.size() ? next_++ : samples_.size() - 1;
        return samples_[at];
    }
    // Swaps in a new script and starts it from the front. The meter keeps its own previous sample,
    // so the next figure spans from the last sample of the old script to the first of the new one.
    void play(std::vector<std::optional<Sample>> samples) {
        samples_ = std::move(samples);
        next_ = 0;
    }

private:
    std::vector<std::optional<Sample>> samples_;
    mutable std::size_t next_ = 0;
};

// A figure is the non-idle share of the time between two samples, where total is kernel plus user
// and kernel already contains idle. From {100, 200, 0} to {150, 300, 100} the total grows by 200
// and idle by 50, so 150 of 200 is busy: 75. The first sample has nothing to compare with and
// gives 0. Halves round to the even neighbour, so 12.5 becomes 12 and 37.5 becomes 38.
TEST(CpuLoad, EachFigureCoversTheTimeSinceThePreviousSample) {
    struct Case {
        const char* name;
        std::vector<std::optional<Sample>> samples;  // {idle, kernel (idle included), user}
        std::vector<int> figures;
    };
    // At 2^60 neighbouring doubles are 256 apart, so steps of 1 or 2 would vanish if the counters
    // were converted before subtracting. The case expects 50 from an idle step of 1 in a total
    // step of 2, which needs integer differences.
    constexpr std::uint64_t BIG = std::uint64_t{1} << 60;
    const Case cases[] = {
        {"first is 0, then busy share, then nothing elapsed",
         {Sample{100, 200, 0}, Sample{150, 300, 100}, Sample{150, 300, 100}},
         {0, 75, 0}},
        {"a total that went back gives 0 and still replaces the sample",
         {Sample{1000, 2000, 0}, Sample{900, 1500, 0}, Sample{1000, 1600, 100}},
         {0, 0, 50}},
        {"idle going back clamps to 100", {Sample{100, 200, 0}, Sample{50, 300, 0}}, {0, 100}},
        {"idle beyond the total clamps to 0", {Sample{100, 200, 0}, Sample{400, 300, 0}}, {0, 0}},
        {"12.5 rounds down to even", {Sample{0, 0, 0}, Sample{7, 8, 0}}, {0, 12}},
        {"37.5 rounds up to even", {Sample{0, 0, 0}, Sample{5, 8, 0}}, {0, 38}},
        {"0.5 rounds to 0", {Sample{0, 0, 0}, Sample{199, 200, 0}}, {0, 0}},
        {"1.5 rounds to 2", {Sample{0, 0, 0}, Sample{197, 200, 0}}, {0, 2}},
        {"98.5 rounds to 98", {Sample{0, 0, 0}, Sample{3, 200, 0}}, {0, 98}},
        {"99.5 rounds to 100", {Sample{0, 0, 0}, Sample{1, 200, 0}}, {0, 100}},
        {"a failed read gives 0 and keeps the previous sample",
         {Sample{0, 0, 0}, std::nullopt, Sample{50, 80, 20}},
         {0, 0, 50}},
        {"a failed first read is no sample",
         {std::nullopt, Sample{10, 20, 0}, Sample{20, 40, 0}},
         {0, 0, 50}},
        {"counters far beyond 2^53 stay exact",
         {Sample{BIG, BIG, BIG}, Sample{BIG + 1, BIG + 1, BIG + 1}, Sample{BIG + 1, BIG + 200, BIG + 1}},
         {0, 50, 100}},
    };
    for (const Case& c : cases) {
        FakeCpuTimes times(c.samples);
        // A new meter per case, because it carries the previous sample from one call to the next.
        // The fake is declared first since the meter goes on reading from it.
        CpuLoadMeter meter(times);
        std::vector<int> figures;
        for (std::size_t i = 0; i < c.figures.size(); ++i) {
            figures.push_back(meter.cpu_load_percent());
        }
        EXPECT_EQ(figures, c.figures) << c.name;
    }
}

// The first part fixes the whole text, including the trimming of "  D:  " to "D:". The loop then
// covers the other choices: an empty or blank drive falls back to C:, and the internet state has
// three values, with an unset optional shown as "Checking".
TEST(OperationsHub, HasItsEightLines) {
    OperationsHubFacts facts;
    facts.drive = QStringLiteral("  D:  ");
    facts.target_folder = QStringLiteral("/home/op/scans");
    facts.status = QStringLiteral("Folder scan completed");
    facts.detail = QStringLiteral("Report saved");
    facts.quarantine_items = 3;
    facts.threat_detections = 2;
    facts.internet_connected = true;
    facts.restart_pending = true;
    EXPECT_EQ(operations_hub_text(facts),
              "Primary Drive: D:\n"
              "Workspace Target: /home/op/scans\n"
              "Last Operation: Folder scan completed\n"
              "Current Detail: Report saved\n"
              "Quarantine Items: 3\n"
              "Threat Detections: 2\n"
              "Internet Status: Connected\n"
              "Restart Action Pending: Yes");

    struct Case {
        QString drive;
        std::optional<bool> connected;
        bool restart;
        const char* first_line;
        const char* internet_line;
        const char* restart_line;
    };
    for (const Case& c : {Case{"", std::nullopt, false, "Primary Drive: C:", "Internet Status: Checking",
                               "Restart Action Pending: No"},
                          Case{"   ", false, false, "Primary Drive: C:", "Internet Status: Disconnected",
                               "Restart Action Pending: No"},
                          Case{"E:", true, true, "Primary Drive: E:", "Internet Status: Connected",
                               "Restart Action Pending: Yes"}}) {
        OperationsHubFacts each;
        each.drive = c.drive;
        each.internet_connected = c.connected;
        each.restart_pending = c.restart;
        const QStringList lines = operations_hub_text(each).split('\n');
        // Stops here if the count is off, since the lines below are read by fixed index up to 7.
        ASSERT_EQ(lines.size(), 8);
        EXPECT_EQ(lines[0], c.first_line);
        EXPECT_EQ(lines[6], c.internet_line);
        EXPECT_EQ(lines[7], c.restart_line);
    }
}

// Reads the hub back from the widget, so the tests see what is displayed and not just what the
// text builder returned.
QStringList hub_lines(WindowUnderTest& t) {
    return t.window->frame().ops_card->toPlainText().split('\n');
}

FileIssue finding(const char* path, IssueKind kind) {
    FileIssue issue;
    issue.path = path;
    issue.kind = kind;
    issue.message = "found";
    return issue;
}

TEST(DashboardWindow, HubFollowsTheWorkspaceTheStatusAndTheCounts) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    // Before the first internet answer.
    ASSERT_EQ(hub_lines(t).size(), 8);
    EXPECT_EQ(hub_lines(t)[6], "Internet Status: Checking");
    EXPECT_EQ(hub_lines(t)[4], "Quarantine Items: 0");

    // An empty drive must show as C: and a leading ~ must be expanded to the home folder. The
    // set_status call that follows also rewrites the hub before it is read.
    w.workspace().set_drive("");
    w.workspace().set_target_folder("~/scans");
    w.set_status("Working", "step one");
    QStringList lines = hub_lines(t);
    EXPECT_EQ(lines[0], "Primary Drive: C:");
    ASSERT_TRUE(lines[1].startsWith("Workspace Target: ")) << lines[1].toStdString();
    // 18 is the length of "Workspace Target: ". The rest is compared as a path, so separator style
    // does not matter.
    EXPECT_EQ(path_from_qstring(lines[1].mid(18)), test_home() / "scans");
    EXPECT_EQ(lines[2], "Last Operation: Working");
    EXPECT_EQ(lines[3], "Current Detail: step one");
    EXPECT_EQ(lines[7], "Restart Action Pending: No");

    // The counts arrive through the news: the quarantine listing and the results.
    w.news().security.quarantine_listed.publish(3);
    EXPECT_EQ(hub_lines(t)[4], "Quarantine Items: 3");
    // As a task hands them on.
    w.news().maintenance.scan_results_arrived.publish(
        ScanResults{{finding("/a.exe", security::DETECTION_KIND), finding("/b.zip", IssueKind::ZipCorruption),
                     finding("/c.exe", security::DETECTION_KIND)},
                    3,
                    0});
    // Three findings arrive but two carry the detection kind; the corrupt archive is an issue and
    // not a threat, so it is left out of the count.
    EXPECT_EQ(hub_lines(t)[5], "Threat Detections: 2");

    // A plain field that announces nothing by itself; the status change on the next line is what
    // brings the hub up to date.
    w.disk_repair().restart_required = true;
    w.set_status("Disk repair scheduled");
    EXPECT_EQ(hub_lines(t)[7], "Restart Action Pending: Yes");
}

TEST(DashboardWindow, CpuAndRepairedCardsFollowTheTick) {
    // Declared before the window, which keeps a pointer to it through the services and reads it on
    // each tick.
    FakeCpuTimes times({Sample{100, 200, 0}});
    WindowServices services;
    services.cpu_times = &times;
    WindowUnderTest t(false, {"C:"}, services);
    FrameWidgets& f = t.window->frame();
    // The tick during construction took the first sample.
    EXPECT_EQ(f.stat_scanned.value->text(), "0%");
    // Measured against the construction sample: total grows by 200, idle by 50, giving 75%.
    times.play({Sample{150, 300, 100}});
    t.window->dashboard().refresh_dashboard_metrics();
    EXPECT_EQ(f.stat_scanned.value->text(), "75%");
    // The two-second timer keeps refreshing on its own.
    times.play({Sample{180, 350, 150}});
    EXPECT_TRUE(wait_until([&] { return f.stat_scanned.value->text() == "70%"; }, 5000))
        << f.stat_scanned.value->text().toStdString();

    t.window->news().maintenance.repaired_total_changed.publish(5);
    EXPECT_EQ(f.stat_repaired.value->text(), "5");
    t.window->dashboard().refresh_dashboard_metrics();
    // A metrics refresh must leave the published repair total as it is.
    EXPECT_EQ(f.stat_repaired.value->text(), "5");
}

}  // namespace
}  // namespace tarvenix::test
