/*
 * Recognises known English and Spanish result sentences in the output of SFC, DISM and CHKDSK and
 * turns them into a headline, a detail and a list of findings. The same phrase table serves two
 * stages: summary_line_keeper picks out the lines that carry a phrase while a tool runs, and the
 * summarize functions later search the collected output for those phrases. Each summarize function
 * tests its phrases in a fixed order, returns at the first match and falls back to a neutral
 * summary when none is found. The headlines are also input to outcome_for_status, so their wording
 * affects the task's outcome.
 */
#include "maintenance/output_summaries.h"

#include <initializer_list>
#include <utility>

#include "maintenance/unicode_lower.h"
#include "platform/ascii_text.h"

namespace tarvenix::maintenance {

namespace {

// A sentence the tools print, in the two languages recognised; any one counts. Spanish Windows words
// some results in more than one way, so a phrase may carry a second Spanish wording.
struct Phrase {
    std::string_view english;
    std::string_view spanish;
    std::string_view spanish_variant = {};
};

// These phrases must be written in lower case, accented letters included, because they are
// searched for in lower-cased text; a capital letter here would never match.
constexpr Phrase CHECKER_CLEAN{"windows resource protection did not find any integrity violations",
                               "no encontró ninguna infracción de integridad"};
constexpr Phrase CHECKER_REPAIRED{"found corrupt files and successfully repaired them",
                                  "encontró archivos dañados y los reparó correctamente"};
constexpr Phrase CHECKER_UNRESOLVED{"found corrupt files but was unable to fix some",
                                    "encontró archivos dañados pero no pudo reparar algunos",
                                    "no pudo corregir algunos de ellos"};
constexpr Phrase COMPONENT_STORE_RESTORED{"restore operation completed successfully",
                                          "operación de restauración finalizó correctamente"};
constexpr Phrase DISK_CLEAN{"windows has scanned the file system and found no problems",
                            "no se encontraron problemas", "no encontró ningún problema"};
constexpr Phrase DISK_PROBLEMS{"found problems", "se encontraron problemas"};
constexpr Phrase DISK_CORRECTED{"windows has made corrections to the file system",
                                "windows ha hecho correcciones en el sistema de archivos"};
constexpr Phrase NOTHING_MORE_TO_DO{"no further action is required", "no se requieren más acciones"};

// The keeper is built from this list alone. A phrase that a summary tests must also be listed
// here, or the keeper will not ask for the line that carries it.
constexpr Phrase ALL_PHRASES[] = {
    CHECKER_CLEAN, CHECKER_REPAIRED, CHECKER_UNRESOLVED, COMPONENT_STORE_RESTORED,
    DISK_CLEAN,    DISK_PROBLEMS,    DISK_CORRECTED,     NOTHING_MORE_TO_DO};

// The output lower-cased once, then searched for each phrase.
class LoweredOutput {
public:
    explicit LoweredOutput(std::string_view output) : text_(lower_utf8(output)) {}

