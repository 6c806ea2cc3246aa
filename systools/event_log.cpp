#include "systools/event_log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/ascii_text.h"
#include "platform/event_log_source.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "systools/powershell_runner.h"

namespace tarvenix::systools {

namespace {

// Lower-cases ASCII and the accented capitals the level table knows ("Í", "Ó"), so "CRÍTICO" and
// "INFORMACIÓN" match too.
std::string lower_level(std::string_view text) {
    std::string out = platform::lower_ascii(text);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '\xC3' && (out[i + 1] == '\x8D' || out[i + 1] == '\x93')) {
            out[i + 1] = static_cast<char>(out[i + 1] + 0x20);
        }
    }
    return out;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The number of characters (code points) in the first `bytes` bytes of UTF-8 text.
std::size_t prefix_bytes_for_chars(std::string_view text, std::size_t chars) {
    // at is a byte offset and count a number of characters. For "año" and two characters the
    // result is 3, since "ñ" takes two bytes; a text shorter than chars gives its whole size.
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size() && count < chars) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A character cut off at the end of the text would push the offset past it; the clamp
        // keeps the result usable as a length for substr.
        at = std::min(text.size(), at + width);
        ++count;
    }
    return at;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (const unsigned char c : text) {
        // Continuation bytes have the form 10xxxxxx and are left out, so each character counts
        // once, by its lead byte: "año" is four bytes and three characters.
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t width = 0;
        char32_t min = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Bytes that match no range keep width 0 and are replaced below: stray continuation bytes,
        // C0, C1, and F5 and above.
        if (c >= 0xC2 && c <= 0xDF) {
            width = 2;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            width = 3;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            width = 4;
            min = 0x10000;
        }
        // The length is checked before the loop reads ahead, and ok also stops the loop at the
        // first byte that does not continue the character.
        bool ok = width > 0 && i + width <= bytes.size();
        char32_t value = width == 2 ? (c & 0x1F) : width == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; ok && k < width; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            ok = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // min refuses overlong forms, such as E0 80 80 for 0; the other tests refuse surrogates
        // and values beyond Unicode.
        ok = ok && value >= min && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        if (ok) {
            out.append(bytes.substr(i, width));
            i += width;
        } else {
            out += "\xEF\xBF\xBD";
            // Only the lead byte is given up, so C3 followed by "(" gives U+FFFD and then "(".
            ++i;
        }
    }
    return out;
}

std::string journal_level(const std::string& priority) {
    // Anything but a single digit from 0 to 7 gives an empty level, which entry_level later
    // reports as "Unknown".
    if (priority.size() != 1 || priority[0] < '0' || priority[0] > '7') {
        return "";
    }
    // Syslog priorities fall in severity as they rise: 0 to 2 share "Critical", and 5 and 6 reach
    // the default, "Information".
    switch (priority[0]) {
        case '0':
        case '1':
        case '2':
            return "Critical";
        case '3':
            return "Error";
        case '4':
            return "Warning";
        case '7':
            return "Verbose";
        default:
            return "Information";
    }
}

// Gives a journal field as valid UTF-8 whatever JSON type it has; absent, null and unsupported
// values give empty text, so a caller needs no checks of its own.
std::string json_text(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (found->is_string()) {
        return valid_utf8(found->get<std::string>());
    }
    if (found->is_array()) {
        // journalctl writes a field that is not valid UTF-8 (or holds control bytes) as its bytes.
        std::string bytes;
        for (const auto& byte : *found) {
            // An array with anything but integers is not a byte list, and the whole field becomes
            // empty. The bytes are collected first and checked together, as one character may span
            // several: [72, 105] gives "Hi".
            if (!byte.is_number_integer()) {
                return {};
            }
            bytes += static_cast<char>(byte.get<int>() & 0xFF);
        }
        return valid_utf8(bytes);
    }
    if (found->is_number()) {
        return found->dump();
    }
    return {};
}

