#pragma once

namespace tarvenix::compact {

// Opens the compact repair window and runs it until the operator closes it; returns the exit status.
// The command line's "gui" subcommand calls it in builds that have the compact window.
int run_compact_gui(int argc, char** argv);

}  // namespace tarvenix::compact
