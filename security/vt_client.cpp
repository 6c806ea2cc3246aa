/*
 * Checks one file against VirusTotal, first by its digest and then, only if the lookup answers 400
 * or 404, by sending the file itself. The key becomes a header and the file a SHA-256 digest once
 * per check, and both requests share them. The reply is turned into counts or an analysis id, and
 * either path ends in the same summary type with its console text. The constructor settles both
 * base addresses before any request, so later code can append paths that start with a slash.
 */
#include "security/vt_client.h"

#include <functional>
#include <stdexcept>

#include "platform/utf8_path.h"
#include "security/sha256.h"
#include "security/vt_reply.h"

namespace tarvenix::security {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(WHITE_SPACE);
    // Text of nothing but white space has to leave here: substr would throw std::out_of_range for
    // a start of npos.
    if (first == std::string_view::npos) {
        return {};
    }
    // The result is a view into the argument, so it must not outlive it. For " ab\n" first is 1
    // and the last kept character is at 2, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(WHITE_SPACE) - first + 1);
}

std::string base_address(std::string address) {
    if (address.rfind("https://", 0) != 0 || has_control_character(address)) {
        throw std::invalid_argument("The VirusTotal address must be an https address.");
    }
    while (address.size() > 8 && address.back() == '/') {
        address.pop_back();
    }
    return address;
}

std::string status_failure(const char* step, const HttpReply& reply) {
    return std::string("VirusTotal ") + step + " failed: HTTP " + std::to_string(reply.status) + " - " +
           reply_excerpt(reply.body);
}

// Adds the step to a transport error and keeps its type. Other exceptions pass through unchanged,
// and an HTTP error status is no exception here: the callers test reply.status themselves.
HttpReply send(const char* step, const std::function<HttpReply()>& request) {
    try {
        return request();
    } catch (const HttpsError& error) {
        throw HttpsError(std::string("VirusTotal ") + step + " request failed: " + error.what());
    }
}

}  // namespace

HttpHeaders vt_headers(std::string_view api_key) {
    // Trimming comes before the control character test, so a line feed after a pasted key is
    // dropped, while one inside the key is still refused.
    const std::string_view key = trim(api_key);
    if (key.empty()) {
        throw std::invalid_argument("The VirusTotal API key is empty.");
    }
    if (has_control_character(key)) {
        throw std::invalid_argument(
            "The VirusTotal API key contains a line break or another control character; "
            "enter the key again.");
    }
    return {{"x-apikey", std::string(key)}};
}

VtClient::VtClient(VtService service) : service_(std::move(service)) {
    service_.api_base = base_address(std::move(service_.api_base));
    service_.web_base = base_address(std::move(service_.web_base));
}

std::string VtClient::report_url(std::string_view sha256) const {
    return service_.web_base + "/gui/file/" + std::string(sha256);
}

VtScanSummary VtClient::scan_summary(const std::filesystem::path& path, std::string_view api_key) const {
    // The key is checked first: a bad key must not cost a pass over a large file, and nothing is sent.
    const HttpHeaders headers = vt_headers(api_key);
    const std::string digest = sha256_file(path);

    const HttpReply reply = send("lookup", [&] {
        return https_get(service_.api_base + "/api/v3/files/" + digest, headers,
                         {service_.ca_bundle, service_.lookup_timeout});
    });
    // Both statuses lead to an upload; any other status except 200 is a failure, so a refused key
    // or a server error never sends the file.
    if (reply.status == 400 || reply.status == 404) {
        return upload(path, headers, digest);
    }
    if (reply.status != 200) {
        throw std::runtime_error(status_failure("lookup", reply));
    }

    const VtReport report = parse_vt_report(reply.body);
    // analysis_id and uploaded keep their defaults on this path, which is how a caller tells a
    // finished report from an upload.
    VtScanSummary summary;
    summary.sha256 = digest;
    summary.url = report_url(digest);
    summary.malicious = report.malicious;
    summary.suspicious = report.suspicious;
    summary.harmless = report.harmless;
    summary.undetected = report.undetected;
    summary.threat_label = report.threat_label;
    summary.text = "VirusTotal existing report for " + platform::path_to_utf8(path.filename()) +
                   "\nSHA256: " + digest + "\nMalicious: " + std::to_string(summary.malicious) +
                   "\nSuspicious: " + std::to_string(summary.suspicious) +
                   "\nHarmless: " + std::to_string(summary.harmless) +
                   "\nUndetected: " + std::to_string(summary.undetected) +
                   "\nThreat label: " + summary.threat_label;
    return summary;
}

VtScanSummary VtClient::upload(const std::filesystem::path& path, const HttpHeaders& headers,
                               const std::string& digest) const {
    const HttpReply reply = send("upload", [&] {
        return https_post_file(service_.api_base + "/api/v3/files", headers, "file", path,
                               {service_.ca_bundle, service_.upload_timeout});
    });
    // An accepted upload may answer 200 or 202; both bodies are read for data.id in the same way.
    if (reply.status != 200 && reply.status != 202) {
        throw std::runtime_error(status_failure("upload", reply));
    }

    VtScanSummary summary;
    summary.sha256 = digest;
    summary.url = report_url(digest);
    summary.analysis_id = parse_vt_analysis_id(reply.body);
    summary.uploaded = true;
    summary.threat_label = std::string(VT_LABEL_PENDING);
    summary.text = "VirusTotal upload submitted for " + platform::path_to_utf8(path.filename()) +
                   "\nSHA256: " + digest + "\nAnalysis ID: " + summary.analysis_id +
                   "\nOpen in browser: " + summary.url;
    return summary;
}

std::string VtClient::lookup_or_upload(const std::filesystem::path& path, std::string_view api_key) const {
    return scan_summary(path, api_key).text;
}

VtScanSummary vt_scan_summary(const std::filesystem::path& path, std::string_view api_key) {
    // A temporary client with the default service is built for each call, so nothing carries over
    // between checks.
    return VtClient().scan_summary(path, api_key);
}

std::string vt_lookup_or_upload(const std::filesystem::path& path, std::string_view api_key) {
    return VtClient().lookup_or_upload(path, api_key);
}

}  // namespace tarvenix::security
