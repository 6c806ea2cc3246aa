#include <windows.h>

#include "platform/cpu_times.h"

namespace tarvenix::platform {

namespace {

std::uint64_t from_filetime(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class SystemCpuTimes final : public CpuTimes {
public:
    std::optional<CpuTimesSample> sample() const override {
        FILETIME idle{};
        FILETIME kernel{};
        FILETIME user{};
        if (::GetSystemTimes(&idle, &kernel, &user) == 0) {
            return std::nullopt;
        }
        // GetSystemTimes counts the idle time inside the kernel time, as the sample does.
        return CpuTimesSample{from_filetime(idle), from_filetime(kernel), from_filetime(user)};
    }
};

}  // namespace

const CpuTimes& cpu_times() {
    static const SystemCpuTimes instance;
    return instance;
}

}  // namespace tarvenix::platform
