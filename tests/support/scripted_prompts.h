#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "app/shell/prompts.h"

namespace tarvenix::shell {

// The prompt object for tests: records what would have been shown and answers from queues at once,
// without a modal loop. Questions answer No and choosers answer "cancelled" once their queues are empty.
class ScriptedPrompts : public Prompts {
public:
    enum class Kind {
        Information,
        Warning,
        Critical,
        Question,
        SaveFile,
        OpenFile,
        Folder,
        Success,
        Workspace,
        Dialog,
        Alert
    };

    struct Shown {
        Kind kind;
        QString title;  // chooser and dialog title; empty for message boxes (always "Tarvenix")
        QString text;   // message, question, proposed path, subtitle; a page's own dialog: its object name
        QStringList details;
    };

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void critical(const QString& text) override;
    bool ask_yes_no(const QString& text) override;
    QString choose_save_file(const QString& title, const QString& proposed, const QString& filter) override;
    QString choose_open_file(const QString& title, const QString& start, const QString& filter) override;
    QString choose_folder(const QString& title, const QString& start) override;
    // Recorded as a SaveFile prompt (title, the directory and name joined, the filters) and in full in
    // `save_requests`; answered from `path_answers`.
    QString choose_save_file_as(const SaveFileRequest& request) override;
    void operation_success(const QString& title, const QString& subtitle,
                           const QStringList& details) override;
    void workspace_notice(const QString& title, const QString& subtitle, const QString& detail) override;
    // Records the dialog; on_shown sees it while it exists, then it is closed unanswered.
    void run_dialog(QDialog& dialog) override;
    // Recorded as an Alert (its title and object name), then shown non-modally as in the window: it stays
    // open (open_alert finds it) until the test or the page closes it.
    void show_alert(const QString& kind, std::unique_ptr<QDialog> dialog) override;

    // Texts of the shown prompts of one kind, in order.
    QStringList texts(Kind kind) const;
    void clear() { shown.clear(); }

    std::vector<Shown> shown;
    std::deque<bool> yes_no_answers;
    std::deque<QString> path_answers;
    std::vector<SaveFileRequest> save_requests;
    // Called after each prompt is recorded; a test can look at the window while the "dialog" is up.
    std::function<void(const Shown&)> on_shown;

private:
    void record(Shown entry);
    QString next_path();
};

}  // namespace tarvenix::shell
