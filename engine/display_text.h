#pragma once

#include <string>
#include <string_view>

namespace tarvenix {

// Outside text (file and entry names, tool output) in line-oriented output: a line break or another
// control character inside a name must not start a forged line, so each shows as a visible escape:
// "\n", "\r", "\xNN" for the other C0 controls and DEL, "\u0085" style for C1 controls and the Unicode
// line and paragraph separators. A tab stays a tab. Bytes that are not valid UTF-8 become "\xNN".
std::string line_text(std::string_view text);

// A ZIP entry name stored without the UTF-8 flag, decoded from code page 437 (the format's default
// encoding, what common readers use) to UTF-8.
std::string decode_cp437(std::string_view bytes);

}  // namespace tarvenix
