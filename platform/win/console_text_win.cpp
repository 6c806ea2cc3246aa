#include <windows.h>

#include <cctype>
#include <string>

#include "platform/ascii_text.h"
#include "platform/console_text.h"

namespace tarvenix::platform {

namespace {

constexpr wchar_t REPLACEMENT = 0xFFFD;

// "cp850" -> 850, "utf-8" -> CP_UTF8; anything else -> 0 (unknown).
UINT code_page_of(const std::string& encoding) {
    const std::string name = lower_ascii(encoding);
    if (name == "utf-8" || name == "utf8" || name == "cp65001") {
        return CP_UTF8;
    }
    if (name.size() > 2 && name.compare(0, 2, "cp") == 0) {
        try {
            return static_cast<UINT>(std::stoul(name.substr(2)));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

std::string wide_to_utf8(const std::wstring& wide) {
    // WideCharToMultiByte treats a length of zero as an error, so empty text returns early.
    if (wide.empty()) {
        return {};
    }
    // The first call only measures and the second fills a string of exactly that size. No
    // terminating null is counted, because the length is passed explicitly.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

// Converts one complete character (one byte, or a lead and a trail byte); an invalid one becomes U+FFFD.
void convert_character(UINT code_page, const char* bytes, int length, std::wstring& out) {
    wchar_t wide[4];
    // MB_ERR_INVALID_CHARS makes the call fail on invalid bytes; without it Windows would
    // substitute something by itself and the failure would not show here.
    const int count = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
    if (count <= 0) {
        out += REPLACEMENT;
    } else {
        out.append(wide, static_cast<std::size_t>(count));
    }
}

}  // namespace

struct TextDecoder::Impl {
    UINT code_page = CP_UTF8;
    bool double_byte = false;
    // For a double-byte code page, this is at most one lead byte whose trail byte has not arrived
    // yet.
    std::string pending;

    std::string convert(std::string_view bytes, bool final) {
        if (code_page == CP_UTF8) {
            return decode_utf8_lenient(pending, bytes, final);
        }
        const std::string data = pending + std::string(bytes);
        pending.clear();
        std::wstring wide;
        if (!double_byte) {
            // Single-byte code pages: the whole piece at once, byte by byte only when it holds an
            // invalid byte.
            if (data.empty()) {
                return {};
            }
            wide.resize(data.size() * 2);
            const int count = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, data.data(),
                                                    static_cast<int>(data.size()), wide.data(),
                                                    static_cast<int>(wide.size()));
            if (count > 0) {
                wide.resize(static_cast<std::size_t>(count));
                return wide_to_utf8(wide);
            }
            wide.clear();
            // The failed call does not say which byte was bad, so the bytes are converted again
            // one at a time and only the invalid ones become U+FFFD.
            for (const char& c : data) {
                convert_character(code_page, &c, 1, wide);
            }
            return wide_to_utf8(wide);
        }
        std::size_t i = 0;
        while (i < data.size()) {
            // In cp932 the bytes 83 41 are one character. A piece ending in 83 leaves that byte
            // pending, and the next piece, starting with 41, completes it.
            if (::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(data[i]))) {
                if (i + 1 >= data.size()) {
                    if (!final) {
                        pending = data.substr(i);
                    } else {
                        // No trail byte can follow any more, so the lone lead byte becomes U+FFFD.
                        wide += REPLACEMENT;
                    }
                    break;
                }
                convert_character(code_page, data.data() + i, 2, wide);
                i += 2;
            } else {
                convert_character(code_page, data.data() + i, 1, wide);
                ++i;
            }
        }
        return wide_to_utf8(wide);
    }
};

TextDecoder::TextDecoder(const std::string& encoding) : impl_(std::make_unique<Impl>()) {
    const UINT code_page = code_page_of(encoding);
    CPINFO info{};
    // An unknown name, or a code page this system does not have, leaves the defaults in place, and
    // the bytes are read as UTF-8.
    if (code_page != 0 && code_page != CP_UTF8 && ::GetCPInfo(code_page, &info)) {
        impl_->code_page = code_page;
        impl_->double_byte = info.MaxCharSize == 2;
    }
}

TextDecoder::~TextDecoder() = default;

std::string TextDecoder::decode(std::string_view bytes) {
    return impl_->convert(bytes, false);
}

std::string TextDecoder::finish() {
    return impl_->convert({}, true);
}

std::string encode_text(std::string_view utf8, const std::string& encoding) {
    UINT code_page = code_page_of(encoding);
    CPINFO info{};
    // Without a usable code page the text goes out unchanged, as UTF-8.
    if (code_page == 0 || (code_page != CP_UTF8 && !::GetCPInfo(code_page, &info))) {
        return std::string(utf8);
    }
    if (utf8.empty() || code_page == CP_UTF8) {
        return std::string(utf8);
    }
    const int wide_size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wide_size);
    // A character the code page lacks becomes "?", though with flags of 0 Windows may pick a
    // similar character first.
    const int size = ::WideCharToMultiByte(code_page, 0, wide.data(), wide_size, nullptr, 0, "?", nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(code_page, 0, wide.data(), wide_size, out.data(), size, "?", nullptr);
    return out;
}

bool is_letter_or_digit(char32_t code_point) {
    wchar_t units[2];
    int count = 1;
    if (code_point >= 0x10000) {
        // Splits the code point into a surrogate pair: U+1F600 leaves F600, whose upper bits give
        // D83D and whose lower ten bits give DE00.
        const char32_t value = code_point - 0x10000;
        units[0] = static_cast<wchar_t>(0xD800 + (value >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<wchar_t>(code_point);
    }
    WORD types[2] = {0, 0};
    if (!::GetStringTypeW(CT_CTYPE1, units, count, types)) {
        return false;
    }
    return (types[0] & (C1_ALPHA | C1_DIGIT)) != 0;
}

}  // namespace tarvenix::platform
