#pragma once

namespace tarvenix::cli {

// Opens the compact repair window and runs it until the operator closes it; returns the exit status.
// Defined by the compact window library; the command line calls it only in builds that have that
// library (TARVENIX_HAVE_COMPACT_GUI).
int run_compact_gui(int argc, char** argv);

}  // namespace tarvenix::cli
