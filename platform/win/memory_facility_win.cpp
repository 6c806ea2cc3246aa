/*
 * Reports the machine's physical memory and the working sets of running processes, and can trim
 * the working set of one process. processes lists the ids, opens them in turn and skips those it
 * cannot open, measure or name, so its result is a best effort and not a full list.
 * memory_facility hands out one shared object without state of its own; process handles last for
 * one loop pass or one call.
 */
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <wtsapi32.h>

#include <filesystem>
#include <map>
#include <utility>

#include "platform/memory_facility.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

// Closes a process handle on every path out of the scope that opened it.
class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : handle_(handle) {}
    // A copy would close the same handle twice.
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle() {
        if (handle_ != nullptr) {
            ::CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

std::vector<DWORD> process_ids() {
    // EnumProcesses cannot say how many ids there are: a buffer it fills completely may have been too
    // small, so it grows until some room is left.
    std::vector<DWORD> ids(1024);
    for (;;) {
        DWORD bytes = 0;
        // The capacity is in bytes: 1024 ids make 4096 bytes, and if exactly 4096 come back the
        // next pass asks with room for 2048 ids.
        const DWORD capacity = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!::EnumProcesses(ids.data(), capacity, &bytes)) {
            return {};
        }
        if (bytes < capacity) {
            ids.resize(bytes / sizeof(DWORD));
            return ids;
        }
        ids.resize(ids.size() * 2);
    }
}

std::optional<std::string> image_base_name(HANDLE process) {
    // Room for the longest path Windows allows, about 32767 characters, and a terminator. size
    // goes in as the capacity and comes back as the length without the terminator.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        return std::nullopt;
    }
    path.resize(size);
    return path_to_utf8(std::filesystem::path(path).filename());
}

// The session's window-station name ("Console", "Services", "RDP-Tcp#3"), or its number when the name
// cannot be had.
std::string session_name(DWORD session) {
    LPWSTR name = nullptr;
    DWORD bytes = 0;
    std::string result;
    if (::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSWinStationName, &name, &bytes) &&
        name != nullptr) {
        result = path_to_utf8(std::filesystem::path(std::wstring(name)));
    }
    // The text was allocated by the call above and must be given back with WTSFreeMemory once it
    // has been copied.
    if (name != nullptr) {
        ::WTSFreeMemory(name);
    }
    return result.empty() ? std::to_string(session) : result;
}

class WindowsMemoryFacility final : public MemoryFacility {
public:
    std::optional<MemoryStatus> memory_status() const override {
        MEMORYSTATUSEX status{};
        // The call fails unless the structure's size is filled in first.
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status)) {
            return std::nullopt;
        }
        MemoryStatus result;
        result.total_bytes = status.ullTotalPhys;
        result.available_bytes = status.ullAvailPhys;
        result.load_percent = static_cast<int>(status.dwMemoryLoad);
        return result;
    }

    std::vector<ProcessMemory> processes() const override {
        std::vector<ProcessMemory> found;
        // Many processes share a session, so a name is looked up once per session and kept for the
        // rest of this call.
        std::map<DWORD, std::string> session_names;
        for (const DWORD pid : process_ids()) {
            const ProcessHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
            if (!process) {
                continue;  // the idle process, protected processes, or one that has ended
            }
            PROCESS_MEMORY_COUNTERS counters{};
            counters.cb = sizeof counters;
            if (!::GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) {
                continue;
            }
            auto name = image_base_name(process.get());
            if (!name) {
                continue;
            }
            ProcessMemory entry;
            entry.name = std::move(*name);
            entry.pid = pid;
            entry.working_set_bytes = counters.WorkingSetSize;
            DWORD session = 0;
            // If the session cannot be found, the entry is still listed, with its session left as
            // constructed.
            if (::ProcessIdToSessionId(pid, &session)) {
                auto known = session_names.find(session);
                if (known == session_names.end()) {
                    known = session_names.emplace(session, session_name(session)).first;
                }
                entry.session = known->second;
            }
            found.push_back(std::move(entry));
        }
        return found;
    }

    TrimOutcome trim_working_set(std::uint32_t pid) const override {
        // Trimming needs more rights than the listing does, so a process that was listed may still
        // fail to open here.
        const ProcessHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_QUOTA, FALSE, pid));
        if (!process) {
            return TrimOutcome::failed;
        }
        // Pages are taken out of the working set, not freed; the process faults them back in as it
        // touches them.
        return ::EmptyWorkingSet(process.get()) ? TrimOutcome::trimmed : TrimOutcome::failed;
    }

    std::uint32_t current_pid() const override { return ::GetCurrentProcessId(); }
};

}  // namespace

const MemoryFacility& memory_facility() {
    static const WindowsMemoryFacility facility;
    return facility;
}

}  // namespace tarvenix::platform
