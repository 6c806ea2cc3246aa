#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "platform/memory_facility.h"
#include "platform/utf8_path.h"
#include "platform/win/unique_handle.h"

namespace tarvenix::platform {

namespace {

// The system's process list as NtQuerySystemInformation(SystemProcessInformation) gives it: name, id,
// session and working set of every process, read without opening any of them (OpenProcess refuses a
// standard user the system's processes and other users' ones, which the task list still shows). Only the
// fields used here are named; the layout is the documented one of SYSTEM_PROCESS_INFORMATION.
struct NtText {
    USHORT length;  // bytes, without a terminating zero
    USHORT maximum_length;
    PWSTR buffer;
};

struct NtProcessEntry {
    ULONG next_entry_offset;  // 0 on the last entry
    ULONG number_of_threads;
    BYTE reserved1[48];
    NtText image_name;  // empty for the idle process
    LONG base_priority;
    HANDLE unique_process_id;
    PVOID reserved2;
    ULONG handle_count;
    ULONG session_id;
    PVOID reserved3;
    SIZE_T peak_virtual_size;
    SIZE_T virtual_size;
    ULONG reserved4;
    SIZE_T peak_working_set_size;
    SIZE_T working_set_size;
};

using NtQuerySystemInformationFunction = LONG(WINAPI*)(ULONG information_class, PVOID information,
                                                       ULONG length, PULONG return_length);

constexpr ULONG SYSTEM_PROCESS_INFORMATION_CLASS = 5;
constexpr LONG STATUS_INFO_LENGTH_MISMATCH_CODE = static_cast<LONG>(0xC0000004L);
// The name the task list gives the idle process, whose entry has none.
constexpr const char* IDLE_PROCESS_NAME = "System Idle Process";

NtQuerySystemInformationFunction query_system_information() {
    // ntdll is in every process from its start; through void (*)() the cast is one GCC accepts for any
    // function type.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return nullptr;
    }
    const auto generic = reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtQuerySystemInformation"));
    return reinterpret_cast<NtQuerySystemInformationFunction>(generic);
}

// The raw entries, 8-byte aligned; empty when the list cannot be read.
std::vector<std::uint64_t> process_information() {
    static const NtQuerySystemInformationFunction query = query_system_information();
    if (query == nullptr) {
        return {};
    }
    // Processes start between the call that measures and the one that reads: grow with some room.
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const ULONG capacity = static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t));
        const LONG status = query(SYSTEM_PROCESS_INFORMATION_CLASS, buffer.data(), capacity, &needed);
        if (status >= 0) {
            return buffer;
        }
        if (status != STATUS_INFO_LENGTH_MISMATCH_CODE) {
            return {};
        }
        const std::size_t wanted = std::max<std::size_t>(needed, capacity) + 16 * 1024;
        buffer.assign(wanted / sizeof(std::uint64_t) + 1, 0);
    }
    return {};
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
        const std::vector<std::uint64_t> information = process_information();
        if (information.empty()) {
            return found;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(information.data());
        const std::size_t size = information.size() * sizeof(std::uint64_t);
        std::map<DWORD, std::string> session_names;
        for (std::size_t offset = 0; offset + sizeof(NtProcessEntry) <= size;) {
            const auto* process = reinterpret_cast<const NtProcessEntry*>(bytes + offset);
            ProcessMemory entry;
            entry.pid =
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(process->unique_process_id));
            if (process->image_name.buffer != nullptr && process->image_name.length > 0) {
                entry.name = path_to_utf8(std::filesystem::path(
                    std::wstring(process->image_name.buffer, process->image_name.length / sizeof(wchar_t))));
            } else if (entry.pid == 0) {
                entry.name = IDLE_PROCESS_NAME;
            }
            entry.working_set_bytes = process->working_set_size;
            auto known = session_names.find(process->session_id);
            if (known == session_names.end()) {
                known = session_names.emplace(process->session_id, session_name(process->session_id)).first;
            }
            entry.session = known->second;
            if (!entry.name.empty()) {
                found.push_back(std::move(entry));
            }
            if (process->next_entry_offset == 0) {
                break;
            }
            offset += process->next_entry_offset;
        }
        return found;
    }

    TrimOutcome trim_working_set(std::uint32_t pid) const override {
        const UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_QUOTA, FALSE, pid));
        if (!process.ok()) {
            return TrimOutcome::failed;
        }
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
