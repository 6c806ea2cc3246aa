#pragma once

#include <string>
#include <string_view>

namespace tarvenix {

// The name a salvaged entry gets in a rebuilt archive: drive and leading separators dropped, "."
// components and folder-then-".." pairs collapsed, "/" as the separator. Leading ".." components that
// have nothing to collapse with are kept, as the original archive had them. "" when nothing remains.
std::string normalize_entry_name(std::string_view name);

}  // namespace tarvenix
