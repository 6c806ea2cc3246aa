#include "engine/utf8_validator.h"

#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#define TARVENIX_UTF8_AVX2 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define TARVENIX_TARGET_AVX2
#else
#define TARVENIX_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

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

// Validates [p, end), which starts at a character boundary. Returns the number of bytes at the end that
// open an unfinished sequence (0 to 3), or -1 when the data is invalid. The portable path.
long validate_scalar(const unsigned char* p, const unsigned char* end) {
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

#ifdef TARVENIX_UTF8_AVX2

// The vector path classifies every byte together with the three before it by table lookups on their
// high and low nibbles, 32 bytes at a time, instead of walking sequence by sequence (the method of
// Keiser and Lemire, "Validating UTF-8 in less than one instruction per byte", 2021). Each bit of the
// tables is one kind of fault, set for the byte pairs that show it.
constexpr std::uint8_t TOO_SHORT = 1 << 0;       // a lead byte followed by ASCII or another lead
constexpr std::uint8_t TOO_LONG = 1 << 1;        // ASCII followed by a continuation byte
constexpr std::uint8_t OVERLONG_3 = 1 << 2;      // E0 80..9F
constexpr std::uint8_t TOO_LARGE = 1 << 3;       // F4 90..BF, or F5..FF followed by 90..BF
constexpr std::uint8_t SURROGATE = 1 << 4;       // ED A0..BF
constexpr std::uint8_t OVERLONG_2 = 1 << 5;      // C0 or C1 followed by a continuation byte
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;  // F5..FF followed by 80..8F
constexpr std::uint8_t OVERLONG_4 = 1 << 6;      // F0 80..8F
constexpr std::uint8_t TWO_CONTS = 1 << 7;       // two continuation bytes (allowed only inside 3 and 4)
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

// By the high nibble of the first byte of a pair.
alignas(16) constexpr std::uint8_t BYTE_1_HIGH[16] = {
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,  // 0xxx: ASCII
    TWO_CONTS,
    TWO_CONTS,
    TWO_CONTS,
    TWO_CONTS,                                            // 10xx: continuation
    TOO_SHORT | OVERLONG_2,                               // 1100
    TOO_SHORT,                                            // 1101
    TOO_SHORT | OVERLONG_3 | SURROGATE,                   // 1110
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,  // 1111
};
// By the low nibble of the first byte.
alignas(16) constexpr std::uint8_t BYTE_1_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // xxxx0000
    CARRY | OVERLONG_2,                            // xxxx0001
    CARRY,
    CARRY,
    CARRY | TOO_LARGE,  // xxxx0100
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,  // xxxx1101
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
};
// By the high nibble of the second byte.
alignas(16) constexpr std::uint8_t BYTE_2_HIGH[16] = {
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,                                                                     // ASCII
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,  // 1000
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                    // 1001
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                     // 1010
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                     // 1011
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,  // 11xx: lead
};

bool cpu_has_avx2() {
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) {
        return false;
    }
    __cpuid(info, 1);
    const bool os_saves_ymm =
        (info[2] & (1 << 27)) != 0 && (info[2] & (1 << 28)) != 0 && (_xgetbv(0) & 0x6) == 0x6;
    if (!os_saves_ymm) {
        return false;
    }
    __cpuidex(info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;  // also checks that the system saves the YMM registers
#endif
}

bool avx2_available() {
    static const bool available = cpu_has_avx2();
    return available;
}

TARVENIX_TARGET_AVX2 inline __m256i table(const std::uint8_t (&values)[16]) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(values)));
}

