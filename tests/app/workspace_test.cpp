// The workspace model: its start values, its change signals and the quarantine folder under the backup
// folder.
#include <filesystem>

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "app/shell/paths.h"
#include "app/shell/workspace.h"
#include "gui_test_support.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

namespace tarvenix::test {
namespace {

namespace fs = std::filesystem;

// The window gives the key from VT_API_KEY (the workspace settings' tests start windows with it).
TEST(Workspace, StartsFromTheHomeFolderTheDataFolderAndTheKeyGiven) {
    const Workspace workspace(QStringLiteral("key-given"));
    EXPECT_EQ(workspace.target_folder(), QDir::toNativeSeparators(path_to_qstring(test_home())));
    EXPECT_EQ(path_from_qstring(workspace.report_file()), test_home() / "Tarvenix" / "tarvex_report.txt");
    EXPECT_EQ(path_from_qstring(workspace.backup_folder()), test_home() / "Tarvenix" / "tarvex_backups");
    EXPECT_EQ(workspace.vt_api_key(), "key-given");
    EXPECT_FALSE(workspace.include_vt_key());
    EXPECT_FALSE(workspace.last_scan_root().has_value());
    EXPECT_EQ(Workspace().vt_api_key(), "");
}

TEST(Workspace, ChangeSignalsComeOnlyForRealChanges) {
    Workspace workspace;
    QSignalSpy changed(&workspace, &Workspace::report_file_changed);
    workspace.set_report_file("/r/one.txt");
    workspace.set_report_file("/r/one.txt");
    workspace.set_report_file("/r/two.txt");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), "/r/two.txt");
}

TEST(Workspace, QuarantineDirFollowsTheBackupFolderAtEveryCall) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    Workspace workspace;
    const fs::path base = fs::weakly_canonical(dir.path());
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    const struct {
        QString backup;
        fs::path expected;
    } cases[] = {
        {path_to_qstring(dir / "Backups"), base / "Backups" / "quarantine"},
        {path_to_qstring(dir / "Other"), base / "Other" / "quarantine"},
        // A leading tilde is the home folder.
        {"~/Safe", fs::weakly_canonical(test_home()) / "Safe" / "quarantine"},
        // Links are resolved, so the store is found under its real folder.
        {path_to_qstring(dir / "link"), base / "real" / "quarantine"},
        // No backup folder names no quarantine, rather than one in the current folder.
        {"", fs::path()},
        {"   ", fs::path()},
    };
    for (const auto& c : cases) {
        workspace.set_backup_folder(c.backup);
        EXPECT_EQ(workspace.quarantine_dir(), c.expected) << c.backup.toStdString();
    }
}

}  // namespace
}  // namespace tarvenix::test
