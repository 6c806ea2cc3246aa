#include "platform/file_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/file_io_internal.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

// A short random tail keeps the temporary name within the file system's 255-byte limit for long names.
std::string random_letters(std::size_t count) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // One engine per thread needs no lock. The clock is mixed into the seed so that runs still
    // differ where random_device gives a fixed sequence.
    thread_local std::mt19937_64 engine{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::string text(count, 'a');
    for (char& c : text) {
        // sizeof counts the terminating zero, so 1 is taken off: the index runs from 0 to 35 and
        // never picks that zero.
        c = LETTERS[engine() % (sizeof LETTERS - 1)];
    }
    return text;
}

constexpr std::size_t NAME_LIMIT = 255;

// The tail is 11 characters, so a name of up to 244 keeps its own text in front; a longer one gets
// a short name of its own, with ten random characters because the target's name no longer sets it
// apart. Both stay in the target's folder, since a rename cannot be relied on across file systems.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    const std::string tail = ".tmp-" + random_letters(6);
    // Bytes on POSIX, UTF-16 units on Windows: either way the limit counts the native characters.
    if (target.filename().native().size() + tail.size() <= NAME_LIMIT) {
        std::filesystem::path temp = target;
        temp += tail;
        return temp;
    }
    return target.parent_path() / (".tmp-" + random_letters(10));
}

// Whether `tail` is `count` characters of random_letters' alphabet.
bool random_tail(std::string_view tail, std::size_t count) {
    return tail.size() == count && std::all_of(tail.begin(), tail.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

}  // namespace

bool is_reserved_device_name(const std::filesystem::path& file_name) {
    std::string name = path_to_utf8(file_name.filename());
    name = name.substr(0, name.find('.'));  // "NUL.txt" is NUL too
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
    name = upper_ascii(name);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
        name == "CONOUT$") {
        return true;
    }
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

void ensure_replaceable_regular_file(const std::filesystem::path& target) {
#ifdef _WIN32
    if (is_reserved_device_name(target)) {
        throw std::runtime_error("Cannot write " + path_for_display(target) + ": \"" +
                                 path_to_utf8(target.filename()) + "\" is a reserved device name on Windows");
    }
#endif
    if (const auto kind = non_regular_kind(target)) {
        throw std::runtime_error("Cannot write " + path_for_display(target) + ": it exists and is " + *kind +
                                 ", not a regular file, and is never replaced");
    }
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, bool owner_only)
    : target_(std::move(target)), owner_only_(owner_only) {
    std::error_code error;
    // Replacing a file: the new contents stay private until commit gives them the old file's permissions
    // (a private archive must not be readable by others while its repaired copy is written).
    const bool private_until_commit = owner_only || std::filesystem::exists(target_, error);
    // Only a name already taken earns another attempt; any other error ends the loop at once.
    // After 100 collisions the last error is thrown.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = temporary_beside(target_);
        file_ = NewFile::create(temp_, error, private_until_commit);
        if (file_.is_open()) {
            return;
        }
        if (error != std::errc::file_exists) {
            break;
        }
    }
    throw std::system_error(error, "Cannot create a temporary file beside " + path_for_display(target_));
}

AtomicFileWriter::~AtomicFileWriter() {
    // Also reached when commit threw or commit_as_new found the name taken. The file is closed
    // before removal because Windows can refuse to delete an open one, and failures are swallowed
    // since a destructor must not throw.
    if (!committed_) {
        try {
            file_.close();
        } catch (...) {
        }
        std::error_code ignored;
        std::filesystem::remove(temp_, ignored);
    }
}

void AtomicFileWriter::finish_writing() {
    // The guard lets commit_as_new be tried again under another name without touching the closed
    // file.
    if (!written_) {
        file_.flush_to_disk();
        file_.close();
        if (modification_time_) {
            std::filesystem::last_write_time(temp_, *modification_time_);
        }
        written_ = true;
    }
}

void AtomicFileWriter::commit() {
    finish_writing();
    // Checked at this point too, because the target may have changed while the contents were being
    // written.
    ensure_replaceable_regular_file(target_);
    if (!owner_only_) {
        keep_permissions_of(target_, temp_);  // an owner-only file never takes looser bits from the old
    }
    replace_file(temp_, target_);
    // Set only once the rename has returned, so a throw from it leaves the temporary file to the
    // destructor.
    committed_ = true;
}

// Works on the name given here, not on target_, and copies no permissions: the file keeps the
// access it was created with.
bool AtomicFileWriter::commit_as_new(const std::filesystem::path& target) {
    finish_writing();
    if (!rename_if_absent(temp_, target)) {
        return false;
    }
    committed_ = true;
    return true;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view contents, bool owner_only) {
    ensure_replaceable_regular_file(target);
    AtomicFileWriter writer(target, owner_only);
    writer.write(contents);
    writer.commit();
}

void copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                          bool keep_times) {
    ensure_replaceable_regular_file(target);
    // Opened before the writer exists, so a source that cannot be opened fails without a temporary
    // file being made.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "Cannot open " + path_to_utf8(source));
    }
    AtomicFileWriter writer(target);
    // No larger than the source (within 64 KiB to 1 MiB), so copying a small file stays cheap.
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(source, size_error);
    // A 10-byte source gets 64 KiB, one of 300 KiB exactly that, and a larger or unknown size 1
    // MiB. The size only picks the buffer; the loop copies to the end even if the file grows.
    std::vector<char> buffer(
        size_error ? std::size_t{1} << 20
                   : static_cast<std::size_t>(std::clamp<std::uintmax_t>(size, 1 << 16, 1 << 20)));
    while (in) {
        // The last, short read sets the fail state yet still delivers bytes, so gcount decides
        // what is written, not the stream's state.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0) {
            writer.write(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    // The fail state is normal at the end of the file; only bad means a read error. Throwing here
    // drops the writer, and the target stays as it was.
    if (in.bad()) {
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "Cannot read " + path_to_utf8(source));
    }
    if (keep_times) {
        writer.set_modification_time(std::filesystem::last_write_time(source));
    }
    writer.commit();
}

std::filesystem::file_time_type process_start_time() {
    static const std::filesystem::file_time_type started = std::filesystem::file_time_type::clock::now();
    return started;
}

std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& target,
                                                            std::filesystem::file_time_type older_than) {
    namespace fs = std::filesystem;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const auto own = target.filename().native();
    const bool long_name = own.size() + std::string_view(".tmp-aaaaaa").size() > NAME_LIMIT;
    std::vector<fs::path> removed;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return removed;
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = path_to_utf8(entry.path().filename());
        const bool ours = long_name ? name.rfind(".tmp-", 0) == 0 && random_tail(name.substr(5), 10)
                                    : name.size() == path_to_utf8(target.filename()).size() + 11 &&
                                          name.rfind(path_to_utf8(target.filename()) + ".tmp-", 0) == 0 &&
                                          random_tail(name.substr(name.size() - 6), 6);
        std::error_code state;
        if (!ours || !entry.is_regular_file(state) || entry.is_symlink(state)) {
            continue;
        }
        const auto written = entry.last_write_time(state);
        if (state || written >= older_than) {
            continue;
        }
        if (fs::remove(entry.path(), state)) {
            removed.push_back(entry.path());
        }
    }
    return removed;
}

}  // namespace tarvenix::platform
