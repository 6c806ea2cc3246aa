// One QApplication for the whole suite, under a temporary home folder so nothing is written to the real
// one. Linked as an object library, so this global environment registers itself in every GUI suite.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/gui/window_under_test.h"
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
        static char name[] = "tarvenix_gui_tests";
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
