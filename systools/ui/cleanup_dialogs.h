#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace tarvenix::systools {

// A cleanup's confirmation: a hero band with the title and subtitle, a card with the read-only body,
// the preview of what the run removes, the options and the warning, then the action (emphasised) and
// "Close". The action closes the dialog, and the caller reads action_chosen() once the prompt object
// has run it; a validator may keep the dialog open instead.
class CleanupActionDialog : public QDialog {
public:
    CleanupActionDialog(QWidget* parent, const QString& title, const QString& subtitle, const QString& body,
                        const QString& action_label, const QString& warning_text, QSize size);

    // A check box below the preview, before the warning.
    QCheckBox* add_option(const QString& text, bool checked, const QString& object_name);
    // A labelled editor below the options (the cookie keep-list).
    QPlainTextEdit* add_editor(const QString& label, const QString& text, const QString& object_name);
    void set_preview_lines(const QStringList& lines);
    // Asked when the action is pressed; false keeps the dialog open.
    void set_validator(std::function<bool()> validator) { validator_ = std::move(validator); }

    bool action_chosen() const { return chosen_; }
    QPushButton* action_button() const { return action_button_; }
    QPushButton* close_button() const { return close_button_; }
    QTextEdit* body_box() const { return body_box_; }
    QTextEdit* preview_box() const { return preview_box_; }
    QLabel* warning_label() const { return warning_label_; }

private:
    void press_action();
    void follow_in_tab_chain(QWidget* widget);

    QVBoxLayout* card_layout_ = nullptr;
    QTextEdit* body_box_ = nullptr;
    QTextEdit* preview_box_ = nullptr;
    QLabel* warning_label_ = nullptr;
    QPushButton* action_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QWidget* last_in_card_ = nullptr;
    std::function<bool()> validator_;
    bool chosen_ = false;
    int option_count_ = 0;
};

// The result dialog: hero band, a row of metric cards (value above caption), the details, "Close".
std::unique_ptr<QDialog> build_cleanup_results_dialog(QWidget* parent, const QString& title,
                                                      const QString& subtitle,
                                                      const std::vector<std::pair<QString, QString>>& metrics,
                                                      const QString& details);

QString cleanup_dialog_style_sheet();
QString cleanup_results_style_sheet();

}  // namespace tarvenix::systools
