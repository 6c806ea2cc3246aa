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
    // A path inside: `name` is UTF-8 (on Windows too, where a narrow string would be read in the ANSI
    // code page) and may be written with "/" between its parts; the result has the system's own
    // separators, as paths the code under test builds have.
    std::filesystem::path operator/(std::string_view name) const {
        return (path_ / utf8_path(name)).make_preferred();
    }
    static std::filesystem::path utf8_path(std::string_view name) {
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    }

private:
    std::filesystem::path path_;
};

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& path);
// Sets the modification time of a file or a folder. std::filesystem::last_write_time cannot set a
// folder's on Windows (MinGW's runtime opens it as a file); this can, there through SetFileTime.
void set_modification_time(const std::filesystem::path& path, std::filesystem::file_time_type time);

}  // namespace tarvenix::test
