/*
 * Changes environment variables for one test and puts them back afterwards, and reads text files
 * by lines. Each change first saves the old value, and the destructor replays those saves.
 */
#include "support/fake_tools.h"

#include <cstdlib>
#include <fstream>

namespace tarvenix::test {

namespace {

void put_environment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value makes _putenv_s remove the variable, so unsetting needs no call of its own
    // here.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

}  // namespace

ScopedEnvironment::~ScopedEnvironment() {
    // Newest first: after A, then B, then C was set for one name, undoing writes B and lastly the
    // original A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        put_environment(it->first, it->second);
    }
}

void ScopedEnvironment::remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    // A missing variable is saved as nullopt, so restoring removes it.
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    remember(name);
    put_environment(name, value);
}

void ScopedEnvironment::unset(const std::string& name) {
    remember(name);
    put_environment(name, std::nullopt);
}

void ScopedEnvironment::prepend_path(const std::filesystem::path& folder) {
#ifdef _WIN32
    const char separator = ';';
#else
    const char separator = ':';
#endif
    const char* old = std::getenv("PATH");
    std::string value = folder.string();
    // A missing or empty PATH gets no trailing separator.
    if (old != nullptr && *old != '\0') {
        value += separator;
        value += old;
    }
    set("PATH", value);
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tarvenix::test
