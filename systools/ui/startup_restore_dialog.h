#pragma once

#include <memory>
#include <vector>

#include <QDialog>

#include "systools/startup_backup.h"

class QTableWidget;

namespace tarvenix::systools {

// The chooser of "Restore Removed Entry": the saved copies (name, location, removal time, data) in a
// table "startup_restore_table", the newest selected, with "Restore Entry" (accepts) and "Cancel".
// Every text is shown as plain text.
std::unique_ptr<QDialog> build_startup_restore_dialog(QWidget* parent,
                                                      const std::vector<RemovedStartupEntry>& entries);

// The data of a saved value as one line of text (a list value's strings joined by " | ").
QString saved_data_text(const RegistryValue& value);

}  // namespace tarvenix::systools
