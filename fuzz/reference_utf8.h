#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvenix::fuzz {

// Strict UTF-8 check written the slow, obvious way: decode one code point at a time, then reject
// overlong forms, surrogates and values above U+10FFFF by the decoded value. It shares nothing with the
// engine's validator (no tables of lead bytes, no word-at-a-time scans), so the two can judge each other.
bool reference_utf8_valid(const std::uint8_t* data, std::size_t size);

}  // namespace tarvenix::fuzz
