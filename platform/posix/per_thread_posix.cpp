/*
 * Wraps one pthread key: each thread sees its own value, null until it sets one. At thread exit
 * release, if given, runs for a value that is not null.
 */
#include <pthread.h>

#include <stdexcept>

#include "platform/per_thread.h"

namespace tarvenix::platform {

PerThreadSlot::PerThreadSlot(Release release) {
    pthread_key_t key{};
    if (::pthread_key_create(&key, release) != 0) {
        throw std::runtime_error("no thread-specific storage key is left");
    }
    key_ = static_cast<unsigned long>(key);
}

void* PerThreadSlot::get() const {
    return ::pthread_getspecific(static_cast<pthread_key_t>(key_));
}

void PerThreadSlot::set(void* value) {
    ::pthread_setspecific(static_cast<pthread_key_t>(key_), value);
}

}  // namespace tarvenix::platform
