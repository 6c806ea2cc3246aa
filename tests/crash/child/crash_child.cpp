// The child of the kill test: runs one of the engine's writers over the files named on its command line and
// exits 0, unless the test kills it first. It prints nothing on success, so the test never blocks on a
// full pipe.
//
//   crash_child repair <backup folder> <archive>...
//       repair_zip on each archive in turn
//   crash_child quarantine <quarantine folder> <key file> <cycles> <file>...
//       quarantine_file then restore_quarantine_entry on each file in turn, <cycles> times over; the key
//       file holds the protection key on POSIX (Windows protects with the user's own service)
// Exit status: 0 when done, 3 when an operation failed (its error on stderr), 2 for bad use.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "engine/quarantine_store.h"
#include "engine/zip_repair.h"
#include "platform/data_protection.h"
#include "platform/utf8_path.h"

namespace {

using namespace tarvenix;

int repair(int argc, char** argv) {
    const auto backup_dir = platform::path_from_utf8(argv[2]);
    for (int i = 3; i < argc; ++i) {
        repair_zip(platform::path_from_utf8(argv[i]), backup_dir, [](const std::string&) {});
    }
    return 0;
}

int quarantine_and_restore(int argc, char** argv) {
    const auto folder = platform::path_from_utf8(argv[2]);
#ifdef _WIN32
    platform::DataProtection& protection = platform::default_data_protection();
#else
    const auto own = platform::make_key_file_protection(platform::path_from_utf8(argv[3]));
    platform::DataProtection& protection = *own;
#endif
    const int cycles = std::atoi(argv[4]);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (int i = 5; i < argc; ++i) {
            const auto entry = quarantine_file(platform::path_from_utf8(argv[i]), folder, protection);
            restore_quarantine_entry(entry.entry_id, folder, protection);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 4 && std::strcmp(argv[1], "repair") == 0) {
            return repair(argc, argv);
        }
        if (argc >= 6 && std::strcmp(argv[1], "quarantine") == 0) {
            return quarantine_and_restore(argc, argv);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 3;
    }
    std::cerr << "usage: crash_child repair <backup folder> <archive>... | quarantine <quarantine folder> "
                 "<key file> <cycles> <file>...\n";
    return 2;
}
