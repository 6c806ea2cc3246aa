#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_text.h"

namespace tarvenix {

// How a child wrote its output. Most console tools write in the console's code page, but some (the
// system file checker among them) write UTF-16LE when their output is redirected, and standard output
// and error share one pipe, so the bytes themselves have to tell.
enum class OutputEncoding { console, utf16le, utf16be };

struct OutputEncodingGuess {
    OutputEncoding encoding = OutputEncoding::console;
    std::size_t bom_size = 0;  // bytes of a byte-order mark at the start, to be skipped
};

// How many of the first bytes detect_output_encoding looks at.
inline constexpr std::size_t OUTPUT_SAMPLE_BYTES = 512;

// Judges the encoding from the first bytes of a run's output (only the first OUTPUT_SAMPLE_BYTES are
// looked at). A byte-order mark FF FE or FE FF decides at once. Without one the text is UTF-16LE when it
// holds at least two whole 16-bit units, at least three quarters of them with a zero high byte (the odd
// offsets) and at most one in eight with a zero low byte (an even offset): text in the Latin scripts,
// which is all the tools print. Anything else is in the console encoding, so a stray zero in binary-ish
// output changes nothing. Answers nothing while `complete` is false and too few bytes have arrived to
// tell; with `complete` (the stream ended, or the child went quiet) it always answers.
std::optional<OutputEncodingGuess> detect_output_encoding(std::string_view first_bytes, bool complete);

// Decodes UTF-16 (little or big endian) to UTF-8 piece by piece: a unit or a surrogate pair split across
// pieces is decoded once whole, and an unpaired surrogate or a lone last byte becomes U+FFFD.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}

    std::string decode(std::string_view bytes);
    std::string finish();

private:
    void put_unit(std::string& out, char16_t unit);

    bool big_endian_;
    std::string carry_;  // the first byte of a unit whose second byte has not arrived
    char16_t high_ = 0;  // a high surrogate waiting for its low one
};

// The decoder of a run's output: holds back the first bytes until detect_output_encoding can tell
// (at most a few dozen, or until the child goes quiet), then decodes UTF-16 itself and hands anything
// else to the console decoder of the platform.
class CommandOutputDecoder {
public:
    explicit CommandOutputDecoder(std::string console_encoding);
    CommandOutputDecoder(const CommandOutputDecoder&) = delete;
    CommandOutputDecoder& operator=(const CommandOutputDecoder&) = delete;
    ~CommandOutputDecoder();

    std::string decode(std::string_view bytes);
    // The child has gone quiet (a question waiting for its answer): decide with the bytes held back so
    // far, if there are enough to judge (two units), and return their text. Nothing changes once the
    // encoding is known.
    std::string settle();
    std::string finish();

    // The encoding decided on, or nothing while the first bytes are still held back.
    std::optional<OutputEncoding> encoding() const;

private:
    std::string decide(bool complete);
    std::string decode_known(std::string_view bytes);

    std::string console_encoding_;
    std::string held_;
    std::optional<OutputEncoding> encoding_;
    std::unique_ptr<platform::TextDecoder> console_;
    std::optional<Utf16Decoder> utf16_;
};

}  // namespace tarvenix
