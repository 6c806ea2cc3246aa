/*
 * Builds and shows the window's message boxes. Each method makes a fresh box through
 * build_message_box and blocks in exec() until the operator answers it.
 */
#include "compact/prompt.h"

#include <QMessageBox>

namespace tarvenix::compact {

std::unique_ptr<QMessageBox> build_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons) {
    return std::make_unique<QMessageBox>(icon, PROMPT_TITLE, text, buttons, parent);
}

void MessageBoxPrompt::information(const QString& text) {
    // The temporary pointer lives to the end of the statement, so the box outlasts exec() and is
    // destroyed right after.
    build_message_box(parent_, QMessageBox::Information, text)->exec();
}

void MessageBoxPrompt::warning(const QString& text) {
    build_message_box(parent_, QMessageBox::Warning, text)->exec();
}

void MessageBoxPrompt::critical(const QString& text) {
    build_message_box(parent_, QMessageBox::Critical, text)->exec();
}

bool MessageBoxPrompt::question(const QString& text) {
    auto box = build_message_box(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No);
    // Pressing Enter without choosing declines.
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

}  // namespace tarvenix::compact
