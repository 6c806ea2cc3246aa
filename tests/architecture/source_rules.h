#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tarvenix::test {

// One row of the layer table in docs/ARCHITECTURE.md: the files of `folder` may include the project's
// own headers only from the folders in `may_include` (and from their own folder).
struct LayerRule {
    std::string folder;
    std::set<std::string> may_include;
};

// The rows of the markdown table whose header row starts "| Folder | May include |". Folder names and
// the comma-separated list are written in backticks or plain; "-" means nothing else.
std::vector<LayerRule> parse_layer_table(const std::string& markdown);

// The folder a project path belongs to: the longest rule folder that is a prefix of it ("maintenance/ui"
// before "maintenance"); empty when no rule covers it.
std::string folder_of(const std::string& relative_path, const std::vector<LayerRule>& rules);

// Every `#include "..."` of the project's sources under `root` (the folders of the rules) that the table
// does not allow, as "file: includes header (folder may include: ...)". Tests, benchmarks and fuzzers
// are not layers and are not read.
std::vector<std::string> layer_violations(const std::filesystem::path& root,
                                          const std::vector<LayerRule>& rules);

// Every line of the product's sources in `folder` (its subfolders included) that names one of `names` as a
// whole word, as "file:line: names Name". The shell kit so carries no feature's types.
std::vector<std::string> named_in_folder(const std::filesystem::path& root, const std::string& folder,
                                         const std::vector<std::string>& names);

// The names the headers of `folders` (their subfolders included) define at namespace scope (lines that
// start unindented, as the formatter writes them): the classes, structs, unions and enums they define (not
// those they only declare), their aliases (`using Name =`), their UPPER_CASE constants, and the folders'
// namespaces (`maintenance` for "maintenance" and "maintenance/ui"). Comments
// are not read.
std::set<std::string> names_defined_in(const std::filesystem::path& root,
                                       const std::vector<std::string>& folders);

// Every identifier of the product's sources in `folder` (its subfolders included, comments and string
// literals not read) that is one of `names`, as "file:line: names Name", once per name and line. The
// shell kit so names no feature's types, constants or namespaces.
std::vector<std::string> identifiers_in_folder(const std::filesystem::path& root, const std::string& folder,
                                               const std::set<std::string>& names);

// Every line outside platform/ of the product's sources under `root` that names `_WIN32`, includes
// windows.h, unistd.h or a sys/ header, except in the files listed in `permitted` (relative paths).
// Tests, benchmarks and fuzzers are harnesses, not product, and are not read.
std::vector<std::string> platform_seal_violations(const std::filesystem::path& root,
                                                  const std::set<std::string>& permitted);

}  // namespace tarvenix::test
