#pragma once

#include <string>
#include <string_view>

namespace tarvenix {

// The name a salvaged entry gets in a rebuilt archive: drive and leading separators dropped, "."
// components and folder-then-".." pairs collapsed, "/" as the separator. Leading ".." components that
// have nothing to collapse with are kept, as the original archive had them. "" when nothing remains.
std::string normalize_entry_name(std::string_view name);

// Whether a normalised name ends in a file's name: not "" and not a ".." component ("..", "../.."), which
// no extractor can write a file under. Leading ".." components before a file's name ("../x") are left to
// the extractor, which drops them.
bool names_a_file(std::string_view normalized);

}  // namespace tarvenix
