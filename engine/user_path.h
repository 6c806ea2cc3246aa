#pragma once

#include <filesystem>
#include <string_view>

namespace tarvenix {

// A path typed by the operator, as every front end reads it: a leading "~" alone or followed by a
// separator ("/", or "\") becomes `home` ("~name" stays an ordinary name, and an empty `home` leaves the
// text as typed); the result is made absolute against the current folder and links are resolved in the
// part that exists, the rest kept as typed.
//
// It never throws: when the current folder or a link cannot be read, the absolute (or, failing that, the
// typed) path comes back lexically normalised, and the operation that uses it reports the real error.
std::filesystem::path expand_user_path(std::string_view text, const std::filesystem::path& home);

}  // namespace tarvenix
