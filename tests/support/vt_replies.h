#pragma once

#include <chrono>
#include <string>

#include "security/vt_client.h"
#include "support/loopback_https_server.h"

namespace tarvenix::test {

// The VirusTotal service aimed at this loopback server (its address and certificate), with both time-outs
// set to `timeout`; the web base stays the published one.
inline security::VtService loopback_vt_service(const LoopbackHttpsServer& server,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    security::VtService service;
    service.api_base = server.base_url();
    service.ca_bundle = server.certificate_file();
    service.lookup_timeout = timeout;
    service.upload_timeout = timeout;
    return service;
}

// Reply bodies in the service's form, for the loopback server playing VirusTotal.

// A file report with these verdict counts and, when given, these engine results (a JSON object).
inline std::string vt_report_body(long long malicious, long long suspicious,
                                  const std::string& results = {}) {
    std::string attributes = "\"last_analysis_stats\": {\"malicious\": " + std::to_string(malicious) +
                             ", \"suspicious\": " + std::to_string(suspicious) +
                             ", \"harmless\": 3, \"undetected\": 60}";
    if (!results.empty()) {
        attributes += ", \"last_analysis_results\": " + results;
    }
    return "{\"data\": {\"id\": \"x\", \"type\": \"file\", \"attributes\": {" + attributes + "}}}";
}

// One engine's verdict, for the results object of a report.
inline std::string vt_engine(const std::string& engine, const std::string& category,
                             const std::string& result) {
    return "\"" + engine + "\": {\"category\": \"" + category + "\", \"result\": \"" + result + "\"}";
}

inline CannedReply vt_report(long long malicious, long long suspicious, const std::string& results = {}) {
    return CannedReply{200, vt_report_body(malicious, suspicious, results), false, {}};
}

inline CannedReply vt_not_found() {
    return CannedReply{404, R"({"error": {"code": "NotFoundError"}})", false, {}};
}

inline CannedReply vt_upload_accepted() {
    return CannedReply{200, R"({"data": {"type": "analysis", "id": "analysis-1"}})", false, {}};
}

inline CannedReply vt_quota_exceeded(const std::string& retry_after = {}) {
    CannedReply reply{429, R"({"error": {"code": "QuotaExceededError"}})", false, {}};
    if (!retry_after.empty()) {
        reply.headers.emplace_back("Retry-After", retry_after);
    }
    return reply;
}

// The lookup target of a digest.
inline std::string vt_lookup_target(const std::string& sha256) {
    return "/api/v3/files/" + sha256;
}

}  // namespace tarvenix::test
