#include "engine/utf8_validator.h"

#include <cstring>

namespace tarvenix {

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

// Length of the sequence a lead byte opens; 0 for bytes that can never start one (80..C1, F5..FF).
constexpr int sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    if (lead < 0xF5) {
        return 4;
    }
    return 0;
}

// The allowed range of the byte after a lead byte; the later bytes are always 80..BF. This is what
// rules out overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
constexpr bool second_byte_ok(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return second >= 0x80 && second <= 0xBF;
    }
}

enum class Scan { complete, incomplete, invalid };

// Checks the sequence at `p`, of which `available` bytes are present.
inline Scan check_sequence(const unsigned char* p, std::size_t available, int length) {
    if (available >= 2 && !second_byte_ok(p[0], p[1])) {
        return Scan::invalid;
    }
    const std::size_t present = available < static_cast<std::size_t>(length) ? available : length;
    for (std::size_t i = 2; i < present; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return Scan::invalid;
        }
    }
    return present < static_cast<std::size_t>(length) ? Scan::incomplete : Scan::complete;
}

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Validates [p, end). Returns the number of bytes at the end that open an unfinished sequence
// (0 to 3), or -1 when the data is invalid.
long validate_block(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        // Whole words of ASCII at a time: text is mostly ASCII, and this loop is where the time goes.
        while (end - p >= 32) {
            if (((load64(p) | load64(p + 8) | load64(p + 16) | load64(p + 24)) & HIGH_BITS) != 0) {
                break;
            }
            p += 32;
        }
        while (end - p >= 8 && (load64(p) & HIGH_BITS) == 0) {
            p += 8;
        }
        // Then byte by byte until the next ASCII run.
        while (p < end) {
            const unsigned char lead = *p;
            if (lead < 0x80) {
                ++p;
                if (end - p >= 8 && (load64(p) & HIGH_BITS) == 0) {
                    break;
                }
                continue;
            }
            const int length = sequence_length(lead);
            if (length == 0) {
                return -1;
            }
            const std::size_t available = static_cast<std::size_t>(end - p);
            switch (check_sequence(p, available, length)) {
                case Scan::invalid:
                    return -1;
                case Scan::incomplete:
                    return static_cast<long>(available);
                case Scan::complete:
                    p += length;
                    break;
            }
        }
    }
    return 0;
}

}  // namespace

bool Utf8Validator::feed(const unsigned char* data, std::size_t size) {
    if (!valid_) {
        return false;
    }
    if (pending_size_ > 0) {
        // Complete the sequence left open by the previous block before the fast path takes over.
        const int length = sequence_length(pending_[0]);
        while (pending_size_ < static_cast<std::size_t>(length) && size > 0) {
            pending_[pending_size_++] = *data++;
            --size;
        }
        switch (check_sequence(pending_, pending_size_, length)) {
            case Scan::invalid:
                valid_ = false;
                return false;
            case Scan::incomplete:
                return true;
            case Scan::complete:
                pending_size_ = 0;
                break;
        }
    }
    const long open = validate_block(data, data + size);
    if (open < 0) {
        valid_ = false;
        return false;
    }
    pending_size_ = static_cast<std::size_t>(open);
    std::memcpy(pending_, data + size - pending_size_, pending_size_);
    return true;
}

bool is_valid_utf8(std::string_view text) {
    Utf8Validator validator;
    validator.feed(text);
    return validator.finish();
}

}  // namespace tarvenix
