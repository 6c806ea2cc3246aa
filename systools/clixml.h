#pragma once

#include <string>
#include <string_view>

namespace tarvenix::systools {

// PowerShell writes the error stream of a redirected run as CLIXML: a line "#< CLIXML", then an XML
// document whose <S S="Error"> elements carry the message with XML entities and _xHHHH_ escapes
// (_x000D__x000A_ is a line break). This gives the plain text: the error elements decoded and joined,
// progress and other records dropped, text before the marker kept, line ends as "\n". Text without the
// marker only has its line ends made "\n".
std::string plain_error_text(std::string_view text);

// CR LF and lone CR as LF.
std::string unix_line_ends(std::string_view text);

}  // namespace tarvenix::systools
