#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system_folders.h"

namespace tarvenix::platform {

SystemFolders system_folders() {
    SystemFolders folders;
    folders.shared_temp = {"/tmp", "/var/tmp"};
    folders.shared_temp_own_entries_only = true;
    folders.shared_temp_holds_live_entries = true;
    folders.temp_variables = {"TEMP", "TMP", "TMPDIR"};
    return folders;
}

bool browser_lock_held(const std::filesystem::path& lock_link) {
    // Chromium: "host-pid"; Firefox: "address:+pid".
    char buffer[512];
    const ssize_t length = ::readlink(lock_link.c_str(), buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return false;
    }
    const std::string target(buffer, static_cast<std::size_t>(length));
    const auto split = target.find_last_of("-+");
    if (split == std::string::npos || split + 1 >= target.size()) {
        return false;
    }
    std::string host = target.substr(0, split);
    if (!host.empty() && host.back() == ':') {
        host.pop_back();
    }
    long pid = 0;
    for (std::size_t i = split + 1; i < target.size(); ++i) {
        if (target[i] < '0' || target[i] > '9' || pid > 1'000'000'000) {
            return false;
        }
        pid = pid * 10 + (target[i] - '0');
    }
    char own_host[256] = {};
    if (::gethostname(own_host, sizeof(own_host) - 1) == 0 && target[split] == '-' && host != own_host) {
        return false;  // a profile shared with another computer
    }
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace tarvenix::platform
