// One QApplication for the whole suite, under a temporary home folder so nothing is written to the real
// one (the workspace data folder and "~" paths live there).
#include "maintenance_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app/console_page.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::app;

namespace {

TempDir* home = nullptr;

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home = new TempDir();
        const QByteArray path = QByteArray::fromStdString(home->path().string());
        qputenv("HOME", path);
        qputenv("USERPROFILE", path);
        qunsetenv("VT_API_KEY");
        static int argc = 1;
        static char name[] = "test_maintenance";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        delete home;
        home = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment());

}  // namespace

const std::filesystem::path& test_home() {
    return home->path();
}

RecordingTask::RecordingTask() {
    context.log = [this](const std::string& line) {
        lines.push_back(line);
        if (on_line) {
            on_line(line);
        }
    };
    context.status = [this](const std::string& text, const std::string& detail) {
        statuses.emplace_back(text, detail);
    };
    context.progress = [this](int percent, const std::string& detail) {
        progress.emplace_back(percent, detail);
    };
    context.publish = [this](std::any value) {
        ScanResults found = std::any_cast<ScanResults>(std::move(value));
        results.push_back(Results{std::move(found.issues), found.scanned, found.repaired});
    };
    context.set_outcome = [this](TaskOutcome value) { outcome = value; };
    context.set_completion_dialog = [this](std::optional<CompletionDialog> value) {
        dialog = std::move(value);
        ++dialog_writes;
    };
    context.cancel_flag = &cancel;
}

MaintenanceWindow::MaintenanceWindow(bool admin, std::vector<std::string> drives) {
    environment.prepend_path(fakebin_dir());
    for (const char* name :
         {"FAKEBIN_SFC_SCRIPT", "FAKEBIN_SFC_EXIT", "FAKEBIN_SFC_SLEEP_MS", "FAKEBIN_DISM_SCRIPT",
          "FAKEBIN_DISM_EXIT", "FAKEBIN_DISM_SLEEP_MS", "FAKEBIN_CHKDSK_SCRIPT", "FAKEBIN_CHKDSK_EXIT",
          "FAKEBIN_CHKDSK_SLEEP_MS", "FAKEBIN_LOG"}) {
        environment.unset(name);
    }
    system.admin = admin;
    system.drives = std::move(drives);
    system.home = test_home();
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    window = std::make_unique<TarvexWindow>(std::move(scripted), &system);
}

QString MaintenanceWindow::console() const {
    return window->console_page()->plain_text();
}

bool MaintenanceWindow::wait_for_end() const {
    return wait_until([this] { return !window->is_task_running(); });
}

}  // namespace tarvenix::test
