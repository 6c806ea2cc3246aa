#include "compact/progress_text.h"

#include "engine/folder_task.h"

namespace tarvenix::compact {

int progress_percent(long long scanned, long long total) {
    return folder_progress_percent(scanned, total);
}

std::string progress_detail(long long scanned, long long total, const std::filesystem::path& current) {
    return folder_progress_detail(scanned, total, current);
}

}  // namespace tarvenix::compact
