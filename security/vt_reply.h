#pragma once

#include <string>
#include <string_view>

namespace tarvenix::security {

// What an existing VirusTotal file report says about the file.
struct VtReport {
    long long malicious = 0;
    long long suspicious = 0;
    long long harmless = 0;
    long long undetected = 0;
    std::string threat_label;
};

// The label of a report in which no engine named what it found.
inline constexpr std::string_view VT_LABEL_UNNAMED = "Known malicious or suspicious reputation";
// How many detection names the label lists at most.
inline constexpr std::size_t VT_LABEL_NAMES = 3;
// How many characters of one engine's result name are kept. The names engines give run to a few dozen
// characters; a longer one is cut before it enters the label, and so any text or widget, and ends in
// "…" to show it was cut.
inline constexpr std::size_t VT_RESULT_NAME_LIMIT = 128;

// An engine's result name as the label carries it: at most VT_RESULT_NAME_LIMIT characters (UTF-8 code
// points, a character is never split), then "…" when something was cut.
std::string result_name_text(std::string_view name);

// Reads the body of a successful file report lookup. Throws std::runtime_error when the body is not
// JSON or lacks data.attributes.last_analysis_stats.
VtReport parse_vt_report(std::string_view body);

// Reads data.id from the body of a successful upload. Throws std::runtime_error when it is missing.
std::string parse_vt_analysis_id(std::string_view body);

// The first `characters` characters of a reply body for an error message. Characters are UTF-8 code
// points, so a multi-byte character is never cut; bytes that are not UTF-8 count as one U+FFFD each.
std::string reply_excerpt(std::string_view body, std::size_t characters = 200);

}  // namespace tarvenix::security
