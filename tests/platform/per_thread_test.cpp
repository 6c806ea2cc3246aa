#include "platform/per_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tarvenix::platform {
namespace {

std::atomic<int> released_sum{0};
std::atomic<int> released_count{0};

void release_counter(void* value) {
    released_sum += *static_cast<int*>(value);
    ++released_count;
    delete static_cast<int*>(value);
}

// Each thread sees only its own pointer, and each pointer set is released once, when its thread ends;
// a thread that set nothing releases nothing.
TEST(PerThreadSlot, EachThreadsValueIsItsOwnAndReleasedOnceWhenItEnds) {
    static PerThreadSlot& slot = *new PerThreadSlot(&release_counter);
    released_sum = 0;
    released_count = 0;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 1; i <= 8; ++i) {
        threads.emplace_back([i, &wrong] {
            if (slot.get() != nullptr) {
                ++wrong;
            }
            if (i % 4 == 0) {
                return;  // never sets a value
            }
            slot.set(new int(i));
            std::this_thread::yield();
            if (*static_cast<int*>(slot.get()) != i) {
                ++wrong;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(released_count, 6);
    EXPECT_EQ(released_sum, 1 + 2 + 3 + 5 + 6 + 7);
    EXPECT_EQ(slot.get(), nullptr);
}

}  // namespace
}  // namespace tarvenix::platform
