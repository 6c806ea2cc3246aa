// Libraries loaded on first use: a missing one says why, a present one gives its symbols and none it lacks.
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvenix::platform {
namespace {

TEST(SharedLibrary, AMissingLibraryIsNotLoadedAndSaysWhy) {
    std::string error;
    const SharedLibrary library = SharedLibrary::open("tarvenix-no-such-library", 7, error);
    EXPECT_FALSE(library.loaded());
    EXPECT_NE(error.find("tarvenix-no-such-library"), std::string::npos) << error;
    EXPECT_EQ(library.symbol("anything"), nullptr);
}

TEST(SharedLibrary, ALoadedLibraryGivesItsSymbolsAndNullForOthers) {
#ifdef _WIN32
    // No versioned "lib<name>-<n>.dll" is sure to be on every Windows machine.
    GTEST_SKIP() << "no library of that naming is part of Windows";
#else
    std::string error;
    const SharedLibrary library = SharedLibrary::open("c", 6, error);
    ASSERT_TRUE(library.loaded()) << error;
    EXPECT_NE(library.symbol("strlen"), nullptr);
    EXPECT_EQ(library.symbol("tarvenix_no_such_symbol"), nullptr);
#endif
}

}  // namespace
}  // namespace tarvenix::platform
