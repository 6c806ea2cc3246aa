#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compact/compact_repair_app.h"
#include "platform/system_facilities.h"

class QPushButton;

namespace tarvenix::compact::testing {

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

class FakeSystem : public platform::SystemFacilities {
public:
    bool admin = true;
    std::filesystem::path home;
    bool is_admin() const override { return admin; }
    std::vector<std::string> available_drives() const override { return {"C:"}; }
    std::string console_encoding() const override { return "utf-8"; }
    std::filesystem::path home_folder() const override { return home; }
};

// Sets environment variables for one test and puts the old values back at its end.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();
    void set(const std::string& name, const std::string& value);
    void prepend_path(const std::filesystem::path& folder);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::filesystem::path fakebin_dir();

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
