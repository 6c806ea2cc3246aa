/*
 * Keeps files in a quarantine folder as protected copies, with a JSON index that records where
 * each came from. Each operation that changes the folder holds an IndexLock from loading the index
 * to saving it, and works on the list through load_unlocked and save_unlocked. Quarantining writes
 * the stored copy, then the index, and removes the original last; restoring writes the original
 * back, then the index, and removes the stored copy last. An interruption therefore leaves a
 * surplus copy instead of a lost file. Paths read from the index are checked before they are used
 * to restore or delete.
 */
#include "engine/quarantine_store.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <system_error>
#include <vector>

#include "engine/error_text.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/file_reader.h"
#include "platform/line_ending.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using platform::path_to_utf8;

// Room for the protection's own header around the largest plain input.
constexpr std::uint64_t STORED_OVERHEAD_BYTES = 0x10000;
// 1 GiB. load_unlocked passes it to read_capped, which accepts an index of exactly this size and
// refuses one byte more.
constexpr std::uint64_t MAX_INDEX_BYTES = std::uint64_t{1} << 30;
// Bounds the search in write_stored_file; the last id tried ends in "-100000".
constexpr int MAX_ID_ATTEMPTS = 100000;

// How long one operation waits for another process, 30 seconds, before it gives up with the
// held_elsewhere error.
constexpr std::chrono::milliseconds INDEX_LOCK_WAIT{30000};

// The one lock every load-change-save cycle of every quarantine folder holds.
std::mutex& quarantine_mutex() {
    // Not recursive: code that already holds an IndexLock must call load_unlocked and
    // save_unlocked, because the public load and save functions would lock this mutex a second
    // time on the same thread.
    static std::mutex mutex;
    return mutex;
}

std::string shown(const fs::path& path) {
    return path_to_utf8(path);
}

// Held from loading the index to saving it: the mutex orders this process's threads (so one process
// never waits on its own file lock), the file lock orders the processes that share the folder.
class IndexLock {
public:
    // `changes`: the caller will save. A read of a folder that does not exist, or cannot take the lock
    // file, has nothing to be ordered against and goes on without it.
    IndexLock(const fs::path& quarantine_dir, bool changes) : guard_(quarantine_mutex()) {
        // A failure to create the folder is not reported here. The lock file then cannot be
        // created in it either, and the outcome below turns that into an error with the lock's
        // path.
        std::error_code ignored;
        if (changes) {
            fs::create_directories(quarantine_dir, ignored);
        }
        const fs::path path = quarantine_dir / fs::path(std::string(QUARANTINE_LOCK_NAME));
        file_ = platform::FileLock::acquire(path, INDEX_LOCK_WAIT);
        switch (file_.outcome()) {
            case platform::FileLock::Outcome::locked:
                return;
            case platform::FileLock::Outcome::held_elsewhere:
                throw QuarantineError("The quarantine folder is in use by another process (" + shown(path) +
                                      " stayed locked): nothing was changed; try again.");
            case platform::FileLock::Outcome::not_a_regular_file:
                throw QuarantineError("The quarantine lock " + shown(path) + " is not a regular file (" +
                                      file_.error() + "): nothing was changed.");
            case platform::FileLock::Outcome::failed:
                // Only a caller that will save needs the lock to succeed here. A reader goes on
                // with the mutex alone, so a folder that does not exist yet can be listed as
                // empty. The two outcomes above stop readers as well.
                if (changes) {
                    throw QuarantineError("The quarantine index cannot be locked (" + shown(path) +
                                          "): " + file_.error());
                }
                return;
        }
    }

private:
    // Members are destroyed in reverse order, so file_ goes before guard_. The next thread of this
    // process gets the mutex only after this thread's file lock object is gone, so the order of
    // these two fields matters.
    std::lock_guard<std::mutex> guard_;
    platform::FileLock file_;
};

