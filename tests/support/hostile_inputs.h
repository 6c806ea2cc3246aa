#pragma once

#include <string>
#include <vector>

namespace tarvenix::test {

// Texts an operator, a peer or a saved file could hand to code that builds a shell script: every quote
// the shell reads as one, subexpressions, escapes, separators, line breaks, NUL, firewall keywords,
// ranges, prefixes, lists, a zone, and a long text.
inline std::vector<std::string> hostile_inputs() {
    return {
        "'",
        "\xE2\x80\x98",  // ‘
        "\xE2\x80\x99",  // ’
        "\xE2\x80\x9A",  // ‚
        "\xE2\x80\x9B",  // ‛
        "\"",
        "it's",
        "x'; Stop-Computer; '",
        "x\xE2\x80\x99; Stop-Computer; \xE2\x80\x98",
        "$(Remove-Item -Recurse C:\\)",
        "${env:USERPROFILE}",
        "`whoami`",
        "1.2.3.4; Stop-Computer",
        "1.2.3.4 | Out-File C:\\x",
        "1.2.3.4\r",
        "1.2.3.4\nStop-Computer",
        std::string("1.2.3.4\0Stop-Computer", 21),
        "Any",
        "LocalSubnet",
        "*",
        "-",
        "",
        "10.0.0.1-10.0.0.9",
        "10.0.0.0/8",
        "1.2.3.4,5.6.7.8",
        "[fe80::1%12]",
        "fe80::1%12; Stop-Computer",
        std::string(1000, 'A'),
        std::string(500, '\'') + std::string(500, '\xE2'),
    };
}

}  // namespace tarvenix::test
