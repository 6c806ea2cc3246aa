// One instance per user: the lock, the hand-over to the running instance, unknown messages ignored and a
// lock left by a process that died taken over.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>

#include "app/single_instance.h"
#include "support/gui/window_under_test.h"
#include "support/temp_dir.h"
#include "systools/cleanup_report.h"
#include "systools/privacy_cleanup.h"

namespace tarvenix::test {
namespace {

using app::SingleInstance;

// Runs a later launch's acquire on a thread of its own while this thread serves the first instance.
SingleInstance::Outcome later_launch(const std::filesystem::path& folder, int answer_ms = 3000) {
    auto outcome = std::async(std::launch::async, [&] {
        SingleInstance later(folder);
        return later.acquire(0, answer_ms);
    });
    while (outcome.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return outcome.get();
}

TEST(SingleInstance, ALaterLaunchHandsOverToTheRunningOne) {
    TempDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    // Holding the lock but not listening yet: nobody answers.
    EXPECT_EQ(later_launch(dir.path(), 300), SingleInstance::Outcome::OtherNotAnswering);
    ASSERT_TRUE(first.listen());
    QSignalSpy restored(&first, &SingleInstance::restore_requested);
    EXPECT_EQ(later_launch(dir.path()), SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(restored.count(), 1);
}

TEST(SingleInstance, UnknownMessagesAreIgnored) {
    TempDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.listen());
    QSignalSpy restored(&first, &SingleInstance::restore_requested);
    auto answer = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(first.server_name());
        if (!socket.waitForConnected(3000)) {
            return QByteArray("no connection");
        }
        socket.write("quit\nrestore now\n");
        socket.waitForBytesWritten(3000);
        socket.waitForReadyRead(500);
        return socket.readAll();
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(answer.get(), QByteArray());
    EXPECT_EQ(restored.count(), 0);
}

TEST(SingleInstance, ItsSocketOutlivesTheTemporaryCleanupUnmentioned) {
    TempDir dir;
    TempDir temp;
    // Qt puts the socket in TMPDIR; the cleanup treats that folder as one of the user's temporary roots.
    struct TmpdirFor {
        explicit TmpdirFor(const std::filesystem::path& folder) : saved(qgetenv("TMPDIR")) {
            qputenv("TMPDIR", QByteArray::fromStdString(folder.string()));
        }
        ~TmpdirFor() { saved.isNull() ? (void)qunsetenv("TMPDIR") : (void)qputenv("TMPDIR", saved); }
        const QByteArray saved;
    } tmpdir(temp.path());
    SingleInstance first(dir.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.listen());
    const std::filesystem::path socket = temp.path() / first.server_name().toStdString();
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket))) << socket;
    write_bytes(temp.path() / "leftover.tmp", "x");

    systools::CleanupEnvironment environment;
    environment.home = dir.path() / "home";
    environment.windows_profile = false;
    environment.temp_variables = {"TMPDIR"};
    environment.variable = [&](const std::string& name) -> std::optional<std::string> {
        return name == "TMPDIR" ? std::optional<std::string>(temp.path().string()) : std::nullopt;
    };
    const systools::TempCleanupPlan plan = systools::plan_temp_cleanup(environment);
    const std::vector<std::string> preview = systools::temp_preview_lines(plan, false);
    const systools::TempCleanupResult result = systools::run_temp_cleanup_plan(plan, false, environment);

    EXPECT_EQ(result.files_removed, 1u);
    EXPECT_TRUE(result.locked_items.empty());
    EXPECT_TRUE(result.admin_required_items.empty());
    EXPECT_TRUE(result.other_failed_items.empty()) << result.other_failed_items.front();
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].find(first.server_name().toStdString()), std::string::npos) << preview[0];
    EXPECT_EQ(preview[0].find("item(s) stay"), std::string::npos) << preview[0];
    // The running instance still answers a later launch.
    EXPECT_EQ(later_launch(dir.path()), SingleInstance::Outcome::HandedOver);
}

TEST(SingleInstance, ALockLeftByADeadProcessIsTakenOver) {
    TempDir dir;
    // The lock file's form: the process id, the program and the host; no process 0x7ffffffe runs.
    {
        QLockFile stale(QString::fromStdString((dir.path() / "tarvenix.lock").string()));
        ASSERT_TRUE(stale.tryLock());
        qint64 pid = 0;
        QString host;
        QString program;
        ASSERT_TRUE(stale.getLockInfo(&pid, &host, &program));
        stale.unlock();
        write_bytes(dir.path() / "tarvenix.lock",
                    "2147483646\n" + program.toStdString() + "\n" + host.toStdString() + "\n");
    }
    SingleInstance next(dir.path());
    EXPECT_EQ(next.acquire(), SingleInstance::Outcome::First);
}

}  // namespace
}  // namespace tarvenix::test
