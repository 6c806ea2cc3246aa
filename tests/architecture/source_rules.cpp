/*
 * Checks a source tree as text, line by line, and returns each breach of its layering as a
 * ready-made message, so an empty vector means no breach was found. The Markdown layer table
 * becomes rules, folder_of places a path in its layer, and the include check compares the layers
 * at both ends of an include. The name checks look for given words in one folder; names_defined_in
 * gathers such words from headers and identifiers_in_folder then searches for them. The checks
 * share one sorted file list and keep no state between calls, apart from constant patterns.
 */
#include "architecture/source_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tarvenix::test {

namespace fs = std::filesystem;

namespace {

// Backticks count as blanks here, so a table cell "`engine`" gives "engine". A text made only of
// such characters becomes empty, and the second erase then has nothing to remove.
std::string trim(std::string text) {
    const auto keep = [](unsigned char c) { return c != ' ' && c != '`' && c != '\t'; };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), keep));
    text.erase(std::find_if(text.rbegin(), text.rend(), keep).base(), text.end());
    return text;
}

// A line without a bar gives no cells, because the text before the first bar is dropped.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> result;
    std::stringstream row(line);
    std::string cell;
    std::getline(row, cell, '|');  // before the first bar
    while (std::getline(row, cell, '|')) {
        result.push_back(trim(cell));
    }
    // Blanks after the closing bar would read as one more empty cell, so that one is removed. An
    // empty last column goes the same way: "| x | |" gives one cell, which is why a folder that
    // may include nothing is written with "-".
    if (!result.empty() && result.back().empty()) {
        result.pop_back();
    }
    return result;
}

bool is_source(const fs::path& path) {
    const auto ext = path.extension();
    return ext == ".cpp" || ext == ".h";
}

std::string relative_text(const fs::path& path, const fs::path& root) {
    return path.lexically_relative(root).generic_string();
}

