#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvenix::platform {

// Data could not be protected or read back: another user's key, other entropy, damaged data, or a
// failure of the operating system's service. The message is fit to show the operator; `code()` holds
// the system's error code when there is one.
class DataProtectionError : public std::runtime_error {
public:
    explicit DataProtectionError(const std::string& message, std::error_code code = {})
        : std::runtime_error(message), code_(code) {}
    const std::error_code& code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// The Windows service takes and returns 32-bit lengths and adds a header of its own, so inputs are
// kept a margin below 4 GiB on every platform; protected files then stay readable wherever they go.
inline constexpr std::uint64_t MAX_PROTECTED_INPUT_BYTES = 0xFFFFFFFFull - 0x10000ull;
// How many leading bytes looks_protected needs to decide.
inline constexpr std::size_t PROTECTED_HEADER_BYTES = 20;

// Protects bytes so that only the current user can read them back, and only with the same entropy.
// Implementations are safe to call from several threads at once. Tests hand code a substitute.
class DataProtection {
public:
    virtual ~DataProtection() = default;

    // `entropy` is bound into the result and must be given again to unprotect; empty means none.
    // `description` is stored beside the data where the service keeps one (Windows); empty means none.
    virtual std::string protect(std::string_view data, std::string_view entropy,
                                std::string_view description) = 0;
    // Throws DataProtectionError when the data was not protected by this user with this entropy.
    virtual std::string unprotect(std::string_view data, std::string_view entropy) = 0;
    // How data is protected, recorded beside protected files: "dpapi" names the Windows service.
    virtual std::string mode() const = 0;
    // Inputs larger than this are refused by protect().
    virtual std::uint64_t max_input_bytes() const { return MAX_PROTECTED_INPUT_BYTES; }
    // Whether `start` (the first bytes of some data, at least PROTECTED_HEADER_BYTES when there are
    // that many) begins as this protection's output does. A protection whose output has no header of its
    // own cannot tell and says false.
    virtual bool looks_protected(std::string_view start) const {
        (void)start;
        return false;
    }
};

// The current user's protection on this platform; one shared, thread-safe instance.
DataProtection& default_data_protection();

// The folder that holds the current user's protection key, or an empty path where the system keeps the
// key itself (Windows). Files there are never to be sent anywhere.
std::filesystem::path protection_key_folder();

#ifndef _WIN32
// Where the current user's key lives: "Tarvenix/protection.key" in $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path default_user_key_path();

// AES-256-GCM under the 256-bit key kept in `key_file` (created there, readable by the user only, on the
// first protect). The default protection uses default_user_key_path(); tests pass a temporary one.
std::unique_ptr<DataProtection> make_key_file_protection(std::filesystem::path key_file);

// The mode recorded for data protected by the key-file protection.
inline constexpr std::string_view KEY_FILE_PROTECTION_MODE = "aes-256-gcm";
#endif

}  // namespace tarvenix::platform
