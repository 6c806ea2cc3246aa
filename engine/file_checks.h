#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix {

// Compared against a file name's last extension, lower-cased, dot included.
inline constexpr std::array<std::string_view, 9> TEXT_EXTENSIONS = {".cfg", ".csv", ".ini",  ".log", ".txt",
                                                                    ".xml", ".yml", ".json", ".yaml"};
inline constexpr std::array<std::string_view, 7> IMAGE_EXTENSIONS = {".bmp",  ".gif",  ".jpg", ".png",
                                                                     ".jpeg", ".tiff", ".webp"};

// The last extension of the file name in lower case ("" when there is none; ".hidden" has none).
std::string lower_extension(const std::filesystem::path& path);

bool is_probably_text(const std::filesystem::path& path);
bool is_probably_image(const std::filesystem::path& path);

// The checks never throw: a file that passes yields no message, one that fails yields its message.
std::optional<std::string> can_read_file(const std::filesystem::path& path);
std::optional<std::string> check_zip(const std::filesystem::path& path);
// One of "jpeg", "png", "gif", "bmp", "webp", "tiff"; none when the header matches no signature.
std::optional<std::string> detect_image_format(const std::filesystem::path& path);
std::optional<std::string> check_image(const std::filesystem::path& path);
std::optional<std::string> check_text(const std::filesystem::path& path);

class ZipReader;
// An entry whose data was not checked, and why ("compression method 98 has no decoder here").
struct UncheckedEntry {
    std::string name;  // for people, as in the corruption message
    std::string reason;
};
// The entry tests of check_zip on an archive already opened; sets `cancelled` (and yields nothing) when
// the reader's cancel callback stopped it. Entries whose data has no decoder pass once their local
// header and bounds are sound: nothing shows them damaged. They are added to `unchecked`, when given,
// in directory order, up to the entry that ends the test.
std::optional<std::string> check_zip_entries(ZipReader& reader, bool& cancelled,
                                             std::vector<UncheckedEntry>* unchecked = nullptr);

inline constexpr std::string_view ZIP_INVALID_STRUCTURE = "The ZIP archive has an invalid structure.";
inline constexpr std::string_view IMAGE_HEADER_INVALID =
    "The file has an image extension, but the header is not valid.";
inline constexpr std::string_view TEXT_NOT_UTF8 = "Text file that cannot be read as UTF-8.";
inline constexpr std::string_view FILE_MISSING = "The file no longer exists on disk.";

}  // namespace tarvenix
