#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::systools {

// UTF-8 text as UTF-16LE bytes; nothing when the text is not valid UTF-8 (a replaced character would
// change what a script says, so it is never guessed).
std::optional<std::string> utf8_to_utf16le(std::string_view utf8);

// Standard Base64 (RFC 4648, with "=" padding).
std::string base64_encode(std::string_view bytes);

// The argument of PowerShell's -EncodedCommand for a script: the Base64 of its UTF-16LE form. Nothing when
// the script is not valid UTF-8.
std::optional<std::string> encoded_command(std::string_view script);

}  // namespace tarvenix::systools
