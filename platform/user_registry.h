#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace tarvenix::platform {

// Keys of the current user's registry hive below a base key: the hive itself ("") for the product, a
// scratch key of its own for tests. Key names are UTF-8 paths with backslashes, relative to the base.
// Elsewhere than Windows there is no registry: available() is false and every call fails with
// std::errc::function_not_supported.
class UserRegistry {
public:
    explicit UserRegistry(std::string base = {}) : base_(std::move(base)) {}

    static bool available();

    // Values stored directly in the key (not in its subkeys).
    std::size_t value_count(const std::string& key, std::error_code& error) const;
    // Names of the key's direct subkeys.
    std::vector<std::string> subkey_names(const std::string& key, std::error_code& error) const;
    // Deletes a key that has no subkeys.
    void delete_key(const std::string& key, std::error_code& error) const;
    // Creates the key (and missing keys above it); an existing key is kept as it is.
    void create_key(const std::string& key, std::error_code& error) const;
    // A text value (tests fill scratch keys with it).
    void set_text_value(const std::string& key, const std::string& name, const std::string& value,
                        std::error_code& error) const;

    const std::string& base() const { return base_; }

private:
    std::string full_name(const std::string& key) const;

    std::string base_;
};

// The error a missing key gives.
bool is_missing_key(const std::error_code& error);

}  // namespace tarvenix::platform
