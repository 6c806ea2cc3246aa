#include "support/loopback_https_server.h"

// Winsock's headers first: OpenSSL's then undo the names wincrypt.h takes (X509_NAME and others).
#include "support/test_sockets.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace tarvenix::test {

namespace {

constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;

// Takes the oldest entry off OpenSSL's error queue for the message, so call it straight after the
// OpenSSL call that failed.
[[noreturn]] void fail(const std::string& what) {
    char detail[256] = {};
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    throw std::runtime_error("loopback HTTPS server: " + what + ": " + detail);
}

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// A certificate for 127.0.0.1 and localhost that signs itself, valid from an hour ago for a day.
std::unique_ptr<X509, CertificateDeleter> make_certificate(EVP_PKEY* key) {
    std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
    if (!certificate) {
        fail("X509_new");
    }
    X509* x = certificate.get();
    // Versions count from zero, so 2 means X.509 v3, the version that allows the extensions added
    // below.
    X509_set_version(x, 2);
    // The random part is masked to 31 bits to keep it from going negative; mixing in the time
    // makes it unlikely that two runs share a serial number.
    ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::random_device{}() & 0x7fffffff) ^
                                                   static_cast<long>(time(nullptr)));
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key);
    // This name belongs to the certificate, so the entry added to it needs no setting back. Using
    // it as the issuer too is what makes the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject here. The "hash" value below is computed from the
    // subject's public key, so the key must be set before the extensions are built.
    X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_key_identifier, "hash"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (extension == nullptr || X509_add_ext(x, extension, -1) != 1) {
            fail("certificate extension");
        }
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_EXTENSION_free(extension);
    }
    // The signature covers all the fields above, so signing comes last; a later change to the
    // certificate would make it invalid.
    if (X509_sign(x, key, EVP_sha256()) == 0) {
        fail("X509_sign");
    }
    return certificate;
}

// The bytes belong to the memory BIO, which therefore has to outlive the write. If encoding fails,
// size stays 0 and ends in the same exception as a failed write. The flush brings out write errors
// here and lets a client read the file as soon as the constructor returns.
void write_pem(const std::filesystem::path& path, X509* certificate) {
    std::unique_ptr<BIO, int (*)(BIO*)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    char* bytes = nullptr;
    long size = 0;
    if (memory && PEM_write_bio_X509(memory.get(), certificate) == 1) {
        size = BIO_get_mem_data(memory.get(), &bytes);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (size <= 0 || !file.write(bytes, size) || !file.flush()) {
        throw std::runtime_error("loopback HTTPS server: cannot write " + path.string());
    }
}

std::string lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs from both ends: for " 12 " first is 1 and the last kept index is 2,
// giving substr(1, 2), "12". Text made of blanks alone gives an empty string, which also keeps
// npos out of the arithmetic.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A code without a case here still gets a well-formed status line, such as "599 Status".
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        default:
            return "Status";
    }
}