// The bytes `N` places before each byte of `input`, the first ones taken from the end of `previous`.
template <int N>
TARVENIX_TARGET_AVX2 inline __m256i before(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

struct Avx2Tables {
    __m256i byte_1_high, byte_1_low, byte_2_high, nibble, third_lead, fourth_lead, high_bit, incomplete_limit;
};

TARVENIX_TARGET_AVX2 inline Avx2Tables make_tables() {
    Avx2Tables t;
    t.byte_1_high = table(BYTE_1_HIGH);
    t.byte_1_low = table(BYTE_1_LOW);
    t.byte_2_high = table(BYTE_2_HIGH);
    t.nibble = _mm256_set1_epi8(0x0F);
    t.third_lead = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    t.fourth_lead = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    t.high_bit = _mm256_set1_epi8(static_cast<char>(0x80));
    // A vector ends inside a sequence when its last byte is a lead, its second last opens three or
    // four bytes, or its third last opens four.
    t.incomplete_limit =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    return t;
}

// Nonzero bytes where `input` (preceded by `previous`) is not valid UTF-8.
TARVENIX_TARGET_AVX2 inline __m256i faults(const Avx2Tables& t, __m256i input, __m256i previous) {
    const __m256i prev1 = before<1>(input, previous);
    const __m256i byte_1_high =
        _mm256_shuffle_epi8(t.byte_1_high, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), t.nibble));
    const __m256i byte_1_low = _mm256_shuffle_epi8(t.byte_1_low, _mm256_and_si256(prev1, t.nibble));
    const __m256i byte_2_high =
        _mm256_shuffle_epi8(t.byte_2_high, _mm256_and_si256(_mm256_srli_epi16(input, 4), t.nibble));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
    // The third and fourth bytes of long sequences must be continuations: there, and only there, two
    // continuation bytes in a row are expected, which cancels TWO_CONTS.
    const __m256i third = _mm256_subs_epu8(before<2>(input, previous), t.third_lead);
    const __m256i fourth = _mm256_subs_epu8(before<3>(input, previous), t.fourth_lead);
    const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), t.high_bit);
    return _mm256_xor_si256(must_continue, special);
}

// Validates whole 64-byte steps from `p`, which starts at a character boundary. Returns where it
// stopped; `invalid` tells whether anything before that point is invalid. A sequence may be left open
// at the stopping point: the caller goes on from the last character boundary.
TARVENIX_TARGET_AVX2 const unsigned char* validate_avx2(const unsigned char* p, const unsigned char* end,
                                                        bool& invalid) {
    const Avx2Tables t = make_tables();
    __m256i error = _mm256_setzero_si256();
    __m256i previous = _mm256_setzero_si256();
    __m256i previous_incomplete = _mm256_setzero_si256();
    while (end - p >= 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0) {
            // All ASCII: valid unless the bytes before left a sequence open.
            error = _mm256_or_si256(error, previous_incomplete);
            previous_incomplete = _mm256_setzero_si256();
        } else {
            error = _mm256_or_si256(error, faults(t, first, previous));
            error = _mm256_or_si256(error, faults(t, second, first));
            previous_incomplete = _mm256_subs_epu8(second, t.incomplete_limit);
        }
        previous = second;
        p += 64;
    }
    invalid = _mm256_testz_si256(error, error) == 0;
    return p;
}

#endif  // TARVENIX_UTF8_AVX2

long validate_block(const unsigned char* p, const unsigned char* end) {
#ifdef TARVENIX_UTF8_AVX2
    if (end - p >= 64 && avx2_available()) {
        bool invalid = false;
        const unsigned char* stop = validate_avx2(p, end, invalid);
        if (invalid) {
            return -1;
        }
        // Go on from the last character boundary within the last three bytes: every sequence that
        // starts before it has been checked whole, and one that starts there is checked from its lead.
        p = stop;
        for (int back = 1; back <= 3; ++back) {
            if ((stop[-back] & 0xC0) != 0x80) {
                p = stop - back;
                break;
            }
        }
    }
#endif
    return validate_scalar(p, end);
}

}  // namespace

namespace utf8_detail {

bool is_valid_utf8_scalar(std::string_view text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    return validate_scalar(data, data + text.size()) == 0;
}

bool vector_path_available() {
#ifdef TARVENIX_UTF8_AVX2
    return avx2_available();
#else
    return false;
#endif
}

}  // namespace utf8_detail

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
