/*
 * Gives the SpecialFile kinds an error category of their own, so the refusal of a pipe or device
 * travels as an ordinary std::error_code and can still be told from a system error.
 */
#include "platform/file_reader.h"

namespace tarvenix::platform {

namespace {

class SpecialFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "special-file"; }
    std::string message(int value) const override {
        switch (static_cast<SpecialFile>(value)) {
            case SpecialFile::fifo:
                return "Not a regular file (a named pipe), not read";
            case SpecialFile::socket:
                return "Not a regular file (a socket), not read";
            case SpecialFile::character_device:
            case SpecialFile::block_device:
                return "Not a regular file (a device), not read";
            case SpecialFile::other:
                break;
        }
        // Reached by SpecialFile::other and by values outside the enumeration.
        return "Not a regular file, not read";
    }
};

}  // namespace

const std::error_category& special_file_category() {
    // Error categories compare by address, so is_special_file_error relies on this being the one
    // instance.
    static const SpecialFileCategory category;
    return category;
}

std::error_code make_error_code(SpecialFile kind) {
    return {static_cast<int>(kind), special_file_category()};
}

bool is_special_file_error(const std::error_code& error) {
    return error.category() == special_file_category();
}

}  // namespace tarvenix::platform
