/*
 * Checks creating, listing, counting and deleting registry keys against a real registry, under a
 * randomly numbered scratch key whose destructor clears the tree even when an ASSERT leaves the
 * test early. Each step builds on the keys left by the one before, so their order matters. Where
 * there is no registry, the test checks that creating a key reports function_not_supported and
 * then skips.
 */
#include "platform/user_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tarvenix::platform {
namespace {

// A scratch key of its own under the current user, removed again at the end.
class ScratchKey {
public:
    ScratchKey() : registry_("Software\\TarvenixTest\\scratch-" + std::to_string(std::random_device{}())) {}
    ~ScratchKey() { remove_tree(""); }
    const UserRegistry& registry() const { return registry_; }

private:
    // Depth first, since a key that still has subkeys is not deleted: History\b\deep goes before
    // History\b. Names are relative to the scratch key, which the empty name stands for.
    void remove_tree(const std::string& key) {
        std::error_code error;
        for (const std::string& name : registry_.subkey_names(key, error)) {
            remove_tree(key.empty() ? name : key + "\\" + name);
        }
        registry_.delete_key(key, error);
    }
    UserRegistry registry_;
};

TEST(UserRegistry, ListsCountsDeletesAndCreatesKeys) {
    if (!UserRegistry::available()) {
        std::error_code error;
        UserRegistry().create_key("Software\\TarvenixTest", error);
        EXPECT_EQ(error, std::errc::function_not_supported);
        GTEST_SKIP() << "no registry on this system";
    }
    ScratchKey scratch;
    const UserRegistry& registry = scratch.registry();
    std::error_code error;
    for (const char* key : {"History", "History\\a", "History\\b", "History\\b\\deep"}) {
        registry.create_key(key, error);
        ASSERT_FALSE(error) << key << ": " << error.message();
    }
    registry.set_text_value("History", "MRUList", "ab", error);
    registry.set_text_value("History", "a", "one", error);
    registry.set_text_value("History\\a", "inner", "x", error);
    ASSERT_FALSE(error);

    // The two values are MRUList and a; inner belongs to the subkey History\a and is not counted.
    EXPECT_EQ(registry.value_count("History", error), 2u);
    std::vector<std::string> names = registry.subkey_names("History", error);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

    // A key with subkeys is not deleted by one call.
    registry.delete_key("History\\b", error);
    EXPECT_TRUE(error);
    registry.delete_key("History\\b\\deep", error);
    EXPECT_FALSE(error);
    registry.delete_key("History\\b", error);
    EXPECT_FALSE(error);

    registry.value_count("History\\b", error);
    EXPECT_TRUE(is_missing_key(error)) << error.message();
}

}  // namespace
}  // namespace tarvenix::platform
