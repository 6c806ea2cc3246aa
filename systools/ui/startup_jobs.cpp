/*
 * Does the slow part of listing, removing and writing back startup entries without touching
 * widgets: values go in, a result struct comes out, and progress lines go through a writer
 * function. A removal saves the registry value to a file before it runs the delete script, while a
 * write-back runs its script first and drops the saved copy only after that worked. Expected
 * failures come back as a step with a text, and a successful change ends with a fresh listing.
 */
#include "systools/ui/startup_jobs.h"

#include <chrono>
#include <stdexcept>

#include "app/shell/constants.h"
#include "engine/error_text.h"
#include "platform/ascii_text.h"
#include "systools/clixml.h"
#include "systools/ui/page_widgets.h"
#include "systools/ui/startup_restore_dialog.h"

namespace tarvenix::systools {

namespace {

// The shell's output lines into the window console, unmarked.
void console_output(const ConsoleWriter& console, const std::string& output) {
    // Splitting an empty string still gives one empty part, so without the check below a silent
    // script would add a blank console line.
    const std::string text = platform::trimmed(unix_line_ends(output));
    if (text.empty()) {
        return;
    }
    for (const QString& line : qs(text).split(QLatin1Char('\n'))) {
        console(line);
    }
}

}  // namespace

std::vector<StartupItem> StartupLister::operator()() const {
    if (source == StartupSource::xdg_autostart) {
        return autostart_inventory(autostart_folders(home), user);
    }
    return startup_inventory();
}

// Turns a listing failure into text, so that a change which has already happened is not reported
// as failed only because the list could not be read afterwards.
StartupListing list_after_change(const StartupLister& lister) {
    StartupListing listing;
    try {
        listing.items = lister();
    } catch (const std::exception& error) {
        listing.error = qs(error_text(error));
    }
    return listing;
}

// Blocks until the shell ends or its time is up, so it belongs in a job. Each early return skips
// all later steps; up to the delete script, that means the value is still in place.
StartupRemoval remove_startup_value(const StartupItem& item, const RegistryKeyPath& key,
                                    const std::filesystem::path& file, const StartupLister& lister,
                                    const ConsoleWriter& console) {
    using Step = StartupRemoval::Step;
    // `step` starts as read_failed, so the first catch has only the text to fill in.
    StartupRemoval removal;
    const QString name = qs(item.name);
    // First the value as it stands, kept where the operator can get it back; only then the removal.
    std::optional<RegistryValue> value;
    try {
        value = read_registry_value(key, item.name);
    } catch (const std::exception& error) {
        removal.error = qs(error.what());
        return removal;
    }
    if (!value) {
        removal.step = Step::missing;
        removal.key_name = qs(registry_key_name(key));
        return removal;
    }
    // Checked before anything is saved or deleted, so a value that could not be written back is
    // never removed.
    if (!is_restorable_kind(value->kind)) {
        removal.step = Step::unrestorable;
        removal.error = qs(value->kind);
        return removal;
    }
    // The same object goes to the save and to a later drop, so the drop is given exactly the entry
    // that was saved, removal time included.
    const RemovedStartupEntry saved{*value,       item.location, registry_key_name(key),
                                    item.command, item.user,     removal_time_now()};
    try {
        shell::ensure_user_data_dir();
        save_removed_entry(file, saved);
    } catch (const std::exception& error) {
        removal.step = Step::copy_failed;
        removal.error = qs(error.what());
        return removal;
    }
    console(QStringLiteral("[i] Saved startup value %1 (%2) from %3: %4")
                .arg(name, qs(value->kind), qs(saved.key), saved_data_text(*value)));
    console(QStringLiteral("[>] Removing startup value %1 from %2").arg(name, qs(saved.key)));

    const platform::TimedRun run = run_powershell(registry_value_delete_script(key, item.name),
                                                  std::chrono::seconds(STARTUP_CHANGE_TIMEOUT_S));
    // A failure to drop is only noted on the console: the outcome of the removal is already
    // settled and must not be replaced by this error.
    const auto drop_copy = [&] {
        try {
            drop_removed_entry(file, saved);
        } catch (const std::exception& error) {
            console(QStringLiteral("[-] The saved copy could not be dropped: ") + qs(error.what()));
        }
    };
    // The script never ran, so the value is still there and a kept copy would offer to restore
    // something that was not removed.
    if (run.outcome == platform::TimedRun::Outcome::could_not_start) {
        drop_copy();
        removal.step = Step::could_not_start;
        removal.error = qs(run.error);
        return removal;
    }
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        // Whether the value went before the shell was ended is unknown: the copy stays.
        removal.step = Step::timed_out;
        removal.error = qs(run.error);
        return removal;
    }
    console_output(console, run.output);
    if (run.exit_code != 0) {
        drop_copy();
        console(QStringLiteral("[-] Startup value not removed: ") + name);
        removal.step = Step::refused;
        removal.error = qs(platform::trimmed(run.error_output));
        return removal;
    }
    console(QStringLiteral("[+] Startup value removed: ") + name);
    removal.step = Step::removed;
    removal.listing = list_after_change(lister);
    return removal;
}

// The default step, could_not_run, covers both a shell that did not start and one that ran out of
// time. In those cases and on a refusal the saved copy stays in `file`, so the operator can try
// again.
StartupWriteBack write_startup_value(const RemovedStartupEntry& entry, const std::string& script,
                                     const std::filesystem::path& file, const StartupLister& lister,
                                     const ConsoleWriter& console) {
    using Step = StartupWriteBack::Step;
    StartupWriteBack write;
    const platform::TimedRun run = run_powershell(script, std::chrono::seconds(STARTUP_CHANGE_TIMEOUT_S));
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        write.error = qs(run.error);
        return write;
    }
    console_output(console, run.output);
    if (run.exit_code != 0) {
        write.step = Step::refused;
        write.error = qs(platform::trimmed(run.error_output));
        return write;
    }
    console(QStringLiteral("[+] Startup value restored: ") + qs(entry.value.name));
    write.step = Step::restored;
    // The value is already back at this point, so a failed drop goes into drop_error and leaves
    // the step at restored.
    try {
        drop_removed_entry(file, entry);
    } catch (const std::exception& error) {
        write.drop_error = qs(error.what());
    }
    write.listing = list_after_change(lister);
    return write;
}

}  // namespace tarvenix::systools
