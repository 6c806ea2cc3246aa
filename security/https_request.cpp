/*
 * Sends one HTTPS GET or multipart file upload through libcurl, which is loaded at run time and
 * reached through the function table that curl() returns. A request builds its header list,
 * creates a configured handle, runs it and turns the outcome into an HttpReply or an exception.
 * During the transfer libcurl calls back into functions here, which share state through a
 * ReplySink and, for uploads, an UploadSource. Callbacks that stop a transfer record the reason
 * there, and perform reads it afterwards. These objects are locals of the request function,
 * declared before the handle so that they outlive it.
 */
#include "security/https_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/records.h"
#include "platform/shared_library.h"
#include "platform/trust_store.h"
#include "platform/utf8_path.h"
#include "security/file_stream.h"

namespace tarvenix::security {

namespace {

// libcurl is loaded with the first request rather than with the program: with its TLS and protocol
// libraries it is a good share of the program's start, and most runs never send a request.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_name) mime_name = nullptr;
    decltype(&curl_mime_filename) mime_filename = nullptr;
    decltype(&curl_mime_data_cb) mime_data_cb = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
};

// The pointer type comes from the CurlApi member passed in, so the name string and the member must
// belong together; the compiler cannot notice a mismatched pair.
template <typename Function>
void resolve(const platform::SharedLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.symbol(name));
    if (function == nullptr) {
        throw HttpsError(std::string("The HTTP client could not start: libcurl lacks ") + name + ".");
    }
}

CurlApi load_curl() {
    std::string error;
    const platform::SharedLibrary library = platform::SharedLibrary::open("curl", 4, error);
    if (!library.loaded()) {
        throw HttpsError("The HTTP client could not start: " + error);
    }
    CurlApi api;
    resolve(library, "curl_global_init", api.global_init);
    resolve(library, "curl_easy_init", api.easy_init);
    resolve(library, "curl_easy_setopt", api.easy_setopt);
    resolve(library, "curl_easy_perform", api.easy_perform);
    resolve(library, "curl_easy_getinfo", api.easy_getinfo);
    resolve(library, "curl_easy_cleanup", api.easy_cleanup);
    resolve(library, "curl_easy_strerror", api.easy_strerror);
    resolve(library, "curl_slist_append", api.slist_append);
    resolve(library, "curl_slist_free_all", api.slist_free_all);
    resolve(library, "curl_mime_init", api.mime_init);
    resolve(library, "curl_mime_addpart", api.mime_addpart);
    resolve(library, "curl_mime_name", api.mime_name);
    resolve(library, "curl_mime_filename", api.mime_filename);
    resolve(library, "curl_mime_data_cb", api.mime_data_cb);
    resolve(library, "curl_mime_free", api.mime_free);
    return api;
}

// Loaded once, on the first call from any thread; a failed load is tried again on the next request.
const CurlApi& curl() {
    static const CurlApi api = load_curl();
    return api;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl().mime_free(mime); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;
using MimeForm = std::unique_ptr<curl_mime, MimeDeleter>;

// libcurl's global set-up is not thread-safe; do it once before the first handle on any thread.
void ensure_curl_initialised() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    // If loading throws inside call_once, the flag stays unset and the next request tries again. A
    // code returned by global_init is different: it is kept, and a failed one makes later requests
    // throw without a new attempt.
    std::call_once(once, [] { result = curl().global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK) {
        throw HttpsError(std::string("The HTTP client could not start: ") + curl().easy_strerror(result));
    }
}

// What the callbacks of one request collect, along with their reasons for stopping it. perform
// moves the texts out, so a sink serves a single request.
struct ReplySink {
    std::string body;
    std::string retry_after;
    bool too_large = false;
    const std::function<bool()>* cancelled = nullptr;
    bool was_cancelled = false;
};

// Called by libcurl once per header line, line ending included. Lines other than Retry-After are
// passed over, and returning the full byte count tells libcurl to continue. When the field comes
// twice, the later value replaces the earlier one.
size_t collect_header(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ReplySink*>(user);
    const std::string_view line(data, size * count);
    constexpr std::string_view NAME = "retry-after:";
    if (line.size() > NAME.size() && std::equal(NAME.begin(), NAME.end(), line.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        })) {
        // For "Retry-After: 120\r\n" the value is " 120\r\n": first is 1, last is 3, and the 3
        // characters from position 1 give "120".
        std::string_view value = line.substr(NAME.size());
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        sink->retry_after = first == std::string_view::npos
                                ? std::string()
                                : std::string(value.substr(first, last - first + 1));
    }
    return size * count;
}

