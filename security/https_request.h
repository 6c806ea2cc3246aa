#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvenix::security {

// Request headers as (name, value) pairs, in the order they are sent.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Replies larger than this are refused: every reply this client reads is a small JSON document, and a
// bound keeps a misbehaving server from filling memory.
inline constexpr std::size_t HTTPS_MAX_REPLY_BYTES = 16 * 1024 * 1024;

// How one HTTPS request is made. The server's certificate is always verified, against `ca_bundle`
// when one is given, else against the system's trust store. `timeout` bounds the whole request.
// `cancelled`, when set, is asked while the request runs (at least about once a second, also while the
// server says nothing); true aborts the request with ScanCancelledError.
struct HttpsOptions {
    std::filesystem::path ca_bundle;
    std::chrono::milliseconds timeout{30000};
    std::function<bool()> cancelled;
};

struct HttpReply {
    long status = 0;
    std::string body;
    std::string retry_after;  // the reply's Retry-After header, trimmed; empty when absent
};

// A request that did not produce a reply: no connection, a refused certificate, a time-out, an
// aborted upload. The message is the HTTP client's description; it never holds header values.
class HttpsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GET `url`. Any status is a reply; only transport failures throw HttpsError.
HttpReply https_get(const std::string& url, const HttpHeaders& headers, const HttpsOptions& options);

// POST `url` with a multipart form of one file part named `field`, carrying the file's name and its
// bytes read from disk while the request is sent. An unreadable file throws std::system_error before
// anything is sent.
HttpReply https_post_file(const std::string& url, const HttpHeaders& headers, std::string_view field,
                          const std::filesystem::path& file, const HttpsOptions& options);

// True when `text` holds an ASCII control character (0x00-0x1F or 0x7F), which would end a header
// line early and let the rest be read as headers of its own.
bool has_control_character(std::string_view text);

}  // namespace tarvenix::security
