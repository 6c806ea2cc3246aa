// Per-user data protection where the Windows service does not exist: a 256-bit key that only the user can
// read, kept in the user's data folder, and AES-256-GCM with a fresh random nonce per call. The entropy is
// authenticated as associated data, so data comes back only under the same key and the same entropy, and
// any change to the stored bytes is detected.
//
// Protected layout: "TXDP", format version (1 byte), nonce (12 bytes), ciphertext, tag (16 bytes).
// The magic and version are authenticated too, followed by the entropy.

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/data_protection.h"
#include "platform/file_io.h"
#include "platform/posix/unique_fd.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

// The key length AES-256 takes; read_key refuses a file of any other size.
constexpr std::size_t KEY_BYTES = 32;
constexpr std::size_t NONCE_BYTES = 12;
constexpr std::size_t TAG_BYTES = 16;
constexpr std::string_view MAGIC = "TXDP";
constexpr unsigned char FORMAT_VERSION = 1;
// Four magic bytes and one version byte make 5, so the nonce starts at offset 5 and the ciphertext
// at 17. With the 16-byte tag, protected data is 33 bytes longer than its input.
constexpr std::size_t HEADER_BYTES = MAGIC.size() + 1;
// EVP calls take int lengths; larger buffers go through in pieces.
constexpr std::size_t EVP_CHUNK = std::size_t{1} << 30;

using Key = std::array<unsigned char, KEY_BYTES>;

// The magic and a known version: what every output of this protection begins with.
bool has_key_file_header(std::string_view start) {
    return start.size() >= HEADER_BYTES && start.substr(0, MAGIC.size()) == MAGIC &&
           static_cast<unsigned char>(start[MAGIC.size()]) == FORMAT_VERSION;
}

// Adds the oldest queued OpenSSL error to `what` and empties the rest of the thread's queue, so
// that a later failure does not report a stale cause. With nothing queued, `what` stands alone.
std::string openssl_error(const std::string& what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return what;
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return what + ": " + text;
}

// Call it straight after the failing system call: building a message or closing a file first could
// overwrite errno.
std::error_code errno_code() {
    return std::error_code(errno, std::generic_category());
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Feeds `bytes` to an EVP update call in int-sized pieces, appending any output to `out`.
template <typename Update>
void update_in_pieces(EVP_CIPHER_CTX* context, Update update, std::string_view bytes, unsigned char* out,
                      const std::string& what) {
    // A null `out` tells the EVP update call that the bytes are associated data: authenticated,
    // not encrypted. GCM gives out as many bytes as it takes in, so `done` serves as the offset
    // for both sides and `written` needs no reading. 2.5 GiB goes through as pieces of 1, 1 and
    // 0.5 GiB; empty input makes no call at all.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = std::min(EVP_CHUNK, bytes.size() - done);
        int written = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data() + done);
        if (update(context, out == nullptr ? nullptr : out + done, &written, in, static_cast<int>(piece)) !=
            1) {
            throw DataProtectionError(openssl_error(what));
        }
        done += piece;
    }
}

// Flushes the folder's entry for a newly linked file, which syncing the file itself does not
// cover. This is best effort: the key is already in place, so a failure here is not reported.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

class KeyFileProtection final : public DataProtection {
public:
    explicit KeyFileProtection(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}
    ~KeyFileProtection() override {
        if (key_) {
            OPENSSL_cleanse(key_->data(), key_->size());
        }
    }

    std::string protect(std::string_view data, std::string_view entropy,
                        std::string_view description) override;
    std::string unprotect(std::string_view data, std::string_view entropy) override;
    std::string mode() const override { return std::string(KEY_FILE_PROTECTION_MODE); }
    bool looks_protected(std::string_view start) const override { return has_key_file_header(start); }

private:
    // Returns a copy of the cached key, loading it first if needed; throws when there is none and
    // creating one is not allowed.
    Key key(bool create_if_missing);
    std::optional<Key> read_key() const;
    void create_key() const;

    std::filesystem::path key_file_;
    // Guards key_ and keeps threads sharing this object from loading or creating the key at the
    // same time. Other processes are dealt with by the link step in create_key.
    std::mutex mutex_;
    // Empty until a load succeeds. A load that throws leaves it empty, so the next call tries the
    // file again.
    std::optional<Key> key_;
};

