#include <windows.h>

#include <stdexcept>

#include "platform/per_thread.h"

namespace tarvenix::platform {

PerThreadSlot::PerThreadSlot(Release release) {
    // The callback has the system's calling convention; on x64 it is the one of `release`.
    const DWORD index = ::FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(release));
    if (index == FLS_OUT_OF_INDEXES) {
        throw std::runtime_error("no fiber-local storage slot is left");
    }
    key_ = index;
}

void* PerThreadSlot::get() const {
    return ::FlsGetValue(static_cast<DWORD>(key_));
}

void PerThreadSlot::set(void* value) {
    ::FlsSetValue(static_cast<DWORD>(key_), value);
}

}  // namespace tarvenix::platform
