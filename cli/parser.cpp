/*
 * Declares the command line's grammar and binds its options to fields of the caller's CommandLine,
 * so that parsing fills that struct directly and an option left out keeps its default. The two
 * folder subcommands share the path, report and worker fields. Nothing is run here: the caller
 * parses first and then asks which subcommand was reached.
 */
#include "cli/parser.h"

#include <CLI/CLI.hpp>

#include <string>

#include "engine/folder_scan.h"

namespace tarvenix::cli {

namespace {

// The range check refuses a typed 0, so values.workers stays 0 only when the option was not given.
void add_workers_option(CLI::App& command, CommandLine& values) {
    command
        .add_option("--workers", values.workers,
                    "Threads that check files (1 to " + std::to_string(MAX_SCAN_WORKERS) + "; default: the " +
                        SCAN_WORKERS_VARIABLE + " environment variable, else one per core, at most " +
                        std::to_string(DEFAULT_SCAN_WORKERS_CAP) + ").")
        ->check(CLI::Range(1u, MAX_SCAN_WORKERS));
}

}  // namespace

// CLI11 writes through references to these fields during the parse, so `values` must still exist
// then.
std::unique_ptr<CLI::App> build_parser(CommandLine& values) {
    auto app = std::make_unique<CLI::App>("Scans and attempts to repair corrupted files on Windows.",
                                          std::string(PROGRAM_NAME));
    // Rejecting a missing subcommand here lets the dispatcher treat its last case as folder-repair
    // without a test.
    app->require_subcommand(1);

    app->add_subcommand("gui", "Launch the Windows graphical interface.");
    app->add_subcommand("system-scan", "Run SFC for Windows system files.");
    app->add_subcommand("system-repair", "Run DISM and then SFC to repair Windows system files.");

    auto* disk = app->add_subcommand("disk-check", "Run CHKDSK.");
    disk->add_option("--drive", values.drive, "Drive-ul de verificat, ex: C:");
    disk->add_flag("--repair", values.repair, "Attempt to repair disk errors.");

    auto* scan = app->add_subcommand("folder-scan", "Scan a folder for corrupted or problematic files.");
    // Usage errors look this option up by the name "path" to add their "--" hint.
    scan->add_option("path", values.path, "Folderul de scanat.")->required();
    scan->add_option("--report", values.report, "The file where the report is saved.");
    add_workers_option(*scan, values);

    auto* repair =
        app->add_subcommand("folder-repair", "Scan a folder and attempt safe repairs where possible.");
    repair->add_option("path", values.path, "Folderul de scanat.")->required();
    repair->add_option("--report", values.report, "The file where the report is saved.");
    repair->add_option("--backup-dir", values.backup_dir, "The folder for backups and rebuilt files.");
    add_workers_option(*repair, values);
    return app;
}

}  // namespace tarvenix::cli
