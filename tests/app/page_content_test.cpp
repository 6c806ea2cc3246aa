// Tabs whose content is built on their first show: until then the tab is an empty scroll area, the page
// keeps its state and its published commands work, and the first show puts the content in place showing
// that state.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>

#include "app/shell/page_scroll.h"
#include "app/tarvex_window.h"
#include "maintenance/ui/results_page.h"
#include "network/ui/live_network_page.h"
#include "security/ui/quarantine_page.h"
#include "support/gui/live_network_probe.h"
#include "support/gui/quarantine_probe.h"
#include "support/gui/results_probe.h"
#include "support/gui/window_under_test.h"
#include "support/scripted_prompts.h"

namespace tarvenix::app {
namespace {

using shell::ScriptedPrompts;
using test::WindowUnderTest;

int tab_of(TarvexWindow& w, const char* caption) {
    QTabWidget* tabs = w.frame().tabs;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String(caption)) {
            return i;
        }
    }
    return -1;
}

TEST(PageContent, AnUnshownTabHoldsNoContentUntilItsFirstShow) {
    struct Case {
        const char* id;
        const char* caption;
    };
    const Case cases[] = {
        {"results", "Results"},
        {"quarantine", "Quarantine"},
        {"memory", "Memory Optimizer"},
        {"network_reset", "Network Reset"},
        {"restore_points", "Restore Points"},
        {"startup_manager", "Startup Manager"},
        {"security", "Security Center"},
        {"live_network", "Live Network"},
    };
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    QTabWidget* tabs = w.frame().tabs;
    // In turn: the tabs shown before one did not build it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int index = tab_of(w, c.caption);
        ASSERT_GE(index, 0);
        shell::Page* page = w.page(QString::fromLatin1(c.id));
        ASSERT_NE(page, nullptr);
        auto* object = dynamic_cast<QObject*>(page);
        ASSERT_NE(object, nullptr);
        // The page object is real from the start (its name too); its content, a table in each, is not
        // made yet. A page that is its own widget holds no table; one whose view is made on the first
        // show (the Results page's controller) has none in its tab.
        EXPECT_FALSE(object->objectName().isEmpty());
        auto* widget_page = dynamic_cast<QWidget*>(page);
        EXPECT_TRUE(tabs->widget(index)->findChildren<QTableView*>().isEmpty());
        if (widget_page != nullptr) {
            EXPECT_TRUE(widget_page->findChildren<QTableView*>().isEmpty());
            EXPECT_NE(shell::scrolled_content(tabs->widget(index)), widget_page);
        }

        tabs->setCurrentIndex(index);
        QWidget* content = shell::scrolled_content(tabs->widget(index));
        ASSERT_NE(content, nullptr);
        if (widget_page != nullptr) {
            EXPECT_EQ(content, widget_page);
        }
        EXPECT_FALSE(content->findChildren<QTableView*>().isEmpty());
        // Built once: the next show hands back the same content.
        EXPECT_EQ(page->widget(), content);
    }
}

TEST(PageContent, TheResultsKeepTheirListAndSelectionBeforeTheTabIsShown) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    auto* results = dynamic_cast<maintenance::ResultsPage*>(w.page(QStringLiteral("results")));
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(w.findChild<QTableView*>(QStringLiteral("results")), nullptr);

    // A live detection arrives while the tab was never shown.
    const std::filesystem::path path = test::test_home() / "Downloads" / "sample.exe";
    const FileIssue issue{path, IssueKind::AntivirusDetection, "Detected by 3 engines.", false};
    // The window's results model, as the views of the results have it.
    CurrentResults* access = &w.results_model();
    access->append_issue(issue);
    EXPECT_EQ(w.findChild<QTableView*>(QStringLiteral("results")), nullptr);
    EXPECT_EQ(access->issue_rows(), std::vector<FileIssue>{issue});
    EXPECT_EQ(results->controller().visible_count(), 1u);
    // The first visible row is the selection, as the view would make it.
    ASSERT_TRUE(access->get_selected_issue().has_value());
    EXPECT_EQ(*access->get_selected_issue(), issue);
    EXPECT_FALSE(access->build_summary_text().empty());

    ASSERT_TRUE(w.show_page(QStringLiteral("results")));
    const test::ResultsWidgets r = test::ResultsProbe(w).widgets();
    ASSERT_NE(r.results, nullptr);
    EXPECT_EQ(r.results->model()->rowCount(), 1);
    EXPECT_EQ(r.results->currentIndex().row(), 0);
    EXPECT_EQ(r.issue_counter->text(), "1 visible issues");
    EXPECT_EQ(r.detail_type_value.value->text(), "antivirus-detection");
    EXPECT_TRUE(r.btn_copy_path->isEnabled());
    EXPECT_EQ(r.summary_box->toPlainText(), QString::fromStdString(access->build_summary_text()));
}

