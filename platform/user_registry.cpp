#include "platform/user_registry.h"

namespace tarvenix::platform {

std::string UserRegistry::full_name(const std::string& key) const {
    if (base_.empty()) {
        return key;
    }
    if (key.empty()) {
        return base_;
    }
    return base_ + "\\" + key;
}

}  // namespace tarvenix::platform
