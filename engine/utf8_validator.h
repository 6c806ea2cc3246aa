#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvenix {

// Strict UTF-8 validation fed in blocks of any size: overlong forms, encoded surrogates, code points
// above U+10FFFF and stray continuation bytes are invalid; a sequence split between two blocks is not.
// A sequence still open when finish() is called (the text ended inside it) is invalid.
class Utf8Validator {
public:
    // False once the bytes seen so far cannot be valid UTF-8; later calls keep answering false.
    bool feed(const unsigned char* data, std::size_t size);
    bool feed(std::string_view text) {
        return feed(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    bool finish() const { return valid_ && pending_size_ == 0; }
    bool valid() const { return valid_; }

private:
    bool valid_ = true;
    unsigned char pending_[4] = {};
    std::size_t pending_size_ = 0;
};

// Whole-buffer form.
bool is_valid_utf8(std::string_view text);

}  // namespace tarvenix