// strftime returns 0 when the result does not fit into the 64 bytes, which would make this an
// empty string. The two formats used here give 15 and 19 characters.
std::string local_time(const char* format) {
    const std::tm parts = platform::local_time(std::time(nullptr));
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

// The first `count` bytes of a file (fewer when it is shorter).
std::string read_start(const fs::path& path, std::size_t count) {
    platform::FileReader reader;
    std::error_code error;
    if (!reader.open(path, error)) {
        throw std::system_error(error, "Cannot open " + shown(path));
    }
    std::string start(count, '\0');
    std::size_t have = 0;
    // One read may deliver fewer bytes than asked for, so reading goes on until `count` is reached
    // or a read returns 0, which is the end of the file.
    while (have < count) {
        const std::size_t got = reader.read(start.data() + have, count - have, error);
        if (error) {
            throw std::system_error(error, "Cannot read " + shown(path));
        }
        if (got == 0) {
            break;
        }
        have += got;
    }
    start.resize(have);
    return start;
}

// Reads a whole file; more than `limit` bytes throws QuarantineError(too_large) before the rest is read.
std::string read_capped(const fs::path& path, std::uint64_t limit, const std::string& too_large) {
    platform::FileReader reader;
    std::error_code error;
    if (!reader.open(path, error)) {
        throw std::system_error(error, "Cannot open " + shown(path));
    }
    std::string data;
    // No larger than the file (within 64 KiB to 1 MiB): an index is usually small, and a zeroed megabyte
    // per load costs more than reading it.
    const std::uint64_t size = reader.size(error);
    // The size only chooses the buffer: a 10-byte file gets 64 KiB, a 300 KiB file gets 300 KiB
    // and a 5 MiB file gets 1 MiB. The loop still reads to the end of the file, so a file that
    // grows meanwhile is read in full, up to the limit.
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1 << 16, 1 << 20)));
    for (;;) {
        const std::size_t got = reader.read(buffer.data(), buffer.size(), error);
        if (error) {
            throw std::system_error(error, "Cannot read " + shown(path));
        }
        if (got == 0) {
            return data;
        }
        // Checked on the bytes really read, before they are appended, so `data` never exceeds the
        // limit even when the file grew after its size was examined. A file of exactly `limit`
        // bytes passes.
        if (data.size() + got > limit) {
            throw QuarantineError(too_large);
        }
        data.append(buffer.data(), got);
    }
}

// --- index format -------------------------------------------------------------------------------------

// A value's truth the way the older index writer meant it: empty, zero and null are false.
bool truth_of(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return !value.empty();
        case Json::value_t::binary:
            return !value.get_binary().empty();
        default:
            return false;
    }
}

// Turns one element of the index into an entry, or throws with a message that names it, counting
// from 1. The first five keys are required and typed. "encrypted" and "encryption_mode" may be
// absent, and the entry then keeps its default values for them.
QuarantineEntry entry_from_json(const Json& item, std::size_t position) {
    const std::string where = "entry " + std::to_string(position + 1);
    if (!item.is_object()) {
        throw std::runtime_error(where + " is not an object");
    }
    // Returns a reference into `item`, so the result is valid only as long as the parsed document
    // is.
    auto required = [&](const char* key) -> const Json& {
        const auto found = item.find(key);
        if (found == item.end()) {
            throw std::runtime_error(where + " lacks the key \"" + key + "\"");
        }
        return *found;
    };
    auto text = [&](const char* key) {
        const Json& value = required(key);
        if (!value.is_string()) {
            throw std::runtime_error("the key \"" + std::string(key) + "\" of " + where + " is not text");
        }
        return value.get<std::string>();
    };

    QuarantineEntry entry;
    entry.entry_id = text("entry_id");
    entry.original_path = platform::path_from_utf8(text("original_path"));
    entry.quarantined_path = platform::path_from_utf8(text("quarantined_path"));
    entry.created_at = text("created_at");
    const Json& size = required("size");
    // The parser stores non-negative integers as unsigned, so a value such as 9223372036854775808
    // (2^63) is an integer to the check below, but would turn negative in the signed conversion.
    // It has to be refused first.
    if (size.is_number_unsigned() &&
        size.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::runtime_error("the key \"size\" of " + where + " is out of range");
    }
    if (!size.is_number_integer()) {
        throw std::runtime_error("the key \"size\" of " + where + " is not an integer");
    }
    entry.size = size.get<std::int64_t>();
    if (const auto found = item.find("encrypted"); found != item.end()) {
        entry.encrypted = truth_of(*found);
    }
    if (const auto found = item.find("encryption_mode"); found != item.end()) {
        // A mode that is not text is kept as its JSON spelling instead of being refused: 5 becomes
        // "5" and null becomes "null".
        entry.encryption_mode = found->is_string() ? found->get<std::string>() : found->dump();
    }
    return entry;
}

