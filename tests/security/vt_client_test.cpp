/*
 * Checks the VirusTotal client end to end against an HTTPS server on the loopback interface that
 * gives canned replies and records the requests it gets. The fixture owns a temporary folder and
 * one such server; a test sets the replies for GET (the report lookup) and POST (the upload), runs
 * a scan on a small file, and compares the summary or the error, then the recorded requests.
 * Replies have to be set before the call that needs them. Tests that count requests per table row
 * start a fresh server for the row, because the record keeps growing over a server's life.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "security/vt_client.h"
#include "support/loopback_https_server.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "support/vt_replies.h"

namespace tarvenix {

using namespace tarvenix::security;
namespace {

using namespace std::chrono_literals;
using test::CannedReply;
using test::LoopbackHttpsServer;
using test::RecordedRequest;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// Tests also search error messages for this text, so it must not occur in a canned body whose
// message is checked that way.
constexpr const char* KEY = "vt-test-key-0123456789";

// Computes the expected digest with OpenSSL directly, so that it does not rest on the client's own
// hashing. The high half of a byte comes first: 0xAF gives "a" from 0xAF >> 4 = 10, then "f" from
// 0xAF & 15 = 15.
std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

// Every byte value, with line breaks and zero bytes, across more than one 1 MiB read block.
std::string binary_payload(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Index 38 gives 266 & 0xff = 10, a line feed, and index 75 gives 525 & 0xff = 13, a
        // carriage return. Without i / 251 the pattern would repeat every 256 bytes; with it the
        // period is 251 * 256 = 64256, which does not divide 1 MiB, so a read block sent twice or
        // out of order shows up in the comparison.
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// Both arguments are raw JSON, pasted in unescaped. Empty `results` leaves the member out
// altogether, which is a different reply from one with an empty object.
std::string report_body(const std::string& stats, const std::string& results) {
    std::string attributes = "\"last_analysis_stats\": " + stats;
    if (!results.empty()) {
        attributes += ", \"last_analysis_results\": " + results;
    }
    return "{\"data\": {\"id\": \"x\", \"type\": \"file\", \"attributes\": {" + attributes + "}}}";
}

// For tests where the counts do not matter; no engine reports a threat here.
constexpr const char* CLEAN_STATS = R"({"malicious": 0, "suspicious": 0, "harmless": 5, "undetected": 60})";
// The upload test repeats this id in its expected summary and text, so the two have to change
// together.
constexpr const char* UPLOAD_REPLY =
    R"({"data": {"type": "analysis", "id": "NjY0MjRlOTFjMDIyYTkyNWM0Njg="}})";

// The file part of a multipart/form-data body: its header lines and its content.
struct FilePart {
    std::string headers;
    std::string content;
};

// Expects one part whose closing delimiter ends the body. A second part would end up inside
// `content` and fail the comparison with the file. A body of another shape gives an empty
// FilePart; a request without a content type makes at() throw.
FilePart file_part(const RecordedRequest& request) {
    const std::string& type = request.headers.at("content-type");
    // The 9 is the length of "boundary="; the rest of the header value is taken as the boundary,
    // so no parameter may follow it. Delimiter lines in the body carry two more dashes in front.
    const std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
    const std::string& body = request.body;
    const auto start = body.find(boundary);
    const auto headers_start = body.find("\r\n", start) + 2;
    const auto headers_end = body.find("\r\n\r\n", headers_start);
    // Looks for the closing delimiter, not for the next line break, since the content may hold
    // line breaks itself. For an empty file the delimiter directly follows the blank line, so
    // content_end is headers_end + 4 and the content gets length 0.
    const auto content_end = body.find("\r\n" + boundary + "--", headers_end);
    // Positions are checked here before any of them is used to cut the body: a part that was not
    // found leaves npos, which carries on through the later searches.
    if (start != 0 || headers_end == std::string::npos || content_end == std::string::npos) {
        return {};
    }
    return {body.substr(headers_start, headers_end - headers_start),
            body.substr(headers_end + 4, content_end - headers_end - 4)};
}

class VtClientTest : public ::testing::Test {
protected:
    // Returns a copy, so a test may change the address, the trust or the quota policy for itself
    // without touching the fixture.
    VtService service(std::chrono::milliseconds timeout = 5s) const {
        VtService service = test::loopback_vt_service(server, timeout);
        // A 429 fails at once here; the quota tests turn retries on.
        service.quota_policy.max_retries = 0;
        return service;  // the web base stays the published one
    }
    VtClient client() const { return VtClient(service()); }

    std::filesystem::path sample(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        test::write_bytes(path, bytes);
        return path;
    }

    TempDir dir;
    // Built from dir's path, so `dir` has to be declared first; members go in reverse order, so
    // the folder outlives the server.
    LoopbackHttpsServer server{dir.path()};
};

TEST_F(VtClientTest, ExistingReportIsReadWithoutUploading) {
    const std::string bytes("MZ\x90\0 not really a program", 27);
    const auto path = sample("setup.exe", bytes);
    const std::string digest = sha256_hex(bytes);
    // The reply holds traps: a "timeout" count that has no place in the summary, a name with
    // blanks around it, a null result, and names given in the opposite of their sorted order.
    server.answer("GET",
                  {200, report_body(R"({"malicious": 2, "suspicious": 1, "harmless": 7, "undetected": 61,
                                               "timeout": 3})",
                                    R"({"EngineA": {"category": "malicious", "result": "Trojan.Gen"},
                                               "EngineB": {"category": "suspicious", "result": "  Heur.Packed "},
                                               "EngineC": {"category": "undetected", "result": null}})")});

    // The blanks and the line break around the key must be trimmed; the recorded x-apikey header
    // is compared with the bare key below.
    const VtScanSummary summary = client().scan_summary(path, std::string("  ") + KEY + "\n");

    // Fields not set here, such as `uploaded` and `analysis_id`, must keep their defaults, since
    // the whole struct is compared.
    VtScanSummary expected;
    expected.sha256 = digest;
    expected.url = "https://www.virustotal.com/gui/file/" + digest;
    expected.malicious = 2;
    expected.suspicious = 1;
    expected.harmless = 7;
    expected.undetected = 61;
    expected.threat_label = "Heur.Packed, Trojan.Gen";
    expected.text = "VirusTotal existing report for setup.exe\nSHA256: " + digest +
                    "\nMalicious: 2\nSuspicious: 1\nHarmless: 7\nUndetected: 61\n"
                    "Threat label: Heur.Packed, Trojan.Gen";
    EXPECT_EQ(summary, expected);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "an existing report must not lead to an upload";
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/v3/files/" + digest);
    EXPECT_EQ(requests[0].headers.at("x-apikey"), KEY);
    // Comes last because it asks the server again; the request list above was taken before it. The
    // shorter call must give the same text as the summary.
    EXPECT_EQ(client().lookup_or_upload(path, KEY), expected.text);
}

// `results` may be empty, which leaves the results out of the reply; see report_body.
struct LabelCase {
    const char* name;
    std::string stats;
    std::string results;
    std::string label;
};

TEST_F(VtClientTest, ThreatLabelListsThreeDistinctNamesInCharacterCodeOrder) {
    // Names are trimmed, made distinct, sorted by byte value and cut to three. "TROJAN" precedes
    // "Trojan" because 'R' (0x52) is below 'r' (0x72). The last row catches a comparison of signed
    // chars, in which 0xC3 would be negative and sort before "Alpha". Its literals are split
    // because a hex escape would otherwise take in the "c" of "clair".
    const std::vector<LabelCase> cases = {
        {"no engine names a threat, counts zero", CLEAN_STATS,
         R"({"A": {"category": "undetected", "result": null}})", "Known malicious or suspicious reputation"},
        {"no results member at all", R"({"malicious": 4})", "", "Known malicious or suspicious reputation"},
        {"five names: the three that sort first", R"({"malicious": 5})",
         R"({"A": {"category": "malicious", "result": "Worm.X"},
             "B": {"category": "malicious", "result": "Adware.Y"},
             "C": {"category": "malicious", "result": "Trojan.Z"},
             "D": {"category": "malicious", "result": "Backdoor.Q"},
             "E": {"category": "malicious", "result": "Ransom.R"}})",
         "Adware.Y, Backdoor.Q, Ransom.R"},
        {"names differing in case are distinct, upper case first", R"({"malicious": 3})",
         R"({"A": {"category": "malicious", "result": "trojan"},
             "B": {"category": "malicious", "result": "Trojan"},
             "C": {"category": "malicious", "result": "TROJAN"}})",
         "TROJAN, Trojan, trojan"},
        {"a name from several engines is listed once", R"({"malicious": 3})",
         R"({"A": {"category": "malicious", "result": "EICAR-Test"},
             "B": {"category": "malicious", "result": "EICAR-Test"},
             "C": {"category": "suspicious", "result": " EICAR-Test "}})",
         "EICAR-Test"},
        {"category in any letter case counts", R"({"malicious": 2})",
         R"({"A": {"category": "Malicious", "result": "Evil.A"},
             "B": {"category": "SUSPICIOUS", "result": "Odd.B"}})",
         "Evil.A, Odd.B"},
        {"null, blank and missing results give no name", R"({"malicious": 3})",
         R"({"A": {"category": "malicious", "result": null},
             "B": {"category": "malicious", "result": "   "},
             "C": {"category": "malicious"}})",
         "Known malicious or suspicious reputation"},
        {"other categories are not collected", R"({"malicious": 1})",
         R"({"A": {"category": "harmless", "result": "clean"},
             "B": {"category": "type-unsupported", "result": "Unsupported"},
             "C": {"category": "undetected", "result": "Nothing"},
             "D": {"result": "NoCategory"},
             "E": {"category": "malicious", "result": "Real.One"}})",
         "Real.One"},
        {"non-ASCII names sort after ASCII ones", R"({"malicious": 3})",
         "{\"A\": {\"category\": \"malicious\", \"result\": \"\xC3\x89"
         "clair\"},"
         " \"B\": {\"category\": \"malicious\", \"result\": \"zeta\"},"
         " \"C\": {\"category\": \"malicious\", \"result\": \"Alpha\"}}",
         "Alpha, zeta, \xC3\x89"
         "clair"},
    };
    const auto path = sample("file.bin", "content");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the row before; the same file can serve every row because the
        // label depends on the reply alone.
        server.answer("GET", {200, report_body(c.stats, c.results)});
        const VtScanSummary summary = client().scan_summary(path, KEY);
        EXPECT_EQ(summary.threat_label, c.label);
        // The label is the last line of the text, so nothing may follow it.
        EXPECT_THAT(summary.text, ::testing::EndsWith("\nThreat label: " + c.label));
        EXPECT_FALSE(summary.uploaded);
    }
}

TEST_F(VtClientTest, MissingStatsMembersCountAsZero) {
    const auto path = sample("file.bin", "content");
    // Absent counts read as 0, whereas a count that is present but not a number is an error;
    // MalformedRepliesFail covers that.
    server.answer("GET", {200, report_body(R"({"malicious": 1, "undetected": 9})", "")});
    const VtScanSummary summary = client().scan_summary(path, KEY);
    EXPECT_EQ(summary.harmless, 0);
    EXPECT_EQ(summary.suspicious, 0);
    EXPECT_THAT(summary.text, HasSubstr("\nSuspicious: 0\nHarmless: 0\nUndetected: 9\n"));
}

// One upload: the status that says there is no report, the status that accepts the file, and the
// file itself.
struct UploadCase {
    int lookup_status;
    int upload_status;
    std::string file_name;
    std::size_t size;
};

TEST_F(VtClientTest, FileWithoutReportIsUploadedAsMultipartForm) {
    // Both 404 and 400 on the lookup lead to an upload, and both 200 and 202 count as accepted.
    // The sizes cover a file 17 bytes longer than 1 MiB, a short one and an empty one; the second
    // name has a blank and a non-ASCII letter, expected unchanged in the form header.
    const std::vector<UploadCase> cases = {
        {404, 200, "sample.bin", 1024 * 1024 + 17},
        {400, 202, "relat\xC3\xB3rio final.dll", 3000},
        {404, 202, "empty.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_name + " after HTTP " + std::to_string(c.lookup_status));
        TempDir folder;
        const std::string bytes = binary_payload(c.size);
        const auto path = folder / c.file_name;
        test::write_bytes(path, bytes);
        const std::string digest = sha256_hex(bytes);
        // A server of its own, so that the two requests counted below belong to this row.
        LoopbackHttpsServer fresh(folder.path());
        fresh.answer("GET", {c.lookup_status, R"({"error": {"code": "NotFoundError"}})"});
        fresh.answer("POST", {c.upload_status, UPLOAD_REPLY});
        // The local variable hides the method of the same name, hence `this->`. Address and
        // certificate must both be switched to the fresh server, or the handshake would fail.
        VtService service = this->service();
        service.api_base = fresh.base_url();
        service.ca_bundle = fresh.certificate_file();

        const VtScanSummary summary = VtClient(service).scan_summary(path, KEY);

        // The engine counts stay at their defaults, as an upload brings no verdict yet.
        VtScanSummary expected;
        expected.sha256 = digest;
        expected.url = "https://www.virustotal.com/gui/file/" + digest;
        expected.analysis_id = "NjY0MjRlOTFjMDIyYTkyNWM0Njg=";
        expected.uploaded = true;
        expected.threat_label = "Pending cloud analysis";
        expected.text = "VirusTotal upload submitted for " + c.file_name + "\nSHA256: " + digest +
                        "\nAnalysis ID: NjY0MjRlOTFjMDIyYTkyNWM0Njg=\nOpen in browser: " + expected.url;
        EXPECT_EQ(summary, expected);

        const auto requests = fresh.requests();
        // ASSERT, because the lines below index both requests: the lookup first, then the upload.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].target, "/api/v3/files/" + digest);
        EXPECT_EQ(requests[1].method, "POST");
        EXPECT_EQ(requests[1].target, "/api/v3/files");
        EXPECT_EQ(requests[1].headers.at("x-apikey"), KEY);
        EXPECT_THAT(requests[1].headers.at("content-type"), HasSubstr("multipart/form-data"));
        const FilePart part = file_part(requests[1]);
        EXPECT_THAT(part.headers, HasSubstr("Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                            c.file_name + "\""));
        EXPECT_EQ(part.content.size(), bytes.size());
        // Compared as a bool, because EXPECT_EQ would print more than 1 MiB of binary data on a
        // mismatch.
        EXPECT_TRUE(part.content == bytes) << "the uploaded bytes differ from the file";
    }
}

// `body` belongs to the request that is refused: the upload when upload_status is set, otherwise
// the lookup.
struct StatusCase {
    int lookup_status;
    int upload_status;  // 0: no upload expected
    std::string body;
    std::string message;
};

TEST_F(VtClientTest, RefusedRequestsFailWithStatusAndShortBody) {
    // Longer than the 200 characters of a body that an error message may quote.
    const std::string ten_thousand(10000, 'x');
    std::string accented;
    for (int i = 0; i < 5000; ++i) {
        accented += "\xC3\xA9";  // two bytes, one character
    }
    // The cut counts characters, not bytes: 200 accented letters are 400 bytes, and a cut at 200
    // bytes would give half of them. A byte that is not valid UTF-8 becomes U+FFFD (EF BF BD). An
    // empty body still leaves the " - " at the end. The 429 rows give a plain HTTP error because
    // the fixture turns retries off.
    const std::vector<StatusCase> cases = {
        {401, 0, R"({"error": {"code": "WrongCredentialsError"}})",
         R"(VirusTotal lookup failed: HTTP 401 - {"error": {"code": "WrongCredentialsError"}})"},
        {403, 0, "Forbidden", "VirusTotal lookup failed: HTTP 403 - Forbidden"},
        {429, 0, R"({"error": {"code": "QuotaExceededError"}})",
         R"(VirusTotal lookup failed: HTTP 429 - {"error": {"code": "QuotaExceededError"}})"},
        {500, 0, "", "VirusTotal lookup failed: HTTP 500 - "},
        {401, 0, ten_thousand, "VirusTotal lookup failed: HTTP 401 - " + ten_thousand.substr(0, 200)},
        {503, 0, accented, "VirusTotal lookup failed: HTTP 503 - " + accented.substr(0, 400)},
        {502, 0,
         "bad\xFF"
         "byte",
         "VirusTotal lookup failed: HTTP 502 - bad\xEF\xBF\xBD"
         "byte"},
        {404, 401, "denied", "VirusTotal upload failed: HTTP 401 - denied"},
        {404, 413, "too large", "VirusTotal upload failed: HTTP 413 - too large"},
        {404, 429, ten_thousand, "VirusTotal upload failed: HTTP 429 - " + ten_thousand.substr(0, 200)},
        {400, 500, "boom", "VirusTotal upload failed: HTTP 500 - boom"},
    };
    const auto path = sample("file.bin", "content");
    for (const auto& c : cases) {
        SCOPED_TRACE("lookup " + std::to_string(c.lookup_status) + ", upload " +
                     std::to_string(c.upload_status));
        TempDir folder;
        LoopbackHttpsServer fresh(folder.path());
        const bool uploads = c.upload_status != 0;
        // When the upload is the one to be refused, the lookup gets a neutral body, so the
        // expected message can come from the upload reply alone.
        fresh.answer("GET", {c.lookup_status, uploads ? "{}" : c.body});
        fresh.answer("POST", {c.upload_status, c.body});
        VtService service = this->service();
        service.api_base = fresh.base_url();
        service.ca_bundle = fresh.certificate_file();
        try {
            VtClient(service).scan_summary(path, KEY);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            // The expected value is a std::string, so the texts are compared and not the pointers.
            EXPECT_EQ(error.what(), c.message);
            EXPECT_THAT(error.what(), Not(HasSubstr(KEY)));
        }
        // A lookup refused with a status such as 401 or 500 must not be taken for "no report" and
        // lead to an upload.
        EXPECT_EQ(fresh.requests().size(), uploads ? 2u : 1u);
    }
}

struct MalformedCase {
    const char* name;
    CannedReply lookup;
    CannedReply upload;
};

TEST_F(VtClientTest, MalformedRepliesFail) {
    // An empty upload reply marks rows that are to fail at the lookup. The rows with 404 get past
    // it and fail on the upload reply, although its status is a success.
    const std::vector<MalformedCase> cases = {
        {"lookup body is not JSON", {200, "<html>busy</html>"}, {}},
        {"lookup reply without data", {200, R"({"error": null})"}, {}},
        {"lookup reply without attributes", {200, R"({"data": {"id": "x"}})"}, {}},
        {"lookup reply without stats",
         {200, R"({"data": {"attributes": {"last_analysis_results": {}}}})"},
         {}},
        {"lookup stats that are not numbers", {200, report_body(R"({"malicious": "many"})", "")}, {}},
        {"upload body is not JSON", {404, "{}"}, {202, "accepted"}},
        {"upload reply without data.id", {404, "{}"}, {200, R"({"data": {"type": "analysis"}})"}},
    };
    const auto path = sample("file.bin", "content");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both replies are set anew in each round, so none is left over from the row before.
        server.answer("GET", c.lookup);
        server.answer("POST", c.upload);
        try {
            client().scan_summary(path, KEY);
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            // The exact wording is left open; the message just has to name the service.
            EXPECT_THAT(error.what(), HasSubstr("VirusTotal"));
        }
    }
}

TEST_F(VtClientTest, UnansweredRequestsTimeOut) {
    const auto path = sample("file.bin", "content");
    // 300 ms keeps the test short, as each of the two silent replies costs the full timeout.
    const VtClient impatient(service(300ms));

    // The third member makes the server leave the request unanswered.
    server.answer("GET", {200, "", true});
    EXPECT_THROW(impatient.scan_summary(path, KEY), HttpsError);

    // Now the lookup is answered, so the timeout hits the upload, and the message has to say so.
    server.answer("GET", {404, "{}"});
    server.answer("POST", {200, "", true});
    try {
        impatient.scan_summary(path, KEY);
        ADD_FAILURE() << "no error raised";
    } catch (const HttpsError& error) {
        EXPECT_THAT(error.what(), HasSubstr("VirusTotal upload request failed: Timeout was reached"));
    }
    // One lookup that timed out, then a lookup and an upload: a timed-out request is not sent
    // again.
    EXPECT_EQ(server.requests().size(), 3u);
}

// Refused by the system's trust store, and by a bundle of another server's certificate.
TEST_F(VtClientTest, ServerWithUntrustedCertificateIsRefused) {
    TARVENIX_SKIP_UNDER_WINE(
        "its Schannel accepts a server certificate that no root of the system store vouches for (a bundle "
        "file is checked as on Windows)");
    // The second server is there for its certificate file; no request goes to it.
    TempDir other_folder;
    LoopbackHttpsServer other(other_folder.path());
    const auto path = sample("file.bin", "content");
    server.answer("GET", {200, report_body(CLEAN_STATS, "")});

    // An empty bundle path selects the system's trust store. The second bundle is well formed but
    // vouches for a different server.
    const std::vector<std::pair<const char*, std::filesystem::path>> trust = {
        {"system trust store", {}},
        {"another server's certificate", other.certificate_file()},
    };
    for (const auto& [name, bundle] : trust) {
        SCOPED_TRACE(name);
        VtService service = this->service();
        service.ca_bundle = bundle;
        EXPECT_THROW(VtClient(service).scan_summary(path, KEY), HttpsError);
    }
    // The key travels in a request header, so an empty record shows that it was not received.
    EXPECT_TRUE(server.requests().empty()) << "the key must not reach an untrusted server";
    // The server notices the refused handshake a moment after the client gives up.
    for (int i = 0; i < 200 && server.failed_handshakes() < 2; ++i) {
        // At most 200 naps of 10 ms, about 2 s; if the count is still short by then, the check
        // below reports it.
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(server.failed_handshakes(), 2) << "both refusals happen in the TLS handshake";
}

TEST_F(VtClientTest, BadKeyIsRefusedBeforeAnyRequest) {
    // Control characters inside a key are refused, as a line break could start another header;
    // blanks around it are trimmed, so the last two keys end up empty. The key with a zero byte
    // needs its length, 5, since a plain literal would end at that byte.
    const std::vector<std::string> keys = {
        "abc\r\nX-Injected: 1",
        "abc\ndef",
        "ab\tcd",
        "ab\x7f"
        "cd",
        std::string("ab\0cd", 5),
        "",
        "  \t ",
    };
    const auto path = sample("file.bin", "content");
    // A good reply stands ready, so a key that slipped through would give a summary and a recorded
    // request.
    server.answer("GET", {200, report_body(CLEAN_STATS, "")});
    for (const auto& key : keys) {
        SCOPED_TRACE(::testing::PrintToString(key));
        try {
            client().scan_summary(path, key);
            ADD_FAILURE() << "no error raised";
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), HasSubstr("VirusTotal API key"));
            // The message must not quote the key, tested by its first two characters. Blank keys
            // are left out: an empty string is found in any text.
            if (!key.empty() && key.find_first_not_of(" \t") != std::string::npos) {
                EXPECT_THAT(error.what(), Not(HasSubstr(key.substr(0, 2))));
            }
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

// A quota spent beyond the per-minute window (here 300 ms) is told as such instead of being waited out
// request by request, and the key's next calls fail the same way without a request for the wait named.
TEST_F(VtClientTest, SpentQuotaIsToldOnceAndBlocksTheKeyForTheWaitNamed) {
    // One way of learning that the quota is spent, with the number of requests it may take to find
    // out.
    struct Case {
        const char* name;
        test::CannedReply reply;
        std::size_t requests;  // of the first call
        std::string message;
        bool later_call_sent;  // whether a call right after it reaches the service
    };
    // The first reply does not tell how long the quota is gone, so the client retries and gives up
    // after three requests. The other two replies settle it at once: one names the month, the
    // other asks for 600 s, told as 10 min and far beyond the 300 ms window.
    const Case cases[] = {
        {"refusals past the window",
         {429, R"({"error": {"code": "QuotaExceededError"}})"},
         3,
         "The VirusTotal request quota of this API key is spent.",
         false},
        {"monthly, named in the reply",
         {429, R"({"error": {"code": "QuotaExceededError", "message": "Monthly quota exceeded"}})"},
         1,
         "The VirusTotal monthly request quota of this API key is spent.",
         false},
        {"a wait beyond the window",
         {429, "{}", false, {{"Retry-After", "600"}}},
         1,
         "The VirusTotal request quota of this API key is spent; the service asks to wait 10 min.",
         false},
    };
    const auto path = sample("file.bin", "content");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // KEY is the same in every row, so a block learned in one row must not carry over to the
        // new client and server of the next.
        LoopbackHttpsServer refusing{dir.path()};
        refusing.answer("GET", c.reply);
        // Taken from the helper and not from the fixture's service(), which would turn the retries
        // off.
        VtService quick = test::loopback_vt_service(refusing);
        quick.quota_policy.paced_window = 300ms;
        quick.quota_policy.first_backoff = 100ms;
        // Both calls below go through this one client, as the second depends on what the first has
        // learned.
        const VtClient vt(quick);
        try {
            vt.scan_summary(path, KEY);
            ADD_FAILURE() << "no error raised";
        } catch (const VtQuotaSpentError& spent) {
            EXPECT_EQ(std::string(spent.what()), c.message);
        }
        EXPECT_EQ(refusing.requests().size(), c.requests);
        EXPECT_THROW(vt.scan_summary(path, KEY), VtQuotaSpentError);
        // An unchanged count shows that the second error came without asking the service.
        EXPECT_EQ(refusing.requests().size(), c.requests) << "the spent key was asked again";
    }
}

// An upload the service refuses is told apart, with the digest, so a caller never sends it again; and a
// caller that forbids the upload gets the "no report" answer without any upload.
TEST_F(VtClientTest, RefusedUploadIsToldWithItsDigestAndAnUploadCanBeForbidden) {
    const auto path = sample("big.iso", "large content");
    const std::string digest = sha256_hex("large content");
    // These replies stay in force for the second scan too, so its lookup again finds no report.
    server.answer("GET", {404, "{}"});
    server.answer("POST", {413, "too large"});
    try {
        client().scan_summary(path, KEY);
        ADD_FAILURE() << "no error raised";
    } catch (const VtUploadRefusedError& refused) {
        EXPECT_EQ(refused.sha256(), digest);
        EXPECT_EQ(refused.status(), 413);
        EXPECT_STREQ(refused.what(), "VirusTotal upload failed: HTTP 413 - too large");
    }
    VtCallHooks hooks;
    // The hook is asked with the file's digest, and false forbids the upload. This is how a caller
    // can use the digest taken from the error above.
    hooks.may_upload = [&](const std::string& asked) { return asked != digest; };
    const VtScanSummary summary = client().scan_summary(path, KEY, hooks);
    EXPECT_FALSE(summary.uploaded);
    EXPECT_EQ(summary.threat_label, VT_LABEL_NO_REPORT);
    // Counts over both scans: the one POST is the refused upload of the first.
    std::size_t uploads = 0;
    for (const auto& request : server.requests()) {
        uploads += request.method == "POST" ? 1 : 0;
    }
    EXPECT_EQ(uploads, 1u);
}

TEST(VtHeadersTest, OneApiKeyHeaderWithTrimmedKey) {
    // Comparing the whole list also shows that no other header is added.
    EXPECT_EQ(vt_headers(" \t my-key \r\n"), (HttpHeaders{{"x-apikey", "my-key"}}));
}

TEST_F(VtClientTest, UnreadableFileFailsBeforeAnyRequest) {
    server.answer("GET", {404, "{}"});
    server.answer("POST", {200, UPLOAD_REPLY});
    // A file that does not exist and a folder, which exists but cannot be read as a file. The
    // error must name the path in both cases.
    const std::vector<std::filesystem::path> paths = {dir / "missing.exe", dir.path()};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        try {
            client().scan_summary(path, KEY);
            ADD_FAILURE() << "no error raised";
        } catch (const std::system_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
        }
    }
    // The file is read for its digest before the lookup, so a read error leaves the server
    // unasked.
    EXPECT_TRUE(server.requests().empty());
}

TEST(VtClientServiceTest, OnlyHttpsAddressesAreAccepted) {
    // Plain HTTP is refused even for the loopback address, and so are another scheme, a missing
    // scheme and an empty address. The constructor itself throws, so no file or key is needed.
    for (const char* address : {"http://127.0.0.1:1", "ftp://example.org", "www.virustotal.com", ""}) {
        SCOPED_TRACE(address);
        VtService service;
        service.api_base = address;
        EXPECT_THROW(VtClient{service}, std::invalid_argument);
    }
}

}  // namespace
}  // namespace tarvenix
