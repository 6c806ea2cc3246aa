#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_facilities.h"

namespace tarvenix::test {

// A system that answers what the test needs: administrator rights, drives, console encoding, home, host name.
class FakeSystem : public platform::SystemFacilities {
public:
    bool admin = true;
    std::vector<std::string> drives = {"C:"};
    std::string encoding = "utf-8";
    std::filesystem::path home;
    std::string host = "TEST-PC";

    bool is_admin() const override { return admin; }
    std::vector<std::string> available_drives() const override { return drives; }
    std::string console_encoding() const override { return encoding; }
    std::filesystem::path home_folder() const override { return home; }
    std::string host_name() const override { return host; }
};

// Sets environment variables for one test and puts the old values back when it ends.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);
    // Puts `folder` first on PATH.
    void prepend_path(const std::filesystem::path& folder);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The fake "sfc", "DISM", "chkdsk" and "fake_console" programs built from tests/fakebin. Only for test
// targets made by tarvenix_test_suite, which define TARVENIX_BINARY_DIR.
#ifdef TARVENIX_BINARY_DIR
inline std::filesystem::path fakebin_dir() {
    return std::filesystem::path(TARVENIX_BINARY_DIR) / "tests/fakebin/bin";
}
// The file of the fake tool `name`; Windows programs carry ".exe".
#ifdef _WIN32
inline constexpr const char* FAKE_TOOL_SUFFIX = ".exe";
#else
inline constexpr const char* FAKE_TOOL_SUFFIX = "";
#endif
inline std::filesystem::path fake_tool_file(const std::string& name) {
    return fakebin_dir() / (name + FAKE_TOOL_SUFFIX);
}
#endif

// Whether the system tools are always found whatever PATH holds: on Windows a program named without a
// folder is looked for in the system folder before PATH (scripts/test-windows puts the fakes there), so
// a case that plays a missing tool through PATH cannot play it.
#ifdef _WIN32
inline constexpr bool SYSTEM_TOOLS_FOUND_BEFORE_PATH = true;
#else
inline constexpr bool SYSTEM_TOOLS_FOUND_BEFORE_PATH = false;
#endif
#define TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND(tool) \
    if (!::tarvenix::test::SYSTEM_TOOLS_FOUND_BEFORE_PATH) {    \
    } else                                                      \
        GTEST_SKIP() << "on Windows " << (tool)                 \
                     << " is found in the system folder before PATH: a missing one cannot be played"

// The lines a fake tool appended to its FAKEBIN_LOG file (none when it never ran).
std::vector<std::string> read_lines(const std::filesystem::path& path);

}  // namespace tarvenix::test
