#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvenix::test {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target;                                 // path and query as sent
    std::map<std::string, std::string> headers;         // names in lower case
    std::string body;                                   // the first bytes, up to the server's record limit
    std::uint64_t body_size = 0;                        // every byte received
    std::chrono::steady_clock::time_point received_at;  // when its headers had arrived
};

// What the server answers to a method.
struct CannedReply {
    int status = 200;
    std::string body;
    bool never_reply = false;  // read the request, then keep the connection open without answering
    std::vector<std::pair<std::string, std::string>> headers;  // extra reply headers ("Retry-After")
};

// A small HTTPS/1.1 server on 127.0.0.1 with an ephemeral port and a self-signed certificate made at
// start-up. It serves one connection at a time on its own thread, answers each request from the reply
// set for it, and records what it received. A reply is chosen in this order: the next queued reply for
// the method, the reply set for the method and exact target (a lookup of one digest), the method's reply.
// Enough HTTP for libcurl's GET and multipart POST: Content-Length bodies and "Expect: 100-continue".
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
    void answer(const std::string& method, const std::string& target, CannedReply reply);
    // Replies used once each, in order, before any other reply for the method.
    void queue(const std::string& method, CannedReply reply);
    // Called on the server's thread with each request once it is recorded, before it is answered.
    void on_request(std::function<void(const RecordedRequest&)> callback);
    // Bodies beyond this many bytes are counted but not kept, so large uploads keep memory flat.
    void set_record_limit(std::size_t bytes) { record_limit_ = bytes; }
    std::vector<RecordedRequest> requests() const;
    // TLS handshakes that did not complete (for instance because the client refused the certificate).
    int failed_handshakes() const { return failed_handshakes_; }

private:
    void serve();
    void handle(std::intptr_t client);

    std::filesystem::path certificate_file_;
    void* tls_context_ = nullptr;  // SSL_CTX, kept opaque so tests need not include OpenSSL
    std::intptr_t listener_ = -1;  // a socket descriptor or a Winsock SOCKET
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> record_limit_{64 * 1024 * 1024};
    std::atomic<int> failed_handshakes_{0};
    mutable std::mutex mutex_;
    std::map<std::string, CannedReply> replies_;             // by method, or by method + " " + target
    std::map<std::string, std::deque<CannedReply>> queued_;  // by method
    std::function<void(const RecordedRequest&)> on_request_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

}  // namespace tarvenix::test
