// One instance per user: the lock, the hand-over to the running instance (also when both start at once, and
// when no lock can be made), unknown messages ignored, a lock no live instance holds taken over and a lock
// name that is not a regular file refused, and the socket left alone by the temporary cleanup.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>

#include "app/single_instance.h"
#include "support/gui/window_under_test.h"
#include "support/skip_under_wine.h"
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
#ifdef _WIN32
    GTEST_SKIP()
        << "Linux only: Qt's local server is a socket file in TMPDIR there; on Windows it is a named "
           "pipe, outside every folder the cleanup walks";
#endif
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

TEST(SingleInstance, ALockNoLiveInstanceHoldsIsTakenOverWhateverItHolds) {
    // What a lock file holds says nothing about whether a live instance holds it: a pid file left by a
    // process that died, or a file emptied or garbled by a crash or another program.
    QString host;
    QString program;
    {
        TempDir probe;
        QLockFile sample(QString::fromStdString((probe.path() / "sample.lock").string()));
        ASSERT_TRUE(sample.tryLock());
        qint64 pid = 0;
        ASSERT_TRUE(sample.getLockInfo(&pid, &host, &program));
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        // No process 0x7ffffffe runs.
        {"a dead process's pid file",
         "2147483646\n" + program.toStdString() + "\n" + host.toStdString() + "\n"},
        {"empty", ""},
        {"garbage", "\xff\xfe\x01 not a lock\n"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_bytes(dir.path() / "tarvenix.lock", contents);
        SingleInstance next(dir.path());
        EXPECT_EQ(next.acquire(), SingleInstance::Outcome::First);
        EXPECT_TRUE(next.problem().isEmpty()) << next.problem().toStdString();
    }
}

TEST(SingleInstance, ALockNameThatIsNotARegularFileIsRefusedByName) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"folder", [](const std::filesystem::path& lock) { return std::filesystem::create_directory(lock); }},
        {"dangling link",
         [](const std::filesystem::path& lock) {
             std::filesystem::create_symlink(lock.parent_path() / "nowhere", lock);
             return true;
         }},
#ifndef _WIN32
        // Opened for writing without care, a FIFO holds the start for ever (Windows has no FIFO in a folder).
        {"FIFO", [](const std::filesystem::path& lock) { return ::mkfifo(lock.c_str(), 0600) == 0; }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto lock = dir.path() / "tarvenix.lock";
        ASSERT_TRUE(c.make(lock));
        SingleInstance next(dir.path());
        EXPECT_EQ(next.acquire(0, 300), SingleInstance::Outcome::LockRefused);
        EXPECT_TRUE(next.problem().contains(QString::fromStdString(lock.string())))
            << next.problem().toStdString();
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
    }
}

TEST(SingleInstance, ALaunchAtTheSameMomentWaitsForTheFirstToListen) {
    if (platform::running_under_wine()) {
        GTEST_SKIP() << "Not yet reliable under Wine: in about one run of three the later launch does not "
                        "reach the first's pipe within its 3 s; the cause is not found yet (the case runs in "
                        "full on Linux and on Windows)";
    }
    TempDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    QSignalSpy restored(&first, &SingleInstance::restore_requested);
    // The later launch starts while the first still builds its window; the first listens 300 ms later.
    auto outcome = std::async(std::launch::async, [&] {
        SingleInstance later(dir.path());
        return later.acquire(0, 3000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(first.listen());
    while (outcome.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(outcome.get(), SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(restored.count(), 1);
}

TEST(SingleInstance, WithoutALockASecondLaunchStillFindsTheFirst) {
    TempDir dir;
    // A data folder that cannot hold the lock (here it does not exist).
    const auto folder = dir.path() / "not made";
    SingleInstance first(folder);
    ASSERT_EQ(first.acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(first.problem().contains(QStringLiteral("Could not create the lock file")))
        << first.problem().toStdString();
    ASSERT_TRUE(first.listen());
    QSignalSpy restored(&first, &SingleInstance::restore_requested);
    EXPECT_EQ(later_launch(folder), SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(restored.count(), 1);
}

}  // namespace
}  // namespace tarvenix::test
