#pragma once

#include <string>
#include <string_view>

namespace tarvenix::cli {

// `text` fit for one console line: line breaks, tabs and the other control characters (C0, DEL and the
// C1 range, which holds NEL), and the Unicode line and paragraph separators, are shown as visible escapes
// ("\n", "\r", "\t", "\xNN", "\u2028"), so a file name can neither split nor forge a line. Everything
// else, other bytes of invalid UTF-8 included, is passed on unchanged.
std::string console_line(std::string_view text);

}  // namespace tarvenix::cli