Key KeyFileProtection::key(bool create_if_missing) {
    std::lock_guard lock(mutex_);
    if (!key_) {
        key_ = read_key();
        if (!key_ && create_if_missing) {
            create_key();
            // Read back from the file instead of taken from create_key, because another process
            // may have linked its key first and that one must be used. It also puts a new key
            // through the same checks as an old one.
            key_ = read_key();
        }
        if (!key_) {
            throw DataProtectionError("There is no data-protection key for this user at " +
                                      path_to_utf8(key_file_) +
                                      ", so data protected earlier cannot be read back.");
        }
    }
    return *key_;
}

// Reads the key, or answers nothing when the file does not exist. A key that others could read, that
// belongs to someone else or has the wrong size is refused rather than used.
std::optional<Key> KeyFileProtection::read_key() const {
    const std::string name = path_to_utf8(key_file_);
    UniqueFd fd(::open(key_file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        const auto code = errno_code();
        throw DataProtectionError("Cannot open the data-protection key " + name + ": " + code.message(),
                                  code);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        const auto code = errno_code();
        throw DataProtectionError("Cannot examine the data-protection key " + name + ": " + code.message(),
                                  code);
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        throw DataProtectionError("The data-protection key " + name + " is not a file owned by this user.");
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw DataProtectionError("The data-protection key " + name +
                                  " can be read by other users; restrict it to its owner (mode 600).");
    }
    if (info.st_size != static_cast<off_t>(KEY_BYTES)) {
        throw DataProtectionError("The data-protection key " + name + " is damaged (it must hold exactly " +
                                  std::to_string(KEY_BYTES) + " bytes).");
    }
    Key key{};
    std::size_t done = 0;
    while (done < key.size()) {
        const ssize_t got = ::read(fd.get(), key.data() + done, key.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            OPENSSL_cleanse(key.data(), key.size());
            const auto code = got < 0 ? errno_code() : std::make_error_code(std::errc::io_error);
            throw DataProtectionError("Cannot read the data-protection key " + name + ": " + code.message(),
                                      code);
        }
        done += static_cast<std::size_t>(got);
    }
    return key;
}

// Writes a fresh key beside the final name and links it into place, which fails if another process got
// there first; either way every process then reads the one key that won, so nothing protected is orphaned.
void KeyFileProtection::create_key() const {
    const auto folder = key_file_.parent_path();
    const std::string name = path_to_utf8(key_file_);
    std::error_code error;
    // Only the last folder is made with mode 0700, so that it is private to the user; its parents
    // get the default mode. An error from create_directories is not looked at here, since mkdir
    // then fails and reports it. EEXIST is accepted because another process may have made the
    // folder in between.
    if (!folder.empty() && !std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder.parent_path(), error);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            const auto code = errno_code();
            throw DataProtectionError(
                "Cannot create the folder " + path_to_utf8(folder) + ": " + code.message(), code);
        }
    }

    Key fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
        throw DataProtectionError(openssl_error("Cannot draw a random data-protection key"));
    }
    // Shared by all instances, so two objects in one process get different temporary names, as two
    // processes do through the pid: process 4321 first uses the key's name plus ".new-4321-1". The
    // temporary stays in the same folder because a hard link cannot cross file systems.
    static std::atomic<unsigned> attempts{0};
    auto temporary = key_file_;
    temporary += ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++attempts);
    NewFile file = NewFile::create(temporary, error, true);
    if (!file.is_open()) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        throw DataProtectionError(
            "Cannot create the data-protection key " + name + ": " + describe_error(error), error);
    }
    try {
        file.write(fresh.data(), fresh.size());
        OPENSSL_cleanse(fresh.data(), fresh.size());
        // The bytes must be on disk before the final name exists; otherwise a crash could leave a
        // key file with missing content, and data protected with that key would be lost.
        file.flush_to_disk();
        file.close();
    } catch (const std::system_error& failure) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        std::filesystem::remove(temporary, error);
        throw DataProtectionError("Cannot write the data-protection key " + name + ": " + failure.what(),
                                  failure.code());
    }
    // link() never replaces an existing name, whereas rename() would overwrite a key that another
    // process may already have used.
    const int linked = ::link(temporary.c_str(), key_file_.c_str());
    // Taken before the temporary is removed, since that can change errno. It has meaning only when
    // `linked` is not 0.
    const auto link_error = errno_code();
    std::filesystem::remove(temporary, error);
    // An existing file is no failure here: another process won, and key() reads its key next.
    if (linked != 0 && link_error != std::errc::file_exists) {
        throw DataProtectionError(
            "Cannot store the data-protection key " + name + ": " + link_error.message(), link_error);
    }
    sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
}

