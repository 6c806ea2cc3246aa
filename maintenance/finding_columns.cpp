/*
 * Maps a column number to its header or to one finding's text, so a table can be filled by index
 * alone.
 */
#include "maintenance/finding_columns.h"

namespace tarvenix::maintenance {

// The views point at string literals, so they stay valid for as long as the program runs.
std::string_view finding_column_header(int column) {
    switch (column) {
        case 0:
            return "Path";
        case 1:
            return "Issue Type";
        case 2:
            return "Auto Repair";
        case 3:
            return "Details";
        default:
            return {};
    }
}

std::string finding_column_text(const FileIssue& issue, int column) {
    switch (column) {
        case 1:
            return to_text(issue.kind);
        case 2:
            return issue.repairable ? "Yes" : "No";
        case 3:
            return issue.message;
        default:
            return {};
    }
}

}  // namespace tarvenix::maintenance
