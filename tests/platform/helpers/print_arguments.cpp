// Prints each of its arguments after the program name, as the UTF-8 argument facility gives them, in
// hexadecimal on a line of its own (so no console code page can change what the test reads back).
#include <cstdio>

#include "platform/utf8_arguments.h"

int main(int argc, char** argv) {
    tarvenix::platform::Utf8Arguments arguments(argc, argv);
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 1; i < arguments.values().size(); ++i) {
        for (const unsigned char c : arguments.values()[i]) {
            std::putchar(digits[c >> 4]);
            std::putchar(digits[c & 15]);
        }
        std::putchar('\n');
    }
    return arguments.argv()[arguments.argc()] == nullptr ? 0 : 1;
}