// Goes on from the bytes already sent until all are out; false means the connection failed or
// timed out part way. Empty data counts as sent without a call to SSL_write.
bool write_all(SSL* ssl, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const int wrote = SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done));
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const std::filesystem::path& folder)
    : certificate_file_(folder / "loopback-cert.pem") {
#ifdef SIGPIPE
    // The server writes to sockets the client may already have closed (after a time-out).
    std::signal(SIGPIPE, SIG_IGN);
#endif

    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    if (!key) {
        fail("EVP_EC_gen");
    }
    auto certificate = make_certificate(key.get());
    write_pem(certificate_file_, certificate.get());

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, so the local owners may let
    // go at the end of the constructor. The certificate goes in first, so that the key is checked
    // against it.
    if (context == nullptr || SSL_CTX_use_certificate(context, certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
        SSL_CTX_free(context);
        fail("TLS context");
    }
    tls_context_ = context;

    const SocketHandle listener = tcp_socket();
    listener_ = static_cast<std::intptr_t>(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side do not clash;
    // getsockname below reads back the one chosen.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener == NO_SOCKET ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket and the context are
        // released by hand.
        if (listener != NO_SOCKET) {
            close_socket(listener);
        }
        SSL_CTX_free(context);
        throw std::runtime_error("loopback HTTPS server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener and the TLS context at once.
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // The thread must have ended before the listener and the context it uses are released. An idle
    // server notices the flag within about 50 ms; one in the middle of a socket call may first
    // have to wait for its time-out.
    stopping_ = true;
    thread_.join();
    close_socket(static_cast<SocketHandle>(listener_));
    SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

std::string LoopbackHttpsServer::base_url() const {
#ifdef _WIN32
    // libcurl's Schannel check of a certificate file matches the host against the certificate's DNS names
    // only, never its IP addresses: the server is named by the DNS name its certificate carries.
    return "https://localhost:" + std::to_string(port_);
#else
    return "https://127.0.0.1:" + std::to_string(port_);
#endif
}

// Sets the standing reply for a method, replacing an earlier one. It is used when neither a queued
// reply nor one for the exact target fits.
void LoopbackHttpsServer::answer(const std::string& method, CannedReply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
}

// Shares the table with the method-wide replies under a key such as "GET /items". The target is
// compared as it stands in the request line, query string included.
void LoopbackHttpsServer::answer(const std::string& method, const std::string& target, CannedReply reply) {
    std::lock_guard lock(mutex_);
    replies_[method + " " + target] = std::move(reply);
}

// Queued replies are used once each, in the order added, and go before the standing replies, even
// one set for the exact target.
void LoopbackHttpsServer::queue(const std::string& method, CannedReply reply) {
    std::lock_guard lock(mutex_);
    queued_[method].push_back(std::move(reply));
}

// The callback runs on the server's thread, before the reply is sent, so a slow one delays the
// client.
void LoopbackHttpsServer::on_request(std::function<void(const RecordedRequest&)> callback) {
    std::lock_guard lock(mutex_);
    on_request_ = std::move(callback);
}

// Returns a copy, so the caller can read it while the server goes on recording.
std::vector<RecordedRequest> LoopbackHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpsServer::serve() {
    while (!stopping_) {
        pollfd waiting{static_cast<SocketHandle>(listener_), POLLIN, 0};
        // The 50 ms limit is what lets the loop look at stopping_ when no client comes.
        if (poll_sockets(&waiting, 1, 50) <= 0) {
            continue;
        }
#ifdef _WIN32
        // A socket accepted from a listener made without inheritance is not inherited either.
        const SocketHandle client = ::accept(static_cast<SocketHandle>(listener_), nullptr, nullptr);
#else
        const SocketHandle client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
#endif
        if (client == NO_SOCKET) {
            continue;
        }
        // An exception leaving the thread's function would end the whole process. One source is
        // std::stoull in handle(), which throws when Content-Length is not a number.
        try {
            handle(static_cast<std::intptr_t>(client));
        } catch (...) {
            // A broken exchange is the client's problem to report; the server carries on.
        }
        // The SSL object made by handle() does not own the socket, so it is closed here, whichever
        // way handle() ended.
        close_socket(client);
    }
}

void LoopbackHttpsServer::handle(std::intptr_t client_socket) {
    const auto client = static_cast<SocketHandle>(client_socket);
    // A stuck client must not hold the server (and the test's tear-down) for long.
    set_socket_timeouts(client, std::chrono::seconds(10));

    std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(static_cast<SSL_CTX*>(tls_context_)), &SSL_free);
    // OpenSSL takes a Winsock SOCKET as an int as well.
    SSL_set_fd(ssl.get(), static_cast<int>(client));
    if (SSL_accept(ssl.get()) != 1) {
        // A client that refuses the certificate is one way to get here. Such a connection is
        // counted but leaves no recorded request.
        ++failed_handshakes_;
        ERR_clear_error();
        return;
    }

    std::string received;
    std::vector<char> buffer(64 * 1024);
    std::size_t header_end = std::string::npos;
    // A read may end anywhere, even inside the blank line, so the search covers all the text
    // received so far. Bytes after the blank line are the start of the body and are picked up
    // below.
    while ((header_end = received.find("\r\n\r\n")) == std::string::npos) {
        const int got = SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0 || received.size() > MAX_HEADER_BYTES) {
            return;
        }
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }

    RecordedRequest request;
    request.received_at = std::chrono::steady_clock::now();
    const std::string head = received.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the method is the first 4 characters
    // and the target is substr(5, 2), "/a".
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    request.method = request_line.substr(0, first_space);
    request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
    // line_end stands on the line break before the next header and becomes npos at the last one,
    // as head leaves out the closing blank line. Names are stored in lower case for lookup; a
    // repeated name keeps its last value.
    while (line_end != std::string::npos && line_end < head.size()) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, line_end == std::string::npos ? line_end : line_end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
    }

    // A client that sends this header holds its body back until the interim reply comes or its own
    // wait runs out.
    if (lower(request.headers["expect"]) == "100-continue" &&
        !write_all(ssl.get(), "HTTP/1.1 100 Continue\r\n\r\n")) {
        return;
    }
    // Without a Content-Length the body counts as empty and nothing more is read.
    const std::uint64_t length =
        request.headers.count("content-length") ? std::stoull(request.headers["content-length"]) : 0;
    std::string pending = received.substr(header_end + 4);
    const std::size_t keep = record_limit_;
    // Counts the whole body but stores just its first `keep` bytes. With length 10, keep 4 and 6
    // bytes already here, the first pass stores 4 and sets body_size to 6; the next 4 bytes bring
    // it to 10 and end the loop. The first pass runs before any read, so a body that came with the
    // headers does not wait for more data.
    for (;;) {
        const std::uint64_t take = std::min<std::uint64_t>(pending.size(), length - request.body_size);
        if (request.body.size() < keep) {
            request.body.append(pending, 0, std::min<std::size_t>(take, keep - request.body.size()));
        }
        request.body_size += take;
        if (request.body_size >= length) {
            break;
        }
        const int got = SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0) {
            break;  // the client gave up; keep what arrived
        }
        pending.assign(buffer.data(), static_cast<std::size_t>(got));
    }

    // Stays in place when nothing below matches, so a forgotten reply shows up in the client as
    // status 599.
    CannedReply reply{599, "{\"error\": \"no reply set for this method\"}", false, {}};
    std::function<void(const RecordedRequest&)> callback;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        callback = on_request_;
        // A queued reply is moved out and gone; the standing ones are copied, so they serve again.
        if (auto queued = queued_.find(request.method); queued != queued_.end() && !queued->second.empty()) {
            reply = std::move(queued->second.front());
            queued->second.pop_front();
        } else if (const auto exact = replies_.find(request.method + " " + request.target);
                   exact != replies_.end()) {
            reply = exact->second;
        } else if (const auto found = replies_.find(request.method); found != replies_.end()) {
            reply = found->second;
        }
    }
    // Called with the mutex released, so the callback may itself call answer(), queue() or
    // requests(). The request is already recorded and its reply chosen, so a reply set here counts
    // from the next request on.
    if (callback) {
        callback(request);
    }

    if (reply.never_reply) {
        // Hold the connection until the client closes it or the server stops.
        while (!stopping_) {
            pollfd waiting{client, POLLIN, 0};
            if (poll_sockets(&waiting, 1, 50) > 0) {
                char ignored[256];
                // What the client sends meanwhile is thrown away; a result of 0 or less means it
                // closed the connection or the read failed.
                if (SSL_read(ssl.get(), ignored, sizeof ignored) <= 0) {
                    break;
                }
            }
        }
        return;
    }
    std::string extra_headers;
    for (const auto& [name, value] : reply.headers) {
        extra_headers += name + ": " + value + "\r\n";
    }
    // Content-Length counts the bytes of the body, and "Connection: close" tells the client not to
    // send a second request on this connection.
    const std::string answer =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
        "\r\nConnection: close\r\n" + extra_headers + "\r\n" + reply.body;
    if (write_all(ssl.get(), answer)) {
        // Sends the TLS closing alert, by which the client can tell a finished reply from a
        // connection that was cut.
        SSL_shutdown(ssl.get());
    }
}

}  // namespace tarvenix::test
