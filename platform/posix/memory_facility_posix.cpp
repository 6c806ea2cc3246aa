#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/memory_facility.h"

namespace tarvenix::platform {

namespace {

// Reads a small /proc file whole into `buffer`; the size read, or nothing when the file cannot be opened
// or read (the process ended meanwhile) or does not fit.
std::optional<std::size_t> read_small_file(int folder, const char* name, char* buffer, std::size_t capacity) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::size_t size = 0;
    bool ok = true;
    for (;;) {
        if (size == capacity) {
            ok = false;  // larger than any file of this kind should be
            break;
        }
        const ssize_t got = ::read(fd, buffer + size, capacity - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return size;
}

template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The next field separated by spaces, advancing `rest` past it.
std::string_view next_field(std::string_view& rest) {
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(" \n");
    const auto field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return field;
}

// The value in kB of one "Name:   12345 kB" line of /proc/meminfo.
std::optional<std::uint64_t> meminfo_kb(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            line.remove_prefix(key.size() + 1);
            std::uint64_t value = 0;
            if (parse_number(next_field(line), value)) {
                return value;
            }
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

class ProcMemoryFacility final : public MemoryFacility {
public:
    std::optional<MemoryStatus> memory_status() const override {
        char buffer[16384];
        const auto size = read_small_file(AT_FDCWD, "/proc/meminfo", buffer, sizeof buffer);
        if (!size) {
            return std::nullopt;
        }
        const std::string_view text(buffer, *size);
        const auto total = meminfo_kb(text, "MemTotal");
        const auto available = meminfo_kb(text, "MemAvailable");
        if (!total || !available || *total == 0) {
            return std::nullopt;
        }
        MemoryStatus status;
        status.total_bytes = *total * 1024;
        status.available_bytes = std::min(*available, *total) * 1024;
        status.load_percent = memory_load_from(status.total_bytes, status.available_bytes);
        return status;
    }

    std::vector<ProcessMemory> processes() const override {
        std::vector<ProcessMemory> found;
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr) {
            return found;
        }
        const int proc_fd = ::dirfd(proc);
        const std::uint64_t page_size = page_bytes();
        char path[64];
        char buffer[1024];
        while (const dirent* entry = ::readdir(proc)) {
            std::uint32_t pid = 0;
            if (!parse_number(std::string_view(entry->d_name), pid)) {
                continue;  // not a process folder
            }
            ProcessMemory process;
            process.pid = pid;
            std::snprintf(path, sizeof path, "%s/stat", entry->d_name);
            const auto stat_size = read_small_file(proc_fd, path, buffer, sizeof buffer);
            if (!stat_size || !parse_stat(std::string_view(buffer, *stat_size), process)) {
                continue;  // ended since the folder was listed
            }
            std::snprintf(path, sizeof path, "%s/statm", entry->d_name);
            const auto statm_size = read_small_file(proc_fd, path, buffer, sizeof buffer);
            std::uint64_t resident_pages = 0;
            if (!statm_size || !parse_statm(std::string_view(buffer, *statm_size), resident_pages)) {
                continue;
            }
            process.working_set_bytes = resident_pages * page_size;
            found.push_back(std::move(process));
        }
        ::closedir(proc);
        return found;
    }

    TrimOutcome trim_working_set(std::uint32_t pid) const override {
        if (pid != current_pid()) {
            // Another process's resident memory cannot be paged out from outside on this system.
            return TrimOutcome::not_supported;
        }
#if defined(__GLIBC__)
        // Its result only says whether any memory went back; the request itself always succeeds.
        ::malloc_trim(0);
        return TrimOutcome::trimmed;
#else
        return TrimOutcome::not_supported;
#endif
    }

    std::uint32_t current_pid() const override {
        return static_cast<std::uint32_t>(::getpid());
    }

private:
    static std::uint64_t page_bytes() {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
    }

    // "pid (name) state ppid pgrp session ...": the name may hold spaces and parentheses, so it runs from
    // the first "(" to the last ")".
    static bool parse_stat(std::string_view text, ProcessMemory& process) {
        const auto open = text.find('(');
        const auto close = text.rfind(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            return false;
        }
        process.name.assign(text.substr(open + 1, close - open - 1));
        std::string_view rest = text.substr(close + 1);
        next_field(rest);  // state
        next_field(rest);  // parent
        next_field(rest);  // process group
        const auto session = next_field(rest);
        long long session_id = 0;
        if (!parse_number(session, session_id)) {
            return false;
        }
        process.session.assign(session);
        return true;
    }

    // "size resident shared text lib data dirty", in pages.
    static bool parse_statm(std::string_view text, std::uint64_t& resident_pages) {
        next_field(text);
        return parse_number(next_field(text), resident_pages);
    }
};

}  // namespace

const MemoryFacility& memory_facility() {
    static const ProcMemoryFacility facility;
    return facility;
}

}  // namespace tarvenix::platform
