/*
 * Turns the scan's counters into the window's percentage and detail line.
 */
#include "compact/progress_text.h"

#include <algorithm>

#include "platform/utf8_path.h"

namespace tarvenix::compact {

int progress_percent(long long scanned, long long total) {
    if (total <= 0 || scanned <= 0) {
        return 0;
    }
    // 3 of 8 gives 300 / 8 = 37; 9 of 8 gives 112, capped to 100.
    return static_cast<int>(std::min<long long>(100, scanned * 100 / total));
}

std::string progress_detail(long long scanned, long long total, const std::filesystem::path& current) {
    return std::to_string(scanned) + "/" + std::to_string(total) + "  " + platform::path_to_utf8(current);
}

}  // namespace tarvenix::compact
