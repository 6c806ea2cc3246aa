#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/system_facilities.h"

namespace tarvenix::platform {

namespace {

class PosixSystemFacilities final : public SystemFacilities {
public:
    // There is no administrator notion to ask here: maintenance steps are refused, as on a Windows
    // account without rights.
    bool is_admin() const override { return false; }

    std::vector<std::string> available_drives() const override {
        const auto root = home_folder().root_path();
        return {root.empty() ? std::string("/") : root.string()};
    }

    std::string console_encoding() const override {
        // Read the locale the environment asks for without changing the process's own locale.
        const locale_t wanted = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (wanted == static_cast<locale_t>(0)) {
            return "utf-8";
        }
        std::string codeset = ::nl_langinfo_l(CODESET, wanted);
        ::freelocale(wanted);
        // The plain C locale reports ASCII; it states no preference, and tools print UTF-8 under it.
        if (codeset.empty() || codeset == "ANSI_X3.4-1968") {
            return "utf-8";
        }
        return lower_ascii(codeset);
    }

    std::filesystem::path home_folder() const override {
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
            return home;
        }
        struct passwd entry {};
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            return found->pw_dir;
        }
        return {};
    }

    std::string host_name() const override {
        char buffer[256] = {};
        // A name that fills the buffer may come back without its terminator; the last byte stays 0.
        if (::gethostname(buffer, sizeof buffer - 1) != 0) {
            return {};
        }
        return buffer;
    }
};

}  // namespace

const SystemFacilities& system_facilities() {
    static const PosixSystemFacilities facilities;
    return facilities;
}

}  // namespace tarvenix::platform
