#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system_facilities.h"

namespace tarvenix::cli {

inline constexpr std::string_view PROGRAM_NAME = "windows_file_repair_tool";

// The values the command line was given; the parser writes into them.
struct CommandLine {
    std::string drive = "C:";
    bool repair = false;
    std::string path;
    std::string report = "corruption_report.txt";
    std::string backup_dir = "repair_backups";
    unsigned workers = 0;  // threads checking files; 0: TARVENIX_SCAN_WORKERS, else the processor cores
};

// Runs the command line and returns the process's exit status: the tool's exit code for the maintenance
// subcommands, 0 or 1 for the folder subcommands, 2 for a usage error. Help goes to standard output,
// usage errors to standard error. Arguments are UTF-8.
int main(int argc, char** argv, const platform::SystemFacilities& system = platform::system_facilities());

}  // namespace tarvenix::cli
