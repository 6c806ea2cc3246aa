#include "platform/user_registry.h"

namespace tarvenix::platform {

namespace {

std::error_code unsupported() {
    return std::make_error_code(std::errc::function_not_supported);
}

}  // namespace

bool UserRegistry::available() {
    return false;
}

std::size_t UserRegistry::value_count(const std::string&, std::error_code& error) const {
    error = unsupported();
    return 0;
}

std::vector<std::string> UserRegistry::subkey_names(const std::string&, std::error_code& error) const {
    error = unsupported();
    return {};
}

void UserRegistry::delete_key(const std::string&, std::error_code& error) const {
    error = unsupported();
}

void UserRegistry::create_key(const std::string&, std::error_code& error) const {
    error = unsupported();
}

void UserRegistry::set_text_value(const std::string&, const std::string&, const std::string&,
                                  std::error_code& error) const {
    error = unsupported();
}

bool is_missing_key(const std::error_code&) {
    return false;
}

}  // namespace tarvenix::platform
