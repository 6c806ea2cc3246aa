#include "engine/zip_repair.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/error_text.h"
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

// Working folders that repairs killed before their end left in the backup folder: "{stem}_zip_repair"
// folders, last changed before this process started, holding nothing but the "entry-{n}.bin" files a
// repair writes there. Anything else in such a folder means it is not ours, and it stays.
std::vector<fs::path> remove_stale_working_folders(const fs::path& backup_dir) {
    std::vector<fs::path> removed;
    // What such a repair left is older than this process: one look per backup folder is enough, however
    // many archives a run repairs into it.
    static std::mutex looked_mutex;
    static std::set<fs::path> looked;
    {
        const std::lock_guard lock(looked_mutex);
        if (!looked.insert(fs::absolute(backup_dir)).second) {
            return removed;
        }
    }
    std::error_code error;
    const auto started = platform::process_start_time();
    static const std::regex ENTRY_FILE(R"(entry-\d+\.bin)");
    for (fs::directory_iterator it(backup_dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = path_to_utf8(it->path().filename());
        std::error_code state;
        if (name.size() <= 11 || name.compare(name.size() - 11, 11, "_zip_repair") != 0 ||
            it->is_symlink(state) || !it->is_directory(state) || it->last_write_time(state) >= started ||
            state) {
            continue;
        }
        bool ours = true;
        for (fs::directory_iterator inner(it->path(), state), inner_end; !state && inner != inner_end;
             inner.increment(state)) {
            std::error_code entry_state;
            ours = ours && !inner->is_symlink(entry_state) && inner->is_regular_file(entry_state) &&
                   std::regex_match(path_to_utf8(inner->path().filename()), ENTRY_FILE) &&
                   inner->last_write_time(entry_state) < started;
        }
        if (ours && !state && fs::remove_all(it->path(), state) > 0 && !state) {
            removed.push_back(it->path());
        }
    }
    return removed;
}

// File systems allow 255 bytes (Windows: UTF-16 units) per name. Names this repair makes from the
// archive's own name are shortened at a character boundary so that a long archive name still gets its
// backup, working folder and rebuilt copy.
constexpr std::size_t NAME_LIMIT = 255;

std::string fit_name(std::string base, std::string_view suffix, std::size_t limit = NAME_LIMIT) {
    if (base.size() + suffix.size() <= limit) {
        return base + std::string(suffix);
    }
    std::size_t keep = limit > suffix.size() ? limit - suffix.size() : 0;
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
        --keep;  // never cut a UTF-8 sequence in two
    }
    base.resize(keep);
    return base + std::string(suffix);
}

// Free space where the next piece of the repair is written; a repair writes nothing that would fill the
// disk. A file system that cannot say is not checked. Empty when there is room, else why not.
std::optional<std::string> space_shortage(const fs::path& folder, std::uint64_t bytes,
                                          const std::string& what) {
    constexpr std::uint64_t MARGIN = 1 << 20;
    std::error_code error;
    const auto space = fs::space(folder, error);
    if (error) {
        return std::nullopt;
    }
    if (space.available < bytes || space.available - bytes < MARGIN) {
        return "Not enough free space in " + platform::path_for_display(folder) + " to write " + what + ": " +
               std::to_string(bytes) + " bytes needed, " + std::to_string(space.available) + " available.";
    }
    return std::nullopt;
}

// The same as a failure of the whole repair, for what it cannot do without.
void require_space(const fs::path& folder, std::uint64_t bytes, const std::string& what) {
    if (auto shortage = space_shortage(folder, bytes, what)) {
        throw std::runtime_error(*shortage);
    }
}

struct Salvaged {
    fs::path file;           // the decompressed data, or empty for an entry copied as stored
    std::string name;        // normalised entry name inside the rebuilt archive, the original's bytes
    bool utf8_flag = false;  // the original's UTF-8 flag, kept with the name
    std::size_t index = 0;   // the entry's position in the damaged archive (for a copy as stored)
    std::uint64_t size = 0;  // bytes the entry adds to the rebuilt archive at most
};

// Names for entries that cannot keep their own: "recovered-entry-{position}" (counted from 1 in the
// damaged archive's directory), with "-2", "-3"... when an entry of the archive already has that name.
class GeneratedNames {
public:
    explicit GeneratedNames(const std::vector<ZipEntryInfo>& entries) {
        for (const auto& entry : entries) {
            taken_.insert(normalize_entry_name(entry.name));
        }
    }

