#include "platform/cpu_times.h"

#include <array>
#include <charconv>
#include <limits>

namespace tarvenix::platform {

namespace {

constexpr std::uint64_t UNITS_PER_SECOND = 10'000'000;  // 100-nanosecond units

// `ticks` clock ticks in 100-nanosecond units; nothing on overflow.
std::optional<std::uint64_t> to_units(std::uint64_t ticks, std::uint64_t ticks_per_second) {
    // The remainder below is less than the clock rate, so its product stays in range for any rate up to
    // 2^64 / 10^7 (clock rates are a few hundred).
    if (ticks_per_second > std::numeric_limits<std::uint64_t>::max() / UNITS_PER_SECOND) {
        return std::nullopt;
    }
    // Whole seconds and the remainder apart, so no intermediate product overflows before the result does.
    const std::uint64_t seconds = ticks / ticks_per_second;
    const std::uint64_t rest = ticks % ticks_per_second;
    if (seconds > std::numeric_limits<std::uint64_t>::max() / UNITS_PER_SECOND) {
        return std::nullopt;
    }
    const std::uint64_t whole = seconds * UNITS_PER_SECOND;
    const std::uint64_t part = rest * UNITS_PER_SECOND / ticks_per_second;
    if (whole > std::numeric_limits<std::uint64_t>::max() - part) {
        return std::nullopt;
    }
    return whole + part;
}

bool add(std::uint64_t& sum, std::uint64_t value) {
    if (sum > std::numeric_limits<std::uint64_t>::max() - value) {
        return false;
    }
    sum += value;
    return true;
}

}  // namespace

std::optional<CpuTimesSample> parse_proc_stat_cpu(std::string_view proc_stat,
                                                  std::uint64_t ticks_per_second) {
    if (ticks_per_second == 0) {
        return std::nullopt;
    }
    // The aggregate line is "cpu" followed by blanks; "cpu0" and the others are single processors.
    std::string_view line;
    for (std::string_view rest = proc_stat; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view candidate = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (candidate.size() > 3 && candidate.substr(0, 3) == "cpu" &&
            (candidate[3] == ' ' || candidate[3] == '\t')) {
            line = candidate.substr(3);
            break;
        }
    }
    if (line.empty()) {
        return std::nullopt;
    }

    enum Field { USER, NICE, SYSTEM, IDLE, IOWAIT, IRQ, SOFTIRQ, STEAL, FIELD_COUNT };
    std::array<std::uint64_t, FIELD_COUNT> fields{};
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < FIELD_COUNT) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        const std::string_view token = line.substr(at, end - at);
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc() || stop != token.data() + token.size()) {
            return std::nullopt;
        }
        fields[count++] = value;
        at = end;
    }
    if (count <= IDLE) {
        return std::nullopt;
    }

    std::uint64_t idle = 0;
    std::uint64_t user = 0;
    std::uint64_t kernel = 0;
    if (!add(idle, fields[IDLE]) || !add(idle, fields[IOWAIT]) || !add(user, fields[USER]) ||
        !add(user, fields[NICE]) || !add(kernel, idle)) {
        return std::nullopt;
    }
    for (const Field field : {SYSTEM, IRQ, SOFTIRQ, STEAL}) {
        if (!add(kernel, fields[field])) {
            return std::nullopt;
        }
    }
    const auto idle_units = to_units(idle, ticks_per_second);
    const auto kernel_units = to_units(kernel, ticks_per_second);
    const auto user_units = to_units(user, ticks_per_second);
    if (!idle_units || !kernel_units || !user_units) {
        return std::nullopt;
    }
    return CpuTimesSample{*idle_units, *kernel_units, *user_units};
}

}  // namespace tarvenix::platform
