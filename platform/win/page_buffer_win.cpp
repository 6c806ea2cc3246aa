/*
 * Takes a buffer's memory straight from VirtualAlloc as zero-filled pages; a refused allocation
 * throws std::bad_alloc.
 */
#include <windows.h>

#include <new>

#include "platform/page_buffer.h"

namespace tarvenix::platform {

PageBuffer::PageBuffer(std::size_t size) {
    // VirtualAlloc refuses zero bytes, so an empty buffer owns no pages.
    if (size == 0) {
        return;
    }
    void* pages = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<unsigned char*>(pages);
    size_ = size;
}

void PageBuffer::reset() {
    if (data_ != nullptr) {
        ::VirtualFree(data_, 0, MEM_RELEASE);
        // Makes a second reset do nothing.
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace tarvenix::platform
