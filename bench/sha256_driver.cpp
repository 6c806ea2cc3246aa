// Prints sha256_file of one file, for bench/run to time against openssl and sha256sum.
#include <exception>
#include <iostream>

#include "security/sha256.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sha256_driver FILE\n";
        return 2;
    }
    try {
        std::cout << tarvenix::security::sha256_file(argv[1]) << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
