#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "cli/console_line.h"
#include "cli/parser.h"
#include "compact/run_compact_gui.h"
#include "engine/error_text.h"
#include "engine/folder_task.h"
#include "engine/report.h"
#include "engine/system_maintenance.h"
#include "engine/user_path.h"
#include "platform/termination_stop.h"
#include "platform/utf8_path.h"

namespace tarvenix::cli {

namespace {

// The usage line of the deepest subcommand the arguments reached, for usage errors.
std::string usage_for(const CLI::App& app) {
    const CLI::App* target = &app;
    std::string name(PROGRAM_NAME);
    for (const CLI::App* sub : app.get_subcommands()) {
        target = sub;
        name += " " + sub->get_name();
    }
    CLI::Formatter formatter;
    return formatter.make_usage(target, name);
}

// The error of a usage failure. CLI11 reports a misspelt subcommand as a missing one, and an option it
// does not know before a required path as the missing path; both name what was typed instead.
std::string usage_error_text(const CLI::App& app, const CLI::ParseError& error) {
    const auto subcommands = app.get_subcommands();
    if (subcommands.empty()) {
        if (app.remaining().empty()) {
            return error.what();
        }
        const std::string typed = app.remaining().front();
        return (typed.rfind('-', 0) == 0 ? "unknown option: " : "unknown subcommand: ") + typed;
    }
    const CLI::App& sub = *subcommands.back();
    for (const std::string& typed : sub.remaining()) {
        if (typed.size() < 2 || typed.front() != '-') {
            continue;
        }
        std::string text = "unknown option: " + typed;
        if (sub.get_option_no_throw("path") != nullptr) {
            text += " (a path that starts with \"-\" goes after \"--\": " + std::string(PROGRAM_NAME) + " " +
                    sub.get_name() + " -- " + typed + ")";
        }
        return text;
    }
    return error.what();
}

int run_gui([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef TARVENIX_HAVE_COMPACT_GUI
    return compact::run_compact_gui(argc, argv);
#else
    std::cerr << PROGRAM_NAME
              << ": the compact repair window is not part of this build (it was built without the Qt window "
                 "libraries).\n";
    return 1;
#endif
}

// A path argument made absolute; an empty one is refused by name rather than by the library's own text.
std::filesystem::path resolve_argument(const std::string& text, const char* what,
                                       const std::filesystem::path& home) {
    if (text.empty()) {
        throw std::invalid_argument(std::string(what) + " is empty.");
    }
    return expand_user_path(text, home);
}

// The folder subcommands run the folder task in the foreground. A termination request (Ctrl+C) stops it
// at its next safe point, as the window's stop button does: before the next file, or between two
// repairs, never inside a rebuild; a second request ends the process at once.
int folder_command(FolderTaskKind kind, const CommandLine& values, const platform::SystemFacilities& system) {
    const bool repair = kind == FolderTaskKind::Repair;
    try {
        const auto home = system.home_folder();
        FolderTaskJob job{kind,
                          resolve_argument(values.path, "The folder path", home),
                          resolve_argument(values.report, "The report path", home),
                          {},
                          ScanOptions{values.workers}};
        if (repair) {
            job.backup = resolve_argument(values.backup_dir, "The backup folder path", home);
        }
        FolderTaskVoice voice = console_folder_voice();
        voice.report_saved = [](const std::filesystem::path& report) {
            return console_line("[+] Report saved to: " + platform::path_for_display(report));
        };
        const platform::TerminationStop stop;
        TaskContext task;
        task.cancel_flag = &stop.flag();
        const FolderTaskOutcome outcome = run_folder_task(task, job, voice);
        print_repairs_applied(outcome);
        return 0;
    } catch (const std::exception& error) {
        emit_log(console_line((repair ? "[-] Folder repair error: " : "[-] Folder scan error: ") +
                              error_text(error)),
                 {});
        return 1;
    }
}

int dispatch(const CLI::App& app, const CommandLine& values, int argc, char** argv,
             const platform::SystemFacilities& system) {
    if (app.got_subcommand("gui")) {
        return run_gui(argc, argv);
    }
    if (app.got_subcommand("system-scan")) {
        return system_scan({}, {}, system);
    }
    if (app.got_subcommand("system-repair")) {
        return system_repair({}, {}, system);
    }
    if (app.got_subcommand("disk-check")) {
        return disk_check(values.drive, values.repair, {}, {}, system);
    }
    if (app.got_subcommand("folder-scan")) {
        return folder_command(FolderTaskKind::Scan, values, system);
    }
    return folder_command(FolderTaskKind::Repair, values, system);
}

}  // namespace

int main(int argc, char** argv, const platform::SystemFacilities& system) {
    CommandLine values;
    const auto app = build_parser(values);
    try {
        app->parse(argc, argv);
    } catch (const CLI::Success& request) {
        return app->exit(request);  // -h / --help: the help text on standard output, status 0
    } catch (const CLI::ParseError& error) {
        std::cerr << usage_for(*app) << PROGRAM_NAME
                  << ": error: " << console_line(usage_error_text(*app, error)) << '\n'
                  << "Run with --help for more information.\n";
        return 2;
    }
    try {
        return dispatch(*app, values, argc, argv, system);
    } catch (const std::exception& error) {
        // A tool that could not be started (or any other failure of a maintenance step).
        std::cout.flush();
        std::cerr << PROGRAM_NAME << ": error: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace tarvenix::cli
