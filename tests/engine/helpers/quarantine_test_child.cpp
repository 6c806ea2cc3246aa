// A child process for the quarantine tests: quarantines the files it is given, in order, so that a test
// can kill it at any moment, or cap the size of the files it may write to make a write fail for real.
//
// Usage: quarantine_test_child <quarantine folder> <key file> [--max-file-size BYTES] <file>...
// Exit status: 0 when every file was quarantined, 3 when one failed (its error on stderr), 2 for bad use.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "engine/quarantine_store.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quarantine_test_child <quarantine folder> <key file> [--max-file-size BYTES] "
                     "<file>...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    int first = 3;
    try {
#ifdef _WIN32
        tarvenix::platform::DataProtection& protection = tarvenix::platform::default_data_protection();
        if (argc > 4 && std::string(argv[3]) == "--max-file-size") {
            std::cerr << "--max-file-size is not available on this platform\n";
            return 2;
        }
#else
        const auto own = tarvenix::platform::make_key_file_protection(argv[2]);
        tarvenix::platform::DataProtection& protection = *own;
        if (argc > 4 && std::string(argv[3]) == "--max-file-size") {
            // Writes past the cap fail with EFBIG instead of killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t cap = std::strtoull(argv[4], nullptr, 10);
            const rlimit limit{cap, cap};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                std::cerr << "cannot cap the file size\n";
                return 2;
            }
            first = 5;
        }
#endif
        for (int i = first; i < argc; ++i) {
            tarvenix::quarantine_file(argv[i], folder, protection);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 3;
    }
    return 0;
}
