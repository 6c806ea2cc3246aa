#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarvenix::test {

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write test file " + path.string());
    }
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read test file " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void set_modification_time(const std::filesystem::path& path, std::filesystem::file_time_type time) {
#ifdef _WIN32
    // MinGW's file clock counts 100 ns ticks since 1601, as FILETIME does.
    const auto ticks = static_cast<unsigned long long>(time.time_since_epoch().count());
    FILETIME stamp{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
    HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool done = handle != INVALID_HANDLE_VALUE && ::SetFileTime(handle, nullptr, nullptr, &stamp);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
    }
    if (!done) {
        throw std::runtime_error("cannot set the time of " + path.string());
    }
#else
    std::filesystem::last_write_time(path, time);
#endif
}

}  // namespace tarvenix::test
