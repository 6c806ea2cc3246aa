/*
 * Computes the digest an entry's content had before quarantine: a plain copy is hashed straight
 * from disk, an encrypted one is gathered whole in memory, unprotected and then hashed.
 */
#include "security/quarantine_digest.h"

#include <stdexcept>

#include "engine/file_read.h"
#include "security/sha256.h"

namespace tarvenix::security {

std::string quarantined_original_digest(const QuarantineEntry& entry, platform::DataProtection& protection) {
    if (!entry.encrypted) {
        return sha256_file(entry.quarantined_path);
    }
    std::string stored;
    const FileReadOutcome outcome =
        read_whole_file(entry.quarantined_path, [&](const unsigned char* data, std::size_t size) {
            stored.append(reinterpret_cast<const char*>(data), size);
            return true;
        });
    // Checked before unprotecting, because a failed read may have left only part of the bytes in
    // stored.
    if (outcome.error) {
        throw std::runtime_error(*outcome.error);
    }
    return sha256_bytes(crypt_unprotect_bytes(stored, protection));
}

}  // namespace tarvenix::security
