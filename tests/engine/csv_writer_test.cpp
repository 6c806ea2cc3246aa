/*
 * Pins the exact text of the CSV export, from one field up to a saved file. csv_field settles
 * quoting and disarming, csv_row joins fields into a line, issues_to_csv puts a header over the
 * finding rows, and CsvWriter takes rows in memory until save puts them on disk.
 */
#include "engine/csv_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/temp_dir.h"

namespace tarvenix {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

struct FieldCase {
    const char* input;
    const char* expected;
};

class CsvFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, QuotesWhenNeededAndDisarmsFormulas) {
    EXPECT_EQ(csv_field(GetParam().input), GetParam().expected);
}

// Two rules apply separately and can combine. A comma, quote, line feed or carriage return makes
// the field quoted, with inner quotes doubled; a leading =, +, -, @ or tab gets an apostrophe. So
// =1,2 first becomes '=1,2 and the comma then has the whole of it quoted, apostrophe included.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldTest,
    ::testing::Values(FieldCase{"plain", "plain"}, FieldCase{"", ""}, FieldCase{"with space", "with space"},
                      FieldCase{"a,b", "\"a,b\""}, FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"two\nlines", "\"two\nlines\""}, FieldCase{"cr\rhere", "\"cr\rhere\""},
                      FieldCase{"caf\xC3\xA9", "caf\xC3\xA9"},
                      FieldCase{"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""}, FieldCase{"+1", "'+1"},
                      FieldCase{"-2", "'-2"}, FieldCase{"@SUM(A1)", "'@SUM(A1)"}, FieldCase{"\tx", "'\tx"},
                      FieldCase{"=1,2", "\"'=1,2\""},
                      // Formula signs only count at the start.
                      FieldCase{"a=b", "a=b"}, FieldCase{"C:\\x-y@z", "C:\\x-y@z"},
                      FieldCase{"'quoted", "'quoted"}),
    // "3_a_b": the case's position, then its input with every character outside [A-Za-z0-9] as "_".
    [](const ::testing::TestParamInfo<FieldCase>& info) {
        // Test names must be unique, and the index ensures it: "a,b" and "a=b" both reduce to a_b,
        // but become 3_a_b and 14_a_b.
        std::string name = std::to_string(info.index) + "_" + info.param.input;
        for (char& c : name) {
            // Without the cast, bytes such as \xC3 are negative where char is signed, which
            // isalnum does not accept.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CsvRow, JoinsWithCommasAndEndsWithCrLf) {
    EXPECT_EQ(csv_row({"a", "b,c", ""}), "a,\"b,c\",\r\n");
    EXPECT_EQ(csv_row({}), "\r\n");
}

TEST(IssuesToCsv, HeaderThenOneRowPerFindingInOrder) {
    const std::vector<FileIssue> issues = {
        {"/data/b.zip", IssueKind::ZipCorruption, "The ZIP archive is corrupted at entry: x", true},
        {"/data/a,b.png", IssueKind::ImageCorruption,
         "The file has an image extension, but the header is not valid.", false},
        {"/data/-rm.txt", IssueKind::TextEncodingIssue, "Text file that cannot be read as UTF-8.", false},
    };
    EXPECT_EQ(
        issues_to_csv(issues),
        "path,issue_type,repairable,message\r\n"
        "/data/b.zip,zip-corruption,yes,The ZIP archive is corrupted at entry: x\r\n"
        "\"/data/a,b.png\",image-corruption,no,\"The file has an image extension, but the header is not "
        "valid.\"\r\n"
        "/data/-rm.txt,text-encoding-issue,no,Text file that cannot be read as UTF-8.\r\n");
    EXPECT_EQ(issues_to_csv({}), "path,issue_type,repairable,message\r\n");
}

TEST(CsvWriter, SaveReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const auto target = dir / "out.csv";
    // The old text is 46 bytes and the new row 5, so writing over the start without truncating
    // would leave a visible tail.
    write_bytes(target, "old contents that are longer than the new ones");
    CsvWriter writer;
    writer.add_row({"k", "v"});
    writer.save(target);
    EXPECT_EQ(read_bytes(target), "k,v\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(CsvWriter, SaveIntoAMissingFolderFailsWithoutCreatingAnything) {
    TempDir dir;
    CsvWriter writer;
    writer.add_row({"k"});
    // filesystem_error derives from system_error, so either type satisfies this.
    EXPECT_THROW(writer.save(dir / "missing/out.csv"), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace tarvenix
