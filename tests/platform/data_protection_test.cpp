/*
 * Checks that protected data comes back with the same key and entropy, and that a mismatch or a
 * changed blob is refused with a DataProtectionError. The build picks the half that runs: on
 * Windows the DPAPI instance, elsewhere instances that keep a 32-byte key in a file. The key-file
 * tests work in temporary folders and vary the blob, the entropy, the key file or the instance
 * before reading back. The first protect creates the key, so a test that needs one must protect
 * something first.
 */
#include "platform/data_protection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#endif

namespace tarvenix::platform {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;

// The standard fixes the output of mt19937 for a given seed, so a failing run can be repeated with
// the same bytes. Taking the low byte of each number lets zeros and values above 0x7F occur.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

#ifdef _WIN32

TEST(WindowsDataProtection, RoundTripsAndBindsTheEntropy) {
    DataProtection& protection = default_data_protection();
    EXPECT_EQ(protection.mode(), "dpapi");
    for (const std::string& data : {std::string("secret"), random_bytes(70000, 1)}) {
        const std::string sealed = protection.protect(data, "entropy", "Tarvenix Test");
        EXPECT_EQ(protection.unprotect(sealed, "entropy"), data);
        EXPECT_THROW(protection.unprotect(sealed, "other"), DataProtectionError);
    }
    const std::string without = protection.protect("key", "", "");
    EXPECT_EQ(protection.unprotect(without, ""), "key");
}

TEST(WindowsDataProtection, KnowsItsOwnOutputByItsHeader) {
    TARVENIX_SKIP_UNDER_WINE(
        "its CryptProtectData writes \"Wine Crypt32 ok\" where Windows writes the "
        "provider's GUID after the blob's version");
    DataProtection& protection = default_data_protection();
    const std::string sealed = protection.protect("MZ some bytes", "entropy", "Tarvenix Test");
    std::string shown;
    // A failure message shows at most the first 24 bytes. The cast matters: where char is signed,
    // 0x9F would widen to a negative int and print as ffffff9f, while hex has room for two digits,
    // the space and the terminating zero.
    for (std::size_t i = 0; i < std::min<std::size_t>(sealed.size(), 24); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(sealed[i]));
        shown += hex;
    }
    EXPECT_TRUE(protection.looks_protected(sealed.substr(0, PROTECTED_HEADER_BYTES))) << shown;
    EXPECT_FALSE(protection.looks_protected("MZ some bytes"));
    EXPECT_FALSE(protection.looks_protected(""));
}

TEST(WindowsDataProtection, RoundTripsEmptyData) {
    TARVENIX_SKIP_UNDER_WINE("its CryptProtectData refuses an empty buffer (ERROR_INVALID_DATA)");
    DataProtection& protection = default_data_protection();
    const std::string sealed = protection.protect("", "entropy", "Tarvenix Test");
    EXPECT_EQ(protection.unprotect(sealed, "entropy"), "");
    EXPECT_THROW(protection.unprotect(sealed, "other"), DataProtectionError);
}

#else

mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// Members are built in the order of declaration: dir, then key_file inside it, then the instance
// that uses the path. Nothing here creates the folders data and Tarvenix, so that is left to the
// first protect.
class KeyFileProtectionTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path key_file = dir / "data" / "Tarvenix" / "protection.key";
    std::unique_ptr<DataProtection> protection = make_key_file_protection(key_file);
};

TEST_F(KeyFileProtectionTest, KnowsItsOwnOutputByItsHeader) {
    for (const std::string& data : {std::string(), std::string("MZ some bytes")}) {
        const std::string sealed = protection->protect(data, "entropy", "");
        EXPECT_TRUE(protection->looks_protected(sealed.substr(0, PROTECTED_HEADER_BYTES)));
        EXPECT_TRUE(default_data_protection().looks_protected(sealed));
    }
    EXPECT_FALSE(protection->looks_protected("MZ some bytes"));
    EXPECT_FALSE(protection->looks_protected("TXD"));
    EXPECT_FALSE(protection->looks_protected(std::string("TXDP\x02", 5)));
}

