/*
 * Runs the Windows repair tools sfc, DISM and CHKDSK through run_command_detailed and turns their
 * exit codes and output into results. The detailed functions return code and text, and the plain
 * ones reduce that to an exit code. Each command gets its options from admin_step. A CHKDSK repair
 * adds two hooks: one answers its yes/no questions from the recent output, the other makes sure a
 * line announcing a check at restart is kept, because the result is decided from that text
 * afterwards.
 */
#include "engine/system_maintenance.h"
#include "platform/ascii_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tarvenix {

namespace {

// Phrases CHKDSK prints when it will check the volume at the next restart. Accented letters are left
// out, so the Spanish ones match however the output was decoded.
constexpr std::array<std::string_view, 9> SCHEDULED_PHRASES = {
    "checked the next time the system restarts",
    "this volume will be checked the next time the system restarts",
    "se compruebe la pr",
    "se comprobara la pr",
    "este volumen se comprobar",
    "este volumen se comprobara",
    "se verificara la proxima vez que se reinicie el sistema",
    "proxima vez que se reinicie el sistema",
    "will be checked on the next reboot",
};

// Words of a question that would dismount the volume (and invalidate the handles other programs hold).
constexpr std::array<std::string_view, 3> DISMOUNT_WORDS = {"dismount", "desmont", "demonter"};
// Words of a question whose "yes" is the safe answer: schedule the check, keep lost chains as files.
constexpr std::array<std::string_view, 7> ACCEPT_WORDS = {
    "restart", "reboot", "reinici", "next time", "lost chains", "cadenas perdidas", "proxima vez"};

// The match is case-sensitive and the word lists are lower case, so callers pass text that is
// already lowered. A word also matches inside a longer one: "desmont" finds "desmontar".
bool contains_any(std::string_view text, const auto& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

CommandOptions admin_step(const LogCallback& logger, const CancelCallback& cancel_callback,
                          const LineKeeper& keep_line) {
    CommandOptions options;
    options.require_admin = true;
    options.logger = logger;
    options.cancel_callback = cancel_callback;
    options.keep_line = keep_line;
    return options;
}

}  // namespace

SystemMaintenanceResult system_scan_detailed(const LogCallback& logger, const CancelCallback& cancel_callback,
                                             const platform::SystemFacilities& system,
                                             const LineKeeper& keep_line) {
    auto result =
        run_command_detailed({"sfc", "/scannow"}, admin_step(logger, cancel_callback, keep_line), system);
    return {result.exit_code, std::move(result.output)};
}

int system_scan(const LogCallback& logger, const CancelCallback& cancel_callback,
                const platform::SystemFacilities& system) {
    return system_scan_detailed(logger, cancel_callback, system).exit_code;
}

// DISM goes first because it repairs the component store from which sfc takes its replacement
// files. A failing first step does not stop the second.
SystemMaintenanceResult system_repair_detailed(const LogCallback& logger,
                                               const CancelCallback& cancel_callback,
                                               const platform::SystemFacilities& system,
                                               const LineKeeper& keep_line) {
    const std::vector<std::vector<std::string>> steps = {
        {"DISM", "/Online", "/Cleanup-Image", "/RestoreHealth"},
        {"sfc", "/scannow"},
    };
    SystemMaintenanceResult combined;
    std::string output;
    for (const auto& step : steps) {
        const auto result =
            run_command_detailed(step, admin_step(logger, cancel_callback, keep_line), system);
        if (result.exit_code != 0) {
            emit_log("[-] Command exited with code " + std::to_string(result.exit_code) + ".", logger);
            // A later success does not clear an earlier failure, and a later failure replaces it:
            // codes 5 then 0 give 5, codes 5 then 1 give 1.
            combined.exit_code = result.exit_code;
        }
        // Steps with blank output add nothing, so the blank line between outputs appears only
        // where there is text on both sides.
        if (const std::string kept = platform::trimmed(result.output, " \t\r\n"); !kept.empty()) {
            if (!output.empty()) {
                output += "\n\n";
            }
            output += kept;
        }
    }
    combined.output = std::move(output);
    return combined;
}

int system_repair(const LogCallback& logger, const CancelCallback& cancel_callback,
                  const platform::SystemFacilities& system) {
    return system_repair_detailed(logger, cancel_callback, system).exit_code;
}

// Gives the form CHKDSK takes as a volume: "C:\" and "C:" both become "C:", and "d" becomes "d:".
// The letter's case is kept.
std::string normalize_drive(std::string_view drive) {
    std::string out(drive);
    while (!out.empty() && (out.back() == '\\' || out.back() == '/')) {
        out.pop_back();
    }
    if (out.empty() || out.back() != ':') {
        out += ':';
    }
    return out;
}

bool mentions_scheduled_check(std::string_view output) {
    return contains_any(platform::lower_ascii(output), SCHEDULED_PHRASES);
}

namespace {

// The answer is the letter offered by the question itself, so it fits the language CHKDSK runs in.
// declined_dismount is kept apart so that the caller can log that refusal.
struct PromptAnswer {
    std::string answer;
    bool declined_dismount = false;
};

// Returns nothing unless the output currently ends in a question, so ordinary progress text is
// never answered. Otherwise the wording of the last sentence picks one of the two letters.
std::optional<PromptAnswer> read_chkdsk_prompt(std::string_view recent_output) {
    // The question ends in "(Y/N)" (or the language's letters), possibly followed by '?' and spaces.
    std::string text = platform::trimmed(recent_output, " \t\r\n");
    if (!text.empty() && text.back() == '?') {
        text.pop_back();
        text = platform::trimmed(text, " \t\r\n");
    }
    // Positions count from the end: in "(Y/N)" the size is 5, so size-5 is '(', size-4 'Y', size-3
    // '/', size-2 'N'. The length test must come first, since the unsigned subtraction would wrap
    // on shorter text.
    if (text.size() < 5 || text.back() != ')' || text[text.size() - 3] != '/' ||
        text[text.size() - 5] != '(') {
        return std::nullopt;
    }
    const char yes = text[text.size() - 4];
    const char no = text[text.size() - 2];
    // The cast is needed because isalpha is undefined for negative char values, which non-ASCII
    // bytes can be.
    if (!std::isalpha(static_cast<unsigned char>(yes)) || !std::isalpha(static_cast<unsigned char>(no))) {
        return std::nullopt;
    }
    // Judge the last sentence only: earlier output may mention a dismount that was already declined.
    std::string question = platform::trimmed(std::string_view(text).substr(0, text.size() - 5), " \t\r\n");
    // The question's own mark has to go before the search for the previous sentence's end, or that
    // search would stop at it and leave an empty question. "Dismount declined. Check at next
    // restart? (Y/N)" is thus judged as " Check at next restart".
    while (!question.empty() && question.back() == '?') {
        question.pop_back();
    }
    if (const auto end_of_previous = question.find_last_of(".!?"); end_of_previous != std::string::npos) {
        question = question.substr(end_of_previous + 1);
    }
    const std::string lowered = platform::lower_ascii(question);
    // Tested before the accepting words, so a question that mentions both a dismount and a restart
    // gets a no.
    if (contains_any(lowered, DISMOUNT_WORDS)) {
        return PromptAnswer{std::string(1, no), true};
    }
    if (contains_any(lowered, ACCEPT_WORDS)) {
        return PromptAnswer{std::string(1, yes), false};
    }
    // A question with no known word is refused, so new or untranslated wording never starts
    // something unexpected.
    return PromptAnswer{std::string(1, no), false};
}

}  // namespace

std::optional<std::string> answer_chkdsk_prompt(std::string_view recent_output) {
    if (auto prompt = read_chkdsk_prompt(recent_output)) {
        return prompt->answer;
    }
    return std::nullopt;
}

// Without repair this is one "/scan" run that asks for no hooks and is never reported as
// scheduled. With repair it runs "/F", where questions may come up and the outcome may be put off
// until the restart.
DiskCheckResult disk_check_detailed(const std::string& drive, bool repair, const LogCallback& logger,
                                    const CancelCallback& cancel_callback,
                                    const platform::SystemFacilities& system, const LineKeeper& keep_line) {
    const std::string target = normalize_drive(drive);
    CommandOptions options = admin_step(logger, cancel_callback, keep_line);
    if (!repair) {
        auto result = run_command_detailed({"chkdsk", target, "/scan"}, options, system);
        return {result.exit_code, std::move(result.output), false};
    }
    // Whether the repair was scheduled is read from the kept output too: one line that says so is
    // kept from the middle of an output too long to keep whole.
    options.keep_line = [keep_line, scheduled_kept = false](std::string_view line) mutable {
        // The caller's filter is asked about every line, even one kept here anyway, so a filter
        // that counts or remembers lines misses none.
        const bool caller_needs = keep_line && keep_line(line);
        // Only the first such line is forced through; one is enough for the test after the run,
        // and repeats are left to the caller's filter.
        if (!scheduled_kept && mentions_scheduled_check(line)) {
            scheduled_kept = true;
            return true;
        }
        return caller_needs;
    };

    emit_log("[i] If the drive is in use, the app will automatically answer Y to schedule the repair.",
             logger);
    // Captures the logger and target by reference, so the responder must not be used once this
    // function has returned.
    options.prompt_responder = [&logger, &target](std::string_view recent_output) {
        auto prompt = read_chkdsk_prompt(recent_output);
        if (!prompt) {
            return std::optional<std::string>();
        }
        if (prompt->declined_dismount) {
            // A forced dismount would invalidate every handle other programs hold on the volume.
            emit_log("[i] CHKDSK offered to force a dismount of " + target + "; answered " + prompt->answer +
                         " so that open files on it stay safe.",
                     logger);
        }
        return std::optional<std::string>(prompt->answer);
    };
    auto result = run_command_detailed({"chkdsk", target, "/F"}, options, system);
    if (mentions_scheduled_check(result.output)) {
        emit_log("[+] CHKDSK repair for " + target + " was scheduled for the next system restart.", logger);
        // The code is set to 0 whatever CHKDSK returned, because a run that could only schedule
        // its work may end with a failure code.
        return {0, std::move(result.output), true};
    }
    return {result.exit_code, std::move(result.output), false};
}

// Codes 0 to 2 count as success, so 1, errors found and fixed, passes. Code 3 or a negative one
// fails unless the check was scheduled.
bool disk_repair_succeeded(const DiskCheckResult& result) {
    return result.scheduled_on_reboot || (result.exit_code >= 0 && result.exit_code <= 2);
}

// Folds a successful repair into 0, so a repair ending in 1 gives 0, while a plain scan ending in
// 1 still returns 1.
int disk_check(const std::string& drive, bool repair, const LogCallback& logger,
               const CancelCallback& cancel_callback, const platform::SystemFacilities& system) {
    const DiskCheckResult result = disk_check_detailed(drive, repair, logger, cancel_callback, system);
    // Without administrator rights nothing ran: the refusal's 1 is not CHKDSK's "fixed".
    if (repair && system.is_admin() && disk_repair_succeeded(result)) {
        return 0;
    }
    return result.exit_code;
}

}  // namespace tarvenix
