#pragma once

#include <gtest/gtest.h>

#include "platform/wine_detect.h"

// Skips the rest of the current test when it runs under Wine, where the one behaviour it checks is known
// to differ from Windows; `why` names the difference. On Linux and on Windows the test runs in full.
// The empty if-branch keeps a caller's own else from binding to this if.
#define TARVENIX_SKIP_UNDER_WINE(why)                  \
    if (!::tarvenix::platform::running_under_wine()) { \
    } else                                             \
        GTEST_SKIP() << "Wine differs from Windows here: " << why