// Builds the whole index in memory before any file is touched. The key names here are the ones
// entry_from_json looks up, so both have to change together.
std::string index_text(const std::vector<QuarantineEntry>& entries) {
    Json list = Json::array();
    for (const auto& entry : entries) {
        Json item = Json::object();
        item["entry_id"] = entry.entry_id;
        item["original_path"] = path_to_utf8(entry.original_path);
        item["quarantined_path"] = path_to_utf8(entry.quarantined_path);
        item["created_at"] = entry.created_at;
        item["size"] = entry.size;
        item["encrypted"] = entry.encrypted;
        item["encryption_mode"] = entry.encryption_mode;
        list.push_back(std::move(item));
    }
    std::string text;
    try {
        // The last argument escapes everything outside ASCII, so the file is plain ASCII whatever
        // the paths contain. Text that is not valid UTF-8 makes dump throw a type_error.
        text = list.dump(2, ' ', true);
    } catch (const Json::type_error& error) {
        throw QuarantineError(std::string("Cannot write the quarantine index: ") + error.what());
    }
    const std::string_view line_end = platform::native_line_ending();
    if (line_end != "\n") {
        // Line breaks inside strings are escaped, so every raw one is a structural line ending.
        std::string native;
        // A two-byte line ending adds one byte per line. The extra sixteenth covers lines of 16
        // characters or more on average: 1600 bytes leave room for 100 line breaks.
        native.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '\n') {
                native += line_end;
            } else {
                native += c;
            }
        }
        text = std::move(native);
    }
    return text;
}

// The caller holds the IndexLock. A missing index is an empty list, while an index that exists but
// cannot be read throws. The difference matters because callers save the list they get back:
// treating a damaged index as empty would drop its entries at the next save.
std::vector<QuarantineEntry> load_unlocked(const fs::path& quarantine_dir) {
    const fs::path index = quarantine_index_path(quarantine_dir);
    std::error_code error;
    const auto state = fs::status(index, error);
    if (!fs::exists(state)) {
        // exists() is false both for a missing file and for a status that could not be determined,
        // so the error code has to tell them apart.
        if (error && error != std::errc::no_such_file_or_directory) {
            throw QuarantineError("The quarantine index cannot be read (" + shown(index) +
                                  "): " + error.message());
        }
        return {};
    }
    // The reasons thrown inside are short clauses such as "it is not a file", because the catch
    // below puts the path of the index in front of them. One bad entry fails the whole load; none
    // is skipped.
    try {
        if (!fs::is_regular_file(state)) {
            throw std::runtime_error("it is not a file");
        }
        const Json document = Json::parse(read_capped(index, MAX_INDEX_BYTES, "it is too large"));
        if (!document.is_array()) {
            throw std::runtime_error("it does not hold a list of entries");
        }
        std::vector<QuarantineEntry> entries;
        entries.reserve(document.size());
        for (std::size_t i = 0; i < document.size(); ++i) {
            entries.push_back(entry_from_json(document[i], i));
        }
        return entries;
    } catch (const std::exception& failure) {
        throw QuarantineError("The quarantine index cannot be read (" + shown(index) +
                              "): " + error_text(failure));
    }
}

// The caller holds the IndexLock. The text is made first, so an entry that cannot be written as
// JSON throws while the index on disk is still the old one.
void save_unlocked(const fs::path& quarantine_dir, const std::vector<QuarantineEntry>& entries) {
    const std::string text = index_text(entries);
    fs::create_directories(quarantine_dir);
    platform::write_file_atomically(quarantine_index_path(quarantine_dir), text);
}

// --- stored files -------------------------------------------------------------------------------------

fs::path stored_name(const std::string& entry_id, const fs::path& file_name) {
    fs::path name = platform::path_from_utf8(entry_id + "_");
    name += file_name.native();
    name += fs::path(std::string(QUARANTINE_STORED_SUFFIX));
    return name;
}

