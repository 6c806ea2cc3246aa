#include <system_error>

#include "systools/privacy_cleanup.h"

namespace tarvenix::systools {

// ---- Registry history ----

std::uint64_t _delete_registry_tree(const platform::UserRegistry& registry, const std::string& subkey) {
    std::error_code error;
    const std::vector<std::string> names = registry.subkey_names(subkey, error);
    if (error) {
        if (platform::is_missing_key(error)) {
            return 0;
        }
        throw std::system_error(error);
    }
    std::uint64_t deleted = 0;
    for (const std::string& name : names) {
        deleted += _delete_registry_tree(registry, subkey + "\\" + name);
    }
    registry.delete_key(subkey, error);
    if (error) {
        if (platform::is_missing_key(error)) {
            return deleted;
        }
        throw std::system_error(error);
    }
    return deleted + 1;
}

namespace {

std::uint64_t count_subkeys(const platform::UserRegistry& registry, const std::string& key,
                            std::error_code& error) {
    std::uint64_t count = 0;
    for (const std::string& name : registry.subkey_names(key, error)) {
        count += 1 + count_subkeys(registry, key + "\\" + name, error);
    }
    return count;
}

const std::string REGISTRY_UNAVAILABLE = "Registry access is not available on this platform.";

}  // namespace

std::vector<RegistryKeyPreview> preview_registry_history(const platform::UserRegistry& registry) {
    std::vector<RegistryKeyPreview> previews;
    for (const std::string& key : REGISTRY_HISTORY_TARGETS) {
        RegistryKeyPreview preview;
        preview.key = key;
        if (!platform::UserRegistry::available()) {
            preview.error = REGISTRY_UNAVAILABLE;
        } else {
            std::error_code error;
            preview.values = registry.value_count(key, error);
            if (!error) {
                preview.exists = true;
                preview.subkeys = count_subkeys(registry, key, error);
            }
            if (error && !platform::is_missing_key(error)) {
                preview.error = error.message();
            }
        }
        previews.push_back(std::move(preview));
    }
    return previews;
}

RegistryCleanupResult clean_registry_history(const platform::UserRegistry& registry) {
    RegistryCleanupResult result;
    if (!platform::UserRegistry::available()) {
        result.failed_items.push_back(REGISTRY_UNAVAILABLE);
        return result;
    }
    for (const std::string& key : REGISTRY_HISTORY_TARGETS) {
        std::error_code error;
        const std::uint64_t values = registry.value_count(key, error);
        if (error && !platform::is_missing_key(error)) {
            result.failed_items.push_back(key + ": " + error.message());
            continue;
        }
        const std::uint64_t found_values = error ? 0 : values;
        try {
            const std::uint64_t keys = _delete_registry_tree(registry, key);
            result.values_removed += found_values;
            result.keys_reset += keys;
        } catch (const std::system_error& failure) {
            result.failed_items.push_back(key + ": " + failure.code().message());
            continue;
        }
        registry.create_key(key, error);
        if (error) {
            result.failed_items.push_back(key + ": " + error.message());
        }
    }
    return result;
}

}  // namespace tarvenix::systools
