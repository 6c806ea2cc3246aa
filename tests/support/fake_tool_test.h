#pragma once

// The fixture of the tests that start the fake console tools: the fakes first on PATH, their log file in
// a folder of the test's own, both undone when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

class FakeToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(fake_tool_file("fake_console")))
            << "build the fakebin_tools target first";
        environment.prepend_path(fakebin_dir());
        environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
    }

    // What the fakes logged, a line each.
    std::vector<std::string> fake_log() const { return read_lines(dir / "fake.log"); }

    TempDir dir;
    ScopedEnvironment environment;
};

}  // namespace tarvenix::test
