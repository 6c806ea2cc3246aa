#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarvenix::platform {

// The line ending text files and child-process input use on this platform ("\r\n" on Windows).
#ifdef _WIN32
inline constexpr std::string_view PLATFORM_LINE_END = "\r\n";
#else
inline constexpr std::string_view PLATFORM_LINE_END = "\n";
#endif

// Decodes a byte stream in a console encoding ("cp850", "utf-8", ...) to UTF-8, piece by piece: a
// character split across two pieces is decoded once both have arrived, and every byte sequence that is
// not valid in the encoding becomes U+FFFD. Never throws on data. An encoding the platform does not know
// is decoded as UTF-8 (iconv on POSIX, MultiByteToWideChar on Windows).
class TextDecoder {
public:
    explicit TextDecoder(const std::string& encoding);
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;
    ~TextDecoder();

    std::string decode(std::string_view bytes);
    // The end of the stream: an unfinished sequence left over becomes U+FFFD.
    std::string finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Encodes UTF-8 text in a console encoding; characters it cannot hold become '?'.
std::string encode_text(std::string_view utf8, const std::string& encoding);

// Turns each line feed into the platform's line ending.
std::string to_platform_line_ends(std::string_view text);

// True for letters and digits of any script (Unicode letters and numbers).
bool is_letter_or_digit(char32_t code_point);

// Lenient UTF-8 decoding shared by the platform decoders: each invalid or cut-off sequence (overlong
// forms, surrogates, values above U+10FFFF) becomes U+FFFD. `pending` carries an unfinished sequence
// from one call to the next; pass final=true at the end of the stream.
std::string decode_utf8_lenient(std::string& pending, std::string_view bytes, bool final);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tarvenix::platform
