#pragma once

#include <map>
#include <memory>

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tarvenix::shell {

// A save chooser set up in full: where it starts, the name filled in, the filters and the suffix the
// dialog adds to a name typed without one (before it asks about replacing a file, so it asks about the
// right one).
struct SaveFileRequest {
    QString title;
    QString directory;
    QString proposed_name;
    QString default_suffix;  // "csv", "txt"
    QStringList filters;     // "CSV files (*.csv)", "All files (*.*)"
};

// Every message box, question, file chooser and operator dialog of the window goes through one object of
// this kind, so tests can answer them without a modal loop. Message boxes carry the title "Tarvenix".
// Information boxes carry refusals and hints, warnings failed loads and declined actions, critical boxes
// errors.
class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void critical(const QString& text) = 0;
    // True only when the operator answers Yes.
    virtual bool ask_yes_no(const QString& text) = 0;

    // Choosers answer the chosen path, or an empty text when the operator cancels.
    virtual QString choose_save_file(const QString& title, const QString& proposed,
                                     const QString& filter) = 0;
    virtual QString choose_open_file(const QString& title, const QString& start, const QString& filter) = 0;
    virtual QString choose_folder(const QString& title, const QString& start) = 0;
    // The same as choose_save_file, with a default suffix. Unless overridden, it asks choose_save_file with
    // the directory and name joined and the filters separated by ";;", without the suffix.
    virtual QString choose_save_file_as(const SaveFileRequest& request);

    // The branded dialogs that close an operation; each returns once the operator has closed it.
    virtual void operation_success(const QString& title, const QString& subtitle,
                                   const QStringList& details) = 0;
    virtual void workspace_notice(const QString& title, const QString& subtitle, const QString& detail) = 0;
    // A dialog a page built itself (a branded result of its own); returns once the operator has closed it.
    virtual void run_dialog(QDialog& dialog) = 0;

    // An alert raised by a timer or a watcher, which must never wait on the operator: shown non-modally,
    // and this returns at once. The dialog is deleted when it closes. One per `kind` at a time: while one
    // is open, open_alert(kind) gives it, so the caller refreshes it in place rather than stacking
    // another; showing a second of a kind closes the first.
    virtual void show_alert(const QString& kind, std::unique_ptr<QDialog> dialog);
    // The open alert of `kind`, or null.
    QDialog* open_alert(const QString& kind) const;

private:
    std::map<QString, QPointer<QDialog>> alerts_;
};

// The box QtPrompts shows: title "Tarvenix", `icon`, `text` and `buttons`, modal to `parent`.
std::unique_ptr<QMessageBox> build_message_box(
    QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// The real, modal implementation, parented to the main window.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent) : parent_(parent) {}

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void critical(const QString& text) override;
    bool ask_yes_no(const QString& text) override;
    QString choose_save_file(const QString& title, const QString& proposed, const QString& filter) override;
    QString choose_open_file(const QString& title, const QString& start, const QString& filter) override;
    QString choose_folder(const QString& title, const QString& start) override;
    QString choose_save_file_as(const SaveFileRequest& request) override;
    void operation_success(const QString& title, const QString& subtitle,
                           const QStringList& details) override;
    void workspace_notice(const QString& title, const QString& subtitle, const QString& detail) override;
    void run_dialog(QDialog& dialog) override;

private:
    QWidget* parent_;
};

}  // namespace tarvenix::shell
