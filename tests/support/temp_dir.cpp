/*
 * Gives tests whole-file reads and writes and a way to backdate files or folders. All three
 * functions throw on failure, so a test stops at the broken setup step instead of failing later on
 * a misleading assertion.
 */
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarvenix::test {

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    // A bare file name has an empty parent path, which is no folder to create.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers both
    // opening and writing.
    if (!out) {
        throw std::runtime_error("cannot write test file " + path.string());
    }
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read test file " + path.string());
    }
    // Stream buffer iterators copy every byte, whitespace included; an empty file gives an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void set_modification_time(const std::filesystem::path& path, std::filesystem::file_time_type time) {
#ifdef _WIN32
    // FILETIME counts 100 ns ticks since 1601; the file clock has an epoch and tick of its own, so the
    // time goes through the system clock (ticks since 1970, which is 11644473600 s after 1601).
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;
    constexpr long long TICKS_FROM_1601_TO_1970 = 116'444'736'000'000'000LL;
    const auto since_1970 =
        std::chrono::duration_cast<Ticks>(std::chrono::file_clock::to_sys(time).time_since_epoch());
    // One second after the 1970 epoch is 10,000,000 ticks, giving 116,444,736,010,000,000 here;
    // FILETIME then takes it as two 32-bit halves.
    const auto ticks = static_cast<unsigned long long>(since_1970.count() + TICKS_FROM_1601_TO_1970);
    FILETIME stamp{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
    // Backup semantics are required to open a folder, and the reparse flag opens a link itself
    // rather than its target.
    HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // The null arguments leave the creation and access times unchanged.
    const bool done = handle != INVALID_HANDLE_VALUE && ::SetFileTime(handle, nullptr, nullptr, &stamp);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
    }
    // Thrown only after the handle has been closed, so a failure does not leak it.
    if (!done) {
        throw std::runtime_error("cannot set the time of " + path.string());
    }
#else
    std::filesystem::last_write_time(path, time);
#endif
}

}  // namespace tarvenix::test
