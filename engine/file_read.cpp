/*
 * Reads files to their end in blocks, so that a read error anywhere is found, and copies the first
 * bytes for format detection on the way. The streaming functions open the file and share one loop,
 * which works in a buffer owned by the calling thread. The holding variant keeps a small file in
 * memory instead and falls back to that loop when the file is empty, too large or refused by the
 * budget. Threads that share a budget coordinate through its atomic counter, and the bytes taken
 * belong to the holder until it is released.
 */
#include "engine/file_read.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/file_reader.h"
#include "platform/per_thread.h"

namespace tarvenix {

FileReadOutcome read_whole_file(const std::filesystem::path& path, const BlockConsumer& block) {
    return read_whole_file(path.c_str(), block);
}

namespace {

struct BlockBuffer {
    std::size_t size = READ_BLOCK_SIZE;
    std::unique_ptr<unsigned char[]> data;  // of `size` bytes, made when first needed
};

// Each thread's buffer, released when the thread ends (platform/per_thread.h says why not `thread_local`).
BlockBuffer& thread_block() {
    // The slot is created once and never deleted, so threads that end during program shutdown can
    // still use it.
    static platform::PerThreadSlot& slot =
        *new platform::PerThreadSlot([](void* block) { delete static_cast<BlockBuffer*>(block); });
    auto* block = static_cast<BlockBuffer*>(slot.get());
    if (block == nullptr) {
        block = new BlockBuffer;
        slot.set(block);
    }
    return *block;
}

unsigned char* block_buffer() {
    BlockBuffer& block = thread_block();
    // The memory is not initialised, so only the bytes a read reports may be used. The pointer
    // holds until this thread changes its block size.
    if (!block.data) {
        block.data.reset(new unsigned char[block.size]);
    }
    return block.data.get();
}

// Reads on to the end of the file, discarding the data: the rest of a read test.
void read_rest(platform::FileReader& file, const std::filesystem::path::value_type* shown_path,
               const CancelCallback& cancel, FileReadOutcome& outcome) {
    unsigned char* buffer = block_buffer();
    const std::size_t block_size = read_block_size();
    std::error_code error;
    // Stops only at a read of zero bytes, because the size seen at opening no longer tells where a
    // grown file ends.
    for (;;) {
        if (cancel && cancel()) {
            outcome.cancelled = true;
            return;
        }
        const std::size_t got = file.read(buffer, block_size, error);
        if (error) {
            outcome.error = platform::describe_file_error(error, shown_path);
            return;
        }
        if (got == 0) {
            return;
        }
    }
}

FileReadOutcome read_opened(platform::FileReader& file, const std::filesystem::path::value_type* shown_path,
                            const BlockConsumer& block, const CancelCallback& cancel) {
    // Asks for the buffer at each use, so a read cancelled before its first block allocates
    // nothing.
    struct {
        unsigned char* get() const { return block_buffer(); }
    } buffer;
    const std::size_t block_size = read_block_size();
    FileReadOutcome outcome;
    std::error_code error;
    // An empty std::function counts as false here; calling one would throw std::bad_function_call.
    bool wants_more = static_cast<bool>(block);
    bool first = true;
    // A short read that reaches the size the file had when it was opened is its end: the read that would
    // only say so is saved (most files take one read).
    const std::uint64_t size_at_open = file.size_at_open();
    std::uint64_t total = 0;
    for (;;) {
        if (cancel && cancel()) {
            outcome.cancelled = true;
            return outcome;
        }
        const std::size_t got = file.read(buffer.get(), block_size, error);
        if (error) {
            outcome.error = platform::describe_file_error(error, shown_path);
            return outcome;
        }
        if (got == 0) {
            return outcome;
        }
        if (first) {
            first = false;
            outcome.header_size = std::min(IMAGE_HEADER_BYTES, got);
            std::memcpy(outcome.header_bytes.data(), buffer.get(), outcome.header_size);
            if (got == block_size) {
                file.advise_sequential();  // a large file: worth a longer read-ahead; small ones skip the
                                           // call
            }
        } else if (outcome.header_size < IMAGE_HEADER_BYTES) {
            // A first read that came back short (a network file): top the header up.
            const std::size_t take = std::min(IMAGE_HEADER_BYTES - outcome.header_size, got);
            // If the first read gave 10 bytes and this one gives 500, 22 are appended to reach 32.
            std::memcpy(outcome.header_bytes.data() + outcome.header_size, buffer.get(), take);
            outcome.header_size += take;
        }
        // After its first false the consumer is not called again, but the loop goes on so that
        // later errors still surface.
        if (wants_more) {
            wants_more = block(buffer.get(), got);
        }
        total += got;
        // Both conditions matter: a short read alone can happen in the middle of a file. With 1
        // MiB blocks, a 1.5 MiB file ends after two reads, while one of exactly 1 MiB needs a
        // second read that returns 0. A file whose size has changed since opening normally runs on
        // to that zero read as well.
        if (got < block_size && total == size_at_open) {
            return outcome;
        }
    }
}

FileReadOutcome open_failed(const std::error_code& error,
                            const std::filesystem::path::value_type* shown_path) {
    FileReadOutcome outcome;
    outcome.error = platform::describe_file_error(error, shown_path);
    outcome.special = platform::is_special_file_error(error);
    return outcome;
}

}  // namespace

void set_read_block_size(std::size_t bytes) {
    bytes = std::clamp(bytes, MIN_READ_BLOCK_SIZE, READ_BLOCK_SIZE);
    BlockBuffer& block = thread_block();
    // The old buffer is dropped only on a real change, and the next read allocates the new one.
    // This must not be called from a block consumer: the data it was given lies in that buffer,
    // and the running loop keeps the block size it started with.
    if (block.size != bytes) {
        block.size = bytes;
        block.data.reset();
    }
}

std::size_t read_block_size() {
    return thread_block().size;
}

FileReadOutcome read_whole_file(const std::filesystem::path::value_type* native_path,
                                const BlockConsumer& block) {
    platform::FileReader file;
    std::error_code error;
    if (!file.open(native_path, error)) {
        return open_failed(error, native_path);
    }
    // Reads by path pass no cancel callback, so they run until the end or an error.
    return read_opened(file, native_path, block, {});
}

FileReadOutcome read_whole_file_in(const platform::FolderHandle& folder,
                                   const std::filesystem::path::value_type* name,
                                   const std::filesystem::path::value_type* shown_path,
                                   const BlockConsumer& block, const CancelCallback& cancel) {
    platform::FileReader file;
    std::error_code error;
    if (!file.open_in(folder, name, error)) {
        return open_failed(error, shown_path);
    }
    return read_opened(file, shown_path, block, cancel);
}

bool ReadBudget::try_take(std::size_t bytes) {
    std::size_t left = left_.load(std::memory_order_relaxed);
    // A failed exchange reloads the counter and the test runs again, so it cannot wrap below zero.
    // With 10 left and two threads asking for 6, one leaves 4 and the other then gets false.
    // Relaxed order is enough because the counter guards no other data.
    while (left >= bytes) {
        if (left_.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void HeldFile::release() {
    if (budget_ != nullptr) {
        // The buffer's size goes back rather than size_, which is lowered when the file proves
        // shorter than expected. Clearing the pointer makes a second release harmless.
        budget_->give_back(data_.size());
        budget_ = nullptr;
    }
    data_.reset();
    size_ = 0;
}

FileReadOutcome read_whole_file_holding(const platform::FolderHandle& folder,
                                        const std::filesystem::path::value_type* name,
                                        const std::filesystem::path::value_type* shown_path,
                                        const CancelCallback& cancel, ReadBudget* budget, HeldFile& held) {
    // A reused holder returns its earlier share before it asks for a new one.
    held.release();
    platform::FileReader file;
    std::error_code error;
    if (!file.open_in(folder, name, error)) {
        return open_failed(error, shown_path);
    }
    const std::uint64_t size = file.size(error);
    // The budget is asked last, so bytes are taken only once every other condition for holding the
    // file is met.
    if (error || size > WHOLE_READ_LIMIT || size == 0 ||
        (budget != nullptr && !budget->try_take(static_cast<std::size_t>(size)))) {
        return read_opened(file, shown_path, {}, cancel);  // streamed, as any other file
    }
    held.size_ = static_cast<std::size_t>(size);
    try {
        held.data_ = platform::PageBuffer(held.size_);
    } catch (...) {
        // The holder does not know the budget yet, so its release would return nothing; the share
        // is given back by hand. Setting budget_ only after the allocation keeps it from being
        // returned twice.
        if (budget != nullptr) {
            budget->give_back(held.size_);
        }
        throw;
    }
    held.budget_ = budget;

    FileReadOutcome outcome;
    std::size_t total = 0;
    while (total < held.size_) {
        if (cancel && cancel()) {
            held.release();
            outcome.cancelled = true;
            return outcome;
        }
        // The cap at the remaining bytes keeps the last read inside the buffer.
        const std::size_t got =
            file.read(held.data_.data() + total, std::min(read_block_size(), held.size_ - total), error);
        if (error) {
            held.release();
            outcome.error = platform::describe_file_error(error, shown_path);
            return outcome;
        }
        if (got == 0) {
            break;  // shorter than it was when opened: what was read is the file
        }
        total += got;
    }
    if (total == held.size_) {
        // The end must be seen, as by every read test; data beyond the size at opening means the file grew.
        const std::size_t beyond = file.read(block_buffer(), read_block_size(), error);
        if (error) {
            held.release();
            outcome.error = platform::describe_file_error(error, shown_path);
            return outcome;
        }
        // The kept bytes are no longer the whole file, so they are dropped; reading continues
        // after the block just consumed, only to test the rest.
        if (beyond > 0) {
            held.release();
            read_rest(file, shown_path, cancel, outcome);
            return outcome;
        }
    }
    // For a file of 5000 bytes at opening that ended after 3000, size_ becomes 3000 and the unread
    // tail of the buffer is never reported as data.
    held.size_ = total;
    outcome.header_size = std::min(IMAGE_HEADER_BYTES, total);
    std::memcpy(outcome.header_bytes.data(), held.data_.data(), outcome.header_size);
    return outcome;
}

}  // namespace tarvenix
