#pragma once

namespace tarvenix::bench {

// Times one silent refresh of the Memory Optimizer page, table already filled, from the real memory
// facility; prints "GUI_MS memory-silent-refresh <median ms>". Returns the process's exit status.
int time_memory_page_refresh(int argc, char** argv, int runs);

}  // namespace tarvenix::bench