// Local "yyyy-MM-dd HH:mm:ss" of microseconds since the epoch.
std::string journal_time(const std::string& microseconds) {
    // std::stoll would accept a sign, leading spaces or trailing letters, so only pure digits are
    // let through.
    if (microseconds.empty() ||
        !std::all_of(microseconds.begin(), microseconds.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    try {
        // A digit string too long for long long makes std::stoll throw std::out_of_range; the
        // handler below turns that into an empty time, and the entry itself is kept.
        const auto us = std::chrono::microseconds(std::stoll(microseconds));
        // floor drops the part below a second: 1700000000999999 becomes 1700000000 seconds.
        const std::chrono::sys_seconds seconds =
            std::chrono::floor<std::chrono::seconds>(std::chrono::sys_time<std::chrono::microseconds>(us));
        const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
        const std::tm local = platform::local_time(t);
        char buffer[32];
        // strftime returns 0 when the text does not fit and then leaves the buffer undefined, so
        // it must not be returned.
        if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0) {
            return {};
        }
        return buffer;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

EventLogSource native_event_log_source() {
    return platform::windows_event_log_available() ? EventLogSource::windows_event_log
                                                   : EventLogSource::system_journal;
}

// Builds the script that event_log_inventory runs. Both texts go in through powershell_literal and
// the limit as a number. -MaxEvents applies before the level filter, so with "Error" and 100 the
// result is the errors among the 100 newest events, perhaps none. A filter name that is not in
// $levelIds matches nothing, except "All", which skips the filter. The property names of the row
// object are the keys read back in event_log_inventory, so the two must change together.
std::string event_log_script(std::string_view log_name, std::string_view level_filter, int limit) {
    const std::string count = std::to_string(limit);
    // Errors stop the query: a log that cannot be read (no right to read "Security") is a failure with
    // the shell's message, never an empty list. Only "no entries" is an empty list. Levels are compared by
    // number, which reads the same whatever the system's language.
    return "\n"
           "$logName = " +
           powershell_literal(log_name) +
           "\n"
           "$levelFilter = " +
           powershell_literal(level_filter) +
           "\n"
           "try {\n"
           "    $rows = @(Get-WinEvent -LogName $logName -MaxEvents " +
           count +
           " -ErrorAction Stop)\n"
           "} catch {\n"
           "    if ($_.FullyQualifiedErrorId -like 'NoMatchingEventsFound*') {\n"
           "        $rows = @()\n"
           "    } else {\n"
           "        [Console]::Error.WriteLine($_.Exception.Message)\n"
           "        exit 1\n"
           "    }\n"
           "}\n"
           "$levelIds = @{ 'Critical' = @(1); 'Error' = @(2); 'Warning' = @(3); 'Information' = @(0, 4); "
           "'Verbose' = @(5) }\n"
           "if ($levelFilter -ne 'All') {\n"
           "    $wanted = $levelIds[$levelFilter]\n"
           "    $rows = $rows | Where-Object { $wanted -contains [int]$_.Level }\n"
           "}\n"
           "$rows = $rows | Select-Object -First " +
           count +
           "\n"
           "$payload = foreach ($entry in $rows) {\n"
           "    $message = [string]$entry.Message\n"
           "    if ($message.Length -gt 400) { $message = $message.Substring(0, 400) + '...' }\n"
           "    [pscustomobject]@{\n"
           "        time = if ($entry.TimeCreated) { $entry.TimeCreated.ToString('yyyy-MM-dd HH:mm:ss', "
           "[Globalization.CultureInfo]::InvariantCulture) } else { '' }\n"
           "        log = [string]$entry.LogName\n"
           "        level = [string]$entry.LevelDisplayName\n"
           "        level_id = [string]$entry.Level\n"
           "        source = [string]$entry.ProviderName\n"
           "        event_id = [string]$entry.Id\n"
           "        message = ($message -replace '\\r?\\n', ' ')\n"
           "    }\n"
           "}\n"
           "$payload | ConvertTo-Json -Depth 4 -Compress\n";
}

std::vector<EventLogEntry> event_log_inventory(std::string_view log_name, std::string_view level_filter,
                                               int limit) {
    // The script has already filtered the levels and shortened the messages, so the rows are only
    // copied here.
    const auto records = run_powershell_json(event_log_script(log_name, level_filter, limit),
                                             std::chrono::seconds(EVENT_LOG_TIMEOUT_S));
    std::vector<EventLogEntry> entries;
    entries.reserve(records.size());
    for (const auto& record : records) {
        EventLogEntry entry;
        entry.time = record.text("time");
        entry.log = record.text("log");
        entry.level = record.text("level");
        entry.level_id = record.text("level_id");
        entry.source = record.text("source");
        entry.event_id = record.text("event_id");
        entry.message = record.text("message");
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> journal_arguments(std::string_view log_name, int limit) {
    // --reverse puts the newest entry first, in line with the order Get-WinEvent gives by default,
    // and --lines keeps only the newest ones.
    std::vector<std::string> arguments = {"journalctl", "--output=json", "--no-pager", "--reverse",
                                          "--lines=" + std::to_string(limit)};
    // Names other than these three add no restriction, so such a call reads the journal as a
    // whole.
    if (log_name == "System") {
        arguments.emplace_back("--system");
    } else if (log_name == "Application") {
        arguments.emplace_back("--user");
    } else if (log_name == "Security") {
        // authpriv and auth: the log-in and privilege messages.
        arguments.emplace_back("SYSLOG_FACILITY=4");
        arguments.emplace_back("SYSLOG_FACILITY=10");
    }
    return arguments;
}

EventLogLoad parse_journal_output(std::string_view output, std::string_view log_name,
                                  std::string_view error_output) {
    EventLogLoad load;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        const std::string line = platform::trimmed(output.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        nlohmann::json object;
        try {
            object = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception& error) {
            throw PowerShellError(std::string("The journal printed a line that is not JSON: ") +
                                  error.what());
        }
        if (!object.is_object()) {
            continue;
        }
        EventLogEntry entry;
        entry.time = journal_time(json_text(object, "__REALTIME_TIMESTAMP"));
        entry.log = std::string(log_name);
        entry.level = journal_level(json_text(object, "PRIORITY"));
        entry.source = json_text(object, "SYSLOG_IDENTIFIER");
        if (entry.source.empty()) {
            entry.source = json_text(object, "_COMM");
        }
        entry.message = cut_event_message(json_text(object, "MESSAGE"));
        load.entries.push_back(std::move(entry));
    }
    // The hint journalctl gives a user who may not read the whole journal.
    for (std::size_t at = 0; at < error_output.size();) {
        std::size_t end = error_output.find('\n', at);
        if (end == std::string_view::npos) {
            end = error_output.size();
        }
        const std::string line = platform::trimmed(error_output.substr(at, end - at));
        at = end + 1;
        if (contains(platform::lower_ascii(line), "not seeing") ||
            contains(platform::lower_ascii(line), "see all messages")) {
            load.notice += (load.notice.empty() ? "" : " ") + line;
        }
    }
    return load;
}

EventLogLoad read_system_journal(std::string_view log_name, std::string_view level_filter, int limit) {
    const auto run = platform::run_with_time_limit(journal_arguments(log_name, limit),
                                                   std::chrono::seconds(EVENT_LOG_TIMEOUT_S), std::string(),
                                                   "utf-8", platform::ErrorStream::apart);
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        throw PowerShellError(run.error);
    }
    const std::string errors = platform::trimmed(run.error_output);
    // "were opened": no right to read them; "were found": no journal on this machine (exit code 0).
    if (contains(errors, "No journal files were opened") || contains(errors, "No journal files were found")) {
        throw PowerShellError(errors);
    }
    if (run.exit_code != 0 && platform::trimmed(run.output).empty()) {
        throw PowerShellError(errors.empty()
                                  ? "journalctl failed with exit code " + std::to_string(run.exit_code) + "."
                                  : errors);
    }
    EventLogLoad load = parse_journal_output(run.output, log_name, run.error_output);
    const std::size_t read = load.entries.size();
    load.entries = filter_event_level(std::move(load.entries), level_filter);
    load.filtered_out = read - load.entries.size();
    return load;
}

EventLogLoad load_event_log(EventLogSource source, std::string_view log_name, std::string_view level_filter,
                            int limit) {
    if (source == EventLogSource::system_journal) {
        return read_system_journal(log_name, level_filter, limit);
    }
    // The script reads every level and the filter (by level number, as the script's own) is applied
    // here, so that an empty log and a log without entries of the level tell apart.
    EventLogLoad load;
    load.entries = event_log_inventory(log_name, "All", limit);
    const std::size_t read = load.entries.size();
    load.entries = filter_event_level(std::move(load.entries), level_filter);
    load.filtered_out = read - load.entries.size();
    return load;
}

std::string normalize_event_level(std::string_view level) {
    if (level.empty()) {
        return "Unknown";
    }
    static const std::map<std::string, std::string, std::less<>> NAMES = {
        {"advertencia", "Warning"},     {"warning", "Warning"},         {"error", "Error"},
        {"información", "Information"}, {"informacion", "Information"}, {"information", "Information"},
        {"critical", "Critical"},       {"crítico", "Critical"},        {"critico", "Critical"},
        {"verbose", "Verbose"},
    };
    const auto found = NAMES.find(lower_level(platform::trimmed(level)));
    return found == NAMES.end() ? std::string(level) : found->second;
}

std::string entry_level(const EventLogEntry& entry) {
    const std::string id = platform::trimmed(entry.level_id);
    if (id == "1") {
        return "Critical";
    }
    if (id == "2") {
        return "Error";
    }
    if (id == "3") {
        return "Warning";
    }
    if (id == "0" || id == "4") {
        return "Information";
    }
    if (id == "5") {
        return "Verbose";
    }
    return normalize_event_level(entry.level);
}

std::vector<EventLogEntry> filter_event_level(std::vector<EventLogEntry> entries,
                                              std::string_view level_filter) {
    if (level_filter == "All") {
        return entries;
    }
    std::vector<EventLogEntry> kept;
    for (auto& entry : entries) {
        if (platform::lower_ascii(entry_level(entry)) == platform::lower_ascii(level_filter)) {
            kept.push_back(std::move(entry));
        }
    }
    return kept;
}

std::string cut_event_message(std::string_view message) {
    std::string cut;
    // The length is measured in characters and before line breaks are folded, so a CR LF counts as
    // two. The "..." comes on top of the limit.
    if (char_count(message) > EVENT_MESSAGE_LIMIT) {
        cut = std::string(message.substr(0, prefix_bytes_for_chars(message, EVENT_MESSAGE_LIMIT))) + "...";
    } else {
        cut = std::string(message);
    }
    std::string out;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        // CR LF becomes one space and not two; a CR on its own is kept.
        if (cut[i] == '\r' && i + 1 < cut.size() && cut[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (cut[i] == '\n') {
            out += ' ';
        } else {
            out += cut[i];
        }
    }
    return out;
}

std::pair<std::string, std::string> interpret_event_entry(std::string_view source, std::string_view event_id,
                                                          std::string_view message) {
    const std::string s = platform::lower_ascii(source);
    const std::string m = platform::lower_ascii(message);
    if (contains(s, "whea-logger") && event_id == "17") {
        return {
            "Corrected PCI Express hardware warning",
            "Windows detected a PCI Express hardware communication issue but corrected it. This is usually a "
            "warning to monitor drivers, BIOS, chipset, SSD, GPU, or power stability."};
    }
    if (contains(s, "disk") && (event_id == "7" || event_id == "51" || event_id == "153")) {
        return {
            "Storage communication warning",
            "Windows detected a disk or controller communication problem. Check SSD or HDD health, storage "
            "drivers, cable stability, and controller firmware."};
    }
    if (contains(s, "service control manager")) {
        return {
            "Service startup or shutdown issue",
            "A Windows service reported a startup, timeout, or shutdown problem. Review the service name and "
            "dependent services."};
    }
    if (contains(s, "defender")) {
        return {"Windows security event",
                "This event was generated by Microsoft Defender or a related security component. Review the "
                "details to confirm whether action is required."};
    }
    if (contains(m, "hardware") && contains(m, "corregido")) {
        return {"Corrected hardware warning",
                "Windows corrected a hardware-related issue. The system may continue to work normally, but "
                "recurring events should be investigated."};
    }
    return {"Operational event",
            "Review the source, event ID, and message to determine whether this entry is informational, a "
            "warning, or an actionable fault."};
}

EventActionPlan event_action_plan(const EventLogEntry& entry) {
    const std::string s = platform::lower_ascii(entry.source);
    const std::string& id = entry.event_id;
    if (contains(s, "whea-logger") && id == "17") {
        return {
            "open_device_manager", "Open Device Manager", "run_disk_scan", "Run CHKDSK Scan",
            "This corrected PCIe warning usually points to drivers, BIOS, chipset, GPU, SSD, or power-state "
            "behavior. Review devices first and run a disk scan if it repeats."};
    }
    if (contains(s, "disk") || contains(s, "stor") || contains(s, "ntfs")) {
        return {
            "run_disk_scan", "Run CHKDSK Scan", "open_event_viewer", "Open Event Viewer",
            "This event is storage-related. Start with a disk scan and then review recurring controller or "
            "NTFS warnings in Event Viewer."};
    }
    if (contains(s, "service control manager")) {
        return {
            "open_services_console", "Open Services Console", "run_system_repair", "Run System Repair",
            "This event is related to Windows services. Inspect service state and dependencies first, then "
            "run system repair if service failures appear corruption-related."};
    }
    if (contains(s, "defender") || contains(s, "security")) {
        return {
            "open_security_center", "Open Security Center", "run_system_scan", "Run System Scan",
            "This event is security-related. Review threats and quarantine first, then run a system scan if "
            "Windows integrity should be verified."};
    }
    return {"open_event_viewer", "Open Event Viewer", "run_system_scan", "Run System Scan",
            "Review the full event context first. If the issue looks systemic, use a system scan to validate "
            "protected Windows files."};
}

EventLogSummary review_event_entries(std::vector<EventLogEntry>& entries) {
    EventLogSummary summary;
    // Sources in the order first met, with their counts.
    std::vector<std::pair<std::string, int>> sources;
    for (auto& entry : entries) {
        const std::string source = entry.source.empty() ? "Unknown" : entry.source;
        const std::string level = entry_level(entry);
        auto [title, guidance] = interpret_event_entry(source, entry.event_id, entry.message);
        entry.level = level;
        entry.operator_summary = std::move(title);
        entry.operator_guidance = std::move(guidance);
        entry.action_plan = event_action_plan(entry);
        if (level == "Error" || level == "Critical") {
            ++summary.errors;
        } else if (level == "Warning") {
            ++summary.warnings;
        }
        auto found = std::find_if(sources.begin(), sources.end(),
                                  [&source](const auto& each) { return each.first == source; });
        if (found == sources.end()) {
            sources.emplace_back(source, 1);
        } else {
            ++found->second;
        }
    }
    for (const auto& [source, count] : sources) {
        if (count > summary.top_source_count) {
            summary.top_source = source;
            summary.top_source_count = count;
        }
    }
    if (summary.errors > 0) {
        summary.verdict = "Critical errors found";
    } else if (contains(platform::lower_ascii(summary.top_source), "whea-logger") &&
               summary.top_source_count >= 3) {
        summary.verdict = "Repeated hardware warnings";
    } else if (summary.warnings > 0) {
        summary.verdict = "Warnings detected";
    } else {
        summary.verdict = "No critical errors found";
    }
    return summary;
}

std::string unread_event_log_text(EventLogSource source, std::string_view log_name,
                                  std::string_view failure) {
    const std::string log(log_name);
    std::string hint;
    if (source == EventLogSource::system_journal) {
        hint =
            "Check that this machine keeps a system journal (systemd-journald) and that this user may read "
            "it (members of the systemd-journal or adm group see every message), then load the events "
            "again.";
    } else if (log_name == "Security") {
        hint =
            "Windows lets only administrators read the Security log. Use Tools > Relaunch as Administrator, "
            "then load the events again.";
    } else {
        hint =
            "Check that the Windows Event Log service is running, or open Event Viewer to review the log "
            "directly.";
    }
    const std::string what = failure.empty()
                                 ? "No entries could be read from the " + log +
                                       " log, so its health is unknown. A log that cannot be read can "
                                       "also look empty."
                                 : "The " + log + " log could not be read: " + std::string(failure);
    return "Recommended Response\n" + what + "\n\n" + hint;
}

// Expects an entry that review_event_entries has handled; before that the summary and guidance
// lines have not been filled in.
std::string event_detail_text(const EventLogEntry& entry) {
    return "Time: " + entry.time + "\nLog: " + entry.log + "\nLevel: " + entry.level +
           "\nSource: " + entry.source + "\nEvent ID: " + entry.event_id +
           "\n\nOperator Summary: " + entry.operator_summary +
           "\nRecommended Review: " + entry.operator_guidance + "\n\nRaw Windows Message:\n" + entry.message;
}

std::string event_recommendation_text(const EventActionPlan& plan) {
    return "Recommended Response\nPrimary action: " + plan.primary_label +
           "\nSecondary action: " + plan.secondary_label + "\n\n" + plan.recommendation;
}

}  // namespace tarvenix::systools