// These are prefix tests on a path relative to the root, so they match top-level folders and not,
// say, "engine/tests/". "build" has no slash, so "build-debug/" matches too.
bool is_harness(const std::string& relative) {
    for (const char* folder : {"tests/", "bench/", "fuzz/", "build"}) {
        if (relative.rfind(folder, 0) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<fs::path> product_sources(const fs::path& root) {
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = relative_text(it->path(), root);
        // The slash is added because a directory's relative path has none, and "tests" alone would
        // not match "tests/". Stopping the recursion here keeps the whole subtree out of the walk.
        if (it->is_directory() && (is_harness(relative + "/") || relative.front() == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && is_source(it->path())) {
            found.push_back(it->path());
        }
    }
    // Directory iteration has no specified order; sorting makes the messages come out in the same
    // order on each run, which the tests' exact comparisons need.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// Reads the first table headed "Folder" and "May include", and ends at the first later line with
// fewer than two cells. Text without such a header gives no rules.
std::vector<LayerRule> parse_layer_table(const std::string& markdown) {
    std::vector<LayerRule> rules;
    std::stringstream lines(markdown);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        const std::vector<std::string> row = cells(line);
        if (!in_table) {
            in_table = row.size() >= 2 && row[0] == "Folder" && row[1] == "May include";
            continue;
        }
        if (row.size() < 2) {
            break;  // the table ended
        }
        if (row[0].find("---") != std::string::npos) {
            continue;
        }
        LayerRule rule{trim(row[0]), {}};
        std::stringstream list(row[1]);
        std::string item;
        while (std::getline(list, item, ',')) {
            // Trimming the whole cell leaves the inner backticks: "`engine`, `platform`" arrives
            // as "engine`, `platform", and each item loses its own here.
            item = trim(item);
            if (!item.empty() && item != "-") {
                rule.may_include.insert(item);
            }
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// The longest matching folder wins whatever the order of the rules:
// "maintenance/ui/results_page.cpp" fits both "maintenance" and "maintenance/ui" and gets the
// latter. The slash in the prefix keeps "app" from claiming "apple/x.h". The result is empty when
// no rule fits.
std::string folder_of(const std::string& relative_path, const std::vector<LayerRule>& rules) {
    std::string best;
    for (const LayerRule& rule : rules) {
        const std::string prefix = rule.folder + "/";
        if (relative_path.rfind(prefix, 0) == 0 && rule.folder.size() > best.size()) {
            best = rule.folder;
        }
    }
    return best;
}

std::vector<std::string> layer_violations(const fs::path& root, const std::vector<LayerRule>& rules) {
    static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> violations;
    for (const fs::path& file : product_sources(root)) {
        const std::string relative = relative_text(file, root);
        const std::string folder = folder_of(relative, rules);
        if (folder.empty()) {
            violations.push_back(relative + ": in no folder of the layer table");
            continue;
        }
        // This always finds a rule, since folder was taken from these same rules, so the iterator
        // can be dereferenced below without a check.
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const LayerRule& each) { return each.folder == folder; });
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include_line)) {
                continue;
            }
            const std::string header = match[1];
            // The include text itself is looked up as a path from the root. Permission is for the
            // exact layer found: a rule listing "maintenance" does not cover a header in
            // "maintenance/ui".
            const std::string target = folder_of(header, rules);
            // A header of no table folder is not the project's (a generated or third-party one).
            if (target.empty() || target == folder || rule->may_include.count(target) > 0) {
                continue;
            }
            std::string allowed;
            for (const std::string& each : rule->may_include) {
                allowed += (allowed.empty() ? "" : ", ") + each;
            }
            violations.push_back(relative + ": includes " + header + " (" + folder +
                                 " may include: " + (allowed.empty() ? "-" : allowed) + ")");
        }
    }
    return violations;
}

// Searches the raw lines, so a name in a comment, a string or an include path counts as well. Each
// name goes into a pattern unescaped and must therefore be a plain identifier. The word boundaries
// find "results_model" in "maintenance/results_model.h" but not "ResultsModel" in
// "ResultsModelView".
std::vector<std::string> named_in_folder(const fs::path& root, const std::string& folder,
                                         const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::regex>> words;
    for (const std::string& name : names) {
        words.emplace_back(name, std::regex("\\b" + name + "\\b"));
    }
    std::vector<std::string> found;
    for (const fs::path& file : product_sources(root)) {
        const std::string relative = relative_text(file, root);
        if (relative.rfind(folder + "/", 0) != 0) {
            continue;
        }
        std::ifstream in(file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            for (const auto& [name, word] : words) {
                if (std::regex_search(line, word)) {
                    found.push_back(relative + ":" + std::to_string(number) + ": names " + name);
                }
            }
        }
    }
    return found;
}

namespace {

// The line without its `//` comment and with every string and character literal emptied; `in_block`
// carries a `/* */` comment over to the next line.
std::string code_of(const std::string& line, bool& in_block) {
    std::string code;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (in_block) {
            if (line.compare(i, 2, "*/") == 0) {
                in_block = false;
                ++i;
            }
            continue;
        }
        if (line.compare(i, 2, "//") == 0) {
            break;
        }
        if (line.compare(i, 2, "/*") == 0) {
            in_block = true;
            ++i;
            continue;
        }
        const char c = line[i];
        if (c == '"' || c == '\'') {
            // The blank standing for the literal keeps the code on its two sides from running
            // together into one word.
            code += ' ';
            for (++i; i < line.size() && line[i] != c; ++i) {
                if (line[i] == '\\') {
                    // The escaped character is passed over, so the inner quote in "a\"b" does not
                    // end the literal.
                    ++i;
                }
            }
            continue;
        }
        code += c;
    }
    return code;
}

bool in_folder(const std::string& relative, const std::string& folder) {
    return relative.rfind(folder + "/", 0) == 0;
}

}  // namespace

