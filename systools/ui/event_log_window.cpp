#include "systools/ui/event_log_window.h"

#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "systools/ui/event_log_view.h"

namespace tarvenix::systools {

EventLogWindow::EventLogWindow(EventLogPage& page, shell::Shell& shell)
    : shell_(shell), host_(std::make_unique<QWidget>()) {
    // The hidden place where the panel waits while the center is closed; never shown.
    host_->setObjectName(QStringLiteral("event_log_host"));
    host_->setLayout(new QVBoxLayout);
    host_->layout()->setContentsMargins(0, 0, 0, 0);
    host_->hide();
    view_ = new EventLogView(page, shell, host_.get());
    host_->layout()->addWidget(view_);
}

EventLogWindow::~EventLogWindow() {
    // The main window's children (the dialog among them) outlive the pages: take the panel back first.
    if (dialog_) {
        QDialog* dialog = dialog_;
        dialog->disconnect();
        restore_event_log_widget();
        delete dialog;
    }
}

QWidget* EventLogWindow::panel() const {
    return view_;
}

bool EventLogWindow::raise_if_open() {
    if (dialog_ && dialog_->isVisible()) {
        dialog_->raise();
        dialog_->activateWindow();
        return true;
    }
    return false;
}

void EventLogWindow::prepare() {
    if (dialog_) {
        return;
    }
    auto* dialog = new QDialog(shell_.window_widget());
    dialog->setObjectName(QStringLiteral("eventLogDialog"));
    dialog->setModal(false);
    dialog->setWindowTitle(QStringLiteral("Tarvenix - Event Log Center"));
    dialog->setWindowIcon(shell::create_app_icon());
    dialog->resize(1220, 820);
    dialog->setStyleSheet(shell::with_palette(
        QStringLiteral("QDialog#eventLogDialog { background: {DIALOG}; color: {TEXT}; }")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(view_);
    // Closed in any way (the close button, Escape): the panel goes back to its hidden place.
    QObject::connect(dialog, &QDialog::finished, view_, [this] { restore_event_log_widget(); });
    shell::apply_access(dialog);
    dialog_ = dialog;
}

void EventLogWindow::show() {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void EventLogWindow::restore_event_log_widget() {
    if (view_->parentWidget() != host_.get()) {
        view_->setParent(host_.get());
        host_->layout()->addWidget(view_);
    }
    if (dialog_) {
        QDialog* dialog = dialog_;
        dialog_ = nullptr;
        dialog->deleteLater();
    }
}

}  // namespace tarvenix::systools
