/*
 * Builds the chooser for removed startup entries and returns it without showing it. Table row n
 * stands for entries[n], so a selected row can be read back as an index into the same vector once
 * the dialog is accepted. The dialog itself writes nothing back: its buttons only end it as
 * accepted or rejected.
 */
#include "systools/ui/startup_restore_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "systools/ui/page_widgets.h"

namespace tarvenix::systools {

QString saved_data_text(const RegistryValue& value) {
    // Only this kind keeps its data in strings; the others are read from data. The strings "a" and
    // "b" become "a | b", and an empty list becomes an empty text. The result is for display, as a
    // string that itself contains the separator cannot be told apart from two.
    if (value.kind == "MultiString") {
        QStringList strings;
        for (const std::string& each : value.strings) {
            strings << qs(each);
        }
        return strings.join(QStringLiteral(" | "));
    }
    return qs(value.data);
}

// The caller owns the dialog through the pointer, but a given parent also deletes its children, so
// the pointer has to be released before the parent is destroyed.
std::unique_ptr<QDialog> build_startup_restore_dialog(QWidget* parent,
                                                      const std::vector<RemovedStartupEntry>& entries) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("startupRestoreDialog"));
    dialog->setWindowTitle(QStringLiteral("Tarvenix - Restore Removed Entry"));
    dialog->setWindowIcon(shell::create_app_icon());
    dialog->resize(900, 420);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* heading =
        new QLabel(QStringLiteral("Choose the removed startup entry to write back to its registry "
                                  "key. Tarvenix saved each one before removing it."),
                   dialog.get());
    heading->setWordWrap(true);
    layout->addWidget(heading);

    QTableWidget* table = make_list_table({QStringLiteral("Name"), QStringLiteral("Location"),
                                           QStringLiteral("Removed"), QStringLiteral("Data")},
                                          {1, 3}, dialog.get());
    table->setObjectName(QStringLiteral("startup_restore_table"));
    // One entry is written back at a time, so only one row may be chosen.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    std::vector<QStringList> rows;
    for (const RemovedStartupEntry& entry : entries) {
        rows.push_back(
            {qs(entry.value.name), qs(entry.location), qs(entry.removed), saved_data_text(entry.value)});
    }
    fill_list_table(table, rows);
    // Entries are expected in order of removal, the newest last: with three of them row 2 is
    // selected. An empty list has no last row, so nothing is selected.
    if (!entries.empty()) {
        table->selectRow(static_cast<int>(entries.size()) - 1);
    }
    layout->addWidget(table, 1);

    auto* buttons = new QDialogButtonBox(dialog.get());
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore Entry"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("primary"));
    buttons->addButton(QDialogButtonBox::Cancel);
    // The button box only emits signals; without these two connections a press would leave the
    // dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    shell::apply_common_sizes(dialog.get());
    shell::apply_access(dialog.get());
    return dialog;
}

}  // namespace tarvenix::systools
