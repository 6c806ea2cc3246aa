/*
 * Gives a test its own folder for the lifetime of one object and declares the helpers that fill
 * and read files.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace tarvenix::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("tarvenix-test-" + std::to_string(random()));
            // False means the folder already exists, so a name collision draws another number
            // instead of sharing a folder.
            if (std::filesystem::create_directory(path_)) {
                break;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken rights away from the folder; the owner needs them back before its
        // contents can be removed.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / std::filesystem::path(name);
    }

private:
    std::filesystem::path path_;
};

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& path);

}  // namespace tarvenix::test
