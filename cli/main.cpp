#include "cli/cli.h"
#include "platform/utf8_arguments.h"

// The engine works in UTF-8 throughout; on Windows the arguments and the console are made to as well.
int main(int argc, char** argv) {
    tarvenix::platform::use_utf8_console_output();
    tarvenix::platform::Utf8Arguments arguments(argc, argv);
    return tarvenix::cli::main(arguments.argc(), arguments.argv());
}
