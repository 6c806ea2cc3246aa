// Takes the lock on the file named first and says "locked" (or what it got instead), then holds it until
// its standard input ends or it is killed: the other side of the file lock tests.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/file_lock.h"
#include "platform/utf8_arguments.h"
#include "platform/utf8_path.h"

int main(int argc, char** argv) {
    const tarvenix::platform::Utf8Arguments utf8(argc, argv);
    const auto& arguments = utf8.values();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: hold_file_lock FILE\n");
        return 2;
    }
    auto lock = tarvenix::platform::FileLock::acquire(tarvenix::platform::path_from_utf8(arguments[1]));
    std::printf("%s\n", lock.held() ? "locked" : "not locked");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return lock.held() ? 0 : 1;
}
