/*
 * Turns a VirusTotal summary into the one-line message stored in a FileIssue and finds the digest
 * in such a message again. Writing and parsing share one text format, with comma-separated fields
 * and the digest under "sha256=". A change to that field name or separator on the writing side has
 * to be matched in issue_sha256, which has only the text to go by.
 */
#include "security/detection.h"

namespace tarvenix::security {

namespace {

constexpr std::string_view DIGEST_FIELD = "sha256=";
constexpr std::size_t DIGEST_DIGITS = 64;

// An empty text passes too, so the caller checks the length as well.
bool is_lower_hex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string detection_label(std::string_view label) {
    std::string written(label);
    for (char& c : written) {
        // Where plain char is signed, UTF-8 bytes would be negative without the cast and count as
        // below 0x20.
        const auto code = static_cast<unsigned char>(c);
        if (c == '=') {
            c = ':';
        } else if (code < 0x20 || code == 0x7f) {
            c = ' ';
        }
    }
    return written;
}

std::string detection_message(const VtScanSummary& summary, std::string_view source) {
    std::string message = "VirusTotal detection: type=" + detection_label(summary.threat_label) +
                          ", malicious=" + std::to_string(summary.malicious) +
                          ", suspicious=" + std::to_string(summary.suspicious) + ", sha256=" + summary.sha256;
    if (!source.empty()) {
        message += ", source=" + std::string(source);
    }
    return message;
}

FileIssue detection_issue(const std::filesystem::path& path, const VtScanSummary& summary,
                          std::string_view source) {
    return FileIssue{path, DETECTION_KIND, detection_message(summary, source), false};
}

bool is_detection(const VtScanSummary& summary) {
    return summary.malicious > 0 || summary.suspicious > 0;
}

std::string issue_sha256(const FileIssue& issue) {
    // The digest is the last field but one or the last: the label before it cannot hold "=".
    const std::string_view message = issue.message;
    // A match that fails the tests does not end the search; the next one starts one character
    // further on.
    for (std::size_t at = message.find(DIGEST_FIELD); at != std::string_view::npos;
         at = message.find(DIGEST_FIELD, at + 1)) {
        const std::string_view digits = message.substr(at + DIGEST_FIELD.size(), DIGEST_DIGITS);
        const std::size_t end = at + DIGEST_FIELD.size() + DIGEST_DIGITS;
        const bool ends_field = end == message.size() || message[end] == ',';
        if (digits.size() == DIGEST_DIGITS && is_lower_hex(digits) && ends_field) {
            return std::string(digits);
        }
    }
    return {};
}

}  // namespace tarvenix::security
