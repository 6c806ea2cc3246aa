#pragma once

#include <exception>
#include <string>

namespace tarvenix {

// A failure in the operator's words. A file-system failure reads "{system description}: {path}" (and ",
// {second path}" when it names two) instead of the library's "filesystem error: cannot ...: ... [path]"; a
// JSON reader's error loses its "[json.exception.parse_error.101] " tag; anything else is what() unchanged.
std::string error_text(const std::exception& error);

// error_text of the exception being handled (call it inside a catch block); "Unknown error." for one
// that is not a std::exception.
std::string current_error_text();

}  // namespace tarvenix
