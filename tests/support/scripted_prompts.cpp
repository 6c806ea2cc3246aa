/*
 * Plays the user's side of the prompts in tests. Each prompt method turns its arguments into a
 * Shown entry and passes it to `record`; those that need an answer then take one from the front of
 * a queue. Recording comes before the queue is read, so an `on_shown` callback can still supply
 * the answer to the prompt it is being told about.
 */
#include "support/scripted_prompts.h"

#include <QDialog>
#include <QDir>

namespace tarvenix::shell {

void ScriptedPrompts::record(Shown entry) {
    shown.push_back(entry);
    if (on_shown) {
        on_shown(shown.back());
    }
}

QString ScriptedPrompts::next_path() {
    // front() on an empty deque is undefined, so an exhausted queue returns a null QString, which
    // stands for a cancelled chooser.
    if (path_answers.empty()) {
        return {};
    }
    QString answer = path_answers.front();
    path_answers.pop_front();
    return answer;
}

void ScriptedPrompts::information(const QString& text) {
    record({Kind::Information, {}, text, {}});
}

void ScriptedPrompts::warning(const QString& text) {
    record({Kind::Warning, {}, text, {}});
}

void ScriptedPrompts::critical(const QString& text) {
    record({Kind::Critical, {}, text, {}});
}

bool ScriptedPrompts::ask_yes_no(const QString& text) {
    record({Kind::Question, {}, text, {}});
    // The same guard as in `next_path`, with No as the fallback.
    if (yes_no_answers.empty()) {
        return false;
    }
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

QString ScriptedPrompts::choose_save_file(const QString& title, const QString& proposed,
                                          const QString& filter) {
    record({Kind::SaveFile, title, proposed, {filter}});
    return next_path();
}

QString ScriptedPrompts::choose_open_file(const QString& title, const QString& start, const QString& filter) {
    record({Kind::OpenFile, title, start, {filter}});
    return next_path();
}

QString ScriptedPrompts::choose_folder(const QString& title, const QString& start) {
    record({Kind::Folder, title, start, {}});
    return next_path();
}

QString ScriptedPrompts::choose_save_file_as(const SaveFileRequest& request) {
    save_requests.push_back(request);
    // Without a proposed name only the directory is recorded. Otherwise "/tmp/out" and "a.txt" are
    // recorded as "/tmp/out/a.txt".
    const QString proposed = request.proposed_name.isEmpty()
                                 ? request.directory
                                 : QDir(request.directory).filePath(request.proposed_name);
    record({Kind::SaveFile, request.title, proposed, request.filters});
    return next_path();
}

void ScriptedPrompts::operation_success(const QString& title, const QString& subtitle,
                                        const QStringList& details) {
    record({Kind::Success, title, subtitle, details});
}

void ScriptedPrompts::workspace_notice(const QString& title, const QString& subtitle, const QString& detail) {
    record({Kind::Workspace, title, subtitle, {detail}});
}

void ScriptedPrompts::run_dialog(QDialog& dialog) {
    // The dialog is never executed, so whatever a test wants to do with it must happen inside
    // `on_shown`, during this call.
    record({Kind::Dialog, dialog.windowTitle(), dialog.objectName(), {}});
}

void ScriptedPrompts::show_alert(const QString& kind, std::unique_ptr<QDialog> dialog) {
    // Must precede the move below, which leaves `dialog` empty; the title and object name are read
    // through it here.
    record({Kind::Alert, dialog->windowTitle(), dialog->objectName(), {kind}});
    Prompts::show_alert(kind, std::move(dialog));
}

QStringList ScriptedPrompts::texts(Kind kind) const {
    QStringList result;
    for (const Shown& entry : shown) {
        if (entry.kind == kind) {
            result << entry.text;
        }
    }
    return result;
}

}  // namespace tarvenix::shell
