// Per-user data protection through the Windows service (DPAPI): CryptProtectData binds the data to the
// current user's credentials, and the optional entropy must be given again to read it back.

#include <windows.h>

#include <algorithm>
#include <iterator>

#include <wincrypt.h>

#include "platform/data_protection.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

// Output blobs of the service belong to LocalAlloc; this gives them back, wiping plain text first.
class LocalBlob {
public:
    LocalBlob() = default;
    // A copy would free the same memory a second time.
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    ~LocalBlob() {
        // After a failed call the pointer is still null and there is nothing to free.
        if (blob.pbData != nullptr) {
            // The wipe has to come before LocalFree, while the memory is still owned.
            // SecureZeroMemory is used because a compiler may drop an ordinary clearing of memory
            // that is about to be freed.
            if (wipe) {
                ::SecureZeroMemory(blob.pbData, blob.cbData);
            }
            ::LocalFree(blob.pbData);
        }
    }

    DATA_BLOB blob{0, nullptr};
    bool wipe = false;
};

// Borrows the bytes without copying them, so they must outlive the blob. DATA_BLOB has no const
// pointer, hence the const_cast; the service only reads its inputs.
DATA_BLOB view_blob(std::string_view bytes) {
    DATA_BLOB blob;
    // This cast would cut off a size beyond 32 bits, so check_length has to run first.
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = bytes.empty() ? nullptr : reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

DataProtectionError service_error(const char* call) {
    // The error code is read before the message is built, since calls made on the way could change
    // it.
    const std::error_code code(static_cast<int>(::GetLastError()), std::system_category());
    return DataProtectionError(
        std::string(call) + " failed (error " + std::to_string(code.value()) + "): " + describe_error(code),
        code);
}

// Plain inputs keep the shared margin; protected inputs only need to fit the service's 32-bit length.
void check_length(std::string_view bytes, const char* what, std::uint64_t limit = MAX_PROTECTED_INPUT_BYTES) {
    if (bytes.size() > limit) {
        throw DataProtectionError(
            std::string(what) + " is too large for the Windows data-protection service (" +
            std::to_string(bytes.size()) + " bytes; the limit is " + std::to_string(limit) + " bytes).");
    }
}

class WindowsDataProtection final : public DataProtection {
public:
    std::string protect(std::string_view data, std::string_view entropy,
                        std::string_view description) override {
        check_length(data, "The data");
        check_length(entropy, "The entropy");
        DATA_BLOB input = view_blob(data);
        DATA_BLOB extra = view_blob(entropy);
        // The path conversion serves only to turn UTF-8 into UTF-16; no file is involved. title
        // has to live until the call returns.
        const std::wstring title = path_from_utf8(description).wstring();
        LocalBlob output;
        if (!::CryptProtectData(&input, description.empty() ? nullptr : title.c_str(),
                                entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0, &output.blob)) {
            throw service_error("CryptProtectData");
        }
        // The result is copied out before the destructor of output frees the service's buffer.
        return std::string(reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData);
    }

    std::string unprotect(std::string_view data, std::string_view entropy) override {
        // Protected data is longer than the plain data it came from, so the limit for plain input
        // could refuse what protect made from data just under it.
        check_length(data, "The protected data", MAXDWORD);
        check_length(entropy, "The entropy");
        DATA_BLOB input = view_blob(data);
        DATA_BLOB extra = view_blob(entropy);
        LocalBlob output;
        // Set before the call, so the plain text is wiped on every way out, even when building the
        // returned string throws.
        output.wipe = true;
        if (!::CryptUnprotectData(&input, nullptr, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0,
                                  &output.blob)) {
            throw service_error("CryptUnprotectData");
        }
        return std::string(reinterpret_cast<const char*>(output.blob.pbData), output.blob.cbData);
    }

    std::string mode() const override { return "dpapi"; }
    bool looks_protected(std::string_view start) const override {
        // A DPAPI blob begins with its version (1, a little-endian DWORD) and the provider's GUID
        // {DF9D8CD0-1501-11D1-8C7A-00C04FC297EB} in its in-memory byte order.
        static constexpr unsigned char BLOB_HEADER[20] = {0x01, 0x00, 0x00, 0x00, 0xD0, 0x8C, 0x9D,
                                                          0xDF, 0x01, 0x15, 0xD1, 0x11, 0x8C, 0x7A,
                                                          0x00, 0xC0, 0x4F, 0xC2, 0x97, 0xEB};
        return start.size() >= sizeof BLOB_HEADER &&
               std::equal(std::begin(BLOB_HEADER), std::end(BLOB_HEADER),
                          reinterpret_cast<const unsigned char*>(start.data()));
    }
};

}  // namespace

std::filesystem::path protection_key_folder() {
    return {};  // the service keeps the user's key in the profile itself
}

DataProtection& default_data_protection() {
    // Built on first use and kept until the process ends; callers borrow it.
    static WindowsDataProtection protection;
    return protection;
}

}  // namespace tarvenix::platform
