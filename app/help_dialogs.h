#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

namespace tarvenix::app {

// Where the Help menu sends the operator: the maker's web site (a host name, shown as is) and the support
// e-mail address.
struct HelpContacts {
    QString website_host;
    QString support_email;
};

// The contacts this build was configured with (the CMake cache settings TARVENIX_WEBSITE_HOST and
// TARVENIX_SUPPORT_EMAIL).
HelpContacts configured_help_contacts();

// "https://" and the host; "mailto:" and the address.
QUrl official_website_url(const HelpContacts& contacts);
QUrl support_email_url(const HelpContacts& contacts);

// What the dialogs' web site and e-mail buttons do. Neither closes the dialog.
struct HelpDialogHandlers {
    std::function<void()> open_website;
    std::function<void()> open_email;
};

// "Tarvenix Support" and "About Tarvenix": modal, owned by `parent`, built but not shown so they can be
// inspected. "Close", Escape and the window's close button reject them.
std::unique_ptr<QDialog> build_support_info_dialog(QWidget* parent, const HelpContacts& contacts,
                                                   const HelpDialogHandlers& handlers);
std::unique_ptr<QDialog> build_about_dialog(QWidget* parent, const HelpContacts& contacts,
                                            const HelpDialogHandlers& handlers);

QString support_info_style_sheet();
QString about_style_sheet();

}  // namespace tarvenix::app
