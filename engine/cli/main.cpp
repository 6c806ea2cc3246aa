/*
 * Prints that the command line is unavailable and returns status 1.
 */
#include <iostream>

int main() {
    std::cerr << "windows_file_repair_tool: the command line is not built yet.\n";
    return 1;
}
