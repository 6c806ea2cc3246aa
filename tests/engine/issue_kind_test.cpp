// The kinds of finding and their texts, which reports, CSV files and the tables show.
#include <gtest/gtest.h>

#include "engine/issue_kind.h"

namespace tarvenix {
namespace {

TEST(IssueKind, EachKindHasItsTextAndIsReadBackFromIt) {
    const struct {
        IssueKind kind;
        const char* text;
    } cases[] = {
        {IssueKind::ReadError, "read-error"},
        {IssueKind::ZipCorruption, "zip-corruption"},
        {IssueKind::ImageCorruption, "image-corruption"},
        {IssueKind::TextEncodingIssue, "text-encoding-issue"},
        {IssueKind::MissingFile, "missing-file"},
        {IssueKind::AntivirusDetection, "antivirus-detection"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_text(c.kind), c.text);
        EXPECT_EQ(issue_kind_from_text(c.text), c.kind) << c.text;
    }
    for (const char* other : {"", "Zip-Corruption", "zip-corruption ", "antivirus"}) {
        EXPECT_FALSE(issue_kind_from_text(other).has_value()) << other;
    }
}

}  // namespace
}  // namespace tarvenix
