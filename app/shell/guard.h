#pragma once

#include <functional>

#include <QString>

namespace tarvenix::shell {

class Shell;

// Runs a slot's body so that no exception escapes into Qt's event loop. A failure is handed to `report`
// (for example the window's console) and to the debug log; the program carries on.
void run_guarded(const char* where, const std::function<void()>& body,
                 const std::function<void(const QString&)>& report = {}) noexcept;
// The same for a page's slot: a failure goes to the shell's console.
void run_guarded(Shell& shell, const char* where, const std::function<void()>& body) noexcept;

}  // namespace tarvenix::shell
