// One QApplication for the suite's page tests, under a temporary home folder so nothing is written to
// the real one.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/temp_dir.h"

namespace tarvenix::test {
namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = new TempDir();
        const QByteArray path = QByteArray::fromStdString(home_->path().string());
        qputenv("HOME", path);
        qputenv("USERPROFILE", path);
        static int argc = 1;
        static char name[] = "test_systools";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        delete home_;
        home_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
    TempDir* home_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment());

}  // namespace
}  // namespace tarvenix::test
