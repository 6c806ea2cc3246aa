#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::systools {

// Sites whose cookies the browser cleanup keeps, one per line in the file "cookie_keep_list.txt" of
// Tarvenix's data folder. A site keeps its own cookies and those of its subdomains ("example.com" keeps
// "www.example.com" but not "badexample.com").
inline constexpr const char* COOKIE_KEEP_LIST_FILE = "cookie_keep_list.txt";

// The sites of a text: one a line, trimmed and lower-cased; a scheme, a path, a port and leading dots
// are dropped; empty lines and lines starting with "#" are skipped; each site once, in order.
std::vector<std::string> parse_cookie_keep_list(std::string_view text);
// The file's text: one site a line.
std::string cookie_keep_list_text(const std::vector<std::string>& sites);

// The saved list; empty when the file does not exist. Throws std::runtime_error when it cannot be read.
std::vector<std::string> load_cookie_keep_list(const std::filesystem::path& file);
// Replaces the file atomically; throws on failure.
void save_cookie_keep_list(const std::filesystem::path& file, const std::vector<std::string>& sites);

// Whether a cookie's host (".www.example.com", "example.com") belongs to a site of the list.
bool cookie_host_kept(std::string_view host, const std::vector<std::string>& sites);

}  // namespace tarvenix::systools