// Builds the whole result in one buffer, writing header, nonce, ciphertext and tag at their fixed
// places. The description is not stored or used here.
std::string KeyFileProtection::protect(std::string_view data, std::string_view entropy,
                                       std::string_view /*description*/) {
    // Comes before the key is fetched, so oversized input does not cause a key file to be created.
    if (data.size() > max_input_bytes()) {
        throw DataProtectionError("The data is too large to protect (" + std::to_string(data.size()) +
                                  " bytes; the limit is " + std::to_string(max_input_bytes()) + " bytes).");
    }
    const Key secret = key(true);

    // Sized in full up front, because the pointers into it below must stay valid. 5 bytes of data
    // give 5 + 12 + 5 + 16 = 38.
    std::string out(HEADER_BYTES + NONCE_BYTES + data.size() + TAG_BYTES, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    std::copy(MAGIC.begin(), MAGIC.end(), out.begin());
    bytes[MAGIC.size()] = FORMAT_VERSION;
    unsigned char* nonce = bytes + HEADER_BYTES;
    // Drawn anew for each call: GCM loses both secrecy and authenticity if a nonce repeats under
    // the same key. It need not be secret, so it is stored in the clear for unprotect.
    if (RAND_bytes(nonce, static_cast<int>(NONCE_BYTES)) != 1) {
        throw DataProtectionError(openssl_error("Cannot draw a random nonce"));
    }

    CipherContext context(EVP_CIPHER_CTX_new());
    // Set up in two steps: the cipher is chosen first, then the nonce length is fixed, and only
    // then are key and nonce handed over.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) !=
            1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, secret.data(), nonce) != 1) {
        throw DataProtectionError(openssl_error("Cannot start the encryption"));
    }
    // Associated data has to go in before any ciphertext, and unprotect must feed it in the same
    // order. The header is always 5 bytes, so the border between it and the entropy is never in
    // doubt.
    update_in_pieces(context.get(), EVP_EncryptUpdate, std::string_view(out.data(), HEADER_BYTES), nullptr,
                     "Cannot authenticate the header");
    update_in_pieces(context.get(), EVP_EncryptUpdate, entropy, nullptr, "Cannot authenticate the entropy");
    unsigned char* cipher = nonce + NONCE_BYTES;
    update_in_pieces(context.get(), EVP_EncryptUpdate, data, cipher, "Cannot encrypt the data");
    int tail = 0;
    // GCM has no padding, so the final call adds no bytes and `tail` stays 0. The tag exists only
    // after that call and goes right behind the ciphertext.
    if (EVP_EncryptFinal_ex(context.get(), cipher + data.size(), &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_BYTES),
                            cipher + data.size()) != 1) {
        throw DataProtectionError(openssl_error("Cannot finish the encryption"));
    }
    return out;
}

