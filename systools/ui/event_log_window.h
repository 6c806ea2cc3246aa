#pragma once

#include <memory>

#include <QPointer>

#include "app/shell/shell.h"

class QDialog;
class QWidget;

namespace tarvenix::systools {

class EventLogPage;
class EventLogView;

// Where the Event Log Center's panel lives: built with its view on the center's first open, it is shown
// in a non-modal dialog of its own while the center is open ("eventLogDialog", the main window's child)
// and waits, hidden, in "event_log_host" while it is closed, so its table and selection survive closing
// and reopening. At most one dialog exists at a time; closing it in any way forgets it.
class EventLogWindow {
public:
    EventLogWindow(EventLogPage& page, shell::Shell& shell);
    ~EventLogWindow();
    EventLogWindow(const EventLogWindow&) = delete;
    EventLogWindow& operator=(const EventLogWindow&) = delete;

    QWidget* panel() const;
    // Raises and activates the dialog when it is open and visible; says whether it did.
    bool raise_if_open();
    // Makes the dialog when there is none and moves the panel into it.
    void prepare();
    void show();

private:
    // The panel goes back to its hidden place and the dialog is forgotten.
    void restore_event_log_widget();

    shell::Shell& shell_;
    std::unique_ptr<QWidget> host_;
    EventLogView* view_ = nullptr;
    QPointer<QDialog> dialog_;
};

}  // namespace tarvenix::systools
