#include "compact/prompt.h"

#include <QMessageBox>

namespace tarvenix::compact {

void MessageBoxPrompt::information(const QString& text) {
    QMessageBox::information(parent_, PROMPT_TITLE, text);
}

void MessageBoxPrompt::warning(const QString& text) {
    QMessageBox::warning(parent_, PROMPT_TITLE, text);
}

void MessageBoxPrompt::critical(const QString& text) {
    QMessageBox::critical(parent_, PROMPT_TITLE, text);
}

bool MessageBoxPrompt::question(const QString& text) {
    return QMessageBox::question(parent_, PROMPT_TITLE, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace tarvenix::compact
