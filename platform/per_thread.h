#pragma once

namespace tarvenix::platform {

// One pointer per thread, with a function that releases a thread's pointer when that thread ends (never
// called for a null one). This stands in for a `thread_local` object with a destructor: MinGW's run of
// such destructors at thread exit frees its own records twice once the program loads a DLL built with
// MinGW (libdeflate, zlib, Qt), and the heap breaks when a worker thread ends. POSIX: a pthread key;
// Windows: a fiber-local slot, whose callback the system runs at thread exit.
// A slot lives as long as the program: make it once (a function-local static) and never destroy it.
class PerThreadSlot {
public:
    using Release = void (*)(void*);
    explicit PerThreadSlot(Release release);
    PerThreadSlot(const PerThreadSlot&) = delete;
    PerThreadSlot& operator=(const PerThreadSlot&) = delete;

    // This thread's pointer, null until set on this thread.
    void* get() const;
    // Sets this thread's pointer (the previous one is not released).
    void set(void* value);

private:
    unsigned long key_ = 0;
};

}  // namespace tarvenix::platform
