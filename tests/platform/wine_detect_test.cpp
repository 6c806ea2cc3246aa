#include "platform/wine_detect.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvenix::platform {
namespace {

// scripts/test-windows runs this suite under Wine and sets TARVENIX_EXPECT_WINE there. Anywhere else (Linux,
// a real Windows) the answer must be no, or tests would skip cases that Windows is expected to pass.
TEST(RunningUnderWine, AgreesWithWhereTheTestRuns) {
    const bool under_wine_run = std::getenv("TARVENIX_EXPECT_WINE") != nullptr;
    EXPECT_EQ(running_under_wine(), under_wine_run);
}

}  // namespace
}  // namespace tarvenix::platform
