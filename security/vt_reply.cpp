/*
 * Turns VirusTotal reply bodies into plain values: the counts and a threat label from a lookup,
 * the analysis id from an upload, and a short readable excerpt for error messages. Both parsers
 * run the body through parse_body and walk down with member, which yields null at the first gap,
 * so one check at the end covers the whole path. The label is gathered from the engines' results,
 * each cut to length by result_name_text. No state is kept between calls.
 */
#include "security/vt_reply.h"
#include "platform/ascii_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace tarvenix::security {

namespace {

using nlohmann::json;

json parse_body(std::string_view body, const char* what) {
    try {
        return json::parse(body.begin(), body.end());
    } catch (const json::parse_error& error) {
        throw std::runtime_error(std::string("VirusTotal ") + what +
                                 " reply is not valid JSON: " + error.what());
    }
}

// Null stands for a missing member as well as for a parent that is not an object. The pointer
// leads into the parsed document, so it is valid just as long as that document lives.
const json* member(const json& object, const char* name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A count from last_analysis_stats; absent or null is 0, and values beyond the range saturate.
long long read_count(const json& stats, const char* name) {
    const json* value = member(stats, name);
    if (value == nullptr || value->is_null()) {
        return 0;
    }
    constexpr long long MAX = std::numeric_limits<long long>::max();
    // Unsigned comes first because is_number_integer is true for unsigned values too, and reading
    // 2^63 or more straight into a long long would lose the value.
    if (value->is_number_unsigned()) {
        const auto count = value->get<unsigned long long>();
        return count > static_cast<unsigned long long>(MAX) ? MAX : static_cast<long long>(count);
    }
    if (value->is_number_integer()) {
        return value->get<long long>();
    }
    if (value->is_number_float()) {
        const double count = value->get<double>();
        if (std::isnan(count)) {
            return 0;
        }
        // MAX rounds up to 2^63 as a double, so >= also catches that value, whose cast to long
        // long would be undefined.
        if (count >= static_cast<double>(MAX)) {
            return MAX;
        }
        if (count <= static_cast<double>(std::numeric_limits<long long>::min())) {
            return std::numeric_limits<long long>::min();
        }
        return static_cast<long long>(count);
    }
    throw std::runtime_error(std::string("VirusTotal report has a count \"") + name +
                             "\" that is not a number.");
}

std::string text_member(const json& entry, const char* name) {
    const json* value = member(entry, name);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// Distinct names of malicious or suspicious verdicts, the first few in character-code order.
std::string threat_label(const json* results) {
    // std::string compares as unsigned bytes, which for UTF-8 is code point order.
    std::set<std::string> names;
    // The set removes duplicates and sorts. Malicious results Worm.D, Trojan.A, Gen.C, Adware.B
    // and a second Trojan.A give "Adware.B, Gen.C, Trojan.A"; the fourth name is dropped without a
    // mark.
    if (results != nullptr && results->is_object()) {
        for (const auto& entry : *results) {
            const std::string category = platform::lower_ascii(text_member(entry, "category"));
            // Trimmed before the cut, so that surrounding white space does not use up the
            // character limit.
            std::string name = result_name_text(platform::trimmed(text_member(entry, "result")));
            if ((category == "malicious" || category == "suspicious") && !name.empty()) {
                names.insert(std::move(name));
            }
        }
    }
    if (names.empty()) {
        return std::string(VT_LABEL_UNNAMED);
    }
    std::string label;
    std::size_t taken = 0;
    for (const auto& name : names) {
        if (taken == VT_LABEL_NAMES) {
            break;
        }
        label += (taken++ == 0 ? "" : ", ") + name;
    }
    return label;
}

}  // namespace

std::string result_name_text(std::string_view name) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size(); ++at) {
        // A character starts at every byte that does not continue one.
        if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) {
            continue;
        }
        // The cut waits until one more character begins, so a name of exactly 128 characters comes
        // back whole and the last kept character has its continuation bytes. A name of 129 gives
        // the first 128 and the ellipsis.
        if (characters == VT_RESULT_NAME_LIMIT) {
            return std::string(name.substr(0, at)) + "\u2026";
        }
        ++characters;
    }
    return std::string(name);
}

VtReport parse_vt_report(std::string_view body) {
    const json reply = parse_body(body, "lookup");
    const json* data = member(reply, "data");
    const json* attributes = data != nullptr ? member(*data, "attributes") : nullptr;
    const json* stats = attributes != nullptr ? member(*attributes, "last_analysis_stats") : nullptr;
    // The stats object is required, but a single count missing from it reads as 0, and missing
    // engine results give the VT_LABEL_UNNAMED label.
    if (stats == nullptr || !stats->is_object()) {
        throw std::runtime_error("VirusTotal lookup reply has no data.attributes.last_analysis_stats.");
    }
    VtReport report;
    report.malicious = read_count(*stats, "malicious");
    report.suspicious = read_count(*stats, "suspicious");
    report.harmless = read_count(*stats, "harmless");
    report.undetected = read_count(*stats, "undetected");
    report.threat_label = threat_label(member(*attributes, "last_analysis_results"));
    return report;
}

std::string parse_vt_analysis_id(std::string_view body) {
    const json reply = parse_body(body, "upload");
    const json* data = member(reply, "data");
    const json* id = data != nullptr ? member(*data, "id") : nullptr;
    // An empty id is refused as well: in a VtScanSummary an empty analysis_id means that an
    // existing report was read.
    if (id == nullptr || !id->is_string() || id->get<std::string>().empty()) {
        throw std::runtime_error("VirusTotal upload reply has no data.id.");
    }
    return id->get<std::string>();
}

std::string reply_excerpt(std::string_view body, std::size_t characters) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    std::string excerpt;
    std::size_t i = 0;
    for (std::size_t taken = 0; taken < characters && i < body.size(); ++taken) {
        const auto lead = static_cast<unsigned char>(body[i]);
        // The lead byte tells the sequence length. 0 marks bytes that cannot start a character:
        // continuation bytes, 0xC0 and 0xC1, and those above 0xF4.
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        // A sequence cut off by the end of the body is invalid; this test also keeps the reads
        // below in bounds.
        bool valid = length != 0 && i + length <= body.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(body[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length >= 3) {
            // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
            const auto second = static_cast<unsigned char>(body[i + 1]);
            valid = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                    !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
        }
        if (valid) {
            excerpt.append(body.substr(i, length));
            i += length;
        } else {
            excerpt.append(REPLACEMENT);
            // Moving on by one byte lets a good character after a broken one survive: E2 82 41
            // gives two U+FFFD and then "A".
            i += 1;
        }
    }
    return excerpt;
}

}  // namespace tarvenix::security
