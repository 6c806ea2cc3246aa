#include "compact_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

namespace tarvenix::compact::testing {

namespace {

void put_environment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

}  // namespace

void ensure_application() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_compact";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives until the process ends
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        put_environment(it->first, it->second);
    }
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    put_environment(name, value);
}

void ScopedEnvironment::prepend_path(const std::filesystem::path& folder) {
    const char* old = std::getenv("PATH");
#ifdef _WIN32
    const char* separator = ";";
#else
    const char* separator = ":";
#endif
    set("PATH", folder.string() + (old != nullptr ? separator + std::string(old) : std::string()));
}

std::filesystem::path fakebin_dir() {
    return std::filesystem::path(TARVENIX_BINARY_DIR) / "tests/fakebin/bin";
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
    app.drain_log_queue();
    return idle;
}

bool wait_for_console(CompactRepairApp& app, const QString& text) {
    return QTest::qWaitFor([&] { return console_text(app).contains(text); }, 20000);
}

}  // namespace tarvenix::compact::testing
