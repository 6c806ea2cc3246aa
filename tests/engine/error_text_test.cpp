// Failures reach the operator in the product's words: "{system description}: {path}" for the file system,
// a JSON reader's message without its library tag.
#include "engine/error_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/quarantine_store.h"
#include "engine/zip_repair.h"
#include "support/temp_dir.h"
#include "support/test_protection.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;
using ::testing::Not;

// Every case is thrown for real and described twice: once from the exception object and once from
// the exception being handled. Both routes must give the same text.
TEST(ErrorText, SaysWhatFailedAndWhere) {
    TempDir dir;
    write_bytes(dir / "a file", "x");
    const fs::path below_a_file = dir / "a file" / "backups";
    // The description depends on the platform, so it is taken from the same error code instead of
    // being written out.
    const std::string not_a_folder = std::make_error_code(std::errc::not_a_directory).message();
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a folder under a file", [&] { fs::create_directories(below_a_file); },
         not_a_folder + ": " + below_a_file.string()},
        {"two paths",
         [&] {
             // The "cannot copy" passed here is absent from the expected text: only the code's
             // description and the two paths, joined by a comma, are kept.
             throw fs::filesystem_error("cannot copy", dir / "from", dir / "to",
                                        std::make_error_code(std::errc::no_such_file_or_directory));
         },
         std::make_error_code(std::errc::no_such_file_or_directory).message() + ": " +
             (dir / "from").string() + ", " + (dir / "to").string()},
        {"JSON", [] { const auto parsed = nlohmann::json::parse("[x"); },
         "parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: "
         "'[x'"},
        {"anything else", [] { throw std::runtime_error("[json.exception.kept] as it is"); },
         "[json.exception.kept] as it is"},
    };
    // The last case carries a tag that looks like the JSON library's but sits in a plain
    // runtime_error, so it must come through unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            ADD_FAILURE() << "did not fail";
        } catch (const std::exception& error) {
            EXPECT_EQ(error_text(error), c.expected);
            try {
                // Rethrowing lets the inner catch (...) handle the same exception without naming
                // its type, the situation current_error_text has to cope with.
                throw;
            } catch (...) {
                EXPECT_EQ(current_error_text(), c.expected);
            }
        }
    }
}

TEST(ErrorText, ARepairIntoABackupFolderThatIsAFileSaysSoPlainly) {
    TempDir dir;
    write_bytes(dir / "archive.zip", "PK\x03\x04 damaged");
    write_bytes(dir / "backups", "a file where the folder should be");
    std::vector<std::string> lines;
    // The failure comes back as false plus a log line, not as an exception, and the last line must
    // name the backup path.
    EXPECT_FALSE(repair_zip(dir / "archive.zip", dir / "backups",
                            [&](const std::string& line) { lines.push_back(line); }));
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), Not(HasSubstr("filesystem error")));
    EXPECT_THAT(lines.back(), HasSubstr((dir / "backups").string()));
    // A repair that cannot use its backup folder must leave the archive byte for byte as it was.
    EXPECT_EQ(test::read_bytes(dir / "archive.zip"), "PK\x03\x04 damaged");
}

TEST(ErrorText, ABrokenQuarantineIndexIsDescribedWithoutTheReadersTag) {
    TempDir dir;
    // The JSON stops where a value is due, so the parser itself fails. Its position must survive
    // inside the QuarantineError text, but its tag must not.
    write_bytes(dir / "quarantine" / "quarantine_index.json", "[{\"entry_id\": ");
    try {
        load_quarantine_entries(dir / "quarantine");
        ADD_FAILURE() << "a broken index loaded";
    } catch (const QuarantineError& error) {
        EXPECT_THAT(error.what(), HasSubstr("The quarantine index cannot be read"));
        EXPECT_THAT(error.what(), HasSubstr("parse error at line 1"));
        EXPECT_THAT(error.what(), Not(HasSubstr("[json.exception")));
    }
}

}  // namespace
}  // namespace tarvenix