    std::string make(std::size_t index) {
        const std::string base = "recovered-entry-" + std::to_string(index + 1);
        std::string name = base;
        for (int counter = 2; taken_.count(name) != 0; ++counter) {
            name = base + "-" + std::to_string(counter);
        }
        taken_.insert(name);
        return name;
    }

private:
    std::set<std::string> taken_;
};

// Quotes an entry's name in a log line; emit_log escapes what it holds.
std::string quoted(const ZipEntryInfo& entry) {
    return "\"" + entry.display_name + "\"";
}

zip_t* open_archive(const fs::path& path, int flags) {
    int code = 0;
    zip_t* archive = zip_open(path_to_utf8(path).c_str(), flags, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text);
    }
    return archive;
}

// libzip's index of an entry of the damaged archive, checked against what this reader parsed (the two
// parsers may count records differently): the same stored name, method, CRC-32 and compressed size.
std::optional<zip_uint64_t> libzip_index(zip_t* source, const ZipEntryInfo& entry) {
    auto matches = [&](zip_uint64_t index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(source, index, ZIP_FL_ENC_RAW, &stat) != 0 || stat.name == nullptr) {
            return false;
        }
        return std::string_view(stat.name) == entry.name && stat.comp_method == entry.method &&
               stat.crc == entry.crc32 && stat.comp_size == entry.compressed_size;
    };
    if (entry.index < static_cast<std::size_t>(zip_get_num_entries(source, 0)) && matches(entry.index)) {
        return entry.index;
    }
    const zip_int64_t found = zip_name_locate(source, entry.name.c_str(), ZIP_FL_ENC_RAW);
    if (found >= 0 && matches(static_cast<zip_uint64_t>(found))) {
        return static_cast<zip_uint64_t>(found);
    }
    return std::nullopt;
}

// Adds `data` under the item's name. libzip refuses a name that does not fit its encoding flag (a UTF-8
// flag on control characters or bytes that are not UTF-8; no flag on bytes that read as UTF-8): such a
// name keeps its bytes under the other flag, and only a name refused under both gets a generated one.
// Each change is logged. -1 when the entry cannot be added at all.
zip_int64_t add_entry(zip_t* archive, const Salvaged& item, const ZipEntryInfo& entry, zip_source_t* data,
                      GeneratedNames& names, const LogCallback& logger) {
    const zip_flags_t own = item.utf8_flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
    const zip_flags_t other = item.utf8_flag ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
    // A later entry of the same name replaces an earlier one, as extracting the original would.
    zip_int64_t index = zip_file_add(archive, item.name.c_str(), data, own | ZIP_FL_OVERWRITE);
    if (index >= 0 || zip_error_code_zip(zip_get_error(archive)) != ZIP_ER_INVAL) {
        return index;
    }
    index = zip_file_add(archive, item.name.c_str(), data, other | ZIP_FL_OVERWRITE);
    if (index >= 0) {
        emit_log("[!] Entry name " + quoted(entry) +
                     (item.utf8_flag
                          ? " cannot be stored as UTF-8; kept as its bytes without the UTF-8 flag"
                          : " cannot be stored as code page 437; kept as its bytes with the UTF-8 flag"),
                 logger);
        return index;
    }
    const std::string generated = names.make(entry.index);
    index = zip_file_add(archive, generated.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index >= 0) {
        emit_log("[!] Entry name " + quoted(entry) + " cannot be stored; kept as " + generated, logger);
    }
    return index;
}

// Writes the rebuilt archive; libzip writes beside the target and renames on close. Entries without a
// decoder come from `source` (the damaged archive opened by libzip) as their compressed bytes, unchanged.
void write_rebuilt_archive(const fs::path& target, const std::vector<Salvaged>& salvaged, zip_t* source,
                           const std::vector<ZipEntryInfo>& entries, GeneratedNames& names,
                           const LogCallback& logger) {
    zip_t* archive = open_archive(target, ZIP_CREATE | ZIP_TRUNCATE);
    auto fail = [&](const std::string& text) {
        zip_discard(archive);
        throw std::runtime_error(text);
    };
    for (const auto& item : salvaged) {
        zip_source_t* data = nullptr;
        if (item.file.empty()) {
            const auto index = libzip_index(source, entries[item.index]);
            data = index ? zip_source_zip(archive, source, *index, 0, 0, -1) : nullptr;
        } else {
            data = zip_source_file(archive, path_to_utf8(item.file).c_str(), 0, -1);
        }
        if (data == nullptr) {
            fail(zip_strerror(archive));
        }
        // The name keeps its bytes and, where libzip takes it so, its encoding flag: a name without the
        // UTF-8 flag is code page 437 to every reader.
        const zip_int64_t index = add_entry(archive, item, entries[item.index], data, names, logger);
        if (index < 0) {
            zip_source_free(data);
            fail(zip_strerror(archive));
        }
        if (!item.file.empty() &&
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
            fail(zip_strerror(archive));
        }
    }
    if (zip_close(archive) != 0) {
        fail(zip_strerror(archive));
    }
}

