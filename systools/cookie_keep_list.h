#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvenix::systools {

// Sites whose cookies the browser cleanup keeps, one per line in the file "cookie_keep_list.txt" of
// Tarvenix's data folder. A site keeps its own cookies, those of its subdomains and those of its parent
// domains down to its registrable domain by the public suffix list: "www.example.com" keeps
// "www.example.com", "a.www.example.com" and ".example.com" (where sites keep their login), but not
// "badexample.com" or "mail.example.com"; "foo.co.uk" never keeps ".co.uk".
inline constexpr const char* COOKIE_KEEP_LIST_FILE = "cookie_keep_list.txt";

// The largest keep-list file read (about 800,000 sites); a larger one is refused whole rather than cut.
inline constexpr std::uintmax_t MAX_COOKIE_KEEP_LIST_BYTES = 16u << 20;

// The sites of a text: one a line, trimmed and lower-cased; a scheme, a path, a port and leading dots
// are dropped; empty lines and lines starting with "#" are skipped; each site once, in order. Linear in
// the text's length.
std::vector<std::string> parse_cookie_keep_list(std::string_view text);
// The file's text: one site a line.
std::string cookie_keep_list_text(const std::vector<std::string>& sites);

// The saved list; empty when the file does not exist. Throws std::runtime_error when it cannot be read
// or is larger than MAX_COOKIE_KEEP_LIST_BYTES.
std::vector<std::string> load_cookie_keep_list(const std::filesystem::path& file);
// Replaces the file atomically; throws on failure.
void save_cookie_keep_list(const std::filesystem::path& file, const std::vector<std::string>& sites);

// The registrable domain of a site by the public suffix list ("example.co.uk" for "www.example.co.uk");
// empty when the site is itself a public suffix.
std::string cookie_site_domain(std::string_view site);

// A keep-list ready for matching: made once from the sites (as parse_cookie_keep_list gives them), it
// answers each cookie with one set look-up per label of the cookie's host, however long the list is.
class CookieKeepList {
public:
    CookieKeepList() = default;
    // Implicit: wherever a keep-list is wanted, its sites will do.
    CookieKeepList(std::vector<std::string> sites);  // NOLINT(google-explicit-constructor)

    const std::vector<std::string>& sites() const { return sites_; }
    bool empty() const { return sites_.empty(); }
    // Whether a cookie's host (".www.example.com", "example.com") belongs to a site of the list.
    bool keeps(std::string_view cookie_host) const;

private:
    std::vector<std::string> sites_;
    std::unordered_set<std::string> own_;      // the sites: their cookies and their subdomains' stay
    std::unordered_set<std::string> parents_;  // parent domains of a site down to its registrable domain
};

// CookieKeepList(sites).keeps(host), for a single question.
bool cookie_host_kept(std::string_view host, const std::vector<std::string>& sites);

}  // namespace tarvenix::systools