std::string KeyFileProtection::unprotect(std::string_view data, std::string_view entropy) {
    // The shortest valid input is 5 + 12 + 16 = 33 bytes, which is protected empty data. The size
    // check also keeps the subtraction for the ciphertext length below from wrapping around.
    if (data.size() < HEADER_BYTES + NONCE_BYTES + TAG_BYTES || data.substr(0, MAGIC.size()) != MAGIC) {
        throw DataProtectionError("The protected data is damaged or was not protected by Tarvenix.");
    }
    const auto version = static_cast<unsigned char>(data[MAGIC.size()]);
    if (version != FORMAT_VERSION) {
        throw DataProtectionError("The protected data uses an unknown format (version " +
                                  std::to_string(version) + ").");
    }
    // Must not create a key: a fresh one could not open anything protected earlier, and its
    // creation would hide the real cause, a missing key file.
    const Key secret = key(false);
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.data() + HEADER_BYTES);
    const std::string_view cipher =
        data.substr(HEADER_BYTES + NONCE_BYTES, data.size() - HEADER_BYTES - NONCE_BYTES - TAG_BYTES);
    // Copied out because the control call takes a non-const pointer, while `data` is a read-only
    // view.
    std::array<unsigned char, TAG_BYTES> tag{};
    std::copy_n(data.end() - TAG_BYTES, TAG_BYTES, tag.begin());

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) !=
            1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, secret.data(), nonce) != 1) {
        throw DataProtectionError(openssl_error("Cannot start the decryption"));
    }
    std::string out(cipher.size(), '\0');
    auto* plain = reinterpret_cast<unsigned char*>(out.data());
    update_in_pieces(context.get(), EVP_DecryptUpdate, data.substr(0, HEADER_BYTES), nullptr,
                     "Cannot authenticate the header");
    update_in_pieces(context.get(), EVP_DecryptUpdate, entropy, nullptr, "Cannot authenticate the entropy");
    // Writes plaintext that is not verified yet; it must not leave this method until the final
    // call below has accepted the tag.
    update_in_pieces(context.get(), EVP_DecryptUpdate, cipher, plain, "Cannot decrypt the data");
    int tail = 0;
    // The final call compares the stored tag with the one computed over header, entropy and
    // ciphertext. It fails on any mismatch and cannot tell a wrong key from other entropy or
    // changed bytes, hence the broad message.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_BYTES), tag.data()) !=
            1 ||
        EVP_DecryptFinal_ex(context.get(), plain + cipher.size(), &tail) != 1) {
        // Wipes the unverified plaintext, then clears OpenSSL's queue so that this expected kind
        // of failure does not show up in a later openssl_error text.
        OPENSSL_cleanse(out.data(), out.size());
        ERR_clear_error();
        throw DataProtectionError(
            "The protected data cannot be read back: it was protected by another user or key, with other "
            "entropy, or it is damaged.");
    }
    return out;
}

// Takes HOME only when it is an absolute path, else asks the user database. A relative value would
// make the key's place depend on the current folder.
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // Looks up the effective user, the same id that read_key demands as the key's owner. pw_dir
    // points into `buffer`, and the returned path copies it before the buffer goes away.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    throw DataProtectionError("Cannot find this user's home folder for the data-protection key.");
}

}  // namespace

// With XDG_DATA_HOME unset and HOME=/home/user this gives
// /home/user/.local/share/Tarvenix/protection.key. Throws when no home folder can be found.
std::filesystem::path default_user_key_path() {
    std::filesystem::path data_home;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        data_home = xdg;
    } else {
        data_home = home_folder() / ".local" / "share";
    }
    return data_home / "Tarvenix" / "protection.key";
}

std::filesystem::path protection_key_folder() {
    return default_user_key_path().parent_path();
}

// Touches no file yet; a missing or refused key shows up at the first protect or unprotect.
std::unique_ptr<DataProtection> make_key_file_protection(std::filesystem::path key_file) {
    return std::make_unique<KeyFileProtection>(std::move(key_file));
}

DataProtection& default_data_protection() {
    // The key's place is looked up lazily so that a missing home folder fails the first use, not start-up.
    class DefaultProtection final : public DataProtection {
    public:
        std::string protect(std::string_view data, std::string_view entropy,
                            std::string_view description) override {
            return inner().protect(data, entropy, description);
        }
        std::string unprotect(std::string_view data, std::string_view entropy) override {
            return inner().unprotect(data, entropy);
        }
        std::string mode() const override { return std::string(KEY_FILE_PROTECTION_MODE); }
        bool looks_protected(std::string_view start) const override { return has_key_file_header(start); }

    private:
        DataProtection& inner() {
            std::lock_guard lock(mutex_);
            if (!inner_) {
                inner_ = make_key_file_protection(default_user_key_path());
            }
            return *inner_;
        }
        std::mutex mutex_;
        std::unique_ptr<DataProtection> inner_;
    };
    static DefaultProtection protection;
    return protection;
}

}  // namespace tarvenix::platform