// libcurl asks this often while data moves and about once a second while the line is quiet, so a stop
// reaches a request that waits on an unanswering server too.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<ReplySink*>(user);
    try {
        if (sink->cancelled != nullptr && *sink->cancelled && (*sink->cancelled)()) {
            sink->was_cancelled = true;
            return 1;
        }
    } catch (...) {
        sink->was_cancelled = true;
        return 1;
    }
    return 0;
}

size_t collect_reply(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ReplySink*>(user);
    const size_t bytes = size * count;
    // Tested before appending, so the body never grows past the limit; a reply of exactly 16 MiB
    // still passes.
    if (sink->body.size() + bytes > HTTPS_MAX_REPLY_BYTES) {
        sink->too_large = true;
        return 0;  // makes libcurl stop with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}

// The file part's source: reads the file while libcurl sends it, never holding more than libcurl's
// own buffer. Failures are kept here and raised after the transfer, since callbacks must not throw.
struct UploadSource {
    // The reader member is declared before size, so it is already open when size asks for the
    // length. That length is fixed here: bytes added to the file later are not sent.
    explicit UploadSource(const std::filesystem::path& file) : reader(file), size(reader.size()) {}

    FileStream reader;
    std::uint64_t size = 0;
    std::uint64_t sent = 0;
    std::exception_ptr failure;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto* source = static_cast<UploadSource*>(user);
    try {
        const std::uint64_t remaining = source->size - source->sent;
        // With 10 bytes left and room for 16384, 10 are asked for; after they are sent the next
        // call finds 0 left and returns 0, which ends the part.
        const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(remaining, size * count));
        if (wanted == 0) {
            return 0;
        }
        const size_t got = source->reader.read(buffer, wanted);
        if (got == 0) {
            // Announced as `size` bytes in the form, so a shorter file would send a broken body.
            throw std::runtime_error("The file " + platform::path_to_utf8(source->reader.path()) +
                                     " became shorter while it was being uploaded.");
        }
        source->sent += got;
        return got;
    } catch (...) {
        source->failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// libcurl calls this when it has to send the body again, for instance after a reused connection
// turned out to be closed. An offset equal to the size is accepted and leaves nothing to read.
int seek_upload(void* user, curl_off_t offset, int origin) {
    auto* source = static_cast<UploadSource*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > source->size) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    // The reader's position and sent move together; otherwise read_upload would work out the
    // remainder from the wrong place.
    source->reader.seek(static_cast<std::uint64_t>(offset));
    source->sent = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// easy_setopt is variadic, so the value reaches it with exactly the type deduced here. Numeric
// options need a long, which is why callers write 0L or cast; an int would be read with the wrong
// size where the two differ.
template <typename Value>
void set_option(CURL* handle, CURLoption option, Value value) {
    const CURLcode result = curl().easy_setopt(handle, option, value);
    if (result != CURLE_OK) {
        throw HttpsError(std::string("The HTTP client refused an option: ") + curl().easy_strerror(result));
    }
}

HeaderList build_headers(const HttpHeaders& headers) {
    HeaderList list;
    for (const auto& [name, value] : headers) {
        if (name.empty() || has_control_character(name) || name.find(':') != std::string::npos ||
            has_control_character(value)) {
            // The value is deliberately left out of the message: it may be a secret.
            throw std::invalid_argument("The request header \"" + std::string(name) +
                                        "\" holds a control character and was not sent.");
        }
        // "name;" is libcurl's way to send a header with an empty value; "name:" would drop it.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* extended = curl().slist_append(list.get(), line.c_str());
        if (extended == nullptr) {
            throw std::bad_alloc();
        }
        // For a list that is not empty, extended is the same head that list already holds.
        // Releasing first keeps reset from freeing the nodes it is about to own.
        list.release();
        list.reset(extended);
    }
    return list;
}

// Creates a handle with the settings that GET and upload share; the caller adds the method.
// libcurl copies string options, so temporaries are fine for those, but it keeps bare pointers to
// headers, sink and error_buffer, and sink keeps one to options.cancelled. All of them must
// outlast the transfer.
EasyHandle make_handle(const std::string& url, curl_slist* headers, const HttpsOptions& options,
                       ReplySink& sink, char* error_buffer) {
    ensure_curl_initialised();
    EasyHandle handle(curl().easy_init());
    if (!handle) {
        throw HttpsError("The HTTP client could not create a request.");
    }
    CURL* h = handle.get();
    set_option(h, CURLOPT_ERRORBUFFER, error_buffer);
    set_option(h, CURLOPT_URL, url.c_str());
    // Only HTTPS, and no redirects: the key must reach the service's own address and nowhere else.
    set_option(h, CURLOPT_PROTOCOLS_STR, "https");
    set_option(h, CURLOPT_FOLLOWLOCATION, 0L);
    // The first option checks the certificate chain; the second, at 2, checks that the certificate
    // names the host in the URL. Either alone would leave the other question open.
    set_option(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_bundle.empty()) {
        set_option(h, CURLOPT_CAINFO, platform::path_to_utf8(options.ca_bundle).c_str());
    } else if (platform::trust_system_certificate_store()) {
        set_option(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    }
    // Signals cannot carry time-outs safely on worker threads; libcurl then times out by polling.
    set_option(h, CURLOPT_NOSIGNAL, 1L);
    set_option(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    set_option(h, CURLOPT_HTTPHEADER, headers);
    set_option(h, CURLOPT_WRITEFUNCTION, &collect_reply);
    set_option(h, CURLOPT_WRITEDATA, &sink);
    set_option(h, CURLOPT_HEADERFUNCTION, &collect_header);
    set_option(h, CURLOPT_HEADERDATA, &sink);
    if (options.cancelled) {
        sink.cancelled = &options.cancelled;
        set_option(h, CURLOPT_XFERINFOFUNCTION, &check_cancel);
        set_option(h, CURLOPT_XFERINFODATA, &sink);
        // libcurl leaves the progress callback uncalled while NOPROGRESS has its default of 1.
        set_option(h, CURLOPT_NOPROGRESS, 0L);
    }
    return handle;
}

// The order of the tests matters. A stop, a failed file read and an oversized reply also make
// easy_perform return an error, so the recorded causes come first and libcurl's own code is used
// only when none of them explains it. A status such as 404 is no error here and is returned with
// its body.
HttpReply perform(CURL* handle, ReplySink& sink, const char* error_buffer, const UploadSource* upload) {
    const CURLcode result = curl().easy_perform(handle);
    if (sink.was_cancelled) {
        throw ScanCancelledError("The request was stopped.");
    }
    if (upload != nullptr && upload->failure) {
        std::rethrow_exception(upload->failure);
    }
    if (sink.too_large) {
        throw HttpsError("The reply is larger than " + std::to_string(HTTPS_MAX_REPLY_BYTES / (1024 * 1024)) +
                         " MiB and was refused.");
    }
    if (result != CURLE_OK) {
        std::string message = curl().easy_strerror(result);
        if (error_buffer[0] != '\0') {
            message += std::string(" (") + error_buffer + ")";
        }
        throw HttpsError(message);
    }
    HttpReply reply;
    curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(sink.body);
    reply.retry_after = std::move(sink.retry_after);
    return reply;
}

}  // namespace

bool has_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code < 0x20 || code == 0x7f;
    });
}

HttpReply https_get(const std::string& url, const HttpHeaders& headers, const HttpsOptions& options) {
    HeaderList header_list = build_headers(headers);
    ReplySink sink;
    char error_buffer[CURL_ERROR_SIZE] = {};
    EasyHandle handle = make_handle(url, header_list.get(), options, sink, error_buffer);
    set_option(handle.get(), CURLOPT_HTTPGET, 1L);
    return perform(handle.get(), sink, error_buffer, nullptr);
}

HttpReply https_post_file(const std::string& url, const HttpHeaders& headers, std::string_view field,
                          const std::filesystem::path& file, const HttpsOptions& options) {
    HeaderList header_list = build_headers(headers);
    // Opened before anything else so that a missing or locked file fails without a request.
    UploadSource source(file);

    ReplySink sink;
    char error_buffer[CURL_ERROR_SIZE] = {};
    EasyHandle handle = make_handle(url, header_list.get(), options, sink, error_buffer);
    MimeForm form(curl().mime_init(handle.get()));
    curl_mimepart* part = form ? curl().mime_addpart(form.get()) : nullptr;
    const std::string field_name(field);
    const std::string file_name = platform::path_to_utf8(file.filename());
    // The chain stops at the first step that fails, and a null part covers a form that could not
    // be created as well. Giving the exact size lets libcurl announce the body's length in
    // advance, which is why read_upload must deliver just that many bytes.
    if (part == nullptr || curl().mime_name(part, field_name.c_str()) != CURLE_OK ||
        curl().mime_filename(part, file_name.c_str()) != CURLE_OK ||
        curl().mime_data_cb(part, static_cast<curl_off_t>(source.size), &read_upload, &seek_upload, nullptr,
                            &source) != CURLE_OK) {
        throw HttpsError("The HTTP client could not build the upload form.");
    }
    // Selects a POST with this form as its body. libcurl reads the form during the transfer, so it
    // has to stay alive until perform returns.
    set_option(handle.get(), CURLOPT_MIMEPOST, form.get());
    return perform(handle.get(), sink, error_buffer, &source);
}

}  // namespace tarvenix::security
