#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvenix::fuzz {

// A folder of this process's own for the files the targets write, created on first use under
// $TARVENIX_FUZZ_TMP, else /dev/shm (no disk writes, and fsync costs nothing there), else the system's
// temporary folder. fuzz/run points TARVENIX_FUZZ_TMP at a folder it removes afterwards.
const std::filesystem::path& scratch_folder();

// Plain writes and reads for the harness itself; the engine's own writers are what is under test.
void write_input(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);
std::string read_file(const std::filesystem::path& path);

// A broken property: prints what broke and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] void fail(std::string_view what);

}  // namespace tarvenix::fuzz
