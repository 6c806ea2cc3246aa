/*
 * Runs run_guarded with bodies that return, throw a std::exception or throw something else, and
 * checks the message handed to the reporter in each case; a last call checks that a throwing
 * reporter does not let its exception out.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/shell/guard.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
namespace {

TEST(Guard, NoExceptionLeavesASlot) {
    struct Case {
        const char* name;
        std::function<void()> body;
        QString reported;  // empty: nothing reported
    };
    const Case cases[] = {
        {"normal", [] {}, ""},
        {"std exception", [] { throw std::runtime_error("disk full"); }, "[-] Export failed: disk full"},
        {"anything else", [] { throw 7; }, "[-] Export failed with an unknown error."},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so one case's message cannot carry over into the next.
        QString reported;
        run_guarded("Export", c.body, [&](const QString& message) { reported = message; });
        EXPECT_EQ(reported, c.reported) << c.name;
    }
    // A reporter that fails itself is contained too.
    EXPECT_NO_THROW(run_guarded(
        "Export", [] { throw std::runtime_error("first"); },
        [](const QString&) { throw std::runtime_error("second"); }));
}

}  // namespace
}  // namespace tarvenix::test
