#pragma once

// The Network Reset tab in the real window, its tools run against the fake "powershell", "ipconfig",
// "nslookup" and "netsh" in a folder that is the whole search path, so each test chooses which tools the
// machine has. The tab's widgets are found by their object names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "support/scripted_prompts.h"
#include "network/ui/network_reset_page.h"
#include "support/gui/window_under_test.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

struct NetworkResetFixture {
    NetworkResetFixture() {
        std::filesystem::create_directory(bin);
        // The folder of the test's choosing is the whole search path, in place of the kit's fakebin.
        environment.set("PATH", bin.string());
        environment.set("FAKEBIN_LOG", log.string());
        environment.set("FAKEBIN_IPCONFIG_STATE", (dir / "released").string());
        for (const char* name :
             {"FAKEBIN_POWERSHELL_OVERVIEW", "FAKEBIN_POWERSHELL_SLEEP_MS", "FAKEBIN_IPCONFIG_SCRIPT",
              "FAKEBIN_IPCONFIG_SLEEP_MS", "FAKEBIN_IPCONFIG_EXIT_FLUSHDNS",
              "FAKEBIN_IPCONFIG_REMOVE_AFTER_FLUSH", "FAKEBIN_NSLOOKUP_SCRIPT", "FAKEBIN_NSLOOKUP_SLEEP_MS",
              "FAKEBIN_NETSH_SCRIPT", "FAKEBIN_NETSH_SLEEP_MS"}) {
            environment.unset(name);
        }
        t.window->show_page(QStringLiteral("network_reset"));
    }

    // Puts these fakes on the search path, which holds nothing else.
    void provide(const std::vector<std::string>& tools) {
        for (const std::string& tool : tools) {
            ASSERT_TRUE(std::filesystem::exists(fake_tool_file(tool)))
                << "build the fakebin_tools target first";
            // A link, or a copy where links cannot be made (Wine makes none).
            const std::filesystem::path fake = fake_tool_file(tool);
            std::error_code error;
            std::filesystem::create_symlink(fake, bin / fake.filename(), error);
            if (error) {
                std::filesystem::copy_file(fake, bin / fake.filename());
            }
        }
    }

    network::NetworkResetPage& page() {
        return *t.window->find_page<network::NetworkResetPage>(QStringLiteral("network_reset"));
    }
    QWidget* view() { return page().widget(); }
    template <class W>
    W* named(const char* name) {
        W* found = view()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no " << name;
        return found;
    }
    QLineEdit* target_edit() { return named<QLineEdit>("network_target_edit"); }
    QTableWidget* table() { return named<QTableWidget>("network_table"); }
    QTextEdit* console_box() { return named<QTextEdit>("detailBox"); }
    QPushButton* button(const QString& text) {
        for (QPushButton* each : view()->findChildren<QPushButton*>()) {
            if (each->text() == text) {
                return each;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Presses the button without waiting for what it started.
    void press(const QString& text) { button(text)->click(); }
    // Presses the button and waits until what it started has ended and its result is shown.
    void click(const QString& text) {
        press(text);
        EXPECT_TRUE(wait_until([this] { return !page().busy(); }, 60000)) << text.toStdString();
    }
    QString console() { return console_box()->toPlainText(); }
    QString status() { return t.window->frame().status_label->text(); }
    QString detail() { return t.window->frame().detail_label->text(); }
    QStringList cards() {
        return {named<QLabel>("host_name_label")->text(), named<QLabel>("primary_ipv4_label")->text(),
                named<QLabel>("active_adapters_label")->text()};
    }
    std::vector<QStringList> rows() {
        std::vector<QStringList> found;
        QTableWidget* adapters = table();
        for (int row = 0; row < adapters->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < adapters->columnCount(); ++column) {
                cells << adapters->item(row, column)->text();
            }
            found.push_back(cells);
        }
        return found;
    }
    std::vector<std::string> runs(const std::string& tool) {
        std::vector<std::string> found;
        for (const std::string& line : read_lines(log)) {
            if (line.rfind("run " + tool, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    TempDir dir;
    std::filesystem::path bin = dir / "bin";
    std::filesystem::path log = dir / "fake.log";
    WindowUnderTest t;
    ScopedEnvironment& environment = t.environment;
};

}  // namespace tarvenix::test
