#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvenix::systools {

inline constexpr int EVENT_LOG_TIMEOUT_S = 35;
inline constexpr int EVENT_LOG_DEFAULT_LIMIT = 40;
// Messages are cut to this many characters, then "..." follows.
inline constexpr std::size_t EVENT_MESSAGE_LIMIT = 400;

// The follow-up pair offered for one entry. Action names: "open_device_manager", "run_disk_scan",
// "open_event_viewer", "open_services_console", "run_system_repair", "open_security_center",
// "run_system_scan".
struct EventActionPlan {
    std::string primary_action;
    std::string primary_label;
    std::string secondary_action;
    std::string secondary_label;
    std::string recommendation;
};

// One loaded entry. Every member is outside text (the message and source are written by any program) and
// is shown as plain text only.
struct EventLogEntry {
    std::string time;  // local "yyyy-MM-dd HH:mm:ss", or empty
    std::string log;
    std::string level;     // as read (the system's language); the normalized name once shown
    std::string level_id;  // the level's number ("2"), empty when the source gives none
    std::string source;
    std::string event_id;
    std::string message;  // cut and on one line
    std::string operator_summary;
    std::string operator_guidance;
    EventActionPlan action_plan;
};

// Where entries come from: the Windows event log through the scripting shell, or, where that does not
// exist, the system journal through "journalctl".
enum class EventLogSource { windows_event_log, system_journal };

// The source of the running system.
EventLogSource native_event_log_source();

// A load: the entries, newest first, and a notice the reader gave alongside (the journal's hint that
// some messages are hidden from this user), empty when there is none.
struct EventLogLoad {
    std::vector<EventLogEntry> entries;
    std::string notice;
    // Entries the log gave that the level filter left out. No entries and none left out: the log gave
    // nothing at all, which says nothing about its health (on Windows an unreadable log can look empty).
    std::size_t filtered_out = 0;

    bool read_nothing() const { return entries.empty() && filtered_out == 0; }
};

// The health verdicts of a load that read no entry: the read failed, or the log gave none.
inline constexpr std::string_view EVENT_LOG_UNREADABLE_VERDICT = "Event log could not be read";
inline constexpr std::string_view EVENT_LOG_EMPTY_VERDICT = "No entries could be read";

// The script that lists the `limit` newest entries of `log_name` and keeps those of `level_filter`
// ("All" keeps every one). Both names go in as single-quoted literals.
std::string event_log_script(std::string_view log_name, std::string_view level_filter,
                             int limit = EVENT_LOG_DEFAULT_LIMIT);

// Runs event_log_script through the scripting shell (35 s). Throws PowerShellError with the shell's
// message when the log cannot be read (no right to read it, no such log); a log without entries gives
// an empty list.
std::vector<EventLogEntry> event_log_inventory(std::string_view log_name, std::string_view level_filter,
                                               int limit = EVENT_LOG_DEFAULT_LIMIT);

// The journal stand-in: the arguments of "journalctl" for a log name, its JSON lines turned into entries,
// and the whole read (35 s, standard error apart). Throws PowerShellError on a failed read.
std::vector<std::string> journal_arguments(std::string_view log_name, int limit = EVENT_LOG_DEFAULT_LIMIT);
EventLogLoad parse_journal_output(std::string_view output, std::string_view log_name,
                                  std::string_view error_output);
EventLogLoad read_system_journal(std::string_view log_name, std::string_view level_filter,
                                 int limit = EVENT_LOG_DEFAULT_LIMIT);

// Either source, as `source` says. Both read the `limit` newest entries and then keep those of
// `level_filter`, so the load knows whether the log gave anything at all.
EventLogLoad load_event_log(EventLogSource source, std::string_view log_name, std::string_view level_filter,
                            int limit = EVENT_LOG_DEFAULT_LIMIT);

// The level's display name: the known names in English and Spanish, trimmed and in any letter case,
// give "Warning", "Error", "Information", "Critical" or "Verbose"; an empty level gives "Unknown"; any
// other is returned as it came.
std::string normalize_event_level(std::string_view level);
// The level of an entry: from its number when it has one (1 Critical, 2 Error, 3 Warning, 0 and 4
// Information, 5 Verbose), which reads the same in every language, else from its name.
std::string entry_level(const EventLogEntry& entry);

// The entries whose level (entry_level) is `level_filter`; "All" keeps every one.
std::vector<EventLogEntry> filter_event_level(std::vector<EventLogEntry> entries,
                                              std::string_view level_filter);

// A message as shown: its first 400 characters followed by "..." when longer, every line break (CR LF or
// LF) replaced by one space.
std::string cut_event_message(std::string_view message);

// (title, guidance) for an entry, from the first matching row of the interpretation table.
std::pair<std::string, std::string> interpret_event_entry(std::string_view source, std::string_view event_id,
                                                          std::string_view message);
EventActionPlan event_action_plan(const EventLogEntry& entry);

// What a load adds up to.
struct EventLogSummary {
    int errors = 0;
    int warnings = 0;
    std::string top_source = "-";
    int top_source_count = 0;
    std::string verdict;
};

// Fills each entry's shown members (level normalized, source kept as loaded, summary, guidance, plan) and
// counts: errors (Error and Critical), warnings, the most frequent source ("Unknown" for an empty one; the
// first met wins a tie) and the verdict.
EventLogSummary review_event_entries(std::vector<EventLogEntry>& entries);

// The recommendation text when a load read no entry of `log_name`: its failure (the reader's message), or,
// when `failure` is empty, a log that gave nothing; with what the operator can do about it on `source`.
std::string unread_event_log_text(EventLogSource source, std::string_view log_name, std::string_view failure);

// The detail text of an entry, one member a line, and the recommendation text of its plan.
std::string event_detail_text(const EventLogEntry& entry);
std::string event_recommendation_text(const EventActionPlan& plan);

}  // namespace tarvenix::systools
