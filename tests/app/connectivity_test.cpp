/*
 * Exercises the internet check at three levels: the plain function, the worker thread around it,
 * and the window's indicator fed by that worker. Local listeners that accept, refuse or stay
 * silent take the place of the real targets, so outcomes don't depend on the machine's network.
 * The window tests pass these targets in through WindowServices before the window is built, then
 * spin the event loop until the label leaves "Checking...". A silent listener holds a check open
 * long enough to test overlap and shutdown while its thread runs.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include "app/connectivity.h"
#include "app/dashboard.h"
#include "gui_test_support.h"
#include "loopback_listeners.h"
#include "support/layout/layout_check.h"

namespace tarvenix::test {
namespace {

using Behaviour = LoopbackPort::Behaviour;

// Loopback stand-ins for the product's targets, under the product's labels, in the product's order.
struct StandIns {
    // Builds one listener per behaviour and points a target at it. The listener has to be created
    // first, because its port number goes into the target. Labels are taken from the product list
    // by position, wrapping round with the modulo: with two product targets, a third behaviour
    // would get the first label again. An empty list skips the loop and leaves no targets.
    explicit StandIns(std::vector<Behaviour> behaviours) {
        const std::vector<ReachabilityTarget> product = internet_targets();
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            ports.push_back(std::make_unique<LoopbackPort>(behaviours[i]));
            targets.push_back(
                {QStringLiteral("127.0.0.1"), ports.back()->port(), product[i % product.size()].label});
        }
    }
    // Owns the listeners, so their ports stay open as long as this object lives. Tests declare it
    // before the worker or window that connects to them, so that it is destroyed after them.
    std::vector<std::unique_ptr<LoopbackPort>> ports;
    std::vector<ReachabilityTarget> targets;
};

// Pins addresses, ports, labels and order together. The order matters because the check tries
// targets from the front and names the first one that answers.
TEST(Connectivity, TheProductTriesCloudflareThenGoogleByAddress) {
    const std::vector<ReachabilityTarget> expected = {
        {"1.1.1.1", 53, "Cloudflare DNS"},
        {"8.8.8.8", 53, "Google DNS"},
    };
    EXPECT_EQ(internet_targets(), expected);
}

// Each case lists behaviours in the order they are tried. With two failures the later error is the
// one reported: silent then refused gives "Connection refused", refused then silent gives "Socket
// operation timed out". The silent-then-accepting case also shows that a timeout on one target
// does not end the whole check.
TEST(Connectivity, FirstTargetThatAnswersWinsElseTheLastErrorIsShown) {
    struct Case {
        const char* name;
        std::vector<Behaviour> behaviours;
        bool connected;
        const char* detail;
    };
    const Case cases[] = {
        {"first answers", {Behaviour::accepting, Behaviour::refusing}, true, "Connected via Cloudflare DNS"},
        {"first refused, second answers",
         {Behaviour::refusing, Behaviour::accepting},
         true,
         "Connected via Google DNS"},
        {"both refused",
         {Behaviour::refusing, Behaviour::refusing},
         false,
         "Disconnected: Connection refused"},
        {"first silent, second refused",
         {Behaviour::never_answers, Behaviour::refusing},
         false,
         "Disconnected: Connection refused"},
        {"first refused, second silent",
         {Behaviour::refusing, Behaviour::never_answers},
         false,
         "Disconnected: Socket operation timed out"},
        {"first silent, second answers",
         {Behaviour::never_answers, Behaviour::accepting},
         true,
         "Connected via Google DNS"},
        {"no targets", {}, false, "No internet access detected"},
    };
    for (const Case& c : cases) {
        // Fresh listeners for each case, so no port carries its behaviour over into the next one.
        StandIns stand_ins(c.behaviours);
        QElapsedTimer clock;
        clock.start();
        const ConnectivityResult result = check_internet_connectivity(stand_ins.targets, 0.3);
        EXPECT_EQ(result.connected, c.connected) << c.name;
        EXPECT_EQ(result.detail, c.detail) << c.name;
        // A silent listener is cut off by the timeout, not by the system's own retries (minutes).
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
    }
}

// Both entries are host names, so both fail without a lookup. The message names dns.google because
// it is the last of the two, by the same last-error rule as for refused connections.
TEST(Connectivity, NamesAreNeverLookedUp) {
    const ConnectivityResult result =
        check_internet_connectivity({{"localhost", 53, "Local"}, {"dns.google", 53, "Google DNS"}}, 0.3);
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.detail, "Disconnected: dns.google is not an IP address");
}

TEST(Connectivity, DestroyingAWorkerWaitsForItsCheck) {
    // A silent listener keeps the check pending, so the worker is still busy when it is destroyed.
    StandIns stand_ins({Behaviour::never_answers});
    auto worker = std::make_unique<ConnectivityWorker>(stand_ins.targets, 0.5);
    bool answered = false;
    QObject::connect(worker.get(), &ConnectivityWorker::checked, [&answered] { answered = true; });
    worker->start();
    // Waits for the thread to be really running; destroying a worker that has not started would
    // not exercise the wait.
    ASSERT_TRUE(wait_until([&] { return worker->isRunning(); }, 5000));
    worker.reset();  // must not abort with the thread still running
    // The answer was sent from the worker's thread before it ended (a direct call here: no receiver).
    EXPECT_TRUE(answered);
}

// The window aimed at loopback stand-ins: the first check runs shortly after construction.
struct IndicatorCase {
    const char* name;
    std::vector<Behaviour> behaviours;
    bool connected;
    const char* label;
    const char* dot_style;
    const char* label_style;
    // Also the expected internet_status_detail(), so the card's tooltip and the dashboard's stored
    // text have to agree.
    const char* tooltip;
};

TEST(InternetIndicator, ShowsTheFirstAnswerWithItsStylesAndTooltip) {
    const IndicatorCase cases[] = {
        {"connected",
         {Behaviour::refusing, Behaviour::accepting},
         true,
         "Connected",
         "background: #22c79a; border: 1px solid #9af0cf; border-radius: 6px;",
         "color: #dffcf2; font-weight: 700;",
         "Connected via Google DNS"},
        {"disconnected",
         {Behaviour::refusing, Behaviour::refusing},
         false,
         "Disconnected",
         "background: #d45555; border: 1px solid #ffb2b2; border-radius: 6px;",
         "color: #ffe0e0; font-weight: 700;",
         "Disconnected: Connection refused"},
    };
    for (const IndicatorCase& c : cases) {
        // Declared before the window so the listeners outlive it and whatever check it still has
        // running.
        StandIns stand_ins(c.behaviours);
        WindowServices services;
        services.internet_targets = stand_ins.targets;
        WindowUnderTest t(false, {"C:"}, services);
        FrameWidgets& f = t.window->frame();
        // These three checks come before the event loop is turned again, so the first answer
        // cannot have replaced the starting texts yet.
        EXPECT_EQ(f.internet_status_label->text(), "Checking...") << c.name;
        EXPECT_TRUE(f.internet_status_dot->styleSheet().isEmpty()) << c.name;  // the theme's neutral dot
        EXPECT_EQ(f.internet_status_card->toolTip(), "Checking internet availability") << c.name;

        ASSERT_TRUE(wait_until([&] { return f.internet_status_label->text() != "Checking..."; }, 10000))
            << c.name;
        EXPECT_EQ(f.internet_status_label->text(), c.label) << c.name;
        EXPECT_EQ(f.internet_status_dot->styleSheet(), c.dot_style) << c.name;
        EXPECT_EQ(f.internet_status_label->styleSheet(), c.label_style) << c.name;
        EXPECT_EQ(f.internet_status_card->toolTip(), c.tooltip) << c.name;
        Dashboard& dashboard = t.window->dashboard();
        // Compared as an optional, so "disconnected" must be a stored false and not the empty
        // state of a check that has not answered.
        EXPECT_EQ(dashboard.internet_connected(), std::optional<bool>(c.connected)) << c.name;
        EXPECT_EQ(dashboard.internet_status_detail(), c.tooltip) << c.name;
        // Nothing is logged about connections.
        EXPECT_FALSE(t.console().contains("Connection")) << c.name;
        // The finished check is forgotten once its thread has ended.
        EXPECT_TRUE(wait_until([&] { return dashboard.internet_status_worker() == nullptr; }, 5000))
            << c.name;
        // The hub's internet line follows at its next rewrite.
        t.window->set_status("Status");
        // Index 6 is the seventh hub line, the internet one. value() gives an empty string for a
        // missing line, so a shorter hub fails the comparison instead of reading out of range.
        EXPECT_EQ(f.ops_card->toPlainText().split('\n').value(6), QString("Internet Status: ") + c.label)
            << c.name;
    }
}

TEST(InternetIndicator, ASilentTargetNeitherBlocksTheWindowNorStartsASecondCheck) {
    StandIns stand_ins({Behaviour::never_answers});
    WindowServices services;
    services.internet_targets = stand_ins.targets;
    WindowUnderTest t(false, {"C:"}, services);
    Dashboard& dashboard = t.window->dashboard();
    ASSERT_TRUE(wait_until([&] { return dashboard.internet_status_worker() != nullptr; }, 5000));
    ConnectivityWorker* running = dashboard.internet_status_worker();

    // While the check waits on the silent listener the GUI thread keeps turning, and asking again
    // starts nothing.
    int turns_while_running = 0;
    int second_starts = 0;
    QTimer turn;
    turn.setInterval(10);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // The pointer is compared before it is used: once the dashboard drops the finished worker,
        // `running` may no longer point to a live object. The state is read before the refresh
        // request, because a request made after the first check has ended may rightly start
        // another.
        const bool first_running = dashboard.internet_status_worker() == running && running->isRunning();
        dashboard.request_internet_status_refresh();
        if (first_running) {
            ++turns_while_running;
            // Both signs of a second check are watched: the count of started checks and a swapped
            // worker pointer.
            if (dashboard.internet_checks_started() != 1 || dashboard.internet_status_worker() != running) {
                ++second_starts;
            }
        }
    });
    turn.start();
    const bool answered =
        wait_until([&] { return t.window->frame().internet_status_label->text() != "Checking..."; }, 10000);
    turn.stop();
    ASSERT_TRUE(answered);
    // More than 20 turns of a 10 ms timer means the GUI thread kept running for over 200 ms while
    // the check was pending.
    EXPECT_GT(turns_while_running, 20);
    EXPECT_EQ(second_starts, 0);
    EXPECT_EQ(t.window->frame().internet_status_label->text(), "Disconnected");
    EXPECT_EQ(t.window->frame().internet_status_card->toolTip(), "Disconnected: Socket operation timed out");
}

TEST(InternetIndicator, EachAnswerFitsTheHeaderAtOnce) {
    WindowUnderTest t;
    t.window->show();
    // Lets the window finish its first layout, so the checks below see the effect of the text
    // change alone.
    QApplication::processEvents();
    LayoutCheckOptions options;
    options.own_background_names = {QStringLiteral("internetStatusDot")};
    // Checked straight after the text changes, before any later layout pass could widen the card.
    for (const bool connected : {false, true, false}) {
        t.window->dashboard().update_internet_status_indicator(connected, QStringLiteral("detail"));
        const QStringList problems = check_layout(*t.window->frame().internet_status_card, options);
        EXPECT_TRUE(problems.isEmpty()) << connected << ": " << problems.join('\n').toStdString();
    }
}

// Passes by surviving: the window is destroyed while its worker thread is running, and SUCCEED is
// reached only if that neither aborts nor hangs.
TEST(InternetIndicator, ClosingTheWindowWaitsForARunningCheck) {
    StandIns stand_ins({Behaviour::never_answers});
    WindowServices services;
    services.internet_targets = stand_ins.targets;
    WindowUnderTest t(false, {"C:"}, services);
    ASSERT_TRUE(wait_until(
        [&] {
            ConnectivityWorker* worker = t.window->dashboard().internet_status_worker();
            // The null test comes first because no worker exists until the first check begins.
            return worker != nullptr && worker->isRunning();
        },
        5000));
    t.window.reset();
    SUCCEED();
}

}  // namespace
}  // namespace tarvenix::test
