#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cpu_times.h"

namespace tarvenix::platform {

namespace {

// /proc/stat whole (it has no size to ask for: read until the end), or nothing when it cannot be read.
std::optional<std::string> read_proc_stat() {
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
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
        text.append(buffer, static_cast<std::size_t>(got));
        // The aggregate line comes first; once it is whole the rest (one line per processor, interrupt
        // counts) is not needed.
        if (text.find('\n') != std::string::npos) {
            break;
        }
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

class SystemCpuTimes final : public CpuTimes {
public:
    std::optional<CpuTimesSample> sample() const override {
        const long ticks = ::sysconf(_SC_CLK_TCK);
        if (ticks <= 0) {
            return std::nullopt;
        }
        const auto text = read_proc_stat();
        if (!text) {
            return std::nullopt;
        }
        return parse_proc_stat_cpu(*text, static_cast<std::uint64_t>(ticks));
    }
};

}  // namespace

const CpuTimes& cpu_times() {
    static const SystemCpuTimes instance;
    return instance;
}

}  // namespace tarvenix::platform
