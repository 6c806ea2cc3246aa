/*
 * Parses the command line, runs the chosen subcommand and gives back an exit status. The parser
 * fills a CommandLine, which dispatch hands to the command. The folder commands resolve their
 * paths and catch their own exceptions, while those of the system commands travel up to main.
 * Usage errors end with 2 and caught failures with 1; otherwise the command's own status is
 * returned.
 */
#include <iostream>

#include "engine/cli/cli.h"
#include "engine/cli/compact_hook.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "engine/system_maintenance.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix::cli {

namespace {

// The usage line of the deepest subcommand the arguments reached, for usage errors.
std::string usage_for(const CLI::App& app) {
    const CLI::App* target = &app;
    std::string name(PROGRAM_NAME);
    // Holds the subcommands the parse got to; when there are none, the usage line is the program's
    // own.
    for (const CLI::App* sub : app.get_subcommands()) {
        target = sub;
        name += " " + sub->get_name();
    }
    CLI::Formatter formatter;
    return formatter.make_usage(target, name);
}

// The arguments are marked maybe_unused because the build without the window never reads them.
int run_gui([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef TARVENIX_HAVE_COMPACT_GUI
    return run_compact_gui(argc, argv);
#else
    std::cerr << PROGRAM_NAME
              << ": the compact repair window is not part of this build (it was built without the Qt window "
                 "libraries).\n";
    return 1;
#endif
}

int folder_scan(const CommandLine& values, const platform::SystemFacilities& system) {
    try {
        const auto home = system.home_folder();
        const auto root = resolve_user_path(values.path, home);
        const auto report = resolve_user_path(values.report, home);
        platform::ensure_replaceable_regular_file(report);  // refused before any scan work
        const auto issues = scan_folder(root);
        print_issues(issues);
        write_report(issues, report);
        emit_log("[+] Report saved to: " + platform::path_for_display(report), {});
        return 0;
    } catch (const std::exception& error) {
        emit_log(std::string("[-] Folder scan error: ") + error.what(), {});
        return 1;
    }
}

int folder_repair_command(const CommandLine& values, const platform::SystemFacilities& system) {
    try {
        const auto home = system.home_folder();
        const auto root = resolve_user_path(values.path, home);
        const auto report = resolve_user_path(values.report, home);
        const auto backup_dir = resolve_user_path(values.backup_dir, home);
        // folder_repair supplies the exit status itself; the catch below also covers a path that
        // could not be resolved.
        return folder_repair(root, report, backup_dir);
    } catch (const std::exception& error) {
        emit_log(std::string("[-] Folder repair error: ") + error.what(), {});
        return 1;
    }
}

int dispatch(const CLI::App& app, const CommandLine& values, int argc, char** argv,
             const platform::SystemFacilities& system) {
    if (app.got_subcommand("gui")) {
        return run_gui(argc, argv);
    }
    if (app.got_subcommand("system-scan")) {
        // The two empty arguments are the logger and the cancel callback: a command-line run is
        // not stopped through a callback.
        return system_scan({}, {}, system);
    }
    if (app.got_subcommand("system-repair")) {
        return system_repair({}, {}, system);
    }
    if (app.got_subcommand("disk-check")) {
        return disk_check(values.drive, values.repair, {}, {}, system);
    }
    if (app.got_subcommand("folder-scan")) {
        return folder_scan(values, system);
    }
    // Whatever was not matched above ends here as a folder repair, so a new subcommand needs its
    // own test before this line.
    return folder_repair_command(values, system);
}

}  // namespace

int main(int argc, char** argv, const platform::SystemFacilities& system) {
    // Parsing writes the option values into this object, so it must outlive the parser's work and
    // is read only after parse() has succeeded.
    CommandLine values;
    const auto app = build_parser(values);
    try {
        // CLI::Success derives from CLI::ParseError, so its handler has to come first; otherwise a
        // help request would be reported as an error.
        app->parse(argc, argv);
    } catch (const CLI::Success& request) {
        return app->exit(request);  // -h / --help: the help text on standard output, status 0
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        // CLI11 reports a misspelt subcommand as a missing one; name what was typed instead.
        if (app->get_subcommands().empty() && !app->remaining().empty()) {
            const std::string typed = app->remaining().front();
            // Only the first character decides the wording: "--fast" is called an unknown option,
            // "scna" an unknown subcommand.
            message = (typed.rfind('-', 0) == 0 ? "unknown option: " : "unknown subcommand: ") + typed;
        }
        std::cerr << usage_for(*app) << PROGRAM_NAME << ": error: " << message << '\n'
                  << "Run with --help for more information.\n";
        return 2;
    }
    try {
        return dispatch(*app, values, argc, argv, system);
    } catch (const std::exception& error) {
        // A tool that could not be started (or any other failure of a maintenance step).
        std::cout.flush();
        // Standard output was flushed first, so this message follows the earlier output when both
        // go to one terminal.
        std::cerr << PROGRAM_NAME << ": error: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace tarvenix::cli
