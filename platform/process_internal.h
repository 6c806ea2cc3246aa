#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

// What Process::start and start_detached do alike on every system; the per-system parts live in
// posix/process_posix.cpp and win/process_win.cpp.
namespace tarvenix::platform {

// Why a start is refused before the system is asked.
enum class StartRefusal { empty_command, program_not_found };

// The error a refused start throws, in the system's own error codes and words (per system).
ProcessStartError refused_start(const std::string& program, StartRefusal refusal);

// The program file a command starts: its first argument as find_program finds it. Throws refused_start's
// error for an empty command or a program that is not found.
std::filesystem::path program_to_start(const std::vector<std::string>& arguments);

}  // namespace tarvenix::platform
