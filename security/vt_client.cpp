/*
 * Asks VirusTotal for a file's report by its SHA-256 and, where there is none and the hooks permit
 * it, uploads the file. The entry points check the key before they send anything, then pass each
 * request through send_within_quota, which paces it, handles throttling and hands back a reply
 * whose status the caller must still judge. The outcome becomes a VtScanSummary with both fields
 * and ready console text, or an exception. The quota is held by shared pointer, so clients given
 * the same one draw on the same allowance.
 */
#include "security/vt_client.h"

#include <functional>
#include <stdexcept>

#include "engine/display_text.h"
#include "platform/ascii_text.h"
#include "platform/utf8_path.h"
#include "security/sha256.h"
#include "security/vt_reply.h"

namespace tarvenix::security {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

std::string base_address(std::string address) {
    if (address.rfind("https://", 0) != 0 || has_control_character(address)) {
        throw std::invalid_argument("The VirusTotal address must be an https address.");
    }
    while (address.size() > 8 && address.back() == '/') {
        address.pop_back();
    }
    return address;
}

// The body comes from outside, so it is cut to an excerpt and escaped before it enters an
// exception message.
std::string status_failure(const char* step, const HttpReply& reply) {
    return std::string("VirusTotal ") + step + " failed: HTTP " + std::to_string(reply.status) + " - " +
           line_text(reply_excerpt(reply.body));
}

// Adds the step's name to a transport failure and keeps the HttpsError type for callers that catch
// it; an error of a derived type also leaves as a plain HttpsError. Other exceptions pass through
// unchanged.
HttpReply send(const char* step, const std::function<HttpReply()>& request) {
    try {
        return request();
    } catch (const HttpsError& error) {
        throw HttpsError(std::string("VirusTotal ") + step + " request failed: " + error.what());
    }
}

constexpr long HTTP_TOO_MANY_REQUESTS = 429;

}  // namespace