TEST(PageContent, SettingsBoundControlsOfAnUnshownTabLoadAndSave) {
    struct Case {
        const char* page;
        const char* key;
    };
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    for (const Case& c :
         {Case{"security", "live_monitor_auto_start"}, Case{"live_network", "live_network_auto_start"}}) {
        SCOPED_TRACE(c.page);
        shell::Page* page = w.page(QString::fromLatin1(c.page));
        ASSERT_NE(page, nullptr);
        for (const bool value : {true, false}) {
            page->load_settings(QJsonObject{{QString::fromLatin1(c.key), value}});
            EXPECT_EQ(w.settings_payload().value(QString::fromLatin1(c.key)).toBool(!value), value) << value;
        }
        // The tab's content was never needed for that.
        EXPECT_TRUE(dynamic_cast<QObject*>(page)->findChildren<QTableView*>().isEmpty());
        // A page split into a controller and its view: the view was not built.
        EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("liveNetworkPage")), nullptr);
    }
}

TEST(PageContent, ThePolicyLoadedBeforeTheFirstShowIsWhatTheTabShows) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    auto* live = dynamic_cast<network::LiveNetworkPage*>(w.page(QStringLiteral("live_network")));
    ASSERT_NE(live, nullptr);
    live->load_settings(QJsonObject{{"live_network_auto_block_enabled", true},
                                    {"live_network_auto_block_threshold", 4},
                                    {"live_network_allowlist", QJsonArray{"10.0.0.7"}}});
    ASSERT_EQ(w.findChild<QWidget*>(QStringLiteral("liveNetworkPage")), nullptr);
    ASSERT_TRUE(w.show_page(QStringLiteral("live_network")));
    const test::LiveNetworkWidgets n = test::live_network_widgets(live->widget());
    ASSERT_NE(n.auto_block_check, nullptr);
    EXPECT_TRUE(n.auto_block_check->isChecked());
    EXPECT_EQ(n.threshold_combo->currentText(), "4 critical hits");
    EXPECT_TRUE(n.allowlist_box->toPlainText().contains("10.0.0.7"));
    EXPECT_TRUE(live->live_network_auto_block_enabled());
}

TEST(PageContent, ACommandOfAnUnshownTabBuildsItsContentAndRuns) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    auto* quarantine = dynamic_cast<security::QuarantinePage*>(w.page(QStringLiteral("quarantine")));
    ASSERT_NE(quarantine, nullptr);
    ASSERT_TRUE(quarantine->findChildren<QWidget*>().isEmpty());
    QAction* restore = w.page_action(QStringLiteral("restore_selected_quarantine"));
    ASSERT_NE(restore, nullptr);

    t.prompts->clear();
    restore->trigger();
    const test::QuarantineWidgets tab = test::quarantine_widgets(quarantine);
    ASSERT_NE(tab.table, nullptr);
    EXPECT_EQ(t.prompts->texts(ScriptedPrompts::Kind::Information),
              QStringList{"Select one or more quarantine entries."});
    EXPECT_EQ(tab.table->rowCount(), 0);
}

}  // namespace
}  // namespace tarvenix::app
