#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvenix::test {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // the first bytes, up to the server's record limit
    std::uint64_t body_size = 0;                 // every byte received
};

// What the server answers to a method.
struct CannedReply {
    int status = 200;
    std::string body;
    bool never_reply = false;  // read the request, then keep the connection open without answering
};

// A small HTTPS/1.1 server on 127.0.0.1 with an ephemeral port and a self-signed certificate made at
// start-up. It serves one connection at a time on its own thread, answers each request from the reply
// set for its method, and records what it received. Enough HTTP for libcurl's GET and multipart POST:
// Content-Length bodies and "Expect: 100-continue".
class LoopbackHttpsServer {
public:
    // Writes the certificate (PEM) into `folder`, which must exist.
    explicit LoopbackHttpsServer(const std::filesystem::path& folder);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    std::string base_url() const;
    const std::filesystem::path& certificate_file() const { return certificate_file_; }

    void answer(const std::string& method, CannedReply reply);
    // Bodies beyond this many bytes are counted but not kept, so large uploads keep memory flat.
    void set_record_limit(std::size_t bytes) { record_limit_ = bytes; }
    std::vector<RecordedRequest> requests() const;
    // TLS handshakes that did not complete (for instance because the client refused the certificate).
    int failed_handshakes() const { return failed_handshakes_; }

private:
    void serve();
    void handle(int client);

    std::filesystem::path certificate_file_;
    void* tls_context_ = nullptr;  // SSL_CTX, kept opaque so tests need not include OpenSSL
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> record_limit_{64 * 1024 * 1024};
    std::atomic<int> failed_handshakes_{0};
    mutable std::mutex mutex_;
    std::map<std::string, CannedReply> replies_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

}  // namespace tarvenix::test
