// check_zip against Python's zipfile ("python3 -m zipfile -t") on archives in the forms where readers
// are known to disagree. The archives (tests/fixtures/zip_differential, written by
// zip_differential_cases.py) and Python's verdict on each (python_verdicts.tsv beside them) are kept in
// the tree, made with one named Debian python3.11: zipfile's verdicts change with its patch level, and a
// test must not follow whichever one a machine happens to have. The engine is compared with the table
// always; the installed Python is asked again only where it is the very one that made the table. Where
// the engine and the table differ, the difference must be one of those listed below with its reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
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

const fs::path FIXTURES = ZIP_DIFFERENTIAL_FIXTURES;

// Archives the engine judges otherwise than Python's reader, on purpose.
const std::map<std::string, std::string> KNOWN_DIFFERENCES = {
    {"method_without_decoder",
     "neither reader has a decoder for method 98; Python stops with NotImplementedError, the engine "
     "checks the local header and the data's bounds and does not call the archive damaged (the scan says "
     "which entry it did not check, and a repair carries the entry over unchanged)"},
};

struct Row {
    std::uint64_t size = 0;
    std::string crc32;    // of the whole archive, 8 lower-case hex digits
    std::string verdict;  // "healthy", or "damaged\t<reason>"
};

struct Table {
    std::map<std::string, std::string> header;  // "python", "libpython3.11-stdlib", "zipfile"
    std::map<std::string, Row> rows;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Table read_table() {
    Table table;
    std::istringstream lines(read_text(FIXTURES / "python_verdicts.tsv"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# ", 0) == 0) {
            const auto colon = line.find(": ");
            if (colon != std::string::npos && line.find('\t') == std::string::npos) {
                table.header[line.substr(2, colon - 2)] = line.substr(colon + 2);
            }
            continue;
        }
        std::istringstream fields(line);
        std::string name, size;
        Row row;
        if (std::getline(fields, name, '\t') && std::getline(fields, size, '\t') &&
            std::getline(fields, row.crc32, '\t') && std::getline(fields, row.verdict)) {
            row.size = std::stoull(size);
            table.rows[name] = row;
        }
    }
    return table;
}

std::string crc32_hex(const std::string& bytes) {
    const auto crc = crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

// "<case>\t<verdict>" lines of the script's "test" (or "write") mode, by case.
std::map<std::string, std::string> verdict_lines(const std::string& output) {
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) {
            verdicts[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return verdicts;
}

TEST(ZipDifferential, VerdictsAgreeWithPythonsTable) {
    const Table table = read_table();
    ASSERT_EQ(table.header.count("python"), 1u);
    ASSERT_EQ(table.header.count("libpython3.11-stdlib"), 1u);
    ASSERT_GE(table.rows.size(), 30u);

    std::set<std::string> archives;
    for (const auto& file : fs::directory_iterator(FIXTURES)) {
        if (file.path().extension() == ".zip") {
            archives.insert(file.path().stem().string());
        }
    }
    for (const auto& name : archives) {
        EXPECT_EQ(table.rows.count(name), 1u) << name << ".zip has no verdict in the table: regenerate it";
    }

    for (const auto& [name, row] : table.rows) {
        const fs::path archive = FIXTURES / (name + ".zip");
        ASSERT_TRUE(fs::exists(archive)) << name;
        // The verdict belongs to these very bytes.
        const std::string bytes = read_text(archive);
        EXPECT_EQ(bytes.size(), row.size) << name << ": not the archive the table judged";
        EXPECT_EQ(crc32_hex(bytes), row.crc32) << name << ": not the archive the table judged";

        const bool python_healthy = row.verdict == "healthy";
        const auto message = check_zip(archive);
        const bool engine_healthy = !message.has_value();
        // The scan reads a small archive once and decodes small entries whole: the same verdict, word for
        // word.
        const auto scanned = inspect_file(archive);
        EXPECT_EQ(scanned ? std::optional<std::string>(scanned->message) : std::nullopt, message) << name;
        std::cout << "  " << name << ": python " << row.verdict << "; engine "
                  << (engine_healthy ? "healthy" : "damaged (" + *message + ")") << '\n';
        if (KNOWN_DIFFERENCES.count(name) != 0) {
            EXPECT_NE(python_healthy, engine_healthy) << name << " is listed as a difference but agrees";
            continue;
        }
        EXPECT_EQ(engine_healthy, python_healthy)
            << name << ": engine says " << message.value_or("healthy") << "; python says " << row.verdict;
    }
    for (const auto& [name, reason] : KNOWN_DIFFERENCES) {
        EXPECT_EQ(table.rows.count(name), 1u) << name << " is listed as a difference but has no archive";
    }
}

// The interpreters that may be the one that made the table, and what each says it is (the script's
// "version" mode: sys.version, Debian's libpython3.11-stdlib version, where zipfile comes from).
std::optional<std::string> matching_python(const Table& table, std::string& seen) {
    for (const std::string python : {"/usr/bin/python3.11", "python3.11", "python3"}) {
        const auto run = platform::run_with_time_limit({python, ZIP_DIFFERENTIAL_CASES, "version"}, 60s,
                                                       std::nullopt, "utf-8");
        if (run.outcome != platform::TimedRun::Outcome::finished || run.exit_code != 0) {
            continue;
        }
        std::istringstream lines(run.output);
        std::string version, standard_library, zipfile;
        std::getline(lines, version);
        std::getline(lines, standard_library);
        std::getline(lines, zipfile);
        seen += "\n  " + python + ": " + version + "; libpython3.11-stdlib " + standard_library;
        if (version == table.header.at("python") &&
            standard_library == table.header.at("libpython3.11-stdlib") &&
            zipfile == table.header.at("zipfile")) {
            return python;
        }
    }
    return std::nullopt;
}

// Where this machine has the Python the table names, the table is what it says today, and the script
// still writes the archives that are kept.
TEST(ZipDifferential, TableIsWhatThatPythonSays) {
    const Table table = read_table();
    std::string seen;
    const auto python = matching_python(table, seen);
    if (!python) {
        GTEST_SKIP() << "no Python here is the one the table was made with (" << table.header.at("python")
                     << "; libpython3.11-stdlib " << table.header.at("libpython3.11-stdlib") << "):" << seen;
    }

    test::TempDir dir;
    const auto made = platform::run_with_time_limit(
        {*python, ZIP_DIFFERENTIAL_CASES, "write", dir.path().string()}, 60s, std::nullopt, "utf-8");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    for (const auto& [name, row] : table.rows) {
        EXPECT_EQ(read_text(dir / (name + ".zip")), read_text(FIXTURES / (name + ".zip")))
            << name << ": the script writes another archive now; regenerate the fixtures and the table";
    }

    const auto run = platform::run_with_time_limit(
        {*python, ZIP_DIFFERENTIAL_CASES, "test", FIXTURES.string()}, 120s, std::nullopt, "utf-8");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto verdicts = verdict_lines(run.output);
    EXPECT_EQ(verdicts.size(), table.rows.size());
    for (const auto& [name, row] : table.rows) {
        EXPECT_EQ(verdicts.count(name) ? verdicts.at(name) : "(missing)", row.verdict) << name;
    }
    // One archive through the command itself, so the batch above is known to answer as it does.
    const auto single = platform::run_with_time_limit(
        {*python, "-m", "zipfile", "-t", (FIXTURES / "wrong_crc.zip").string()}, 60s, std::nullopt, "utf-8");
    EXPECT_NE(single.output.find("The following enclosed file is corrupted"), std::string::npos);
    EXPECT_EQ(
        table.rows.at("wrong_crc").verdict.rfind("damaged\tThe following enclosed file is corrupted", 0), 0u);
}

}  // namespace
}  // namespace tarvenix