// Ids are made by this store from digits and dashes; anything else in an index is not ours.
bool is_plain_id(const std::string& entry_id) {
    return !entry_id.empty() && std::all_of(entry_id.begin(), entry_id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

// filename() is empty for a path that ends in a separator, and may be "." or "..". None of these
// names a file.
bool is_usable_file_name(const fs::path& name) {
    return !name.empty() && name != "." && name != "..";
}

fs::path without_trailing_separator(const fs::path& folder) {
    // Appending a name and taking the parent gives "/a/b" for both "/a/b" and "/a/b/", so the
    // result can be compared with a parent_path().
    return (folder / "x").parent_path();
}

// Ids already in the index, and the id part (before the first "_") of every name in the folder, so a
// stored file left behind by an interrupted run is never reused or overwritten.
std::set<std::string> taken_ids(const std::vector<QuarantineEntry>& entries, const fs::path& quarantine_dir) {
    std::set<std::string> taken;
    for (const auto& entry : entries) {
        taken.insert(entry.entry_id);
    }
    std::error_code error;
    // A folder that cannot be listed ends the loop early and leaves the set incomplete. That costs
    // only extra attempts, since write_stored_file creates files exclusively and moves on when a
    // name exists.
    for (fs::directory_iterator it(quarantine_dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = path_to_utf8(it->path().filename());
        if (const auto cut = name.find('_'); cut != std::string::npos) {
            taken.insert(name.substr(0, cut));
        }
    }
    return taken;
}

struct StoredFile {
    std::string entry_id;
    fs::path path;
};

// Writes the protected bytes under the first free id "{base}", "{base}-2", "{base}-3", ... The file is
// created exclusively and flushed to disk, so an existing file is never replaced.
StoredFile write_stored_file(const fs::path& quarantine_dir, const fs::path& file_name,
                             std::string_view bytes, std::set<std::string> taken) {
    // Read once, so every attempt shares the same time and only the number at the end changes,
    // even if the clock moves on during the loop.
    const std::string base = local_time("%Y%m%d-%H%M%S");
    for (int attempt = 1; attempt <= MAX_ID_ATTEMPTS; ++attempt) {
        const std::string entry_id = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // Ids are compared apart from file names: an id used for "a.txt" is also refused for
        // "b.txt", although the two stored names would differ. Otherwise two entries could share
        // one id, and find_entry would reach only the first.
        if (taken.count(entry_id) != 0) {
            continue;
        }
        const fs::path path = quarantine_dir / stored_name(entry_id, file_name);
        std::error_code error;
        platform::NewFile file = platform::NewFile::create(path, error, true);
        if (!file.is_open()) {
            // The name appeared after the folder was listed, so the next number is tried. Other
            // errors would most likely repeat with each number and end the search at once.
            if (error == std::errc::file_exists) {
                continue;
            }
            throw std::system_error(error, "Cannot create the stored file " + shown(path));
        }
        try {
            file.write(bytes.data(), bytes.size());
            file.flush_to_disk();
            file.close();
        } catch (...) {
            // The file object is replaced by an empty one before the removal, so the partly
            // written file is not removed through a name this object still holds open. The
            // exception then goes on to the caller.
            file = platform::NewFile();
            fs::remove(path, error);
            throw;
        }
        return {entry_id, path};
    }
    throw QuarantineError("No free quarantine id is left for " + base + " in " + shown(quarantine_dir));
}

// The index is outside input: an entry may only lead to a stored file of its own name form lying directly
// in the quarantine folder, named without "." or ".." steps that could lead elsewhere.
void check_stored_path(const QuarantineEntry& entry, const fs::path& quarantine_dir) {
    const fs::path stored = fs::absolute(entry.quarantined_path);
    bool plain_steps = true;
    // relative_path() leaves out the root, so only the folder and file steps are examined.
    for (const auto& step : stored.relative_path()) {
        plain_steps = plain_steps && step != "." && step != "..";
    }
    // The stored name is computed again from the entry's own id and original name. An entry with
    // id "A1" and original "notes.txt" can therefore not lead to the stored file of "B2", even in
    // the same folder.
    bool own_name = is_plain_id(entry.entry_id) && is_usable_file_name(entry.original_path.filename()) &&
                    stored.filename() == stored_name(entry.entry_id, entry.original_path.filename());
    bool inside = false;
    if (plain_steps && own_name) {
        const fs::path parent = stored.parent_path();
        const fs::path folder = without_trailing_separator(quarantine_dir);
        std::error_code error;
        // The plain comparison settles the usual case. equivalent() accepts another spelling of
        // the same folder, such as one through a link, and returns false when it fails, so an
        // unclear case is refused.
        inside = parent == folder || fs::equivalent(parent, folder, error);
    }
    if (!inside) {
        throw QuarantineError("The quarantine entry " + entry.entry_id +
                              " does not point to a stored file of its own in " + shown(quarantine_dir) +
                              "; it was left unchanged.");
    }
}

// Returns the first match, or throws; it never returns end(). The iterator is valid only until the
// list changes, which is why callers copy the entry before they erase it.
std::vector<QuarantineEntry>::iterator find_entry(std::vector<QuarantineEntry>& entries,
                                                  const std::string& entry_id) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const QuarantineEntry& entry) { return entry.entry_id == entry_id; });
    if (found == entries.end()) {
        throw QuarantineNotFoundError("There is no quarantine entry for id: " + entry_id);
    }
    return found;
}