// Streams one entry into `file`: `none` when its data is whole and written, `no_decoder` when it is not
// decoded here (a window larger than granted), anything else when it is damaged or cannot be written.
ZipEntryFailure salvage_entry(ZipReader& reader, const ZipEntryInfo& entry, const fs::path& file) {
    try {
        std::error_code error;
        platform::NewFile out = platform::NewFile::create(file, error, true);
        if (!out.is_open()) {
            return ZipEntryFailure::other;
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
        return result.failure;
    } catch (...) {
        return ZipEntryFailure::other;
    }
}

// The working folder holds the archive's decompressed contents: only the user may enter it.
void make_private(const fs::path& folder) {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ignored);
}

}  // namespace

fs::path make_backup(const fs::path& path, const fs::path& backup_dir) {
    fs::create_directories(backup_dir);
    // Room for the longest suffix a taken name can get ("-9999.bak").
    const std::string base = fit_name(path_to_utf8(path.filename()), "." + local_timestamp() + "-9999.bak");
    const std::string stamped = base.substr(0, base.size() - std::string_view("-9999.bak").size());
    // The copy is complete on disk before it gets its name, and the name is taken only if free, so a
    // backup is never partial and never replaces another. It is private until it has the original's
    // permissions.
    platform::AtomicFileWriter copy(backup_dir / platform::path_from_utf8(stamped + ".bak"), true);
    stream_into(path, copy);
    std::error_code ignored;
    fs::last_write_time(copy.temporary_path(), fs::last_write_time(path, ignored), ignored);
    fs::permissions(copy.temporary_path(), fs::status(path, ignored).permissions(), ignored);
    for (int counter = 0; counter < 10000; ++counter) {
        const std::string suffix = counter == 0 ? ".bak" : "-" + std::to_string(counter) + ".bak";
        const fs::path candidate = backup_dir / platform::path_from_utf8(stamped + suffix);
        if (copy.commit_as_new(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("No free backup name for " + path_to_utf8(path));
}

bool repair_zip(const fs::path& path, const fs::path& backup_dir, const LogCallback& logger) {
    zip_t* source = nullptr;  // the damaged archive through libzip, for entries copied as stored
    struct SourceGuard {
        zip_t*& archive;
        ~SourceGuard() {
            if (archive != nullptr) {
                zip_discard(archive);
            }
        }
    } source_guard{source};
    try {
        // A link is never replaced by a copy: the archive it points to would stay damaged while the
        // repair said otherwise. The operator repairs the target itself.
        std::error_code link_error;
        if (fs::is_symlink(fs::symlink_status(path, link_error))) {
            const fs::path target = fs::read_symlink(path, link_error);
            throw std::runtime_error("The path is a symbolic link (to " + platform::path_for_display(target) +
                                     "); nothing was changed. Repair the archive it points to directly.");
        }
        // What a repair killed while replacing this archive left beside it (a copy as large as the
        // archive), and its working folder of decompressed entries, go before anything new is written.
        for (const fs::path& leftover :
             platform::remove_stale_temporaries(path, platform::process_start_time())) {
            emit_log(
                "[i] Removed the temporary of an interrupted repair: " + platform::path_for_display(leftover),
                logger);
        }
        for (const fs::path& leftover : remove_stale_working_folders(backup_dir)) {
            emit_log("[i] Removed the working folder of an interrupted repair: " +
                         platform::path_for_display(leftover),
                     logger);
        }
        const fs::path backup = make_backup(path, backup_dir);
        emit_log("[+] Backup created: " + platform::path_for_display(backup), logger);

        const std::string stem = path_to_utf8(path.stem());
        const fs::path working = backup_dir / platform::path_from_utf8(fit_name(stem, "_zip_repair"));
        prepare_working_folder(working);
        make_private(working);

        ZipReader reader;
        if (const platform::Outcome opened = reader.open(path); opened.failed()) {
            throw std::runtime_error(opened.message().empty() ? "The ZIP archive has an invalid structure."
                                                              : opened.message());
        }

        // Entries are written under generated names, so no stored name can collide with another or
        // reach outside the working folder; the stored name is used only inside the rebuilt archive.
        GeneratedNames names(reader.entries());
        std::vector<Salvaged> salvaged;
        for (const auto& entry : reader.entries()) {
            if (!entry.name.empty() && entry.name.back() == '/') {
                continue;
            }
            Salvaged item;
            item.name = normalize_entry_name(entry.name);
            item.utf8_flag = (entry.flags & 0x0800) != 0;
            item.index = entry.index;
            bool ok = true;
            bool undecoded = false;
            if (zip_method_has_decoder(entry.method)) {
                item.file = working / ("entry-" + std::to_string(entry.index) + ".bin");
                item.size = entry.uncompressed_size;
                // An entry whose declared size does not fit is skipped, not the whole repair: its
                // declared size may be the very damage, and the other entries still fit.
                if (const auto shortage =
                        space_shortage(working, entry.uncompressed_size, "entry " + entry.display_name)) {
                    emit_log("[!] " + *shortage, logger);
                    ok = false;
                } else {
                    const ZipEntryFailure failure = salvage_entry(reader, entry, item.file);
                    ok = failure == ZipEntryFailure::none;
                    undecoded = failure == ZipEntryFailure::no_decoder;
                }
            } else {
                // Only an entry whose local header and bounds pass is carried over (not an encrypted one).
                undecoded = reader.read_entry(entry, {}).failure == ZipEntryFailure::no_decoder;
                ok = undecoded;
            }
            if (undecoded) {
                // Not decoded here (no decoder, or a window larger than granted): the data cannot be
                // checked, but its bounds and local header are sound, so it is carried over as its
                // compressed bytes rather than dropped.
                item.file.clear();
                ok = true;
                if (source == nullptr) {
                    try {
                        source = open_archive(path, ZIP_RDONLY);
                    } catch (...) {
                        ok = false;
                    }
                }
                ok = ok && libzip_index(source, entry).has_value();
                item.size = entry.compressed_size;
            }
            if (!ok) {
                emit_log("[!] Skipping corrupted entry: " + entry.display_name, logger);
                continue;
            }
            // A name that names no file once normalised ("", ".", "..", "a/..") would make an extractor
            // write onto a folder or nowhere; the intact data is kept under a name of its own instead.
            if (!names_a_file(item.name)) {
                item.name = names.make(entry.index);
                emit_log("[!] Entry name " + quoted(entry) + " names no file; kept as " + item.name, logger);
            }
            salvaged.push_back(std::move(item));
        }
        if (salvaged.empty()) {
            emit_log("[-] Could not recover any valid entry from the archive.", logger);
            return false;
        }

        // Written inside the private working folder, given the original's permissions, then moved to its
        // place beside the backups: never readable by others, not even for a moment.
        std::uint64_t rebuilt_bound = 0;
        for (const auto& item : salvaged) {
            rebuilt_bound += item.size + item.size / 100 + 1024;  // Deflate's worst case and the headers
        }
        require_space(working, rebuilt_bound, "the rebuilt archive");
        const fs::path rebuilt = backup_dir / platform::path_from_utf8(fit_name(stem, "_rebuilt.zip"));
        platform::ensure_replaceable_regular_file(rebuilt);
        const fs::path fresh = working / "rebuilt.zip";
        write_rebuilt_archive(fresh, salvaged, source, reader.entries(), names, logger);
        // libzip holds the damaged archive open without delete sharing; Windows replaces no such file.
        if (source != nullptr) {
            zip_discard(source);
            source = nullptr;
        }
        std::error_code status_error;
        const auto permissions = fs::status(path, status_error).permissions();
        if (!status_error) {
            fs::permissions(fresh, permissions, fs::perm_options::replace);
        }
        platform::replace_file(fresh, rebuilt);

        // The damaged file is replaced in one rename, only once the rebuilt copy is complete on disk.
        require_space(path.has_parent_path() ? path.parent_path() : fs::path("."), fs::file_size(rebuilt),
                      "the repaired archive");
        platform::copy_file_atomically(rebuilt, path, true);

        std::error_code ignored;
        fs::remove_all(working, ignored);
        emit_log("[+] Archive rebuilt: " + platform::path_for_display(path), logger);
        return true;
    } catch (...) {
        emit_log(
            "[-] ZIP repair failed for " + platform::path_for_display(path) + ": " + current_error_text(),
            logger);
        return false;
    }
}

}  // namespace tarvenix
