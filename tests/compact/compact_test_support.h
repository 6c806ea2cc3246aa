#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compact/compact_repair_app.h"
#include "support/fake_tools.h"

class QPushButton;

namespace tarvenix::compact::testing {

// The shared fakes: administrator answer and home folder, environment for one test, the fake tools.
using test::fakebin_dir;
using test::FakeSystem;
using test::ScopedEnvironment;

// The QApplication every window test needs, made once.
void ensure_application();

// Message boxes answered without a modal loop; each one is recorded as (kind, text).
class RecordingPrompt : public Prompt {
public:
    void information(const QString& text) override { boxes.emplace_back("information", text); }
    void warning(const QString& text) override { boxes.emplace_back("warning", text); }
    void critical(const QString& text) override { boxes.emplace_back("critical", text); }
    bool question(const QString& text) override {
        boxes.emplace_back("question", text);
        return answer;
    }
    std::vector<std::pair<QString, QString>> boxes;
    bool answer = true;
};

class ScriptedChooser : public FileChooser {
public:
    std::optional<QString> choose_folder(const QString& title, const QString& start) override {
        folder_starts.push_back(start);
        (void)title;
        return folder_answer;
    }
    std::optional<QString> choose_save_file(const SaveFileRequest& request) override {
        save_requests.push_back(request);
        return save_answer;
    }
    std::optional<QString> folder_answer;
    std::optional<QString> save_answer;
    QStringList folder_starts;
    std::vector<SaveFileRequest> save_requests;
};

class RecordingOpener : public DesktopOpener {
public:
    bool open(const std::filesystem::path& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<std::filesystem::path> opened;
};

// Helpers over a window under test.
QPushButton* button(CompactRepairApp& app, const char* object_name);
void click(CompactRepairApp& app, const char* object_name);
QString console_text(CompactRepairApp& app);
QString label_text(CompactRepairApp& app, const char* object_name);
void set_field(CompactRepairApp& app, const char* object_name, const QString& text);
// Waits (at most 20 s) for the running operation to finish, then shows the queued lines.
bool wait_until_idle(CompactRepairApp& app);
// Waits (at most 20 s) until the console shows `text` through the window's own drain timer.
bool wait_for_console(CompactRepairApp& app, const QString& text);

}  // namespace tarvenix::compact::testing
