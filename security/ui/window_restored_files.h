#pragma once

#include <memory>

#include <QObject>

#include "security/restored_files.h"

namespace tarvenix::security {

// The window's book of files restored from the quarantine: the quarantine center fills it when a restore
// completes and live protection reads it, without the two pages knowing each other. It lives as a child of
// the window, so every window (and every test's window) has its own.
std::shared_ptr<RestoredFiles> window_restored_files(QObject* window);

}  // namespace tarvenix::security
