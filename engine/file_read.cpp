/*
 * Reads a file from start to end in blocks, keeping its leading bytes and passing the data to an
 * optional consumer. Both ways of opening, by path or by name within an open folder, lead into one
 * shared read loop. Failures are returned in the outcome as a description, and only a failed open
 * can also mark the file as special.
 */
#include "engine/file_read.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/file_reader.h"

namespace tarvenix {

FileReadOutcome read_whole_file(const std::filesystem::path& path, const BlockConsumer& block) {
    return read_whole_file(path.c_str(), block);
}

namespace {

FileReadOutcome read_opened(platform::FileReader& file, const std::filesystem::path::value_type* shown_path,
                            const BlockConsumer& block, const CancelCallback& cancel) {
    // One buffer per thread, reused by later calls. A consumer must copy what it wants to keep,
    // and must not start another of these reads on the same thread, which would overwrite its
    // block.
    thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[READ_BLOCK_SIZE]);
    FileReadOutcome outcome;
    std::error_code error;
    bool wants_more = static_cast<bool>(block);
    bool first = true;
    for (;;) {
        // Asked before each read, so a stop takes effect between blocks. The outcome then carries
        // no error, and any header bytes gathered so far remain.
        if (cancel && cancel()) {
            outcome.cancelled = true;
            return outcome;
        }
        const std::size_t got = file.read(buffer.get(), READ_BLOCK_SIZE, error);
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
            if (got == READ_BLOCK_SIZE) {
                file.advise_sequential();  // a large file: worth a longer read-ahead; small ones skip the
                                           // call
            }
        } else if (outcome.header_size < IMAGE_HEADER_BYTES) {
            // A first read that came back short (a network file): top the header up.
            const std::size_t take = std::min(IMAGE_HEADER_BYTES - outcome.header_size, got);
            // Appends after the bytes already held: if the first read gave 4, these go in from
            // offset 4, and take keeps the copy within the header's size.
            std::memcpy(outcome.header_bytes.data() + outcome.header_size, buffer.get(), take);
            outcome.header_size += take;
        }
        if (wants_more) {
            // A consumer that returns false is not called again, but the loop reads on to the end,
            // so later read errors are still reported.
            wants_more = block(buffer.get(), got);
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

FileReadOutcome read_whole_file(const std::filesystem::path::value_type* native_path,
                                const BlockConsumer& block) {
    platform::FileReader file;
    std::error_code error;
    if (!file.open(native_path, error)) {
        return open_failed(error, native_path);
    }
    return read_opened(file, native_path, block, {});
}

// The file is opened by name relative to the folder, while error messages use shown_path, so the
// caller can give a fuller path for display.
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

}  // namespace tarvenix
