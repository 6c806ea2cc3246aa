#include "platform/memory_facility.h"

namespace tarvenix::platform {

int memory_load_from(std::uint64_t total_bytes, std::uint64_t available_bytes) {
    if (total_bytes == 0 || available_bytes >= total_bytes) {
        return 0;
    }
    const std::uint64_t used = total_bytes - available_bytes;
    // Integer rounding of used * 100 / total without overflow for any realistic memory size: the product
    // stays far below 2^64 up to 1.8e17 bytes.
    return static_cast<int>((used * 200 + total_bytes) / (total_bytes * 2));
}

}  // namespace tarvenix::platform
