// The runner's text work: quoting, the encoded command line, CLIXML errors and JSON records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hostile_inputs.h"
#include "support/powershell_quotes.h"
#include "systools/clixml.h"
#include "systools/encoded_command.h"
#include "systools/powershell_runner.h"

namespace tarvenix::systools {
namespace {

TEST(PowerShellLiteral, DoublesEverySingleQuoteCharacterAndNothingElse) {
    // PowerShell accepts the curly marks U+2018 to U+201B as single quotes too, so each of them is
    // doubled just like the plain one. The strings are split before "Brien" because B is a hex
    // digit and would otherwise be read as part of the \x99 escape.
    const struct {
        std::string value;
        std::string literal;
    } cases[] = {
        {"", "''"},
        {"it's", "'it''s'"},
        {"O\xE2\x80\x99"
         "Brien",
         "'O\xE2\x80\x99\xE2\x80\x99"
         "Brien'"},
        {"\xE2\x80\x98\xE2\x80\x9A\xE2\x80\x9B",
         "'\xE2\x80\x98\xE2\x80\x98\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B'"},
        {"$env:TEMP `n \"x\" ; |", "'$env:TEMP `n \"x\" ; |'"},
        {"\xE2\x80\x9C\xE2\x80\x9D", "'\xE2\x80\x9C\xE2\x80\x9D'"},  // double quotation marks stay single
    };
    for (const auto& c : cases) {
        EXPECT_EQ(powershell_literal(c.value), c.literal) << c.value;
    }
}

// Each literal read back by the shell's own rule gives the value and ends exactly where the literal does:
// nothing of the value can reach the script outside its quotes.
TEST(PowerShellLiteral, EveryHostileValueReadsBackWhole) {
    for (const auto& value : test::hostile_inputs()) {
        const std::string literal = powershell_literal(value);
        const std::string script = "$x = " + literal + "; Write-Output $x";
        // "$x = " is five characters, so reading starts at the opening quote. The second result is
        // the position after the closing quote: for it's, the literal 'it''s' has 7 characters and
        // reading must end at 12. Ending earlier would leave part of the value outside the quotes.
        const auto read = test::read_single_quoted(script, 5);
        ASSERT_TRUE(read.has_value()) << value;
        EXPECT_EQ(read->first, value);
        EXPECT_EQ(read->second, 5 + literal.size()) << value;
    }
}

TEST(EncodedCommand, IsBase64OfUtf16LittleEndian) {
    // These cover each padding: one leftover byte gives two equals signs, two give one, and full
    // groups of three give none.
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    // High bytes use the end of the alphabet and must not be treated as negative numbers. The
    // explicit length keeps the final zero byte.
    EXPECT_EQ(base64_encode(std::string("\xFF\xFE\x00", 3)), "//4A");
    // "dir" in UTF-16LE, as PowerShell's own help shows it.
    EXPECT_EQ(encoded_command("dir"), "ZABpAHIA");
    // Low bytes come first, so U+00E9 becomes E9 00. U+1F600 lies beyond 16 bits and becomes the
    // surrogate pair D83D DE00, stored as 3D D8 00 DE.
    EXPECT_EQ(utf8_to_utf16le("\xC3\xA9\xF0\x9F\x98\x80"), std::string("\xE9\x00\x3D\xD8\x00\xDE", 6));
}

TEST(EncodedCommand, RefusesTextThatIsNotUtf8) {
    // In order: a byte UTF-8 never uses, a sequence cut short, an overlong form of the slash, an
    // encoded surrogate (U+D800) and a code point above U+10FFFF (U+110000).
    for (const std::string bad : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(utf8_to_utf16le(bad).has_value()) << bad;
    }
}

TEST(PowerShellCommandLine, LaunchesEncodedWithThePrelude) {
    const auto arguments = powershell_command_line("Write-Output 'ok'");
    // A fatal check, because the lines below index up to the fifth argument.
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[1], "-NoProfile");
    EXPECT_EQ(arguments[2], "-NonInteractive");
    EXPECT_EQ(arguments[3], "-EncodedCommand");
    // Prelude and script are encoded as one text, so the script needs no command line quoting.
    EXPECT_EQ(arguments[4], *encoded_command(std::string(POWERSHELL_PRELUDE) + "Write-Output 'ok'"));
    // The exact prelude matters to the runner: it silences progress records, which would otherwise
    // land on standard error, and makes the shell write UTF-8 without a byte order mark, which the
    // JSON reader expects.
    EXPECT_EQ(POWERSHELL_PRELUDE,
              "$ProgressPreference = 'SilentlyContinue'\n"
              "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false\n");
}

TEST(PowerShellCommandLine, RefusesAScriptHoldingNulOrBrokenUtf8) {
    // Both cases throw while the arguments are being built, before there is anything to start. The
    // length is given so that the NUL stays in the string.
    EXPECT_THROW(powershell_command_line(std::string("Write-Output 'a\0b'", 19)), PowerShellError);
    EXPECT_THROW(powershell_command_line("Write-Output '\xFF'"), PowerShellError);
}

TEST(PlainErrorText, TurnsClixmlIntoPlainLines) {
    // Text without the marker only has its line ends turned into \n. With the marker, only
    // elements marked Error are kept, while text before it stays. Escapes are decoded once:
    // _x005F_ is an underscore, so _x005F_x0041_ gives the text _x0041_ and not the letter A. Two
    // escaped surrogate halves join into one character, and a lone half becomes U+FFFD.
    const struct {
        std::string name;
        std::string input;
        std::string plain;
    } cases[] = {
        {"plain text", "Access is denied.\r\nSecond line\r\n", "Access is denied.\nSecond line\n"},
        {"error records",
         "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/2004/04\">"
         "<Obj S=\"progress\" RefId=\"0\"><TN RefId=\"0\"><T>System.Management.Automation.PSCustomObject</T>"
         "</TN><MS><I64 N=\"SourceId\">1</I64><PR N=\"Record\"><AV>Preparing modules for first use.</AV>"
         "</PR></MS></Obj>"
         "<S S=\"Error\">New-NetFirewallRule : Access is denied. _x000D__x000A_</S>"
         "<S S=\"Error\">At line:1 char:1_x000D__x000A_</S>"
         "<S S=\"Warning\">ignored</S></Objs>",
         "New-NetFirewallRule : Access is denied. \nAt line:1 char:1\n"},
        {"entities and escapes",
         "#< CLIXML\n<Objs><S S=\"Error\">&lt;a&gt; &amp; &quot;b&quot; caf\xC3\xA9 _x005F_x0041_ "
         "_xD83D__xDE00_</S></Objs>",
         "<a> & \"b\" caf\xC3\xA9 _x0041_ \xF0\x9F\x98\x80"},
        {"lone surrogate", "#< CLIXML\n<Objs><S S=\"Error\">a_xD800_b</S></Objs>",
         "a\xEF\xBF\xBD"
         "b"},
        {"text before the marker", "warning text\r\n#< CLIXML\r\n<Objs><S S=\"Error\">x</S></Objs>",
         "warning text\nx"},
        {"only progress", "#< CLIXML\r\n<Objs><Obj S=\"progress\" RefId=\"0\"></Obj></Objs>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain_error_text(c.input), c.plain) << c.name;
    }
}

TEST(PowerShellJson, RecordsFromTheShellsOutput) {
    // Empty or blank output is an ordinary result with no records, and so is a single value that
    // is not an object.
    EXPECT_TRUE(parse_powershell_json("").empty());
    EXPECT_TRUE(parse_powershell_json(" \r\n").empty());
    EXPECT_TRUE(parse_powershell_json("null").empty());
    EXPECT_TRUE(parse_powershell_json("42").empty());
    EXPECT_TRUE(parse_powershell_json("\"text\"").empty());
    EXPECT_TRUE(parse_powershell_json("true").empty());

    // A single object and an array both arrive as a list, so callers need not care that
    // ConvertTo-Json prints one result without brackets.
    const auto one = parse_powershell_json("{\"Name\":\"a\"}\r\n");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text("Name"), "a");
    // Asking for a member that is not there gives empty text instead of an error.
    EXPECT_EQ(one[0].text("Missing"), "");

    const auto three = parse_powershell_json("[{\"N\":\"1\"},{\"N\":\"2\"},{\"N\":\"3\"}]");
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].text("N"), "3");
}

