// One QApplication for the whole suite, under a temporary home folder so nothing is written to the real
// one (the workspace data folder lives in the home folder).
#include <gtest/gtest.h>

#include <QApplication>

#include "gui_test_support.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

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
        static char name[] = "test_app";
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

}  // namespace tarvenix::test
