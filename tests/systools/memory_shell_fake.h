/*
 * Lets a page be tested without the main window by standing in for the shell it talks to. The
 * accessors hand out members that this object owns, log and set_status append to public lists a
 * test can read afterwards, and the remaining calls do nothing or give a fixed answer. A page that
 * keeps what the accessors return must not outlive the fake.
 */
#pragma once

#include <utility>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "app/shell/scripted_prompts.h"
#include "app/shell/shell.h"
#include "support/fake_tools.h"

namespace tarvenix::test {

// A shell for one page on its own: scripted prompts, and the console lines and status lines recorded.
class FakeShell : public Shell {
public:
    // The widget is a member, so callers may use it as a parent but must not delete it.
    QWidget* window_widget() override { return &host; }
    FrameWidgets& frame() override { return frame_; }
    SharedWidgets& shared() override { return shared_; }
    SharedState& state() override { return state_; }
    Prompts& prompts() override { return scripted; }
    const platform::SystemFacilities& system() override { return system_; }
    void log(const QString& message) override { lines << message; }
    void set_status(const QString& text, const QString& detail) override {
        statuses.emplace_back(text, detail);
    }
    std::filesystem::path quarantine_dir() override { return {}; }
    void save_console_log() override {}
    void refresh_identity_profile() override {}
    // The task is neither run nor kept; the page sees a refused start, which agrees with
    // is_task_running answering false.
    bool start_worker(const QString&, TaskFunction) override { return false; }
    void request_stop() override {}
    bool is_task_running() const override { return false; }
    void show_operation_success_dialog(const QString&, const QString&, const QStringList&) override {}
    void show_workspace_dialog(const QString&, const QString&, const QString&) override {}
    void update_threat_panel() override {}
    void update_operations_hub() override {}
    void refresh_dashboard_metrics() override {}
    void refresh_quarantine_table() override {}
    void open_antivirus_setup() override {}

    ScriptedPrompts scripted;
    QStringList lines;
    std::vector<std::pair<QString, QString>> statuses;
    // A QWidget member means a QApplication must exist before a FakeShell is constructed.
    QWidget host;

private:
    FrameWidgets frame_;
    SharedWidgets shared_;
    SharedState state_;
    FakeSystem system_;
};

}  // namespace tarvenix::test
