#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvenix::test {

// Length of the single-quote character at `at` (the apostrophe or one of U+2018..U+201B in UTF-8), or 0.
inline std::size_t single_quote_length(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\'') {
        return 1;
    }
    if (at + 3 <= text.size() && text[at] == '\xE2' && text[at + 1] == '\x80' &&
        static_cast<unsigned char>(text[at + 2]) >= 0x98 &&
        static_cast<unsigned char>(text[at + 2]) <= 0x9B) {
        return 3;
    }
    return 0;
}

// Reads a single-quoted string the way PowerShell's tokenizer does: it opens with any single-quote
// character; inside, a single-quote character followed by another one stands for the second, and a lone
// one closes the string; nothing else is special. Gives the value and the index just past the closing
// quote, or nothing when `at` holds no opening quote or the string never closes.
inline std::optional<std::pair<std::string, std::size_t>> read_single_quoted(std::string_view text,
                                                                             std::size_t at) {
    const std::size_t open = single_quote_length(text, at);
    if (open == 0) {
        return std::nullopt;
    }
    std::string value;
    std::size_t i = at + open;
    while (i < text.size()) {
        const std::size_t quote = single_quote_length(text, i);
        if (quote == 0) {
            value += text[i++];
            continue;
        }
        const std::size_t next = single_quote_length(text, i + quote);
        if (next == 0) {
            return std::make_pair(value, i + quote);
        }
        value += text.substr(i + quote, next);
        i += quote + next;
    }
    return std::nullopt;
}

}  // namespace tarvenix::test
