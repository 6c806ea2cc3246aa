/*
 * Turns a child's raw output bytes into UTF-8 when their encoding is not known in advance. Bytes
 * collect in held_ until detect_output_encoding gives a guess; decide() then sets encoding_,
 * creates one of the two decoders and feeds it the held bytes after any byte-order mark. Later
 * pieces go straight to that decoder, and the choice is not revisited. finish() comes last: it
 * forces a decision if none was made and flushes what the decoder still carries.
 */
#include "engine/command_output.h"

#include <algorithm>
#include <utility>

namespace tarvenix {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
// Bytes that must have arrived before the encoding is judged without a byte-order mark (unless the
// stream ends or goes quiet first): enough units for the share of zero bytes to mean something, few
// enough that the first line still reaches the log at once.
constexpr std::size_t DECISION_BYTES = 32;
constexpr std::size_t MIN_UNITS = 2;

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<OutputEncodingGuess> detect_output_encoding(std::string_view first_bytes, bool complete) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(first_bytes[i]); };
    if (first_bytes.size() >= 2) {
        if (byte(0) == 0xFF && byte(1) == 0xFE) {
            return OutputEncodingGuess{OutputEncoding::utf16le, 2};
        }
        if (byte(0) == 0xFE && byte(1) == 0xFF) {
            return OutputEncodingGuess{OutputEncoding::utf16be, 2};
        }
    }
    // The marks are tested before this wait because two bytes are enough for them; without a mark,
    // a short start stays undecided until more arrives.
    if (!complete && first_bytes.size() < DECISION_BYTES) {
        return std::nullopt;
    }
    const std::string_view sample = first_bytes.substr(0, std::min(first_bytes.size(), OUTPUT_SAMPLE_BYTES));
    const std::size_t units = sample.size() / 2;
    if (units < MIN_UNITS) {
        return OutputEncodingGuess{};
    }
    std::size_t zero_high = 0;  // odd offsets
    std::size_t zero_low = 0;   // even offsets
    for (std::size_t i = 0; i < units; ++i) {
        zero_low += byte(2 * i) == 0 ? 1 : 0;
        zero_high += byte(2 * i + 1) == 0 ? 1 : 0;
    }
    // Cross-multiplied to stay in whole numbers. With 32 bytes there are 16 units, so at least 12
    // need a zero high byte and at most 2 may have a zero low byte.
    if (zero_high * 4 >= units * 3 && zero_low * 8 <= units) {
        return OutputEncodingGuess{OutputEncoding::utf16le, 0};
    }
    return OutputEncodingGuess{};
}

void Utf16Decoder::put_unit(std::string& out, char16_t unit) {
    if (high_ != 0) {
        if (is_low_surrogate(unit)) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t point = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) +
                                   (static_cast<char32_t>(unit) - 0xDC00);
            high_ = 0;
            platform::append_utf8(out, point);
            return;
        }
        // The waiting surrogate found no partner. It is replaced, and the current unit is then
        // judged on its own below, since it may be plain text or start a new pair.
        high_ = 0;
        platform::append_utf8(out, REPLACEMENT);
    }
    if (is_high_surrogate(unit)) {
        high_ = unit;
    } else if (is_low_surrogate(unit)) {
        platform::append_utf8(out, REPLACEMENT);
    } else {
        platform::append_utf8(out, unit);
    }
}

std::string Utf16Decoder::decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const auto unit_of = [this](unsigned char first, unsigned char second) {
        return big_endian_ ? static_cast<char16_t>((first << 8) | second)
                           : static_cast<char16_t>((second << 8) | first);
    };
    // Completing the split unit uses up the first new byte, so the loop starts at 1 and the
    // remaining pairs stay aligned.
    if (!carry_.empty() && !bytes.empty()) {
        put_unit(out, unit_of(static_cast<unsigned char>(carry_[0]), static_cast<unsigned char>(bytes[0])));
        carry_.clear();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) {
        put_unit(out,
                 unit_of(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])));
    }
    if (i < bytes.size()) {
        carry_.assign(1, bytes[i]);
    }
    return out;
}

std::string Utf16Decoder::finish() {
    std::string out;
    // Both leftovers can exist at once: a high surrogate followed by a lone byte yields two
    // replacement characters.
    if (high_ != 0) {
        high_ = 0;
        platform::append_utf8(out, REPLACEMENT);
    }
    if (!carry_.empty()) {
        carry_.clear();
        platform::append_utf8(out, REPLACEMENT);
    }
    return out;
}

CommandOutputDecoder::CommandOutputDecoder(std::string console_encoding)
    : console_encoding_(std::move(console_encoding)) {}

CommandOutputDecoder::~CommandOutputDecoder() = default;

std::optional<OutputEncoding> CommandOutputDecoder::encoding() const {
    return encoding_;
}

// Call only after decide() has created a decoder; before that both are empty.
std::string CommandOutputDecoder::decode_known(std::string_view bytes) {
    return utf16_ ? utf16_->decode(bytes) : console_->decode(bytes);
}

std::string CommandOutputDecoder::decide(bool complete) {
    const auto guess = detect_output_encoding(held_, complete);
    if (!guess) {
        return {};
    }
    encoding_ = guess->encoding;
    if (guess->encoding == OutputEncoding::console) {
        console_ = std::make_unique<platform::TextDecoder>(console_encoding_);
    } else {
        utf16_.emplace(guess->encoding == OutputEncoding::utf16be);
    }
    // The bytes move into a local because the view passed on must stay valid throughout the
    // decoding.
    const std::string held = std::exchange(held_, {});
    return decode_known(std::string_view(held).substr(guess->bom_size));
}

std::string CommandOutputDecoder::decode(std::string_view bytes) {
    if (encoding_) {
        return decode_known(bytes);
    }
    held_.append(bytes);
    return decide(false);
}

std::string CommandOutputDecoder::settle() {
    // Fewer bytes than the smallest sample say nothing yet; they wait for more or for the end.
    if (encoding_ || held_.size() < 2 * MIN_UNITS) {
        return {};
    }
    return decide(true);
}

std::string CommandOutputDecoder::finish() {
    // Even a run without output goes through decide(true), which then picks the console decoder,
    // so console_ is set for the next line.
    std::string out = encoding_ ? std::string() : decide(true);
    out += utf16_ ? utf16_->finish() : console_->finish();
    return out;
}

}  // namespace tarvenix
