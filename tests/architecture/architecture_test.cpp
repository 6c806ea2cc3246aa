// The build states its layers: every #include of the product's sources follows the layer table of
// docs/ARCHITECTURE.md, and only platform/ reaches the operating system's own headers.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "architecture/source_rules.h"
#include "support/temp_dir.h"

namespace tarvenix::test {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_ROOT = TARVENIX_SOURCE_DIR;

// The files outside platform/ that may still name the operating system, each for its reason. None today:
// the entry points reach the OS through platform facilities too (UTF-8 arguments, termination signals,
// the trust store).
const std::set<std::string> SEAL_ENTRY_POINTS = {};

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::vector<LayerRule> project_rules() {
    return parse_layer_table(read_text(SOURCE_ROOT / "docs" / "ARCHITECTURE.md"));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(LayerTable, IsReadFromTheArchitecturePage) {
    const std::vector<LayerRule> rules = project_rules();
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(folder_of("maintenance/ui/results_page.cpp", rules), "maintenance/ui");
    EXPECT_EQ(folder_of("maintenance/output_summaries.h", rules), "maintenance");
    EXPECT_EQ(folder_of("app/shell/shell.h", rules), "app/shell");
    EXPECT_EQ(folder_of("app/main.cpp", rules), "app");
    const auto platform = std::find_if(rules.begin(), rules.end(),
                                       [](const LayerRule& rule) { return rule.folder == "platform"; });
    ASSERT_NE(platform, rules.end());
    EXPECT_TRUE(platform->may_include.empty());
}

TEST(LayerTable, EveryIncludeOfTheProductFollowsIt) {
    EXPECT_EQ(joined(layer_violations(SOURCE_ROOT, project_rules())), "");
}

TEST(PlatformSeal, OnlyPlatformNamesTheOperatingSystem) {
    EXPECT_EQ(joined(platform_seal_violations(SOURCE_ROOT, SEAL_ENTRY_POINTS)), "");
}

// The window's current results belong to the maintenance logic, which the application hands to the views
// of them: the shell kit names neither the model nor what it holds, so no page reaches results through it.
const std::vector<std::string> RESULTS_NAMES = {"ResultsModel",  "ResultList",     "CurrentResults",
                                                "ResultsAccess", "AntivirusStats", "results_model"};

TEST(ShellKit, NamesNoResultsModel) {
    EXPECT_EQ(joined(named_in_folder(SOURCE_ROOT, "app/shell", RESULTS_NAMES)), "");
}

// The feature folders: what they define (types, constants, namespaces) stays theirs. The shell kit names
// none of it, so a feature's news, constants and workspace fields live in the feature and reach the pages
// through the application, never through app/shell.
const std::vector<std::string> FEATURE_FOLDERS = {"maintenance", "security", "network", "systools"};

TEST(ShellKit, NamesNoFeatureSymbol) {
    const std::set<std::string> names = names_defined_in(SOURCE_ROOT, FEATURE_FOLDERS);
    // What the features define is seen: their news, constants, pages and namespaces.
    for (const char* name :
         {"SecurityNews", "MaintenanceNews", "SystoolsNews", "DiskRepairState", "LIVE_NETWORK_POLL_MS",
          "LIVE_MONITOR_POLL_SECONDS", "VT_API_ENV", "LiveCounts", "ScanSetupPage", "ResultsModel",
          "maintenance", "security", "network", "systools"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    EXPECT_EQ(joined(identifiers_in_folder(SOURCE_ROOT, "app/shell", names)), "");
}

// The checkers themselves, on a small planted tree: each rule breaks once and is reported.
TEST(SourceRules, ReportPlantedViolations) {
    TempDir tree;
    write_text(tree / "docs/ARCHITECTURE.md",
               "| Folder | May include |\n|---|---|\n| `platform` | - |\n"
               "| `engine` | `platform` |\n| `app/shell` | engine, platform |\n"
               "| `app` | app/shell, engine, platform |\n");
    write_text(tree / "platform/process.h", "#pragma once\n#include <unistd.h>\n#ifdef _WIN32\n#endif\n");
    write_text(tree / "engine/scan.cpp", "#include \"platform/process.h\"\n#include \"app/shell/shell.h\"\n");
    write_text(tree / "app/shell/shell.h", "#pragma once\n#include \"engine/scan.h\"\n#include <QString>\n");
    write_text(tree / "app/main.cpp", "#include \"app/shell/shell.h\"\n#include <sys/stat.h>\n");
    write_text(tree / "engine/report.cpp", "#ifdef _WIN32\n#include <windows.h>\n#endif\n");
    write_text(tree / "tests/engine/scan_test.cpp", "#include \"app/main.cpp\"\n#include <unistd.h>\n");

    const std::vector<LayerRule> rules = parse_layer_table(read_text(tree / "docs/ARCHITECTURE.md"));
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(layer_violations(tree.path(), rules),
              (std::vector<std::string>{
                  "engine/scan.cpp: includes app/shell/shell.h (engine may include: platform)"}));

    EXPECT_EQ(platform_seal_violations(tree.path(), {}),
              (std::vector<std::string>{"app/main.cpp:2: #include <sys/stat.h>",
                                        "engine/report.cpp:1: #ifdef _WIN32",
                                        "engine/report.cpp:2: #include <windows.h>"}));
    EXPECT_EQ(platform_seal_violations(tree.path(), {"engine/report.cpp"}),
              (std::vector<std::string>{"app/main.cpp:2: #include <sys/stat.h>"}));

    // A results type named in the shell kit is found as a word, not as part of another name.
    write_text(tree / "app/shell/results.h",
               "#pragma once\n#include \"maintenance/results_model.h\"\nResultsModel* results();\n"
               "struct ResultsModelView;\n");
    EXPECT_EQ(named_in_folder(tree.path(), "app/shell", RESULTS_NAMES),
              (std::vector<std::string>{"app/shell/results.h:2: names results_model",
                                        "app/shell/results.h:3: names ResultsModel"}));
    EXPECT_TRUE(named_in_folder(tree.path(), "app", {"Absent"}).empty());
    fs::remove(tree / "app/shell/results.h");

    // A feature's type, constant or namespace named in the shell kit is found, outside comments and
    // texts; a name the feature only declares is not the feature's.
    write_text(tree / "security/ui/news.h",
               "#pragma once\nclass QAction;\nnamespace tarvenix::security {\nstruct SecurityNews {\n};\n"
               "enum class Level : int { Low };\nusing Tally = long long;\n"
               "inline constexpr int LIVE_MONITOR_POLL_SECONDS = 2;\n// class Commented {\n"
               "class Holder {\n    struct Nested {\n    };\n};\n}\n");
    write_text(tree / "app/shell/shell.h",
               "#pragma once\n#include \"security/ui/news.h\"\nclass QAction;\n"
               "// SecurityNews in a comment, \"Level\" in a text\n"
               "void on(security::SecurityNews& news, Tally t); /* Level */\n"
               "int poll = LIVE_MONITOR_POLL_SECONDS; Commented c; Nested n;\n");
    const std::set<std::string> defined = names_defined_in(tree.path(), {"security"});
    EXPECT_EQ(defined, (std::set<std::string>{"Holder", "LIVE_MONITOR_POLL_SECONDS", "Level", "SecurityNews",
                                              "Tally", "security"}));
    EXPECT_EQ(
        identifiers_in_folder(tree.path(), "app/shell", defined),
        (std::vector<std::string>{
            "app/shell/shell.h:5: names security", "app/shell/shell.h:5: names SecurityNews",
            "app/shell/shell.h:5: names Tally", "app/shell/shell.h:6: names LIVE_MONITOR_POLL_SECONDS"}));
    fs::remove(tree / "security/ui/news.h");
    write_text(tree / "app/shell/shell.h", "#pragma once\n#include \"engine/scan.h\"\n#include <QString>\n");

    // A file in no folder of the table is itself a fault: every source has a layer.
    write_text(tree / "tools/gen.cpp", "int main() {}\n");
    EXPECT_EQ(layer_violations(tree.path(), rules),
              (std::vector<std::string>{
                  "engine/scan.cpp: includes app/shell/shell.h (engine may include: platform)",
                  "tools/gen.cpp: in no folder of the layer table"}));
}

}  // namespace
}  // namespace tarvenix::test
