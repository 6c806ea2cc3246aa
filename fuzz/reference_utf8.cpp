#include "fuzz/reference_utf8.h"

namespace tarvenix::fuzz {

bool reference_utf8_valid(const std::uint8_t* data, std::size_t size) {
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;  // the least value that needs this many bytes
    int continuations = 0;       // still expected for the current code point
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (continuations == 0) {
            if (byte < 0x80) {
                continue;
            }
            if ((byte & 0xE0) == 0xC0) {
                code = byte & 0x1Fu;
                continuations = 1;
                smallest = 0x80;
            } else if ((byte & 0xF0) == 0xE0) {
                code = byte & 0x0Fu;
                continuations = 2;
                smallest = 0x800;
            } else if ((byte & 0xF8) == 0xF0) {
                code = byte & 0x07u;
                continuations = 3;
                smallest = 0x10000;
            } else {
                return false;  // a continuation byte with no lead, or F8..FF
            }
            continue;
        }
        if ((byte & 0xC0) != 0x80) {
            return false;
        }
        code = (code << 6) | (byte & 0x3Fu);
        if (--continuations == 0) {
            if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                return false;
            }
        }
    }
    return continuations == 0;  // the text must not end inside a sequence
}

}  // namespace tarvenix::fuzz
