// check_text on arbitrary bytes, judged by a reference validator written separately for this target.
// The engine's streaming validator is also fed the same bytes one at a time and in uneven pieces, since a
// file larger than one read block reaches it split wherever the block ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_checks.h"
#include "engine/utf8_validator.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_utf8.h"

namespace {

using tarvenix::Utf8Validator;

bool feed_one_at_a_time(const std::uint8_t* data, std::size_t size) {
    Utf8Validator validator;
    for (std::size_t i = 0; i < size; ++i) {
        validator.feed(data + i, 1);
    }
    return validator.finish();
}

// Piece lengths from a small generator seeded by the input, so a given input always splits the same way.
bool feed_in_pieces(const std::uint8_t* data, std::size_t size) {
    std::uint32_t state = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        state = (state ^ data[i]) * 16777619u;
    }
    Utf8Validator validator;
    std::size_t at = 0;
    while (at < size) {
        state = state * 1664525u + 1013904223u;
        std::size_t piece = (state >> 24) % 13;  // 0 to 12 bytes; empty pieces must be harmless too
        if (piece > size - at) {
            piece = size - at;
        }
        validator.feed(data + at, piece);
        at += piece;
    }
    return validator.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvenix;
    static const auto text_file = fuzz::scratch_folder() / "input.txt";
    const bool expected = fuzz::reference_utf8_valid(data, size);

    fuzz::write_input(text_file, data, size);
    const auto message = check_text(text_file);
    if (expected && message) {
        fuzz::fail("check_text rejected valid UTF-8: " + *message);
    }
    if (!expected && message != std::string(TEXT_NOT_UTF8)) {
        fuzz::fail("check_text accepted invalid UTF-8 or gave another message: " + message.value_or("<none>"));
    }
    if (is_valid_utf8(std::string_view(reinterpret_cast<const char*>(data), size)) != expected) {
        fuzz::fail("is_valid_utf8 disagrees with the reference validator");
    }
    if (feed_one_at_a_time(data, size) != expected) {
        fuzz::fail("Utf8Validator fed one byte at a time disagrees with the reference validator");
    }
    if (feed_in_pieces(data, size) != expected) {
        fuzz::fail("Utf8Validator fed in uneven pieces disagrees with the reference validator");
    }
    return 0;
}
