/*
 * Gives GUI tests two ways into the Results tab: the widgets an operator would see, and direct
 * calls to the model and controller behind them. A probe takes the page from the window once, then
 * widgets() searches the page's widget tree while the other methods forward to the model or the
 * controller. The probe keeps no state of its own, so what it returns reflects the window at the
 * time of the call. The caption lookup for buttons also serves the other tab probes.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>

#include "app/shell/widgets.h"
#include "app/tarvex_window.h"
#include "maintenance/results_model.h"
#include "maintenance/ui/results_controller.h"
#include "maintenance/ui/results_page.h"
#include "maintenance/ui/results_view.h"

namespace tarvenix::test {

// The Results tab's widgets as the operator finds them: the table, lists, search field and splitter by
// object name, the buttons by caption, the detail cards by their caption, the counter by its text.
struct ResultsWidgets {
    // Each pointer is borrowed from the widget tree and stays null when its lookup finds nothing,
    // so a changed caption or object name shows up in a test as a null here.
    QPushButton* btn_open_selected = nullptr;
    QPushButton* btn_copy_path = nullptr;
    QPushButton* btn_rescan_selected = nullptr;
    QPushButton* btn_vt_selected = nullptr;
    QPushButton* btn_quarantine_selected = nullptr;
    QPushButton* btn_delete_selected = nullptr;
    QPushButton* btn_clear_results = nullptr;
    QPushButton* btn_copy_summary = nullptr;
    QSplitter* splitter = nullptr;
    QTableView* results = nullptr;
    QComboBox* filter_combo = nullptr;
    QComboBox* sort_combo = nullptr;
    QLineEdit* search_edit = nullptr;
    QLabel* issue_counter = nullptr;
    QTextEdit* detail_notes = nullptr;
    QTextEdit* summary_box = nullptr;
    // A card pairs the frame with the label that holds its value.
    shell::Card detail_path_value;
    shell::Card detail_type_value;
    shell::Card detail_repair_value;
    shell::Card detail_exists_value;
};

// Searches all levels below `root` and returns the first exact match, or null. The comparison
// includes case and any mnemonic mark: a button set to "&Copy Path" is not found as "Copy Path".
inline QPushButton* button_captioned(QWidget* root, const QString& caption) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == caption) {
            return button;
        }
    }
    return nullptr;
}

// The detail cards share one object name, so the caption label inside tells them apart. Without a
// match the card is a default one; with a match its value label can still be null if the frame has
// no "detailValue" child.
inline shell::Card detail_card_captioned(QWidget* root, const QString& caption) {
    for (QFrame* frame : root->findChildren<QFrame*>(QStringLiteral("detailCard"))) {
        const QLabel* label = frame->findChild<QLabel*>(QStringLiteral("detailCaption"));
        if (label != nullptr && label->text() == caption) {
            return {frame, frame->findChild<QLabel*>(QStringLiteral("detailValue"))};
        }
    }
    return {};
}

// The Results tab of a real window, reached as the window's other parts reach it: its widgets through
// the widget tree, its state through the shared results model, its operations through its controller.
// Building it builds the tab's view.
class ResultsProbe {
public:
    // The window must already have its "results" page, as the pointer found is dereferenced at
    // once.
    explicit ResultsProbe(app::TarvexWindow& window)
        : window_(window), page_(*window.find_page<maintenance::ResultsPage>(QStringLiteral("results"))) {}

    QWidget* widget() const { return page_.widget(); }
    // A const probe still hands out a controller that can change things, because the members are
    // references; that is why the operations below can be const.
    maintenance::ResultsController& controller() const { return page_.controller(); }
    maintenance::ResultsModel& model() const { return window_.results_model(); }

    // Searches anew on every call, so take a fresh set after anything that may rebuild the tab.
    ResultsWidgets widgets() const {
        QWidget* root = widget();
        ResultsWidgets w;
        w.btn_open_selected = button_captioned(root, QStringLiteral("Open Selected"));
        w.btn_copy_path = button_captioned(root, QStringLiteral("Copy Path"));
        w.btn_rescan_selected = button_captioned(root, QStringLiteral("Rescan Selected"));
        w.btn_vt_selected = button_captioned(root, QStringLiteral("VirusTotal Selected"));
        w.btn_quarantine_selected = button_captioned(root, QStringLiteral("Quarantine Selected"));
        w.btn_delete_selected = button_captioned(root, QStringLiteral("Delete Selected"));
        w.btn_clear_results = button_captioned(root, QStringLiteral("Clear Results"));
        w.btn_copy_summary = button_captioned(root, QStringLiteral("Copy Summary"));
        w.splitter = root->findChild<QSplitter*>(QStringLiteral("resultsSplitter"));
        w.results = root->findChild<QTableView*>(QStringLiteral("results"));
        w.filter_combo = root->findChild<QComboBox*>(QStringLiteral("filter_combo"));
        w.sort_combo = root->findChild<QComboBox*>(QStringLiteral("sort_combo"));
        w.search_edit = root->findChild<QLineEdit*>(QStringLiteral("search_edit"));
        // Other labels are named "muted" too, so the text decides: "12 visible issues" matches. If
        // several match, the last one wins.
        for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("muted"))) {
            if (label->text().endsWith(QStringLiteral(" visible issues"))) {
                w.issue_counter = label;
            }
        }
        // The notes box comes first in the details panel, the summary box below it.
        const QList<QTextEdit*> boxes = root->findChildren<QTextEdit*>(QStringLiteral("detailBox"));
        // The boxes share a name and are told apart only by order, so any count other than two
        // leaves both null rather than risk a mix-up.
        if (boxes.size() == 2) {
            w.detail_notes = boxes[0];
            w.summary_box = boxes[1];
        }
        w.detail_path_value = detail_card_captioned(root, QStringLiteral("Path"));
        // The caption on screen is "Issue", although the field speaks of a type.
        w.detail_type_value = detail_card_captioned(root, QStringLiteral("Issue"));
        w.detail_repair_value = detail_card_captioned(root, QStringLiteral("Repairable"));
        w.detail_exists_value = detail_card_captioned(root, QStringLiteral("Exists"));
        return w;
    }

    // The page's state, read from the model and the controller.
    const std::vector<FileIssue>& issue_rows() const { return model().issue_rows(); }
    std::size_t issue_count() const { return model().size(); }
    // Asked of the controller, whereas issue_count() is the size of the model.
    std::size_t visible_count() const { return controller().visible_count(); }
    long long last_repaired_count() const { return model().last_repaired_count(); }
    long long total_repaired_files() const { return model().total_repaired_files(); }
    const AntivirusStats& pending_antivirus_stats() const { return model().pending_antivirus_stats(); }
    std::optional<FileIssue> get_selected_issue() const { return controller().get_selected_issue(); }
    QString build_summary_text() const { return controller().build_summary_text(); }

    // The page's operations, as its buttons, menus and the task frame run them.
    void handle_results(const std::vector<FileIssue>& issues, long long scanned, long long repaired) const {
        // Scanned comes before repaired; both have the same type, so the compiler will not notice
        // a swap.
        controller().handle_results(issues, scanned, repaired);
    }
    // These calls go straight to the controller, so a disabled or unconnected button does not stop
    // them. To test the button itself, click the one from widgets().
    void update_threat_panel() const { controller().update_threat_panel(); }
    void rescan_selected_issue() const { controller().rescan_selected_issue(); }
    void open_selected() const { controller().open_selected(); }
    void copy_selected_path() const { controller().copy_selected_path(); }
    void copy_summary() const { controller().copy_summary(); }
    void quarantine_selected() const { controller().quarantine_selected(); }
    void delete_selected_file() const { controller().delete_selected_file(); }
    void clear_results() const { controller().clear_results(); }
    // This and the two below have no button in ResultsWidgets, so the probe offers them only as
    // calls.
    void export_csv() const { controller().export_csv(); }
    void open_report() const { controller().open_report(); }
    void open_backup() const { controller().open_backup(); }

private:
    // Both are references into the window, so the probe must not outlive it.
    app::TarvexWindow& window_;
    maintenance::ResultsPage& page_;
};

}  // namespace tarvenix::test
