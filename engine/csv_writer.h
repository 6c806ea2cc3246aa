#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records.h"

namespace tarvenix {

// CSV as every export of the system writes it: UTF-8 without a byte-order mark, fields separated by
// commas, a field enclosed in double quotes only when it holds a comma, a double quote, a CR or an LF
// (an inner double quote doubled), every row ended by CR LF.
//
// A field that a spreadsheet would evaluate as a formula (one starting with "=", "+", "-", "@", a tab or
// a CR) is written with a single quote in front, so opening an export of hostile file names or tool
// output cannot run anything. This is the only change made to the exported text.

// One field, neutralised and quoted as needed.
std::string csv_field(std::string_view value);

// One row with its CR LF.
std::string csv_row(const std::vector<std::string>& fields);

// Accumulates rows into the text of one CSV file.
class CsvWriter {
public:
    void add_row(const std::vector<std::string>& fields) { text_ += csv_row(fields); }
    const std::string& text() const { return text_; }
    // Writes the text atomically over `path` (a temporary file beside it, flushed, then renamed).
    // Throws std::system_error when the file cannot be written; an existing file is then left as it was.
    void save(const std::filesystem::path& path) const;

private:
    std::string text_;
};

// The findings export shared by the windows: the header "path", "issue_type", "repairable", "message",
// then one row per finding in list order, with "yes" or "no" for repairable.
std::string issues_to_csv(const std::vector<FileIssue>& issues);

}  // namespace tarvenix
