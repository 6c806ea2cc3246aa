#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "systools/startup_backup.h"
#include "systools/startup_items.h"

namespace tarvenix::systools {

// What the Startup Manager runs off the GUI thread: the listing, the removal of a Run value after its
// copy is saved, and the writing back of a saved copy. Each takes values only and reports its console
// lines through `console` as they happen (a writer that posts them to the window's console).
using ConsoleWriter = std::function<void(const QString&)>;

// The listing of one source, as the page captured it (the XDG stand-in needs the home folder and the
// login name).
struct StartupLister {
    StartupSource source = StartupSource::windows_startup;
    std::filesystem::path home;
    std::string user;
    // Throws PowerShellError (or a file-system error for the XDG folders) when the list cannot be read.
    std::vector<StartupItem> operator()() const;
};

// The listing that follows a change: the entries, or why they could not be read.
struct StartupListing {
    std::optional<std::vector<StartupItem>> items;
    QString error;
};
StartupListing list_after_change(const StartupLister& lister);

struct StartupRemoval {
    enum class Step {
        read_failed,      // the value could not be read (error)
        missing,          // the value is gone (key_name)
        unrestorable,     // its kind cannot be written back (error: the kind); left in place
        copy_failed,      // its copy could not be saved (error); left in place
        could_not_start,  // the shell did not start (error); the copy was dropped
        timed_out,        // the shell ran out of time (error); the copy is kept
        refused,          // the shell refused (error: its standard error, trimmed); the copy was dropped
        removed,          // gone, copy saved; `listing` follows
    };
    Step step = Step::read_failed;
    QString error;
    QString key_name;
    StartupListing listing;
};

// Reads the value, saves its copy to `file`, deletes it through the shell and, when it went, lists again.
StartupRemoval remove_startup_value(const StartupItem& item, const RegistryKeyPath& key,
                                    const std::filesystem::path& file, const StartupLister& lister,
                                    const ConsoleWriter& console);

struct StartupWriteBack {
    enum class Step {
        could_not_run,  // the shell did not start or ran out of time (error)
        refused,        // the shell refused (error: its standard error, trimmed, maybe empty)
        restored,       // written; `drop_error` when its saved copy could not be taken out of `file`
    };
    Step step = Step::could_not_run;
    QString error;
    QString drop_error;
    StartupListing listing;
};

// Runs the write `script` for the saved `entry`, takes the copy out of `file` and lists again.
StartupWriteBack write_startup_value(const RemovedStartupEntry& entry, const std::string& script,
                                     const std::filesystem::path& file, const StartupLister& lister,
                                     const ConsoleWriter& console);

}  // namespace tarvenix::systools
