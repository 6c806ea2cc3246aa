/*
 * Computes SHA-256 through OpenSSL's EVP interface. Both public functions take the same path:
 * start_digest makes a context, update_digest feeds it bytes and finish_digest reads the result as
 * hexadecimal. The file version feeds one block at a time, the memory version everything in one
 * call, and a failing OpenSSL call ends either with an exception.
 */
#include "security/sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/records.h"
#include "security/file_stream.h"

namespace tarvenix::security {

namespace {

// Lets DigestContext free the OpenSSL context on each way out, also when a read, an update or a
// cancellation throws.
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string to_hex(const unsigned char* bytes, unsigned int size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xaf splits into 10 and 15 and gives "af".
        text.push_back(DIGITS[bytes[i] >> 4]);
        text.push_back(DIGITS[bytes[i] & 0x0f]);
    }
    return text;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

DigestContext start_digest() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available in the cryptography library.");
    }
    return context;
}

void update_digest(EVP_MD_CTX* context, const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context, data, size) != 1) {
        throw std::runtime_error("SHA-256 computation failed.");
    }
}

std::string finish_digest(EVP_MD_CTX* context) {
    // The buffer fits the largest EVP digest; digest_size comes back as 32 for SHA-256, which
    // makes 64 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_DigestFinal_ex(context, digest, &digest_size) != 1) {
        throw std::runtime_error("SHA-256 computation failed.");
    }
    return to_hex(digest, digest_size);
}

}  // namespace

std::string sha256_file(const std::filesystem::path& path, const std::function<bool()>& cancelled) {
    FileStream reader(path);
    const DigestContext context = start_digest();
    std::vector<unsigned char> block(SHA256_BLOCK_BYTES);
    for (;;) {
        if (cancelled && cancelled()) {
            throw ScanCancelledError("The digest was stopped.");
        }
        const std::size_t got = reader.read(block.data(), block.size());
        if (got == 0) {
            break;
        }
        // A read may fill only part of the block, so just the got bytes are hashed. An empty file
        // never gets here and yields the digest of no bytes.
        update_digest(context.get(), block.data(), got);
    }
    return finish_digest(context.get());
}

std::string sha256_bytes(std::string_view bytes) {
    const DigestContext context = start_digest();
    update_digest(context.get(), bytes.data(), bytes.size());
    return finish_digest(context.get());
}

}  // namespace tarvenix::security
