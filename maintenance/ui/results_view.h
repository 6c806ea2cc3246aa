#pragma once

#include <QWidget>

#include "app/shell/widgets.h"

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QTextEdit;

namespace tarvenix::maintenance {

class ResultsController;

// The Results tab's widgets: the action bar, the filter bar, the table over the controller's visible
// list and the "Issue Details" panel. Made the first time the tab is shown; it shows what the controller
// says and hands it the operator's choices, and keeps no findings of its own.
class ResultsView : public QWidget {
    Q_OBJECT

public:
    // At least this many rows are in view at the window's default size, before the operator moves the
    // splitter handle (the table takes 5 parts of the splitter's 7).
    static constexpr int RESULTS_ROWS_SHOWN = 8;
    // How small the details panel may be made: its heading and the top of the cards stay in view, the
    // rest scrolls inside it.
    static constexpr int DETAILS_MIN_HEIGHT = 72;
    // How small the table may be made: its header and three rows.
    static constexpr int TABLE_MIN_HEIGHT = 28 * 3 + 72;

    explicit ResultsView(ResultsController& controller, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_action_bar();
    QWidget* build_filter_bar();
    QWidget* build_details_panel();
    void build_table(QSplitter* splitter);
    void follow_controller();
    // Gives the table its 5 : 2 share of the splitter and the details panel the rest, within their
    // smallest heights.
    void split_for_table();
    void show_rows();
    void show_selection();

    ResultsController& controller_;
    QPushButton* btn_open_selected_ = nullptr;
    QPushButton* btn_copy_path_ = nullptr;
    QPushButton* btn_rescan_selected_ = nullptr;
    QPushButton* btn_vt_selected_ = nullptr;
    QPushButton* btn_quarantine_selected_ = nullptr;
    QPushButton* btn_delete_selected_ = nullptr;
    QPushButton* btn_clear_results_ = nullptr;
    QPushButton* btn_copy_summary_ = nullptr;
    QSplitter* splitter_ = nullptr;  // table above, details below
    QTableView* results_ = nullptr;
    QComboBox* filter_combo_ = nullptr;
    QComboBox* sort_combo_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QLabel* issue_counter_ = nullptr;
    QTextEdit* detail_notes_ = nullptr;
    QTextEdit* summary_box_ = nullptr;
    shell::Card detail_path_value_;
    shell::Card detail_type_value_;
    shell::Card detail_repair_value_;
    shell::Card detail_exists_value_;
    QScrollArea* details_panel_ = nullptr;
    bool operator_split_ = false;
};

}  // namespace tarvenix::maintenance
