#include <windows.h>

#include "platform/user_registry.h"

namespace tarvenix::platform {

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string narrow(const wchar_t* text, DWORD length) {
    if (length == 0) {
        return {};
    }
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::error_code registry_error(LSTATUS status) {
    return {static_cast<int>(status), std::system_category()};
}

class Key {
public:
    Key(const std::wstring& name, REGSAM access, std::error_code& error) {
        const LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, access, &key_);
        if (status != ERROR_SUCCESS) {
            key_ = nullptr;
            error = registry_error(status);
        } else {
            error.clear();
        }
    }
    ~Key() {
        if (key_ != nullptr) {
            ::RegCloseKey(key_);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool UserRegistry::available() {
    return true;
}

std::size_t UserRegistry::value_count(const std::string& key, std::error_code& error) const {
    Key opened(wide(full_name(key)), KEY_READ | KEY_WRITE, error);
    if (error) {
        return 0;
    }
    DWORD values = 0;
    const LSTATUS status = ::RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        error = registry_error(status);
        return 0;
    }
    return values;
}

std::vector<std::string> UserRegistry::subkey_names(const std::string& key, std::error_code& error) const {
    std::vector<std::string> names;
    Key opened(wide(full_name(key)), KEY_READ | KEY_WRITE, error);
    if (error) {
        return names;
    }
    // Key names are at most 255 characters.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        const LSTATUS status =
            ::RegEnumKeyExW(opened.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS) {
            error = registry_error(status);
            return {};
        }
        names.push_back(narrow(name, length));
    }
    return names;
}

void UserRegistry::delete_key(const std::string& key, std::error_code& error) const {
    const LSTATUS status = ::RegDeleteKeyW(HKEY_CURRENT_USER, wide(full_name(key)).c_str());
    error = status == ERROR_SUCCESS ? std::error_code() : registry_error(status);
}

void UserRegistry::create_key(const std::string& key, std::error_code& error) const {
    HKEY created = nullptr;
    const LSTATUS status =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, wide(full_name(key)).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &created, nullptr);
    if (status != ERROR_SUCCESS) {
        error = registry_error(status);
        return;
    }
    ::RegCloseKey(created);
    error.clear();
}

void UserRegistry::set_text_value(const std::string& key, const std::string& name, const std::string& value,
                                  std::error_code& error) const {
    Key opened(wide(full_name(key)), KEY_SET_VALUE, error);
    if (error) {
        return;
    }
    const std::wstring data = wide(value);
    const LSTATUS status = ::RegSetValueExW(opened.get(), wide(name).c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(data.c_str()),
                                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    error = status == ERROR_SUCCESS ? std::error_code() : registry_error(status);
}

bool is_missing_key(const std::error_code& error) {
    return error.category() == std::system_category() &&
           (error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND);
}

}  // namespace tarvenix::platform