// The key is trimmed before it is checked, so blanks around it do no harm, while a control
// character left inside is refused because it could break the header line. Neither message repeats
// the key.
HttpHeaders vt_headers(std::string_view api_key) {
    const std::string_view key = platform::trim_view(api_key);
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

VtClient::VtClient(VtService service, std::shared_ptr<VtQuota> quota)
    : service_(std::move(service)), quota_(std::move(quota)) {
    // From here on service_ must be read, since the parameter has been moved from. A quota passed
    // in keeps its own policy; service_.quota_policy counts only when the quota is created here.
    service_.api_base = base_address(std::move(service_.api_base));
    service_.web_base = base_address(std::move(service_.web_base));
    if (!quota_) {
        quota_ = std::make_shared<VtQuota>(service_.quota_policy);
    }
}

// Each round checks for a spent quota, reserves a slot, sends, and then sorts out a 429. Any other
// status is returned at once, errors included, and a 429 is returned too once the retries run out.
// Without hooks.may_wait it throws VtQuotaWaitError instead of waiting.
HttpReply VtClient::send_within_quota(
    const char* step, std::string_view api_key, const VtCallHooks& hooks,
    const std::function<HttpReply(const std::function<bool()>&)>& request) const {
    // Trimmed as in vt_headers, so the quota is booked under the same key that is sent.
    const std::string key(platform::trim_view(api_key));
    const VtQuotaPolicy& policy = quota_->policy();
    std::chrono::milliseconds backoff = policy.first_backoff;
    std::chrono::milliseconds throttled_for{0};  // waited on 429 replies for this request
    for (int retries = 0;; ++retries) {
        std::string period;
        // Checked again on each retry, as another holder of the quota may have marked it spent
        // meanwhile. Rounding up keeps a remainder of 1 ms from being reported as 0 seconds.
        if (const auto spent = quota_->spent_for(key, &period); spent.count() > 0) {
            throw VtQuotaSpentError(period, std::chrono::ceil<std::chrono::seconds>(spent));
        }
        // A positive result is the time to wait before asking again; the request goes out only
        // after reserve has returned none, since a wait alone does not secure the slot.
        for (auto wait = quota_->reserve(key); wait.count() > 0; wait = quota_->reserve(key)) {
            if (!hooks.may_wait) {
                // Rounds up to whole seconds: 1 ms gives 1, 1000 ms gives 1 and 1001 ms gives 2.
                throw VtQuotaWaitError(static_cast<int>((wait.count() + 999) / 1000));
            }
            wait_for_quota(wait, hooks);
        }
        HttpReply reply = send(step, [&] { return request(hooks.cancelled); });
        if (reply.status != HTTP_TOO_MANY_REQUESTS) {
            return reply;
        }
        quota_->note_throttled(key);
        // Spent beyond the per-minute window: the reply says which quota, asks for a longer wait, or the
        // retries of this request already waited a whole window.
        period = spent_quota_period(reply.body);
        // With zero as the fallback, a positive value means the reply itself named a wait.
        const std::chrono::milliseconds asked = retry_delay(reply.retry_after, std::chrono::milliseconds{0});
        if (!period.empty() || asked > policy.paced_window ||
            (retries > 0 && throttled_for >= policy.paced_window)) {
            // The quota is held for the paced window when the reply named no wait, but the error
            // below carries the asked time, which is then 0 seconds.
            const std::chrono::milliseconds hold = asked.count() > 0 ? asked : policy.paced_window;
            quota_->note_spent(key, period, hold);
            throw VtQuotaSpentError(period, std::chrono::ceil<std::chrono::seconds>(asked));
        }
        // Retries count from 0, so a limit of 2 allows three requests, and the third 429 goes back
        // to the caller as a reply.
        if (retries >= policy.max_retries) {
            return reply;
        }
        std::chrono::milliseconds delay = retry_delay(reply.retry_after, backoff);
        // Takes effect on the next retry: from 1 s with a cap of 4 s the fallback delays run 1, 2,
        // 4, 4.
        backoff = std::min(backoff * 2, policy.max_backoff);
        // Trims the delay so the waits on 429 replies add up to one window: with a window of 60 s
        // and 50 s already waited, 30 s becomes 10 s, and a further 429 then counts as spent. The
        // 1 ms floor keeps the delay positive when the window is zero.
        if (delay > policy.paced_window - throttled_for) {
            delay = std::max(std::chrono::milliseconds{1}, policy.paced_window - throttled_for);
        }
        throttled_for += delay;
        if (!hooks.may_wait) {
            throw VtQuotaWaitError(static_cast<int>((delay.count() + 999) / 1000));
        }
        wait_for_quota(delay, hooks);
    }
}

std::string VtClient::report_url(std::string_view sha256) const {
    return service_.web_base + "/gui/file/" + std::string(sha256);
}

// A file without a report costs two quota slots, one for the lookup and one for the upload.
VtScanSummary VtClient::scan_summary(const std::filesystem::path& path, std::string_view api_key,
                                     const VtCallHooks& hooks) const {
    // The key is checked first: a bad key must not cost a pass over a large file, and nothing is sent.
    const HttpHeaders headers = vt_headers(api_key);
    const std::string digest = sha256_file(path, hooks.cancelled);

    const HttpReply reply = send_within_quota("lookup", api_key, hooks, [&](const auto& cancelled) {
        return https_get(service_.api_base + "/api/v3/files/" + digest, headers,
                         {service_.ca_bundle, service_.lookup_timeout, cancelled});
    });
    if (reply.status == 400 || reply.status == 404) {
        // An unset may_upload counts as consent; only a hook that returns false stops the upload.
        if (hooks.may_upload && !hooks.may_upload(digest)) {
            return no_report_summary(digest, platform::path_to_utf8(path.filename()));
        }
        return upload(path, headers, digest, api_key, hooks);
    }
    if (reply.status != 200) {
        throw std::runtime_error(status_failure("lookup", reply));
    }
    return report_summary(reply, digest, platform::path_to_utf8(path.filename()));
}

// Works from a digest alone, so it can never upload. The digest becomes part of the request path
// and must be 64 lowercase hex digits; uppercase ones are refused.
VtScanSummary VtClient::lookup_digest(std::string_view sha256, std::string_view display_name,
                                      std::string_view api_key, const VtCallHooks& hooks) const {
    const HttpHeaders headers = vt_headers(api_key);
    const std::string digest(sha256);
    const bool well_formed =
        digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!well_formed) {
        // The cut to 80 characters keeps an overlong argument from flooding the message.
        throw std::invalid_argument("The SHA-256 digest \"" + digest.substr(0, 80) +
                                    "\" is not well formed.");
    }
    const HttpReply reply = send_within_quota("lookup", api_key, hooks, [&](const auto& cancelled) {
        return https_get(service_.api_base + "/api/v3/files/" + digest, headers,
                         {service_.ca_bundle, service_.lookup_timeout, cancelled});
    });
    if (reply.status == 400 || reply.status == 404) {
        return no_report_summary(digest, display_name);
    }
    if (reply.status != 200) {
        throw std::runtime_error(status_failure("lookup", reply));
    }
    return report_summary(reply, digest, display_name);
}

