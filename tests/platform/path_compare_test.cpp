/*
 * Checks how paths are compared by containment, by equality and as ordered keys. The three must
 * agree on what makes two paths the same, so the key test takes same_path as its reference, and
 * paths_ignore_case() chooses the expected result wherever only letter case differs.
 */
#include "platform/path_compare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;

fs::path p(const char* utf8) {
    return path_from_utf8(utf8);
}

// Whole components, lexical normalisation, and letter case where (and only where) the system ignores it.
TEST(PathCompare, WithinComparesWholeComponents) {
#ifdef _WIN32
    const char* root = "C:\\Users\\ana\\";
#else
    const char* root = "/home/ana/";
#endif
    // On Windows this mixes separators, as in C:\Users\ana\Downloads/a.exe, so both kinds have to
    // split components.
    const auto under = [&](const char* rest) { return p((std::string(root) + rest).c_str()); };
    struct Case {
        const char* path;
        const char* folder;
        bool within;
        bool within_ignoring_case;
    } cases[] = {
        {"Downloads/a.exe", "Downloads", true, true},
        {"Downloads", "Downloads", true, true},
        {"Downloads/", "Downloads", true, true},
        {"Downloads/sub/../a.exe", "Downloads", true, true},
        {"DownloadsX/a.exe", "Downloads", false, false},
        {"Down", "Downloads", false, false},
        {"Downloads/a.exe", "Downloads/a.exe/b", false, false},
        {"downloads/a.exe", "Downloads", false, true},
        {"ÄRGER/x", "ärger", false, true},
    };
    // A folder counts as within itself. DownloadsX/a.exe begins with the text "Downloads", yet its
    // component is DownloadsX, so a plain prefix test would wrongly accept it.
    for (const Case& c : cases) {
        const bool expected = paths_ignore_case() ? c.within_ignoring_case : c.within;
        EXPECT_EQ(path_is_within(under(c.path), under(c.folder)), expected) << c.path << " in " << c.folder;
    }
    // An empty folder contains nothing, rather than everything.
    EXPECT_FALSE(path_is_within(under("a"), fs::path()));
}

TEST(PathCompare, SamePathNeedsEveryComponent) {
    EXPECT_TRUE(same_path(p("/x/y/z.txt"), p("/x/y/./z.txt")));
    EXPECT_FALSE(same_path(p("/x/y"), p("/x/y/z.txt")));
    EXPECT_EQ(same_path(p("/x/Y/z.TXT"), p("/x/y/z.txt")), paths_ignore_case());
}

// Keys are equivalent exactly when the paths are the same by same_path, and order the rest strictly.
TEST(PathCompare, KeysFollowSamePath) {
    // Near misses for the ordering: /x/y/z, /x/yz and /x/y z differ just in what follows the y.
    const char* const paths[] = {"/x/y/z.txt", "/x/y/./z.txt", "/x/Y/z.TXT",  "/x/y",
                                 "/x/y/",      "/x/y/z",       "/x/yz",       "/x/y z",
                                 "/ÄRGER/a",   "/ärger/a",     "/x/y/z.txt/w"};
    for (const char* a : paths) {
        for (const char* b : paths) {
            const PathKey ka(p(a));
            const PathKey kb(p(b));
            // Neither key being less means equivalent, as an ordered container judges it. The
            // loops also pair each path with itself, so a key less than itself would fail here.
            EXPECT_EQ(!(ka < kb) && !(kb < ka), same_path(p(a), p(b))) << a << " and " << b;
            EXPECT_FALSE(ka < kb && kb < ka) << a << " and " << b;
        }
    }
}

}  // namespace
}  // namespace tarvenix::platform
