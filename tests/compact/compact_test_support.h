#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scripted_prompts.h"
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

// Message boxes, questions and file choosers answered without a modal loop: the shell's scripted prompts.
using RecordingPrompt = shell::ScriptedPrompts;
using PromptKind = shell::ScriptedPrompts::Kind;

// The message boxes and questions shown, in order, as (kind, text): "information", "warning",
// "critical", "question". Choosers are left out.
std::vector<std::pair<QString, QString>> boxes(const RecordingPrompt& prompt);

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
