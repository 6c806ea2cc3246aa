#pragma once

#include <QString>

namespace tarvenix::compact {

// The window's style sheet. Widgets pick their look by object name, by the "variant" property of
// buttons ("action", "disk", "ghost", "warning") and by the "role" property of labels and frames.
QString compact_style_sheet();

}  // namespace tarvenix::compact
