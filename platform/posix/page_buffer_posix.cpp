/*
 * Maps private, zero-filled pages straight from the system. Size 0 maps nothing, a refused mapping
 * throws std::bad_alloc, and reset unmaps once however often it is called.
 */
#include <sys/mman.h>

#include <new>

#include "platform/page_buffer.h"

namespace tarvenix::platform {

PageBuffer::PageBuffer(std::size_t size) {
    if (size == 0) {
        return;
    }
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<unsigned char*>(pages);
    size_ = size;
}

void PageBuffer::reset() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace tarvenix::platform