TEST_F(KeyFileProtectionTest, RoundTripsEveryKindOfInput) {
    struct Case {
        const char* name;
        std::string data;
        std::string entropy;
    };
    // The row with zero bytes gives its length explicitly, since a string built from the plain
    // literal would stop at the first zero and hold just "a".
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"empty with entropy", "", "Plinthwardeno.Sealcoffer.z8"},
        {"text", "VirusTotal key 0123456789abcdef", ""},
        {"zero bytes inside", std::string("a\0b\0\0c", 6), "e"},
        {"three MiB", random_bytes(3 << 20, 7), "entropy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sealed = protection->protect(c.data, c.entropy, "Tarvenix Quarantine");
        // The 33 extra bytes are the 4-letter mark, 1 version byte, a 12-byte nonce and a 16-byte
        // tag, so empty data still gives 33 bytes and the cipher text starts at offset 17.
        EXPECT_EQ(sealed.size(), c.data.size() + 33);
        EXPECT_EQ(sealed.substr(0, 4), "TXDP");
        // An empty string is found at position 0 of any text, so the search would fail for the
        // empty rows.
        if (!c.data.empty()) {
            EXPECT_EQ(sealed.find(c.data), std::string::npos) << "plain text must not show through";
        }
        EXPECT_NE(protection->protect(c.data, c.entropy, ""), sealed) << "every call takes a fresh nonce";
        EXPECT_EQ(protection->unprotect(sealed, c.entropy), c.data);
    }
    EXPECT_EQ(protection->mode(), "aes-256-gcm");
}

TEST_F(KeyFileProtectionTest, CreatesAPrivateKeyOnFirstUseAndKeepsIt) {
    EXPECT_FALSE(std::filesystem::exists(key_file));
    const std::string sealed = protection->protect("data", "", "");
    ASSERT_TRUE(std::filesystem::exists(key_file));
    EXPECT_EQ(std::filesystem::file_size(key_file), 32u);
    EXPECT_EQ(mode_of(key_file), 0600u);
    EXPECT_EQ(mode_of(key_file.parent_path()), 0700u);
    const std::string key = read_bytes(key_file);

    // A later process (a fresh instance) finds the same key and reads the data back.
    auto later = make_key_file_protection(key_file);
    EXPECT_EQ(later->unprotect(sealed, ""), "data");
    later->protect("more", "", "");
    EXPECT_EQ(read_bytes(key_file), key);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_file.parent_path()), {}), 1)
        << "no temporary key file is left behind";
}

