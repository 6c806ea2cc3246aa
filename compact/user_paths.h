#pragma once

#include <filesystem>
#include <string_view>

namespace tarvenix::compact {

// A path typed into one of the window's fields: a leading "~" becomes `home`, and the result is made
// absolute against the current folder with links resolved (the parts that exist).
std::filesystem::path expand_user_path(std::string_view text, const std::filesystem::path& home);

}  // namespace tarvenix::compact