TEST(PowerShellJson, ValuesAreShownAsTheirText) {
    // One member for each kind of JSON value. Booleans become True and False, as PowerShell itself
    // prints them, and null becomes empty text, the same as an absent member.
    const auto records = parse_powershell_json(
        "{\"S\":\"Inbound\",\"I\":2,\"N\":-7,\"D\":1.5,\"T\":true,\"F\":false,\"Z\":null,\"U\":\"\\u00e9\"}");
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_EQ(r.text("S"), "Inbound");
    EXPECT_EQ(r.text("I"), "2");
    EXPECT_EQ(r.text("N"), "-7");
    EXPECT_EQ(r.text("D"), "1.5");
    EXPECT_EQ(r.text("T"), "True");
    EXPECT_EQ(r.text("F"), "False");
    EXPECT_EQ(r.text("Z"), "");
    EXPECT_EQ(r.text("U"), "\xC3\xA9");
    ASSERT_EQ(r.members().size(), 8u);
    EXPECT_EQ(r.members().front().first, "S");  // the order printed
}

TEST(PowerShellJson, InvalidJsonFailsWithTheReadersMessage) {
    // The parser's failure comes out as PowerShellError, so callers have one type to catch for a
    // failed run and for unreadable output.
    try {
        parse_powershell_json("{\"a\":");
        FAIL() << "no error";
    } catch (const PowerShellError& error) {
        EXPECT_NE(std::string(error.what()).find("parse error"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tarvenix::systools
