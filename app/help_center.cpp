/*
 * Turns a table of four help commands into published actions and carries them out, either by
 * handing an address to the desktop or by running a modal dialog. The dialogs' buttons come back
 * to the same two open functions through dialog_handlers(), so a menu command and a button both
 * take the address from contacts_.
 */
#include "app/help_center.h"

#include <memory>

#include <QAction>
#include <QDesktopServices>
#include <QDialog>

#include "app/shell/guard.h"
#include "app/shell/prompts.h"
#include "app/shell/published_action.h"

namespace tarvenix::app {

HelpCenter::HelpCenter(shell::Shell& shell, HelpContacts contacts, QObject* parent)
    : QObject(parent),
      shell_(shell),
      contacts_(std::move(contacts)),
      run_dialog_([this](QDialog& dialog) { shell_.prompts().run_dialog(dialog); }) {
    publish_actions();
}

void HelpCenter::publish_actions() {
    const struct {
        const char* name;
        const char* text;
        void (HelpCenter::*run)();
    } commands[] = {
        {"open_official_website", "Official Website", &HelpCenter::open_official_website},
        {"open_support_email", "Email Support", &HelpCenter::open_support_email},
        {"show_support_info", "Support Information", &HelpCenter::show_support_info},
        {"show_about", "About Tarvenix", &HelpCenter::show_about},
    };
    for (const auto& command : commands) {
        // Copied out of the table because the lambda can run long after this local array is gone.
        const auto run = command.run;
        actions_.append(shell::make_published_action(
            this, command.name, command.text, [this, run] { (this->*run)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

HelpDialogHandlers HelpCenter::dialog_handlers() {
    // The order must follow the fields of HelpDialogHandlers: web site first, then e-mail.
    return {
        [this] { shell::run_guarded(shell_, "Open Website", [this] { open_official_website(); }); },
        [this] { shell::run_guarded(shell_, "Email Support", [this] { open_support_email(); }); },
    };
}

void HelpCenter::open_official_website() {
    QDesktopServices::openUrl(official_website_url(contacts_));
}

void HelpCenter::open_support_email() {
    QDesktopServices::openUrl(support_email_url(contacts_));
}

void HelpCenter::show_support_info() {
    // The unique_ptr frees the dialog on return; owned by its parent alone, one more closed dialog
    // would pile up under the window with each call.
    const std::unique_ptr<QDialog> dialog =
        build_support_info_dialog(shell_.window_widget(), contacts_, dialog_handlers());
    run_dialog_(*dialog);
}

void HelpCenter::show_about() {
    const std::unique_ptr<QDialog> dialog =
        build_about_dialog(shell_.window_widget(), contacts_, dialog_handlers());
    run_dialog_(*dialog);
}

}  // namespace tarvenix::app
