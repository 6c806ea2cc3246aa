/*
 * Tests whether files can be read and whether their content fits their kind, giving an empty
 * optional for a pass and a message for a failure. Image checks look at the leading bytes only,
 * text checks stream the file through a UTF-8 validator, and ZIP checks read the entries one after
 * another until one fails. Exceptions raised during these checks are caught inside them and turned
 * into a result.
 */
#include "engine/file_checks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "engine/file_read.h"
#include "engine/utf8_validator.h"
#include "engine/zip_reader.h"
#include "platform/file_reader.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Works only inside a catch block, because it rethrows the current exception to reach its what(),
// which is passed on unchanged.
std::string describe_exception() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace

std::string lower_extension(const std::filesystem::path& path) {
    const std::string name = platform::path_to_utf8(path.filename());
    const auto dot = name.rfind('.');
    // "a.tar.gz" gives ".gz" and "name." gives ".", while a dot at position 0 belongs to the name
    // itself.
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    std::string extension = name.substr(dot);
    // Only A to Z are changed, whatever the locale, so the bytes of multi-byte UTF-8 characters
    // pass through intact.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

bool is_probably_text(const std::filesystem::path& path) {
    return contains(TEXT_EXTENSIONS, lower_extension(path));
}

bool is_probably_image(const std::filesystem::path& path) {
    return contains(IMAGE_EXTENSIONS, lower_extension(path));
}

std::optional<std::string> can_read_file(const std::filesystem::path& path) {
    try {
        // With no consumer the data is discarded; the file is read to its end just to bring out a
        // read error.
        return read_whole_file(path, {}).error;
    } catch (...) {
        return describe_exception();
    }
}

std::optional<std::string> detect_image_format_bytes(std::string_view header) {
    auto starts = [&](std::string_view signature, std::size_t offset = 0) {
        // The size is compared first because substr throws when the offset lies past the end; a
        // short header simply fails to match.
        return header.size() >= offset + signature.size() &&
               header.substr(offset, signature.size()) == signature;
    };
    if (starts("\xFF\xD8\xFF")) {
        return "jpeg";
    }
    if (starts("\x89PNG\r\n\x1A\n")) {
        return "png";
    }
    if (starts("GIF87a") || starts("GIF89a")) {
        return "gif";
    }
    if (starts("BM")) {
        return "bmp";
    }
    // RIFF is a container shared with other formats such as WAV, so bytes 8 to 11 must also match;
    // bytes 4 to 7 hold a length and are ignored.
    if (starts("RIFF") && starts("WEBP", 8)) {
        return "webp";
    }
    // The explicit length 4 keeps the NUL bytes in the signatures; built from a plain C string,
    // the second would end after "MM" and match far too much.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) {
        return "tiff";
    }
    return std::nullopt;
}

std::optional<std::string> detect_image_format(const std::filesystem::path& path) {
    try {
        platform::FileReader file;
        std::error_code error;
        if (!file.open(path, error)) {
            return std::nullopt;
        }
        char header[IMAGE_HEADER_BYTES];
        const std::size_t got = file.read_at(0, header, sizeof header, error);
        if (error) {
            return std::nullopt;
        }
        return detect_image_format_bytes(std::string_view(header, got));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> check_image(const std::filesystem::path& path) {
    // Any known signature passes, so a PNG named "photo.jpg" is accepted.
    if (!detect_image_format(path)) {
        return std::string(IMAGE_HEADER_INVALID);
    }
    return std::nullopt;
}

std::optional<std::string> check_text(const std::filesystem::path& path) {
    try {
        Utf8Validator validator;
        const auto outcome = read_whole_file(path, [&](const unsigned char* data, std::size_t size) {
            return validator.feed(data, size);  // stop reading once the text is known to be invalid
        });
        // Bytes already found invalid decide the result even if a later read fails. The check for
        // a character left incomplete at the end runs only after a full read, since a failed read
        // may have cut one in half and its own error is then the one to report.
        if (!validator.valid() || (!outcome.error && !validator.finish())) {
            return std::string(TEXT_NOT_UTF8);
        }
        return outcome.error;
    } catch (...) {
        return describe_exception();
    }
}

std::optional<std::string> check_zip_entries(ZipReader& reader, bool& cancelled,
                                             std::vector<UncheckedEntry>* unchecked) {
    cancelled = false;
    for (const auto& entry : reader.entries()) {
        const auto result = reader.read_entry(entry, {});
        switch (result.failure) {
            case ZipEntryFailure::none:
                break;
            case ZipEntryFailure::no_decoder:
                if (unchecked != nullptr) {
                    unchecked->push_back({entry.display_name, result.description});
                }
                break;
            case ZipEntryFailure::bad_local_header:
            case ZipEntryFailure::bad_checksum:
                return "The ZIP archive is corrupted at entry: " + entry.display_name;
            case ZipEntryFailure::other:
                return result.description;
            case ZipEntryFailure::cancelled:
                // The empty result looks the same as a pass, so a caller whose reader can be
                // cancelled must test the flag first.
                cancelled = true;
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_zip(const std::filesystem::path& path) {
    try {
        ZipReader reader;
        if (const platform::Outcome opened = reader.open(path); opened.failed()) {
            return opened.message().empty() ? std::string(ZIP_INVALID_STRUCTURE) : opened.message();
        }
        bool cancelled = false;
        // No list is passed, so entries without a decoder are accepted here without being
        // recorded.
        return check_zip_entries(reader, cancelled);
    } catch (...) {
        return describe_exception();
    }
}

}  // namespace tarvenix
