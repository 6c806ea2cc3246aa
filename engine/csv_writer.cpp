/*
 * Builds CSV text from rows of strings and saves it. Each field goes through the formula guard
 * first and the quoting second, and rows are joined from finished fields, so callers pass raw text
 * and must not escape it themselves. The findings export uses the same path and returns its text
 * without writing a file.
 */
#include "engine/csv_writer.h"

#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

// Leading characters that make spreadsheet programs read a cell as a formula (the four formula signs,
// and tab and CR, which some of them skip before looking for one).
bool looks_like_formula(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    switch (value.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

bool needs_quotes(std::string_view value) {
    return value.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::string csv_field(std::string_view value) {
    std::string text;
    if (looks_like_formula(value)) {
        text += '\'';
    }
    text += value;
    // The test looks at the text after the guard, so the added single quote lands inside the
    // double quotes: =1,2 becomes "'=1,2".
    if (!needs_quotes(text)) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            row += ',';
        }
        row += csv_field(fields[i]);
    }
    // An empty field list still yields a bare CR LF.
    row += "\r\n";
    return row;
}

void CsvWriter::save(const std::filesystem::path& path) const {
    platform::write_file_atomically(path, text_);
}

std::string issues_to_csv(const std::vector<FileIssue>& issues) {
    CsvWriter writer;
    writer.add_row({"path", "issue_type", "repairable", "message"});
    for (const auto& issue : issues) {
        // The values must stay in the order of the header row above, since nothing checks one
        // against the other.
        writer.add_row({platform::path_for_display(issue.path),
                        platform::utf8_for_display(to_text(issue.kind)), issue.repairable ? "yes" : "no",
                        platform::utf8_for_display(issue.message)});
    }
    return writer.text();
}

}  // namespace tarvenix