TEST_F(KeyFileProtectionTest, RefusesWhatItDidNotProtectForThisKeyAndEntropy) {
    const std::string sealed = protection->protect("the quarantined bytes", "right", "");
    TempDir other_dir;
    auto other_user = make_key_file_protection(other_dir / "protection.key");
    // This call is made for its side effect of creating the other user's key. Without one,
    // unprotect would report "no data-protection key" and not the message its row expects.
    other_user->protect("", "", "");

    // Flips the lowest bit of one byte in a copy. The mark takes offsets 0 to 3, the version 4,
    // the nonce 5 to 16, and the tag the last 16 bytes; offset 20 is thus the fourth byte of the
    // cipher text.
    auto flipped = [&](std::size_t offset) {
        std::string copy = sealed;
        copy[offset] = static_cast<char>(copy[offset] ^ 0x01);
        return copy;
    };
    struct Case {
        const char* name;
        DataProtection* by;
        std::string data;
        std::string entropy;
        const char* message;
    };
    // The messages tell the stages apart: a blob of 20 bytes or one without the mark is damaged,
    // another version byte is an unknown format, and what fails authentication cannot be read
    // back. The row cut short still has 53 of 54 bytes, enough to reach that last stage.
    const std::vector<Case> cases = {
        {"other entropy", protection.get(), sealed, "wrong", "cannot be read back"},
        {"no entropy", protection.get(), sealed, "", "cannot be read back"},
        {"another user's key", other_user.get(), sealed, "right", "cannot be read back"},
        {"changed header", protection.get(), flipped(1), "right", "damaged or was not protected"},
        {"unknown version", protection.get(), flipped(4), "right", "unknown format"},
        {"changed nonce", protection.get(), flipped(6), "right", "cannot be read back"},
        {"changed cipher text", protection.get(), flipped(20), "right", "cannot be read back"},
        {"changed tag", protection.get(), flipped(sealed.size() - 1), "right", "cannot be read back"},
        {"cut short", protection.get(), sealed.substr(0, sealed.size() - 1), "right", "cannot be read back"},
        {"too short to be ours", protection.get(), sealed.substr(0, 20), "right", "damaged"},
        {"empty", protection.get(), "", "right", "damaged"},
        {"plain text", protection.get(), "the quarantined bytes", "right", "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.by->unprotect(c.data, c.entropy);
            ADD_FAILURE() << "unprotect accepted it";
        } catch (const DataProtectionError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST_F(KeyFileProtectionTest, UnprotectWithoutAKeyFailsAndCreatesNone) {
    TempDir other_dir;
    auto other = make_key_file_protection(other_dir / "protection.key");
    // Sealed by a second instance with its own key, so protection meets a well-formed blob while
    // its own key file does not exist yet.
    const std::string sealed = other->protect("x", "", "");
    try {
        protection->unprotect(sealed, "");
        ADD_FAILURE() << "unprotect succeeded without a key";
    } catch (const DataProtectionError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no data-protection key"));
    }
    EXPECT_FALSE(std::filesystem::exists(key_file));
}

TEST_F(KeyFileProtectionTest, RefusesAKeyOthersCanReadOrOfTheWrongSize) {
    struct Case {
        const char* name;
        std::string bytes;
        std::filesystem::perms perms;
        const char* message;
    };
    using std::filesystem::perms;
    // The first two rows have the right size of 32 bytes and fail on their permissions, 0640 and
    // 0404; the third has 0600 and fails on its 31 bytes.
    const std::vector<Case> cases = {
        {"readable by the group", std::string(32, 'k'),
         perms::owner_read | perms::owner_write | perms::group_read, "can be read by other users"},
        {"readable by everyone", std::string(32, 'k'), perms::owner_read | perms::others_read,
         "can be read by other users"},
        {"short", std::string(31, 'k'), perms::owner_read | perms::owner_write, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const auto path = folder / "protection.key";
        write_bytes(path, c.bytes);
        std::filesystem::permissions(path, c.perms);
        auto subject = make_key_file_protection(path);
        try {
            subject->protect("data", "", "");
            ADD_FAILURE() << "a bad key was used";
        } catch (const DataProtectionError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(read_bytes(path), c.bytes) << "a refused key is never replaced";
    }
}

TEST(KeyFileProtection, ProcessesRacingToCreateTheKeyAllEndWithOne) {
    TempDir dir;
    const auto key_file = dir / "Tarvenix" / "protection.key";
    constexpr int RACERS = 6;
    std::vector<std::unique_ptr<DataProtection> > racers;
    for (int i = 0; i < RACERS; ++i) {
        racers.push_back(make_key_file_protection(key_file));
    }
    // Sized before the threads start, so that each one writes its own element and no reallocation
    // moves them.
    std::vector<std::string> sealed(RACERS);
    std::vector<std::thread> threads;
    for (int i = 0; i < RACERS; ++i) {
        threads.emplace_back([&, i] { sealed[i] = racers[i]->protect("from " + std::to_string(i), "", ""); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // A fresh instance reads the one key that ended up in the file. Data sealed with a key that
    // lost the race would make unprotect throw here.
    auto reader = make_key_file_protection(key_file);
    for (int i = 0; i < RACERS; ++i) {
        EXPECT_EQ(reader->unprotect(sealed[i], ""), "from " + std::to_string(i));
    }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied, because a later
    // setenv may invalidate the pointer from getenv; name is kept as a pointer and must outlive
    // the object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty old_ means that the variable was not set before, which differs from being set to an
    // empty text.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultUserKeyPath, LivesInTheUsersDataFolder) {
    ScopedEnv home("HOME", "/home/operator");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(default_user_key_path(), std::filesystem::path("/srv/data/Tarvenix/protection.key"));
    }
    {
        // A relative XDG_DATA_HOME is ignored: the path falls back to .local/share under HOME,
        // just as when the variable is unset.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(default_user_key_path(),
                  std::filesystem::path("/home/operator/.local/share/Tarvenix/protection.key"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(default_user_key_path(),
                  std::filesystem::path("/home/operator/.local/share/Tarvenix/protection.key"));
    }
}

// The shared instance settles on its key file at first use; no other test in this program uses it.
TEST(DefaultDataProtection, KeepsItsKeyInTheUsersDataFolder) {
    TempDir dir;
    // Declared after dir, so the variable is put back before dir is destroyed.
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    DataProtection& protection = default_data_protection();
    const std::string sealed = protection.protect("workspace key", "", "");
    EXPECT_EQ(protection.unprotect(sealed, ""), "workspace key");
    EXPECT_EQ(mode_of(dir / "Tarvenix" / "protection.key"), 0600u);
    EXPECT_EQ(protection.mode(), "aes-256-gcm");
}

#endif

}  // namespace
}  // namespace tarvenix::platform