// The counts keep their defaults here, so the label is what tells this result from a report
// without detections.
VtScanSummary VtClient::no_report_summary(const std::string& digest, std::string_view display_name) const {
    VtScanSummary summary;
    summary.sha256 = digest;
    summary.url = report_url(digest);
    summary.threat_label = std::string(VT_LABEL_NO_REPORT);
    summary.text = "VirusTotal has no report for " + line_text(display_name) + "\nSHA256: " + digest +
                   "\nThe file was not uploaded.";
    return summary;
}

VtScanSummary VtClient::report_summary(const HttpReply& reply, const std::string& digest,
                                       std::string_view display_name) const {
    const VtReport report = parse_vt_report(reply.body);
    VtScanSummary summary;
    summary.sha256 = digest;
    summary.url = report_url(digest);
    summary.malicious = report.malicious;
    summary.suspicious = report.suspicious;
    summary.harmless = report.harmless;
    summary.undetected = report.undetected;
    // Kept as received; only the copy in the text below is escaped, so whoever prints this field
    // must escape it.
    summary.threat_label = report.threat_label;
    // The text is several console lines: what came from outside (the file's name, the engines' names)
    // is escaped, so none of it can end a line early and forge another.
    summary.text = "VirusTotal existing report for " + line_text(display_name) + "\nSHA256: " + digest +
                   "\nMalicious: " + std::to_string(summary.malicious) +
                   "\nSuspicious: " + std::to_string(summary.suspicious) +
                   "\nHarmless: " + std::to_string(summary.harmless) +
                   "\nUndetected: " + std::to_string(summary.undetected) +
                   "\nThreat label: " + line_text(summary.threat_label);
    return summary;
}

VtScanSummary VtClient::upload(const std::filesystem::path& path, const HttpHeaders& headers,
                               const std::string& digest, std::string_view api_key,
                               const VtCallHooks& hooks) const {
    const HttpReply reply = send_within_quota("upload", api_key, hooks, [&](const auto& cancelled) {
        return https_post_file(service_.api_base + "/api/v3/files", headers, "file", path,
                               {service_.ca_bundle, service_.upload_timeout, cancelled});
    });
    // A refusal has its own type with the digest and status, so a caller can tell it from other
    // failures: 413 lands here, while 429 and 503 become a runtime_error below.
    if (reply.status >= 400 && reply.status < 500 && reply.status != HTTP_TOO_MANY_REQUESTS) {
        throw VtUploadRefusedError(status_failure("upload", reply), digest, reply.status);
    }
    if (reply.status != 200 && reply.status != 202) {
        throw std::runtime_error(status_failure("upload", reply));
    }

    VtScanSummary summary;
    summary.sha256 = digest;
    summary.url = report_url(digest);
    summary.analysis_id = parse_vt_analysis_id(reply.body);
    summary.uploaded = true;
    // The upload only queues an analysis, so there are no counts yet and the label says the result
    // is pending.
    summary.threat_label = std::string(VT_LABEL_PENDING);
    summary.text = "VirusTotal upload submitted for " + line_text(platform::path_to_utf8(path.filename())) +
                   "\nSHA256: " + digest + "\nAnalysis ID: " + line_text(summary.analysis_id) +
                   "\nOpen in browser: " + summary.url;
    return summary;
}

// Keeps only the text, so the caller cannot see from a field whether the file was uploaded.
std::string VtClient::lookup_or_upload(const std::filesystem::path& path, std::string_view api_key,
                                       const VtCallHooks& hooks) const {
    return scan_summary(path, api_key, hooks).text;
}

// Uses a default client that lives for this one call and passes no hooks of its own.
VtScanSummary vt_scan_summary(const std::filesystem::path& path, std::string_view api_key) {
    return VtClient().scan_summary(path, api_key);
}

std::string vt_lookup_or_upload(const std::filesystem::path& path, std::string_view api_key) {
    return VtClient().lookup_or_upload(path, api_key);
}

}  // namespace tarvenix::security
