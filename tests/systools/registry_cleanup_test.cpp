#include <gtest/gtest.h>

#include <random>

#include "systools/privacy_cleanup.h"

namespace tarvenix::systools {
namespace {

// The history keys below a scratch key of the test's own, removed again at the end.
class ScratchHistory : public ::testing::Test {
protected:
    ScratchHistory()
        : registry("Software\\TarvenixTest\\history-" + std::to_string(std::random_device{}())) {}
    ~ScratchHistory() override {
        try {
            _delete_registry_tree(platform::UserRegistry("Software\\TarvenixTest"),
                                  registry.base().substr(std::string("Software\\TarvenixTest\\").size()));
        } catch (const std::exception&) {
        }
    }
    void SetUp() override {
        if (!platform::UserRegistry::available()) {
            GTEST_SKIP() << "no registry on this system";
        }
    }
    void create(const std::string& key) {
        std::error_code error;
        registry.create_key(key, error);
        ASSERT_FALSE(error) << key << ": " << error.message();
    }
    void set(const std::string& key, const std::string& name) {
        std::error_code error;
        registry.set_text_value(key, name, "value", error);
        ASSERT_FALSE(error) << error.message();
    }

    platform::UserRegistry registry;
};

TEST_F(ScratchHistory, KeyWithThreeSubkeysCountsFourKeysAndOnlyItsOwnValues) {
    const std::string run_mru = REGISTRY_HISTORY_TARGETS[0];
    const std::string typed = REGISTRY_HISTORY_TARGETS[1];
    create(run_mru);
    set(run_mru, "a");
    set(run_mru, "b");
    set(run_mru, "MRUList");
    for (const char* sub : {"\\one", "\\two", "\\three"}) {
        create(run_mru + sub);
        set(run_mru + sub, "inner");
    }
    create(typed);
    set(typed, "url1");

    const std::vector<RegistryKeyPreview> preview = preview_registry_history(registry);
    ASSERT_EQ(preview.size(), 5u);
    EXPECT_TRUE(preview[0].exists);
    EXPECT_EQ(preview[0].values, 3u);
    EXPECT_EQ(preview[0].subkeys, 3u);
    EXPECT_FALSE(preview[2].exists);

    const RegistryCleanupResult result = clean_registry_history(registry);
    EXPECT_TRUE(result.failed_items.empty());
    EXPECT_EQ(result.keys_reset, 5u);  // RunMRU with its three subkeys, and TypedPaths
    EXPECT_EQ(result.values_removed, 4u);

    // Every key exists afterwards, empty, the missing ones included.
    for (const std::string& key : REGISTRY_HISTORY_TARGETS) {
        std::error_code error;
        EXPECT_EQ(registry.value_count(key, error), 0u) << key;
        EXPECT_FALSE(error) << key << ": " << error.message();
        EXPECT_TRUE(registry.subkey_names(key, error).empty()) << key;
    }
}

TEST_F(ScratchHistory, MissingTreeDeletesNothing) {
    EXPECT_EQ(_delete_registry_tree(registry, "Nothing\\Here"), 0u);
}

}  // namespace
}  // namespace tarvenix::systools
