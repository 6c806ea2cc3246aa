#pragma once

#include <string>

namespace tarvenix::security {

// The result of one VirusTotal check of one file.
struct VtScanSummary {
    std::string text;         // multi-line report for the console, no line feed at the end
    std::string sha256;       // 64 lower-case hexadecimal digits
    std::string analysis_id;  // set by an upload; empty when an existing report was read
    std::string url;          // the web report page of the digest
    long long malicious = 0;  // the four counts are 0 after an upload
    long long suspicious = 0;
    long long harmless = 0;
    long long undetected = 0;
    bool uploaded = false;
    std::string threat_label;

    bool operator==(const VtScanSummary&) const = default;
};

}  // namespace tarvenix::security
