#include "engine/file_read.h"

#include <memory>

#include "platform/file_reader.h"

namespace tarvenix {

FileReadOutcome read_whole_file(const std::filesystem::path& path, const BlockConsumer& block) {
    thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[READ_BLOCK_SIZE]);
    FileReadOutcome outcome;
    platform::FileReader file;
    std::error_code error;
    if (!file.open(path, error)) {
        outcome.error = platform::describe_file_error(error, path);
        return outcome;
    }
    bool wants_more = static_cast<bool>(block);
    for (;;) {
        const std::size_t got = file.read(buffer.get(), READ_BLOCK_SIZE, error);
        if (error) {
            outcome.error = platform::describe_file_error(error, path);
            return outcome;
        }
        if (got == 0) {
            return outcome;
        }
        if (outcome.header.size() < IMAGE_HEADER_BYTES) {
            const std::size_t take = std::min(IMAGE_HEADER_BYTES - outcome.header.size(), got);
            outcome.header.append(reinterpret_cast<const char*>(buffer.get()), take);
        }
        if (wants_more) {
            wants_more = block(buffer.get(), got);
        }
    }
}

}  // namespace tarvenix
