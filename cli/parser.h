#pragma once

#include <memory>

#include "cli/cli.h"

namespace CLI {
class App;
}

namespace tarvenix::cli {

// The parser with the subcommands "gui", "system-scan", "system-repair", "disk-check", "folder-scan" and
// "folder-repair", exactly one of which is required. Only the command line's own sources include CLI11.
std::unique_ptr<CLI::App> build_parser(CommandLine& values);

}  // namespace tarvenix::cli
