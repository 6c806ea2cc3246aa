#pragma once

#include <string>
#include <vector>

namespace tarvenix::platform {

// The program's command-line arguments in UTF-8, the text every other part of the system works in.
// On Windows the C runtime hands main() its arguments in the ANSI code page, which cannot hold most
// names (a path with "ş" arrives as "?"), so they are read again from the UTF-16 command line and
// converted. Elsewhere they are the bytes the program was started with, taken as given: a path there is
// bytes, and any conversion could change which file it names.
class Utf8Arguments {
public:
    // `argc` and `argv` as main() received them; on Windows they are not read.
    Utf8Arguments(int argc, char** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    const std::vector<std::string>& values() const { return values_; }
    int argc() const { return static_cast<int>(values_.size()); }
    // An argv of the UTF-8 texts, ended by a null pointer; valid while this object lives.
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> values_;
    std::vector<char*> pointers_;
};

// The arguments as the operating system gives them (a Windows command line read as UTF-16; elsewhere
// `argv`), converted to UTF-8.
std::vector<std::string> utf8_argument_values(int argc, char** argv);

// Makes the console show what the program writes as UTF-8 (Windows sets the console's output code page;
// elsewhere the terminal already takes the bytes as they are).
void use_utf8_console_output();

}  // namespace tarvenix::platform
