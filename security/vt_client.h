#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "security/https_request.h"
#include "security/vt_quota.h"
#include "security/vt_scan_summary.h"

namespace tarvenix::security {

// The environment variable that holds the default VirusTotal API key.
inline constexpr const char* VT_API_ENV = "VT_API_KEY";
// The service's published addresses: the API and the web report pages for people.
inline constexpr std::string_view VT_API_BASE = "https://www.virustotal.com";
inline constexpr std::string_view VT_WEB_BASE = "https://www.virustotal.com";
inline constexpr std::chrono::milliseconds VT_LOOKUP_TIMEOUT{30000};
inline constexpr std::chrono::milliseconds VT_UPLOAD_TIMEOUT{60000};
// The label of a file that was uploaded in this call and has no verdict yet.
inline constexpr std::string_view VT_LABEL_PENDING = "Pending cloud analysis";
// The label of a digest the service has no report for, when nothing was uploaded.
inline constexpr std::string_view VT_LABEL_NO_REPORT = "No VirusTotal report";

// The service answered an upload with a refusal (a 4xx status other than 429, "413 Payload Too Large"):
// sending the same content again would be refused again.
class VtUploadRefusedError : public std::runtime_error {
public:
    VtUploadRefusedError(const std::string& message, std::string sha256, long status)
        : std::runtime_error(message), sha256_(std::move(sha256)), status_(status) {}
    const std::string& sha256() const { return sha256_; }
    long status() const { return status_; }

private:
    std::string sha256_;
    long status_;
};

// Where and how the client reaches the service. The defaults are the product's: the published
// addresses and the system's trust store. Both bases must be https addresses.
struct VtService {
    std::string api_base{VT_API_BASE};
    std::string web_base{VT_WEB_BASE};
    std::filesystem::path ca_bundle;  // empty: the system's trust store
    std::chrono::milliseconds lookup_timeout = VT_LOOKUP_TIMEOUT;
    std::chrono::milliseconds upload_timeout = VT_UPLOAD_TIMEOUT;
    VtQuotaPolicy quota_policy;
};

// The one request header the service needs, `x-apikey`, with the key trimmed of surrounding white
// space. A key that is empty or holds a control character (a line break would start a header of its
// own) is refused with std::invalid_argument, whose message never contains the key.
HttpHeaders vt_headers(std::string_view api_key);

// Checks a file against VirusTotal: looks up its digest and uploads the file when the service has no
// report for it. Apart from the quota book it shares with its copies, it keeps no state, so one client
// may serve several threads at once. Every failure is raised as an exception whose message can be shown
// to the operator and never contains the key; a stop asked for through the hooks is ScanCancelledError.
class VtClient {
public:
    // Throws std::invalid_argument for a non-https base. Without a quota book the client makes its own;
    // the copies of a client share it.
    explicit VtClient(VtService service = {}, std::shared_ptr<VtQuota> quota = nullptr);

    VtScanSummary scan_summary(const std::filesystem::path& path, std::string_view api_key,
                               const VtCallHooks& hooks = {}) const;
    std::string lookup_or_upload(const std::filesystem::path& path, std::string_view api_key,
                                 const VtCallHooks& hooks = {}) const;
    // The existing report of a digest that is already known, read for the file `display_name`. Nothing
    // is uploaded: when the service has no report the summary says so, with zero counts.
    VtScanSummary lookup_digest(std::string_view sha256, std::string_view display_name,
                                std::string_view api_key, const VtCallHooks& hooks = {}) const;

    // The service's web page for a digest, for people to open in a browser.
    std::string report_url(std::string_view sha256) const;
    const VtService& service() const { return service_; }
    VtQuota& quota() const { return *quota_; }

private:
    VtScanSummary no_report_summary(const std::string& digest, std::string_view display_name) const;
    VtScanSummary report_summary(const HttpReply& reply, const std::string& digest,
                                 std::string_view display_name) const;
    VtScanSummary upload(const std::filesystem::path& path, const HttpHeaders& headers,
                         const std::string& digest, std::string_view api_key, const VtCallHooks& hooks) const;
    // Sends one request within the key's quota: waits for a free slot, and retries a 429 as the policy
    // says. The last reply comes back whatever its status.
    HttpReply send_within_quota(const char* step, std::string_view api_key, const VtCallHooks& hooks,
                                const std::function<HttpReply(const std::function<bool()>&)>& request) const;

    VtService service_;
    std::shared_ptr<VtQuota> quota_;
};

// The product's checks, against the service's published addresses.
VtScanSummary vt_scan_summary(const std::filesystem::path& path, std::string_view api_key);
std::string vt_lookup_or_upload(const std::filesystem::path& path, std::string_view api_key);

}  // namespace tarvenix::security
