#include "engine/zip_repair.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <vector>

#include "engine/zip_entry_names.h"
#include "engine/zip_reader.h"
#include "platform/file_io.h"
#include "platform/file_reader.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;
using platform::path_to_utf8;

namespace {

std::string local_timestamp() {
    const std::tm parts = platform::local_time(std::time(nullptr));
    std::ostringstream text;
    text << std::put_time(&parts, "%Y%m%d-%H%M%S");
    return text.str();
}

// Streams `source` into `target`'s temporary file.
void stream_into(const fs::path& source, platform::AtomicFileWriter& target) {
    platform::FileReader in;
    std::error_code error;
    if (!in.open(source, error)) {
        throw std::system_error(error, platform::describe_file_error(error, source));
    }
    // A buffer no larger than the file (within 64 KiB to 1 MiB): most archives are small, and a zeroed
    // megabyte per backup would cost more than the copy itself.
    const std::uint64_t size = in.size(error);
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1 << 16, 1 << 20)));
    for (;;) {
        const std::size_t got = in.read(buffer.data(), buffer.size(), error);
        if (error) {
            throw std::system_error(error, platform::describe_file_error(error, source));
        }
        if (got == 0) {
            return;
        }
        target.write(buffer.data(), got);
    }
}

// A leftover working folder is cleared only when it is a real folder; a link is never followed.
void prepare_working_folder(const fs::path& folder) {
    std::error_code error;
    const auto status = fs::symlink_status(folder, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) {
            throw std::runtime_error("The working folder is not a real folder: " + path_to_utf8(folder));
        }
        fs::remove_all(folder);
    }
    fs::create_directories(folder);
}

std::string describe_current_exception() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

struct Salvaged {
    fs::path file;
    std::string name;  // normalised entry name inside the rebuilt archive
};

// Writes the rebuilt archive; libzip writes beside the target and renames on close.
void write_rebuilt_archive(const fs::path& target, const std::vector<Salvaged>& salvaged) {
    int code = 0;
    zip_t* archive = zip_open(path_to_utf8(target).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text);
    }
    auto fail = [&](const std::string& text) {
        zip_discard(archive);
        throw std::runtime_error(text);
    };
    for (const auto& item : salvaged) {
        zip_source_t* source = zip_source_file(archive, path_to_utf8(item.file).c_str(), 0, -1);
        if (source == nullptr) {
            fail(zip_strerror(archive));
        }
        // A later entry of the same name replaces an earlier one, as extracting the original would.
        const zip_int64_t index =
            zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            fail(zip_strerror(archive));
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
            fail(zip_strerror(archive));
        }
    }
    if (zip_close(archive) != 0) {
        fail(zip_strerror(archive));
    }
}

// Streams one entry into `file`; false when its data is damaged or cannot be written.
bool salvage_entry(ZipReader& reader, const ZipEntryInfo& entry, const fs::path& file) {
    try {
        std::error_code error;
        platform::NewFile out = platform::NewFile::create(file, error);
        if (!out.is_open()) {
            return false;
        }
        const auto result = reader.read_entry(entry, [&](const unsigned char* data, std::size_t size) {
            try {
                out.write(data, size);
                return true;
            } catch (...) {
                return false;
            }
        });
        out.close();
        return result.failure == ZipEntryFailure::none;
    } catch (...) {
        return false;
    }
}

}  // namespace

fs::path make_backup(const fs::path& path, const fs::path& backup_dir) {
    fs::create_directories(backup_dir);
    const std::string base = path_to_utf8(path.filename()) + "." + local_timestamp();
    // The copy is complete on disk before it gets its name, and the name is taken only if free, so a
    // backup is never partial and never replaces another.
    platform::AtomicFileWriter copy(backup_dir / platform::path_from_utf8(base + ".bak"));
    stream_into(path, copy);
    std::error_code ignored;
    fs::last_write_time(copy.temporary_path(), fs::last_write_time(path, ignored), ignored);
    fs::permissions(copy.temporary_path(), fs::status(path, ignored).permissions(), ignored);
    for (int counter = 0; counter < 10000; ++counter) {
        const std::string suffix = counter == 0 ? ".bak" : "-" + std::to_string(counter) + ".bak";
        const fs::path candidate = backup_dir / platform::path_from_utf8(base + suffix);
        if (copy.commit_as_new(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("No free backup name for " + path_to_utf8(path));
}

bool repair_zip(const fs::path& path, const fs::path& backup_dir, const LogCallback& logger) {
    try {
        const fs::path backup = make_backup(path, backup_dir);
        emit_log("[+] Backup created: " + path_to_utf8(backup), logger);

        const std::string stem = path_to_utf8(path.stem());
        const fs::path working = backup_dir / platform::path_from_utf8(stem + "_zip_repair");
        prepare_working_folder(working);

        ZipReader reader;
        std::string description;
        if (!reader.open(path, description)) {
            throw std::runtime_error(description.empty() ? "The ZIP archive has an invalid structure."
                                                         : description);
        }

        // Entries are written under generated names, so no stored name can collide with another or
        // reach outside the working folder; the stored name is used only inside the rebuilt archive.
        std::vector<Salvaged> salvaged;
        for (const auto& entry : reader.entries()) {
            if (!entry.name.empty() && entry.name.back() == '/') {
                continue;
            }
            const std::string name = normalize_entry_name(entry.name);
            const fs::path file = working / ("entry-" + std::to_string(entry.index) + ".bin");
            bool ok = !name.empty();
            if (ok) {
                ok = salvage_entry(reader, entry, file);
            }
            if (!ok) {
                emit_log("[!] Skipping corrupted entry: " + entry.name, logger);
                continue;
            }
            salvaged.push_back({file, name});
        }
        if (salvaged.empty()) {
            emit_log("[-] Could not recover any valid entry from the archive.", logger);
            return false;
        }

        const fs::path rebuilt = backup_dir / platform::path_from_utf8(stem + "_rebuilt.zip");
        write_rebuilt_archive(rebuilt, salvaged);
        // The damaged file is replaced in one rename, only once the rebuilt copy is complete on disk.
        platform::copy_file_atomically(rebuilt, path, true);

        std::error_code ignored;
        fs::remove_all(working, ignored);
        emit_log("[+] Archive rebuilt: " + path_to_utf8(path), logger);
        return true;
    } catch (...) {
        emit_log("[-] ZIP repair failed for " + path_to_utf8(path) + ": " + describe_current_exception(),
                 logger);
        return false;
    }
}

}  // namespace tarvenix
