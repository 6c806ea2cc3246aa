/*
 * Supports tests that drive a CompactRepairApp window: it makes the one QApplication, finds
 * widgets by object name to click, read or fill them, and waits for a running operation while Qt
 * events keep being handled. A test calls ensure_application first, then builds its window, clicks
 * a button and waits with wait_until_idle or wait_for_console before it reads results. The boxes
 * function turns the scripted prompt's record into plain pairs that a test can compare.
 */
#include "compact_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "app/shell/theme.h"

namespace tarvenix::compact::testing {

void ensure_application() {
    if (QApplication::instance() == nullptr) {
        // QApplication keeps a reference to argc and uses argv for as long as it exists, so all
        // three are static; locals would be gone once this function returns.
        static int argc = 1;
        static char name[] = "test_compact";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives until the process ends
        // The fonts the "gui" command uses, so the layout is checked in the faces the operator sees.
        shell::prepare_application_look();
    }
}

std::vector<std::pair<QString, QString>> boxes(const RecordingPrompt& prompt) {
    std::vector<std::pair<QString, QString>> shown;
    for (const auto& entry : prompt.shown) {
        switch (entry.kind) {
            case PromptKind::Information:
                shown.emplace_back(QStringLiteral("information"), entry.text);
                break;
            case PromptKind::Warning:
                shown.emplace_back(QStringLiteral("warning"), entry.text);
                break;
            case PromptKind::Critical:
                shown.emplace_back(QStringLiteral("critical"), entry.text);
                break;
            case PromptKind::Question:
                shown.emplace_back(QStringLiteral("question"), entry.text);
                break;
            default:
                break;
        }
    }
    return shown;
}

QPushButton* button(CompactRepairApp& app, const char* object_name) {
    return app.findChild<QPushButton*>(QLatin1String(object_name));
}

void click(CompactRepairApp& app, const char* object_name) {
    QPushButton* target = button(app, object_name);
    if (target != nullptr) {
        QTest::mouseClick(target, Qt::LeftButton);
    }
}

QString console_text(CompactRepairApp& app) {
    return app.findChild<QPlainTextEdit*>(QStringLiteral("console_edit"))->toPlainText();
}

QString label_text(CompactRepairApp& app, const char* object_name) {
    return app.findChild<QLabel*>(QLatin1String(object_name))->text();
}

void set_field(CompactRepairApp& app, const char* object_name, const QString& text) {
    app.findChild<QLineEdit*>(QLatin1String(object_name))->setText(text);
}

bool wait_until_idle(CompactRepairApp& app) {
    const bool idle = QTest::qWaitFor([&] { return !app.busy(); }, 20000);
    // Lines can still be queued when busy() turns false. Draining here lets the caller read them
    // at once, without waiting for the window's timer.
    app.drain_log_queue();
    return idle;
}

bool wait_for_console(CompactRepairApp& app, const QString& text) {
    return QTest::qWaitFor([&] { return console_text(app).contains(text); }, 20000);
}

}  // namespace tarvenix::compact::testing