    // The check for an empty variant is needed because searching for an empty string succeeds at
    // position 0, which would make each phrase without a second Spanish wording match any output.
    bool says(const Phrase& phrase) const {
        return text_.find(phrase.english) != std::string::npos ||
               text_.find(phrase.spanish) != std::string::npos ||
               (!phrase.spanish_variant.empty() && text_.find(phrase.spanish_variant) != std::string::npos);
    }

private:
    // An owned copy, so the caller's view is not needed after construction.
    std::string text_;
};

// Puts the command line first in the findings and the result lines after it, the order in which
// the log and the dialog receive them.
MaintenanceSummary summary(std::string headline, std::string detail, std::string command_finding,
                           std::initializer_list<std::string> added) {
    MaintenanceSummary result{std::move(headline), std::move(detail), {std::move(command_finding)}};
    result.findings.insert(result.findings.end(), added);
    return result;
}

}  // namespace

LineKeeper summary_line_keeper() {
    // Holding views is enough: they point at string literals, which outlive the returned keeper.
    std::vector<std::string_view> wanted;
    for (const Phrase& phrase : ALL_PHRASES) {
        for (const std::string_view text : {phrase.english, phrase.spanish, phrase.spanish_variant}) {
            // An empty variant would be found in the very first line and keep it for no reason.
            if (!text.empty()) {
                wanted.push_back(text);
            }
        }
    }
    // Answers true for a line that holds a phrase not met before, then forgets that phrase, so a
    // sentence the tool repeats is kept once. With 18 texts to look for, at most 18 lines of a run
    // are kept, however long the output. The list shrinks inside the lambda, hence mutable.
    return [wanted = std::move(wanted)](std::string_view line) mutable {
        const std::string lowered = lower_utf8(line);
        bool keep = false;
        // Goes through the whole list even after a match, because one line can hold several
        // phrases: "no se encontraron problemas" also contains "se encontraron problemas", and
        // both are retired together. Since erase returns the next element, only the other branch
        // advances.
        for (auto it = wanted.begin(); it != wanted.end();) {
            if (lowered.find(*it) != std::string::npos) {
                keep = true;
                it = wanted.erase(it);
            } else {
                ++it;
            }
        }
        return keep;
    };
}

// Blank input gives "C:", so the result is never empty; " D: " gives "D:". It does not check that
// the text names a drive, which is the work of checked_drive_text.
std::string drive_display_text(std::string_view drive) {
    const std::string_view trimmed = platform::trim_view(drive);
    return trimmed.empty() ? std::string("C:") : std::string(trimmed);
}

MaintenanceSummary summarize_system_scan_output(std::string_view output) {
    const LoweredOutput text(output);
    const std::string command = "Command chain: SFC /scannow";
    if (text.says(CHECKER_CLEAN)) {
        return summary("System scan completed", "No system file integrity violations were found.", command,
                       {"Result: no corruption detected in protected Windows files."});
    }
    if (text.says(CHECKER_REPAIRED)) {
        return summary(
            "System scan repaired issues", "SFC found corrupted system files and repaired them successfully.",
            command,
            {"Action taken: corrupted protected files were repaired by Windows Resource Protection."});
    }
    // The word "unresolved" in the headline makes outcome_for_status answer Attention; without it,
    // this result would count as Healthy when SFC exits with 0.
    if (text.says(CHECKER_UNRESOLVED)) {
        return summary(
            "System scan found unresolved issues",
            "SFC detected corruption but could not repair everything automatically.", command,
            {"Recommended next step: run System Repair or review CBS logs for the unresolved files."});
    }
    // Reached when no known sentence was found, for example with Windows in a third language, so
    // the text claims no result and points to the console.
    return summary("System scan completed", "SFC finished and the console contains the full Windows result.",
                   command, {"Review the console summary for the exact Windows response."});
}

MaintenanceSummary summarize_system_repair_output(std::string_view output) {
    const LoweredOutput text(output);
    const std::string command = "Command chain: DISM /RestoreHealth -> SFC /scannow";
    // Both success summaries speak for DISM as well as SFC, so they need this sentence too. If SFC
    // reports no violations but the restore sentence is absent, the output falls through to the
    // neutral summary at the end.
    const bool restored = text.says(COMPONENT_STORE_RESTORED);
    if (restored && text.says(CHECKER_REPAIRED)) {
        return summary("System repair corrected Windows corruption",
                       "DISM restored component health and SFC repaired corrupted system files.", command,
                       {"DISM: component store health restored.",
                        "SFC: corrupted protected files repaired successfully."});
    }
    if (restored && text.says(CHECKER_CLEAN)) {
        return summary("System repair completed successfully",
                       "DISM completed successfully and SFC reported no remaining integrity violations.",
                       command,
                       {"DISM: component store health restored.",
                        "SFC: no remaining protected file corruption detected."});
    }
    // Needs no word from DISM: files that SFC could not fix are reported whether or not the
    // component store was restored.
    if (text.says(CHECKER_UNRESOLVED)) {
        return summary(
            "System repair finished with unresolved items",
            "Windows repair tools detected corruption, but some items may still require manual review.",
            command,
            {"DISM and SFC completed, but unresolved corruption remains according to the Windows output."});
    }
    return summary(
        "System repair completed",
        "DISM and SFC finished. Review the summarized console output for the exact Windows result.", command,
        {"Result: Windows repair sequence completed without a fully recognized summary signature."});
}

MaintenanceSummary summarize_disk_scan_output(std::string_view output, std::string_view drive) {
    const LoweredOutput text(output);
    const std::string shown = drive_display_text(drive);
    const std::string command = "Command: CHKDSK " + shown + " /scan";
    // The clean sentence comes first: the Spanish one contains the words of the problems sentence.
    if (text.says(DISK_CLEAN)) {
        return summary("Disk scan completed",
                       "No disk errors were found on " + shown + ". No further action is required.", command,
                       {"Result: Windows scanned the file system and reported no disk structure problems."});
    }
    // The order matters only for Spanish: the English clean sentence says "found no problems",
    // which does not contain "found problems".
    if (text.says(DISK_PROBLEMS)) {
        return summary("Disk scan detected issues", "CHKDSK reported file system issues on " + shown + ".",
                       command,
                       {"Recommended next step: run CHKDSK Repair to correct detected disk issues."});
    }
    return summary("Disk scan completed", "CHKDSK finished for " + shown + ".", command,
                   {"Review the console if you need the raw Windows scan details."});
}

MaintenanceSummary summarize_disk_repair_output(std::string_view output, std::string_view drive,
                                                bool scheduled_on_reboot) {
    const std::string shown = drive_display_text(drive);
    const std::string command = "Command: CHKDSK " + shown + " /F";
    // The flag alone decides here and the output is not searched, since a repair that waits for
    // the restart has no result to recognise yet.
    if (scheduled_on_reboot) {
        return summary("Disk repair scheduled",
                       "CHKDSK repair for " + shown + " was scheduled for the next Windows restart.", command,
                       {"Action required: restart the computer so Windows can perform the disk repair before "
                        "login."});
    }
    const LoweredOutput text(output);
    // Tested before the "no further action" sentence, because an output can hold both and the
    // corrections are the more important news.
    if (text.says(DISK_CORRECTED)) {
        return summary("Disk repair corrected file system issues",
                       "CHKDSK repaired file system problems on " + shown + ".", command,
                       {"Result: Windows reported that disk corrections were applied successfully."});
    }
    if (text.says(NOTHING_MORE_TO_DO)) {
        return summary(
            "Disk repair completed",
            "CHKDSK finished for " + shown + " and Windows reported no further action is required.", command,
            {"Result: the file system is now in a stable state according to CHKDSK."});
    }
    // Says only that the command finished. A failing exit code does not show in this summary;
    // run_disk_repair checks it separately after storing the dialog.
    return summary("Disk repair completed", "CHKDSK /F finished for " + shown + ".", command,
                   {"Review the console summary if you need the exact Windows repair details."});
}

}  // namespace tarvenix::maintenance