// Paths the index cannot hold (not UTF-8) are refused before anything is read or written.
void check_recordable(const fs::path& path) {
    // Escapes the text with the same setting as index_text, so a path that passes here does not
    // fail there for its encoding, after the stored file has already been written.
    try {
        (void)Json(path_to_utf8(path)).dump(-1, ' ', true);
    } catch (const std::exception&) {
        throw QuarantineError(
            "The file's path is not valid UTF-8 text and cannot be recorded in the quarantine "
            "index: " +
            shown(path));
    }
}

}  // namespace

fs::path quarantine_index_path(const fs::path& quarantine_dir) {
    return quarantine_dir / fs::path(std::string(QUARANTINE_INDEX_NAME));
}

// Takes the lock as a reader: a folder that does not exist gives an empty list and is not created,
// but a lock held by another process for too long still throws.
std::vector<QuarantineEntry> load_quarantine_entries(const fs::path& quarantine_dir) {
    const IndexLock lock(quarantine_dir, false);
    return load_unlocked(quarantine_dir);
}

// Replaces the whole index with `entries`; nothing is merged with what is on disk. The lock covers
// this write alone, so a change based on an earlier load belongs in one IndexLock with
// load_unlocked and save_unlocked, as in the operations below.
void save_quarantine_entries(const fs::path& quarantine_dir, const std::vector<QuarantineEntry>& entries) {
    const IndexLock lock(quarantine_dir, true);
    save_unlocked(quarantine_dir, entries);
}

// Removes old temporary files of the index and old stored files that no entry names, and returns
// what was removed. Both can remain when a run ends between writing a file and finishing the
// index.
std::vector<fs::path> remove_quarantine_leftovers(const fs::path& quarantine_dir,
                                                  fs::file_time_type older_than) {
    std::error_code error;
    // Tested before the lock is taken, because an IndexLock for changes would create the missing
    // folder.
    if (!fs::is_directory(quarantine_dir, error)) {
        return {};
    }
    const IndexLock lock(quarantine_dir, true);
    const fs::path folder = fs::absolute(quarantine_dir);
    // Loaded before anything is removed. An unreadable index throws here; with an empty list in
    // its place, every stored file would look abandoned.
    const std::vector<QuarantineEntry> entries = load_unlocked(folder);
    std::set<fs::path> listed;
    for (const auto& entry : entries) {
        // Only names are compared, since the loop below sees just the files directly in this
        // folder.
        listed.insert(fs::absolute(entry.quarantined_path).filename());
    }
    std::vector<fs::path> removed =
        platform::remove_stale_temporaries(quarantine_index_path(folder), older_than);
    // The form made by stored_name from an id of write_stored_file: eight digits, a dash, six
    // digits, an optional "-2" or higher number, an underscore, the file name and the suffix. A
    // change to the id format or the suffix has to be repeated here, or leftovers are no longer
    // recognised.
    static const std::regex STORED_NAME(R"(\d{8}-\d{6}(-\d+)?_.+\.txq)");
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        std::error_code state;
        // The link test comes before the file test, because is_regular_file follows a link and
        // would answer for its target.
        if (listed.count(name) != 0 || !std::regex_match(path_to_utf8(name), STORED_NAME) ||
            it->is_symlink(state) || !it->is_regular_file(state)) {
            continue;
        }
        const auto written = it->last_write_time(state);
        // A file whose time cannot be read is kept. One that cannot be removed is passed over and
        // does not appear in the result.
        if (!state && written < older_than && fs::remove(it->path(), state)) {
            removed.push_back(it->path());
        }
    }
    return removed;
}

std::string crypt_protect_bytes(std::string_view data, platform::DataProtection& protection) {
    // The entropy has to stay the same constant as in crypt_unprotect_bytes, because stored files
    // already in the folder were sealed with it.
    return protection.protect(data, QUARANTINE_ENTROPY, QUARANTINE_DESCRIPTION);
}

