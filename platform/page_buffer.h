#pragma once

#include <cstddef>

namespace tarvenix::platform {

// A buffer taken straight from the system's pages and given back to the system when it is destroyed, so
// that large short-lived buffers on many threads do not stay behind in the allocator's per-thread pools.
// Throws std::bad_alloc when the system refuses.
class PageBuffer {
public:
    PageBuffer() = default;
    explicit PageBuffer(std::size_t size);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    void reset();

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tarvenix::platform
