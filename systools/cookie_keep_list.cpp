#include "systools/cookie_keep_list.h"

#include <algorithm>
#include <stdexcept>

#include "engine/file_read.h"
#include "platform/file_io.h"

namespace tarvenix::systools {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return result;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string site_of(std::string_view line) {
    std::string_view text = trimmed(line);
    if (const auto scheme = text.find("://"); scheme != std::string_view::npos) {
        text.remove_prefix(scheme + 3);
    }
    text = text.substr(0, text.find_first_of("/?#"));
    if (const auto at = text.rfind('@'); at != std::string_view::npos) {
        text.remove_prefix(at + 1);
    }
    text = text.substr(0, text.find(':'));
    while (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
    return lower(text);
}

}  // namespace

std::vector<std::string> parse_cookie_keep_list(std::string_view text) {
    std::vector<std::string> sites;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::string site = site_of(line);
        if (!site.empty() && std::find(sites.begin(), sites.end(), site) == sites.end()) {
            sites.push_back(std::move(site));
        }
    }
    return sites;
}

std::string cookie_keep_list_text(const std::vector<std::string>& sites) {
    std::string text;
    for (const std::string& site : sites) {
        text += site + "\n";
    }
    return text;
}

std::vector<std::string> load_cookie_keep_list(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return {};
    }
    std::string text;
    const FileReadOutcome read = read_whole_file(file, [&](const unsigned char* data, std::size_t size) {
        text.append(reinterpret_cast<const char*>(data), size);
        return text.size() <= (1u << 20);  // a list of sites, never megabytes
    });
    if (read.error) {
        throw std::runtime_error(*read.error);
    }
    return parse_cookie_keep_list(text);
}

void save_cookie_keep_list(const std::filesystem::path& file, const std::vector<std::string>& sites) {
    platform::write_file_atomically(file, cookie_keep_list_text(sites));
}

bool cookie_host_kept(std::string_view host, const std::vector<std::string>& sites) {
    std::string name = lower(trimmed(host));
    while (!name.empty() && name.front() == '.') {
        name.erase(0, 1);
    }
    for (const std::string& site : sites) {
        if (name == site ||
            (name.size() > site.size() && name.compare(name.size() - site.size(), site.size(), site) == 0 &&
             name[name.size() - site.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

}  // namespace tarvenix::systools
