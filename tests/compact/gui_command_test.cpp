// "windows_file_repair_tool gui" as the operator starts it: a process that opens the compact window under
// the offscreen platform and ends with status 0 once the window is closed.
#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <fstream>
#include <string>

#include "compact_test_support.h"

namespace tarvenix::compact {
namespace {

#ifndef _WIN32
// The window closes itself on SIGTERM. Its handler is installed once the window is built, right before it
// is shown, so a caught SIGTERM in the process's signal mask means the window is up; a SIGTERM that comes
// before the first event is still handled by the window's event loop.
bool catches_sigterm(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("SigCgt:")) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1U;
        }
    }
    return false;
}
#endif

TEST(GuiCommand, OpensTheWindowAndReturnsZeroWhenItCloses) {
#ifdef _WIN32
    GTEST_SKIP() << "closes the window with SIGTERM";
#else
    testing::ensure_application();
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(TARVENIX_TOOL_PATH, {"gui"});
    ASSERT_TRUE(tool.waitForStarted(10000));
    const bool open = QTest::qWaitFor(
        [&] { return tool.state() == QProcess::Running && catches_sigterm(tool.processId()); }, 20000);
    if (!open) {
        tool.kill();
        tool.waitForFinished(5000);
        FAIL() << "the window did not open: " << tool.readAll().toStdString();
    }
    QTest::qWait(200);
    ASSERT_EQ(tool.state(), QProcess::Running) << "the window closed by itself";

    tool.terminate();  // SIGTERM: the same close as the operator's
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
#endif
}

TEST(GuiCommand, WithoutADisplaySaysWhyAndFails) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has its window system";
#else
    testing::ensure_application();
    const struct {
        const char* display;  // empty: unset
        const char* expected;
    } cases[] = {
        {"", "no display is available"},
        // A display number no X server listens on.
        {":4711", "does not accept a connection"},
    };
    for (const auto& each : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("DISPLAY");
        if (each.display[0] != '\0') {
            environment.insert("DISPLAY", each.display);
        }
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(TARVENIX_TOOL_PATH, {"gui"});
        ASSERT_TRUE(tool.waitForFinished(20000)) << each.display;
        const QString output = QString::fromLocal8Bit(tool.readAll());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(tool.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QString::fromLatin1(each.expected))) << output.toStdString();
    }
#endif
}

}  // namespace
}  // namespace tarvenix::compact