std::string crypt_unprotect_bytes(std::string_view data, platform::DataProtection& protection) {
    return protection.unprotect(data, QUARANTINE_ENTROPY);
}

// Moves a file into quarantine by copy and delete. The checks that need no lock come first, so a
// missing, unrecordable or oversized file is refused before the quarantine folder is created. Each
// later step undoes the earlier ones when it fails, and the original is removed last.
QuarantineEntry quarantine_file(const fs::path& path, const fs::path& quarantine_dir,
                                platform::DataProtection& protection) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        throw QuarantineNotFoundError("The file to quarantine does not exist: " + shown(path));
    }
    // Recorded absolute so that a restore never depends on the current folder.
    const fs::path original = fs::absolute(path);
    check_recordable(original);
    const std::uint64_t limit = protection.max_input_bytes();
    const std::string too_large = "The file is too large to quarantine (the limit is " +
                                  std::to_string(limit) + " bytes); it was left in place: " + shown(path);
    // An early refusal by size alone. read_capped applies the same limit again to the bytes it
    // reads, in case the file grows in between.
    const auto size = fs::file_size(original, error);
    if (error) {
        throw std::system_error(error, "Cannot examine " + shown(path));
    }
    if (size > limit) {
        throw QuarantineError(too_large);
    }

    // Throws on failure, unlike the attempt inside IndexLock, so a folder that cannot be created
    // is reported with its own error.
    fs::create_directories(quarantine_dir);
    const IndexLock lock(quarantine_dir, true);
    // The stored path is built from this absolute folder, so the path in the index does not depend
    // on the current folder either.
    const fs::path folder = fs::absolute(quarantine_dir);
    std::vector<QuarantineEntry> entries = load_unlocked(folder);
    // Taking the index or a stored file in would remove it from under the store.
    if (fs::equivalent(original.parent_path(), folder, error)) {
        throw QuarantineError("Files of the quarantine folder itself cannot be quarantined: " + shown(path));
    }

    const std::string data = read_capped(original, limit, too_large);
    const std::string sealed = crypt_protect_bytes(data, protection);
    const StoredFile stored =
        write_stored_file(folder, original.filename(), sealed, taken_ids(entries, folder));

    QuarantineEntry entry;
    entry.entry_id = stored.entry_id;
    entry.original_path = original;
    entry.quarantined_path = stored.path;
    entry.created_at = local_time("%Y-%m-%d %H:%M:%S");
    // The length of the plain content, not of the sealed bytes on disk.
    entry.size = static_cast<std::int64_t>(data.size());
    entry.encrypted = true;
    entry.encryption_mode = protection.mode();

    // The entry is on disk before the file leaves its place; until then the file is untouched.
    entries.push_back(entry);
    // If the index cannot be saved, the stored copy is removed again, since no entry would lead to
    // it. The original has not been touched at this point.
    try {
        save_unlocked(folder, entries);
    } catch (...) {
        fs::remove(stored.path, error);
        throw;
    }

    // remove() returns false without an error when the file is already gone. That counts as
    // success, because the file is out of its place and its copy is listed.
    if (!fs::remove(original, error) && error) {
        const std::string reason =
            "Cannot remove " + shown(original) + " from its place: " + platform::describe_error(error) + ".";
        // The entry is taken out of the index before its stored copy is deleted. If that save
        // fails, the copy has to stay, because the index on disk still leads to it.
        entries.pop_back();
        try {
            save_unlocked(folder, entries);
        } catch (const std::exception& failure) {
            throw QuarantineError(reason +
                                  " The file stays where it was; its protected copy stays listed as "
                                  "quarantine entry " +
                                  entry.entry_id + " because the index could not be rolled back (" +
                                  failure.what() + ").");
        }
        fs::remove(stored.path, error);
        throw QuarantineError(reason + " The file stays where it was and was not quarantined.");
    }
    return entry;
}