std::set<std::string> names_defined_in(const fs::path& root, const std::vector<std::string>& folders) {
    // A name counts when a colon, a brace or the line's end follows it, so "class QAction;" is
    // left out as a mere declaration. For "enum class Level : int {" the match starts at "class"
    // and yields "Level".
    static const std::regex type(
        R"re(\b(?:class|struct|union|enum)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(?:[:{]|$))re");
    static const std::regex alias(R"re(\busing\s+([A-Za-z_]\w*)\s*=)re");
    // Constants are recognised by spelling: capitals and digits with at least one underscore, as
    // in LIVE_MONITOR_POLL_SECONDS.
    static const std::regex constant(
        R"re(\b(?:constexpr|const)\b[^=;(]*?\b([A-Z][A-Z0-9]*_[A-Z0-9_]*)\b\s*(?:\(\s*\)\s*)?[={;(])re");
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        // The top folder's name is added without looking for it in the headers, as it serves as
        // the feature's namespace name: "maintenance/ui" adds "maintenance".
        names.insert(folder.substr(0, folder.find('/')));
    }
    for (const fs::path& file : product_sources(root)) {
        const std::string relative = relative_text(file, root);
        if (file.extension() != ".h" ||
            std::none_of(folders.begin(), folders.end(),
                         [&](const std::string& folder) { return in_folder(relative, folder); })) {
            continue;
        }
        std::ifstream in(file);
        std::string line;
        bool in_block = false;
        while (std::getline(in, line)) {
            const std::string code = code_of(line, in_block);
            // Scope is judged by indentation, so this relies on headers that do not indent the
            // contents of a namespace. An indented "struct Nested {" is passed over, and a line
            // holding just a comment comes back empty.
            if (code.empty() || code.front() == ' ') {
                continue;  // namespace scope only: a class's own members are named through it
            }
            for (const std::regex* pattern : {&type, &alias, &constant}) {
                for (auto it = std::sregex_iterator(code.begin(), code.end(), *pattern);
                     it != std::sregex_iterator(); ++it) {
                    names.insert((*it)[1].str());
                }
            }
        }
    }
    return names;
}

std::vector<std::string> identifiers_in_folder(const fs::path& root, const std::string& folder,
                                               const std::set<std::string>& names) {
    static const std::regex identifier(R"re([A-Za-z_]\w*)re");
    std::vector<std::string> found;
    for (const fs::path& file : product_sources(root)) {
        const std::string relative = relative_text(file, root);
        if (!in_folder(relative, folder)) {
            continue;
        }
        std::ifstream in(file);
        std::string line;
        int number = 0;
        bool in_block = false;
        while (std::getline(in, line)) {
            ++number;
            // Must run on each line, even one skipped just below, because it carries the open
            // block comment forward.
            const std::string code = code_of(line, in_block);
            if (code.find("#include") != std::string::npos) {
                continue;  // the layer table judges includes
            }
            std::set<std::string> named;
            for (auto it = std::sregex_iterator(code.begin(), code.end(), identifier);
                 it != std::sregex_iterator(); ++it) {
                // The set limits a name to one message per line, while the messages keep the order
                // in which names appear in the line.
                if (names.count(it->str()) > 0 && named.insert(it->str()).second) {
                    found.push_back(relative + ":" + std::to_string(number) + ": names " + it->str());
                }
            }
        }
    }
    return found;
}

// Works on raw lines, so _WIN32 in a comment is reported too. An entry in permitted exempts one
// file by its exact path from the root, not a folder. Case is ignored, so <Windows.h> is matched
// like <windows.h>.
std::vector<std::string> platform_seal_violations(const fs::path& root,
                                                  const std::set<std::string>& permitted) {
    static const std::regex sealed(R"re(_WIN32|#\s*include\s*[<"](windows\.h|unistd\.h|sys/[^>"]+)[>"])re",
                                   std::regex::icase);
    std::vector<std::string> violations;
    for (const fs::path& file : product_sources(root)) {
        const std::string relative = relative_text(file, root);
        if (relative.rfind("platform/", 0) == 0 || permitted.count(relative) > 0) {
            continue;
        }
        std::ifstream in(file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (std::regex_search(line, sealed)) {
                violations.push_back(relative + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    return violations;
}

}  // namespace tarvenix::test
