// The level and health colours of the Event Log Center, as the table and the health card paint them.
#include <gtest/gtest.h>

#include "systools/ui/event_colours.h"

namespace tarvenix::test {
namespace {

using namespace tarvenix::systools;

TEST(EventColours, LevelsAndVerdicts) {
    EXPECT_EQ(event_level_colours("Critical").text, "#ff6b6b");
    EXPECT_EQ(event_level_colours("Error").background, "#2f171b");
    EXPECT_EQ(event_level_colours("Warning").text, "#f0c85a");
    EXPECT_EQ(event_level_colours("Unknown").text, "#9ddcff");
    EXPECT_EQ(event_health_colours(" Warnings detected ").background, "#4a3a10");
    EXPECT_EQ(event_health_colours("Event log could not be read").text, "#f0c85a");
    EXPECT_EQ(event_health_colours("Repeated hardware warnings").text, "#ff9f43");
    EXPECT_EQ(event_health_colours("Waiting").background, "#16354a");
}

}  // namespace
}  // namespace tarvenix::test
