// The child of the kill test: runs one of the engine's writers over the files named on its command line and
// exits 0, unless the test kills it first. It prints nothing, so the test never blocks on a full pipe.
//
//   crash_child repair <backup folder> <archive>...    repair_zip on each archive in turn
#include <cstring>
#include <string>

#include "engine/zip_repair.h"
#include "platform/utf8_path.h"

int main(int argc, char** argv) {
    using namespace tarvenix;
    if (argc >= 4 && std::strcmp(argv[1], "repair") == 0) {
        const auto backup_dir = platform::path_from_utf8(argv[2]);
        for (int i = 3; i < argc; ++i) {
            repair_zip(platform::path_from_utf8(argv[i]), backup_dir, [](const std::string&) {});
        }
        return 0;
    }
    // FUZZ-QUARANTINE: a "quarantine <quarantine folder> <file>..." mode goes here once
    // engine/quarantine_store.* is on main: quarantine_file then restore_quarantine_entry, round and round.
    return 2;
}
