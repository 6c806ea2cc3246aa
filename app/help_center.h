#pragma once

#include <functional>

#include <QList>
#include <QObject>

#include "app/help_dialogs.h"
#include "app/shell/shell.h"

class QAction;
class QDialog;

namespace tarvenix::app {

// The Help menu's commands: open the maker's web site and a support e-mail with the desktop, and show the
// support information and about dialogs. Published as actions ("open_official_website",
// "open_support_email", "show_support_info", "show_about") with the menu's texts. GUI thread only.
class HelpCenter : public QObject {
    Q_OBJECT

public:
    using RunDialog = std::function<void(QDialog&)>;

    explicit HelpCenter(shell::Shell& shell, HelpContacts contacts = configured_help_contacts(),
                        QObject* parent = nullptr);

    // Both hand the address to the desktop and ignore its answer: without a browser or mail program
    // nothing visible happens and nothing is reported.
    void open_official_website();
    void open_support_email();
    // Each builds its dialog anew, runs it until it is closed and discards it.
    void show_support_info();
    void show_about();

    const HelpContacts& contacts() const { return contacts_; }
    const QList<QAction*>& actions() const { return actions_; }

    // Runs each dialog this object shows; by default the shell's prompt object does. Tests put their own
    // here to press the dialog's buttons while it is up.
    void set_run_dialog(RunDialog run) { run_dialog_ = std::move(run); }

private:
    void publish_actions();
    HelpDialogHandlers dialog_handlers();

    shell::Shell& shell_;
    HelpContacts contacts_;
    RunDialog run_dialog_;
    QList<QAction*> actions_;
};

}  // namespace tarvenix::app
