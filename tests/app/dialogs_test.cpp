/*
 * Tests the operator dialogs at three levels: the widgets a builder produces without showing them,
 * the closing of a dialog that really runs, and the window's calls reaching its prompt object.
 * Widgets are looked up by object name, so these names are part of what the tests fix. Text that
 * may hold a path is compared through plain(), which takes out the invisible break characters
 * first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/shell/operator_dialogs.h"
#include "gui_test_support.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
namespace {

QString plain(const QLabel* label) {
    QString text = label->text();
    text.remove(QChar(0x200B));  // break opportunities added for long paths
    return text;
}

TEST(OperatorDialogs, SuccessDialogShowsTitleSubtitleAndOneLinePerDetail) {
    QWidget parent;
    auto dialog =
        build_operation_success_dialog(&parent, "Restore Point Created", "Windows stored a snapshot.",
                                       {"Description: before update", "Type: manual"});
    EXPECT_EQ(dialog->windowTitle(), "Tarvenix");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(dialog->size(), QSize(620, 340));
    EXPECT_EQ(dialog->parentWidget(), &parent);
    EXPECT_EQ(dialog->findChild<QLabel*>("successTitle")->text(), "Restore Point Created");
    EXPECT_EQ(plain(dialog->findChild<QLabel*>("successSubtitle")), "Windows stored a snapshot.");
    EXPECT_TRUE(dialog->findChild<QLabel*>("successSubtitle")->wordWrap());
    // The search starts at the card, not at the dialog, so a detail line placed elsewhere would be
    // missing from the list. The list comparison then checks number, order and text together.
    QStringList lines;
    for (const QLabel* line :
         dialog->findChild<QFrame*>("successCard")->findChildren<QLabel*>("successLine")) {
        EXPECT_TRUE(line->wordWrap());
        lines << plain(line);
    }
    EXPECT_EQ(lines, (QStringList{"Description: before update", "Type: manual"}));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // Equality, not a flag test, so a second standard button beside OK would fail here.
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog->styleSheet().contains("QFrame#successHero"));
    EXPECT_TRUE(dialog->styleSheet().contains("stop:0 #12324b, stop:1 #1c7f68"));
}

TEST(OperatorDialogs, EmptyDetailsGiveAnEmptyCard) {
    auto dialog = build_operation_success_dialog(nullptr, "Done", "Nothing else to say.", {});
    auto* card = dialog->findChild<QFrame*>("successCard");
    // The card must exist even without details. The assertion also stops the test before a null
    // pointer is used below.
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->findChildren<QLabel*>().isEmpty());
}

TEST(OperatorDialogs, WorkspaceDialogShowsThePathUnderItsCaption) {
    auto dialog = build_workspace_dialog(nullptr, "Workspace Saved",
                                         "Tarvenix stored your workspace configuration successfully.",
                                         "/home/op/Tarvenix/tarvenix_settings.json");
    EXPECT_EQ(dialog->windowTitle(), "Tarvenix");
    EXPECT_EQ(dialog->size(), QSize(560, 300));
    EXPECT_EQ(dialog->findChild<QLabel*>("workspaceTitle")->text(), "Workspace Saved");
    const QList<QLabel*> info = dialog->findChild<QFrame*>("workspaceInfo")->findChildren<QLabel*>();
    // Stops here on a wrong count, because the next lines index the list: 0 is the caption, 1 the
    // path.
    ASSERT_EQ(info.size(), 2);
    EXPECT_EQ(info[0]->text(), "Workspace Path");
    EXPECT_EQ(info[1]->objectName(), "workspaceDetail");
    EXPECT_EQ(plain(info[1]), "/home/op/Tarvenix/tarvenix_settings.json");
    EXPECT_TRUE(dialog->styleSheet().contains("QFrame#workspaceHero"));
}

TEST(OperatorDialogs, LongPathsWrapInsteadOfWideningTheDialog) {
    // Thirty folders of 28 or 29 characters after the 14 of the start give a path of 874
    // characters without a space. It serves as subtitle and as detail, so both labels have to cope
    // with it.
    QString path = "/home/operator";
    for (int i = 0; i < 30; ++i) {
        path += QString("/a_rather_long_folder_name_%1").arg(i);
    }
    auto dialog = build_operation_success_dialog(nullptr, "Quarantine Restore Completed", path, {path});
    // The dialog is never shown, so its layout is activated by hand before the size hint is read.
    dialog->layout()->activate();
    EXPECT_LE(dialog->minimumSizeHint().width(), 620);
}

// The run call returns only after the dialog has closed, so the closing has to happen from inside,
// by a timer that fires while the dialog's event loop runs. Each way of closing gets its own run.
TEST(OperatorDialogs, EscapeAndOkBothCloseTheModalDialog) {
    struct Case {
        const char* how;
        std::function<void(QDialog*)> close;
    };
    const Case cases[] = {
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"OK", [](QDialog* d) { d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }},
        {"close button", [](QDialog* d) { d->close(); }},
    };
    for (const Case& c : cases) {
        bool closed_by_test = false;
        QTimer closer;
        closer.setInterval(10);
        // A tick that arrives before the dialog is up finds no modal widget and does nothing; the
        // next one, 10 ms later, tries again. The captured references stay valid because the timer
        // ends within the same loop pass.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                closed_by_test = true;
                c.close(dialog);
            }
        });
        closer.start();
        // A safety net so a dialog that ignores the key cannot hang the suite.
        QTimer::singleShot(3000, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->hide();
            }
        });
        run_operation_success_dialog(nullptr, "Remote Host Blocked", "Firewall rules added.",
                                     {"Host: 203.0.113.9"});
        closer.stop();
        EXPECT_TRUE(closed_by_test) << c.how;
    }
}

TEST(OperatorDialogs, WindowRoutesBothDialogsThroughItsPromptObject) {
    WindowUnderTest t;
    t.window->show_operation_success_dialog("Startup Entry Disabled", "Removed from Run.", {"Name: Updater"});
    t.window->show_workspace_dialog("Workspace Ready", "Restored.", "/x/tarvenix_settings.json");
    // The prompt object records the requests, so nothing here waits for an operator. The count is
    // asserted first because the entries are then read by index, in the order of the two calls.
    ASSERT_EQ(t.prompts->shown.size(), 2u);
    EXPECT_EQ(t.prompts->shown[0].kind, ScriptedPrompts::Kind::Success);
    EXPECT_EQ(t.prompts->shown[0].title, "Startup Entry Disabled");
    EXPECT_EQ(t.prompts->shown[0].details, QStringList{"Name: Updater"});
    EXPECT_EQ(t.prompts->shown[1].kind, ScriptedPrompts::Kind::Workspace);
    // The workspace path is recorded as a one-entry detail list.
    EXPECT_EQ(t.prompts->shown[1].details, QStringList{"/x/tarvenix_settings.json"});
}

}  // namespace
}  // namespace tarvenix::test