// Writes the file back to its original path, then drops the entry, then removes the stored copy. A
// failure before the index is saved leaves the entry and its stored file in place, so the restore
// can be repeated.
QuarantineEntry restore_quarantine_entry(const std::string& entry_id, const fs::path& quarantine_dir,
                                         platform::DataProtection& protection) {
    const IndexLock lock(quarantine_dir, true);
    const fs::path folder = fs::absolute(quarantine_dir);
    std::vector<QuarantineEntry> entries = load_unlocked(folder);
    const auto found = find_entry(entries, entry_id);
    // A copy, because the entry is needed for messages, for the removal and as the result after
    // erase() has ended the life of the list element.
    const QuarantineEntry entry = *found;
    check_stored_path(entry, folder);
    // A relative path would be resolved against the current folder and could put the file
    // somewhere else than where it was taken from.
    if (!entry.original_path.is_absolute()) {
        throw QuarantineError("The quarantine entry " + entry_id + " names no absolute original path (" +
                              shown(entry.original_path) + "); it was left unchanged.");
    }
    const fs::path stored = fs::absolute(entry.quarantined_path);
    // check_stored_path looks at the name and the folder only. A link with a fitting name would
    // pass it, and the reads below would follow the link to its target.
    if (fs::is_symlink(stored)) {
        throw QuarantineError("The stored file of quarantine entry " + entry_id +
                              " is a link, not a file; it was left unchanged.");
    }

    if (entry.encrypted) {
        // Unprotected before anything is created, so a stored file that does not unprotect changes nothing.
        const std::string sealed =
            read_capped(stored, protection.max_input_bytes() + STORED_OVERHEAD_BYTES,
                        "The stored file " + shown(stored) + " is too large to be a quarantined file.");
        const std::string data = crypt_unprotect_bytes(sealed, protection);
        fs::create_directories(entry.original_path.parent_path());
        platform::write_file_atomically(entry.original_path, data);
    } else {
        // An entry from an index that kept files unprotected: the stored bytes are the file.
        if (!fs::is_regular_file(stored)) {
            throw QuarantineError("The stored file of quarantine entry " + entry_id +
                                  " is missing: " + shown(stored));
        }
        // The stored file itself says whether it is protected. Moved back as it is, a protected one
        // would put unreadable bytes where the file was and lose the only copy.
        if (protection.looks_protected(read_start(stored, platform::PROTECTED_HEADER_BYTES))) {
            throw QuarantineError("The quarantine entry " + entry_id +
                                  " is recorded as unprotected, but its stored file is protected: it was "
                                  "not restored, and the entry and its stored file were left unchanged (" +
                                  shown(stored) + ").");
        }
        fs::create_directories(entry.original_path.parent_path());
        // Copied, not moved, so that the stored file still exists if the index cannot be saved
        // below.
        platform::copy_file_atomically(stored, entry.original_path);
    }

    // `found` is still valid because the list has not changed since find_entry.
    entries.erase(found);
    try {
        save_unlocked(folder, entries);
    } catch (const std::exception& failure) {
        throw QuarantineError("The file was restored to " + shown(entry.original_path) +
                              ", but the quarantine index could not be updated, so entry " + entry_id +
                              " is still listed: " + failure.what());
    }
    // Best effort: the file is back and no entry leads here any more.
    std::error_code ignored;
    fs::remove(stored, ignored);
    return entry;
}

// Deletes the stored file first and its entry second. If saving the index fails, the entry stays
// listed without a file, and a second call can finish the work because a missing stored file is
// accepted.
QuarantineEntry delete_quarantine_entry(const std::string& entry_id, const fs::path& quarantine_dir) {
    const IndexLock lock(quarantine_dir, true);
    const fs::path folder = fs::absolute(quarantine_dir);
    std::vector<QuarantineEntry> entries = load_unlocked(folder);
    const auto found = find_entry(entries, entry_id);
    const QuarantineEntry entry = *found;
    check_stored_path(entry, folder);

    std::error_code error;
    // remove() acts on a link itself and does not follow it, so no separate link test is needed as
    // it is for a restore.
    fs::remove(fs::absolute(entry.quarantined_path), error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw std::system_error(error, "Cannot delete the stored file " + shown(entry.quarantined_path));
    }
    entries.erase(found);
    save_unlocked(folder, entries);
    return entry;
}

// Works outside the quarantine: no copy, entry or lock is involved, and the file cannot be
// restored from here.
void delete_file_permanently(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        throw QuarantineNotFoundError("The file does not exist: " + shown(path));
    }
    // A file that vanished after the test above gives false without an error and counts as
    // deleted.
    if (!fs::remove(path, error) && error) {
        throw std::system_error(error, "Cannot delete " + shown(path));
    }
}

}  // namespace tarvenix
