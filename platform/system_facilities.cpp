/*
 * Turns a bit mask into drive names, bit 0 being "A:" and bit 25 "Z:"; binary 1100 gives "C:" and
 * "D:", and no match gives "C:".
 */
#include "platform/system_facilities.h"

namespace tarvenix::platform {

std::vector<std::string> drives_from_mask(std::uint32_t mask) {
    std::vector<std::string> drives;
    for (int bit = 0; bit < 26; ++bit) {
        if ((mask & (std::uint32_t{1} << bit)) != 0) {
            drives.push_back(std::string(1, static_cast<char>('A' + bit)) + ":");
        }
    }
    if (drives.empty()) {
        drives.push_back("C:");
    }
    return drives;
}

}  // namespace tarvenix::platform
