// check_zip against Python's zipfile ("python3 -m zipfile -t") on archives in the forms where readers
// are known to disagree (written by zip_differential_cases.py in the test's own folder). Where the two
// verdicts differ, the difference must be one of those listed below with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Archives the engine judges otherwise than Python's reader, on purpose.
const std::map<std::string, std::string> KNOWN_DIFFERENCES = {
    {"shared_local_header",
     "several directory records name one local header: the later records are damage here (one entry "
     "would otherwise be read and written again for every record); Python 3.11 reads the entry each time"},
    {"method_without_decoder",
     "neither reader has a decoder for method 93; Python stops with NotImplementedError, the engine "
     "checks the local header and the data's bounds and does not call the archive damaged (a repair "
     "carries the entry over unchanged)"},
};

// Python's verdict per case, from the script's "test" mode (the calls "python3 -m zipfile -t" makes, in
// one process rather than one per archive).
std::map<std::string, std::string> python_verdicts(const fs::path& folder) {
    const auto run = platform::run_with_time_limit(
        {"python3", ZIP_DIFFERENTIAL_CASES, "test", folder.string()}, 120s, std::nullopt, "utf-8");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) {
            verdicts[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return verdicts;
}

TEST(ZipDifferential, VerdictsAgreeWithPythonsZipfile) {
    test::TempDir dir;
    const auto made = platform::run_with_time_limit(
        {"python3", ZIP_DIFFERENTIAL_CASES, "write", dir.path().string()}, 60s, std::nullopt, "utf-8");
    if (made.outcome == platform::TimedRun::Outcome::could_not_start) {
        GTEST_SKIP() << "python3 is not installed";
    }
    ASSERT_EQ(made.exit_code, 0) << made.output;

    const auto verdicts = python_verdicts(dir.path());
    ASSERT_GE(verdicts.size(), 25u);
    // One archive through the command itself, so the batch above is known to answer as it does.
    const auto single = platform::run_with_time_limit(
        {"python3", "-m", "zipfile", "-t", (dir / "wrong_crc.zip").string()}, 60s, std::nullopt, "utf-8");
    EXPECT_NE(single.output.find("The following enclosed file is corrupted"), std::string::npos);
    EXPECT_EQ(verdicts.at("wrong_crc").rfind("damaged\tThe following enclosed file is corrupted", 0), 0u);

    for (const auto& [name, python] : verdicts) {
        const bool python_healthy = python == "healthy";
        const auto message = check_zip(dir / (name + ".zip"));
        const bool engine_healthy = !message.has_value();
        // The scan reads a small archive once and decodes small entries whole: the same verdict, word for
        // word.
        const auto scanned = inspect_file(dir / (name + ".zip"));
        EXPECT_EQ(scanned ? std::optional<std::string>(scanned->message) : std::nullopt, message) << name;
        std::cout << "  " << name << ": python " << python << "; engine "
                  << (engine_healthy ? "healthy" : "damaged (" + *message + ")") << '\n';
        if (KNOWN_DIFFERENCES.count(name) != 0) {
            if (python_healthy == engine_healthy) {
                std::cout << "    (listed as a difference, but this Python agrees)\n";
            }
            continue;
        }
        EXPECT_EQ(engine_healthy, python_healthy)
            << name << ": engine says " << message.value_or("healthy") << "; python says " << python;
    }
}

}  // namespace
}  // namespace tarvenix
