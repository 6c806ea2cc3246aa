/*
 * Reads a detection's verdict out of the text of its message and grades it. issue_detection_counts
 * pulls two numbers through read_count, issue_severity turns them into a grade, and
 * issue_threat_label takes the name after "type=" or falls back to the issue's kind. No result is
 * cached, so each call scans the message again.
 */
#include "security/threat_classification.h"
#include "platform/ascii_text.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace tarvenix::security {

namespace {

// The text boundary: the one place a severity's spelling is written.
const std::array<std::pair<Severity, std::string>, 3>& severity_texts() {
    // The rows must stand in the enum's order, because to_text uses the severity's value as the
    // index.
    static const std::array<std::pair<Severity, std::string>, 3> table = {{
        {Severity::Dangerous, "Dangerous"},
        {Severity::Warning, "Warning"},
        {Severity::Informational, "Informational"},
    }};
    return table;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits right after the first `field` that is followed by at least one digit; 0 when none is.
long long read_count(std::string_view message, std::string_view field) {
    constexpr long long MAX = std::numeric_limits<long long>::max();
    // A match without a digit behind it is passed over and the search resumes one character later:
    // "malicious=?, malicious=4" gives 4.
    for (auto at = message.find(field); at != std::string_view::npos; at = message.find(field, at + 1)) {
        std::size_t i = at + field.size();
        if (i >= message.size() || !is_digit(message[i])) {
            continue;
        }
        long long count = 0;
        for (; i < message.size() && is_digit(message[i]); ++i) {
            const int digit = message[i] - '0';
            // The test comes before the multiplication, so the count cannot overflow: 12 and digit
            // 3 make 123, and once the count is MAX, further digits leave it there.
            count = count > (MAX - digit) / 10 ? MAX : count * 10 + digit;
        }
        return count;
    }
    return 0;
}

}  // namespace

const std::string& to_text(Severity severity) {
    return severity_texts()[static_cast<std::size_t>(severity)].second;
}

std::optional<Severity> severity_from_text(std::string_view text) {
    for (const auto& [severity, spelling] : severity_texts()) {
        if (spelling == text) {
            return severity;
        }
    }
    return std::nullopt;
}

DetectionCounts issue_detection_counts(const FileIssue& issue) {
    return {read_count(issue.message, "malicious="), read_count(issue.message, "suspicious=")};
}

std::string issue_threat_label(const FileIssue& issue) {
    constexpr std::string_view FIELD = "type=";
    const std::string_view message = issue.message;
    for (auto at = message.find(FIELD); at != std::string_view::npos; at = message.find(FIELD, at + 1)) {
        const std::size_t start = at + FIELD.size();
        if (start >= message.size() || message[start] == ',') {
            continue;
        }
        const std::size_t end = message.find(',', start);
        // Without a closing comma the label runs to the end of the message, which npos as the
        // length tells substr.
        return std::string(
            platform::trim_view(message.substr(start, end == std::string_view::npos ? end : end - start)));
    }
    return to_text(issue.kind);
}

Severity issue_severity(const FileIssue& issue) {
    const DetectionCounts counts = issue_detection_counts(issue);
    // Malicious is tested first, so one malicious verdict outweighs any number of suspicious ones.
    if (counts.malicious > 0) {
        return Severity::Dangerous;
    }
    if (counts.suspicious > 0) {
        return Severity::Warning;
    }
    return Severity::Informational;
}

std::string issue_summary_label(const FileIssue& issue) {
    return issue_threat_label(issue);
}

}  // namespace tarvenix::security
