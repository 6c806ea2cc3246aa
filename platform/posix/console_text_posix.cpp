#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/console_text.h"

namespace tarvenix::platform {

namespace {

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

const char REPLACEMENT_UTF8[] = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence that starts with `byte` (1 for anything that is not a lead byte).
std::size_t utf8_sequence_length(unsigned char byte) {
    if (byte >= 0xF0 && byte <= 0xF4) {
        return 4;
    }
    if (byte >= 0xE0) {
        return byte <= 0xEF ? 3 : 1;
    }
    if (byte >= 0xC2) {
        return 2;
    }
    return 1;
}

}  // namespace

struct TextDecoder::Impl {
    iconv_t converter = NO_CONVERTER;
    std::string pending;  // bytes of a character not yet complete

    std::string convert(bool final) {
        std::string out;
        std::size_t start = 0;
        while (start < pending.size()) {
            char* in = pending.data() + start;
            std::size_t in_left = pending.size() - start;
            char buffer[4096];
            char* out_ptr = buffer;
            std::size_t out_left = sizeof buffer;
            const std::size_t result = ::iconv(converter, &in, &in_left, &out_ptr, &out_left);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
            start = pending.size() - in_left;
            if (result != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (error == E2BIG) {
                continue;
            }
            if (error == EINVAL && !final) {
                break;  // an unfinished character: wait for the rest
            }
            out += REPLACEMENT_UTF8;
            if (error == EINVAL) {
                start = pending.size();  // a sequence cut off by the end of the stream: one replacement
            } else {
                ++start;  // an invalid byte: replace it and go on after it
            }
            ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        pending.erase(0, start);
        return out;
    }
};

TextDecoder::TextDecoder(const std::string& encoding) : impl_(std::make_unique<Impl>()) {
    impl_->converter = ::iconv_open("UTF-8", encoding.c_str());
}

TextDecoder::~TextDecoder() {
    if (impl_ && impl_->converter != NO_CONVERTER) {
        ::iconv_close(impl_->converter);
    }
}

std::string TextDecoder::decode(std::string_view bytes) {
    if (impl_->converter == NO_CONVERTER) {
        return decode_utf8_lenient(impl_->pending, bytes, false);
    }
    impl_->pending.append(bytes);
    return impl_->convert(false);
}

std::string TextDecoder::finish() {
    if (impl_->converter == NO_CONVERTER) {
        return decode_utf8_lenient(impl_->pending, {}, true);
    }
    std::string out = impl_->convert(true);
    ::iconv(impl_->converter, nullptr, nullptr, nullptr, nullptr);
    return out;
}

std::string encode_text(std::string_view utf8, const std::string& encoding) {
    const iconv_t converter = ::iconv_open(encoding.c_str(), "UTF-8");
    if (converter == NO_CONVERTER) {
        return std::string(utf8);
    }
    std::string source(utf8);
    std::string out;
    std::size_t start = 0;
    while (start < source.size()) {
        char* in = source.data() + start;
        std::size_t in_left = source.size() - start;
        char buffer[4096];
        char* out_ptr = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t result = ::iconv(converter, &in, &in_left, &out_ptr, &out_left);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
        start = source.size() - in_left;
        if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
            // A character the encoding cannot hold (or broken UTF-8): one '?' for the whole character.
            out += '?';
            const auto length = utf8_sequence_length(static_cast<unsigned char>(source[start]));
            start += std::min(length, source.size() - start);
            ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(converter);
    return out;
}

bool is_letter_or_digit(char32_t code_point) {
    // The C.UTF-8 locale carries the Unicode character classes; it is opened once and never changes the
    // process's own locale.
    static const locale_t unicode_locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (code_point < 0x80 || unicode_locale == static_cast<locale_t>(0)) {
        return (code_point >= '0' && code_point <= '9') || (code_point >= 'a' && code_point <= 'z') ||
               (code_point >= 'A' && code_point <= 'Z');
    }
    return ::iswalnum_l(static_cast<wint_t>(code_point), unicode_locale) != 0;
}

}  // namespace tarvenix::platform
