#pragma once

class QFrame;
class QWidget;

namespace tarvenix::shell {
class Shell;
}

namespace tarvenix::security {

class LiveProtection;

// The "Live Download Protection" panel of the Security Center's Scan sub-tab, built under `parent` when
// that tab is first shown. It shows what `live` holds when built and follows its signals from then on;
// its buttons and check box run `live`'s operations. `live` must outlive the panel's connections, which
// end with either of them.
QFrame* build_live_protection_view(LiveProtection& live, shell::Shell& shell, QWidget* parent);

}  // namespace tarvenix::security
