#include "systools/cookie_keep_list.h"

#include <libpsl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "engine/file_read.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix::systools {

namespace {

// A host as cookies and the list compare it: lower case, without leading and trailing dots.
std::string host_name(std::string_view host) {
    std::string_view text = platform::trim_view(host, " \t\r\n");
    while (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
    }
    return platform::lower_ascii(text);
}

std::string site_of(std::string_view line) {
    std::string_view text = platform::trim_view(line, " \t\r\n");
    if (const auto scheme = text.find("://"); scheme != std::string_view::npos) {
        text.remove_prefix(scheme + 3);
    }
    text = text.substr(0, text.find_first_of("/?#"));
    if (const auto at = text.rfind('@'); at != std::string_view::npos) {
        text.remove_prefix(at + 1);
    }
    if (!text.empty() && text.front() == '[') {
        text = text.substr(0, text.find(']') + 1);  // an IPv6 address keeps its colons
    } else {
        text = text.substr(0, text.find(':'));
    }
    return host_name(text);
}

// The public suffix list: the newer of libpsl's built-in copy and the system's (Debian's publicsuffix
// package); the built-in copy alone where the system has none, as on Windows.
const psl_ctx_t* suffix_list() {
    static const std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t*)> latest(psl_latest(nullptr), psl_free);
    return latest ? latest.get() : psl_builtin();
}

bool ends_with_label(std::string_view name, std::string_view domain) {
    return name.size() > domain.size() &&
           name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
           name[name.size() - domain.size() - 1] == '.';
}

}  // namespace

std::vector<std::string> parse_cookie_keep_list(std::string_view text) {
    std::vector<std::string> sites;
    std::unordered_set<std::string> seen;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = platform::trim_view(text.substr(start, end - start), " \t\r\n");
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::string site = site_of(line);
        if (!site.empty() && seen.insert(site).second) {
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
    bool too_large = false;
    const FileReadOutcome read = read_whole_file(file, [&](const unsigned char* data, std::size_t size) {
        if (text.size() + size > MAX_COOKIE_KEEP_LIST_BYTES) {
            too_large = true;
            return false;
        }
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    // Never a list cut short: the sites after the cut would lose their cookies, and the last one read
    // would be half a name.
    if (too_large) {
        throw std::runtime_error("the file " + platform::path_to_utf8(file) + " is larger than " +
                                 std::to_string(MAX_COOKIE_KEEP_LIST_BYTES >> 20) + " MiB");
    }
    if (read.error) {
        throw std::runtime_error(*read.error);
    }
    return parse_cookie_keep_list(text);
}

void save_cookie_keep_list(const std::filesystem::path& file, const std::vector<std::string>& sites) {
    platform::write_file_atomically(file, cookie_keep_list_text(sites));
}

std::string cookie_site_domain(std::string_view site) {
    const std::string name = host_name(site);
    if (name.empty()) {
        return {};
    }
    const psl_ctx_t* list = suffix_list();
    const char* registrable = list != nullptr ? psl_registrable_domain(list, name.c_str()) : nullptr;
    return registrable != nullptr ? std::string(registrable) : std::string();
}

CookieKeepList::CookieKeepList(std::vector<std::string> sites) : sites_(std::move(sites)) {
    own_.reserve(sites_.size());
    for (const std::string& site : sites_) {
        own_.insert(site);
        // A parent domain the site's login cookies are set on (".example.com" for "www.example.com"),
        // down to the registrable domain and never the public suffix above it (".co.uk", ".github.io").
        const std::string domain = cookie_site_domain(site);
        if (domain.empty() || !ends_with_label(site, domain)) {
            continue;
        }
        for (std::size_t dot = site.find('.'); dot != std::string::npos; dot = site.find('.', dot + 1)) {
            const std::string parent = site.substr(dot + 1);
            parents_.insert(parent);
            if (parent == domain) {
                break;
            }
        }
    }
}

bool CookieKeepList::keeps(std::string_view cookie_host) const {
    const std::string name = host_name(cookie_host);
    if (name.empty()) {
        return false;
    }
    if (parents_.count(name) != 0) {
        return true;
    }
    // The site itself or one of its subdomains: the host or one of its parent names is a site.
    for (std::size_t start = 0;;) {
        if (own_.count(name.substr(start)) != 0) {
            return true;
        }
        const std::size_t dot = name.find('.', start);
        if (dot == std::string::npos) {
            return false;
        }
        start = dot + 1;
    }
}

bool cookie_host_kept(std::string_view host, const std::vector<std::string>& sites) {
    return CookieKeepList(sites).keeps(host);
}

}  // namespace tarvenix::systools
