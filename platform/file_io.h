#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvenix::platform {

// A file opened for writing that never replaces an existing one. RAII: closes on destruction.
class NewFile {
public:
    NewFile() = default;
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // Creates `path` exclusively. On failure returns a closed NewFile and sets `error`
    // (std::errc::file_exists when the name is taken). `owner_only` restricts access to the user.
    static NewFile create(const std::filesystem::path& path, std::error_code& error, bool owner_only = false);

    bool is_open() const;
    void write(const void* data, std::size_t size);  // throws std::system_error
    void write(std::string_view text) { write(text.data(), text.size()); }
    void flush_to_disk();  // throws std::system_error
    void close();          // throws std::system_error on a failed close

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::filesystem::path path_;
};

// Writes a file the way users can rely on: the new contents go to a temporary file beside the target,
// are flushed to disk, and only then renamed over the target. Until commit() the target is untouched;
// a writer destroyed without commit() removes its temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target, bool owner_only = false);  // throws
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    void write(const void* data, std::size_t size) { file_.write(data, size); }
    void write(std::string_view text) { file_.write(text); }
    const std::filesystem::path& temporary_path() const { return temp_; }
    // The target gets this modification time on commit. It is set on the closed temporary file: Windows
    // refuses it while the writer's handle is open, and closing a written handle would overwrite it.
    void set_modification_time(std::filesystem::file_time_type when) { modification_time_ = when; }
    // Flush, close, set the time if asked, then rename over the target; throws std::system_error. An
    // existing target keeps its permission bits (and, run as root, its owner) on POSIX; on Windows the
    // replacement keeps its attributes and security descriptor. A target that is not a regular file is
    // refused (see ensure_replaceable_regular_file).
    void commit();
    // Flushes and closes (once), then moves the contents to `target` only if no file has that name.
    // False when the name is taken; the contents stay in the temporary file for another attempt.
    bool commit_as_new(const std::filesystem::path& target);

private:
    void finish_writing();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool owner_only_ = false;
    NewFile file_;
    std::optional<std::filesystem::file_time_type> modification_time_;
    bool written_ = false;
    bool committed_ = false;
};

// Whole-file helpers over AtomicFileWriter.
void write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           bool owner_only = false);
// Copies `source` over `target` atomically; keeps the source's modification time when asked.
void copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                          bool keep_times = true);

// Refuses, with a std::runtime_error naming the path, a target that exists and is not a regular file: a
// device, a named pipe, a socket or a folder (a link is judged by what it points to), and on Windows a
// reserved device name (NUL, CON, COM1, ...) in any folder. Writers call it before they create anything,
// so a report sent to /dev/null never turns the device into a file.
void ensure_replaceable_regular_file(const std::filesystem::path& target);
// True for the names Windows maps to devices in every folder: CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$, in any case, also with an extension or trailing dots and spaces ("nul.txt", "CON ").
bool is_reserved_device_name(const std::filesystem::path& file_name);

// Renames over an existing file in one step (MoveFileEx with write-through on Windows).
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames only when `to` does not exist, in one step; false (nothing changed) when it does. Throws on
// other failures.
bool rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to);

// When this process started (the first call asks the clock; call it early). Files of our own name
// patterns last written before it cannot be in use by this process.
std::filesystem::file_time_type process_start_time();

// Temporaries an AtomicFileWriter of `target` left behind when its process died before commit: regular
// files named as the writer names them ("{target's name}.tmp-" and six letters or digits, or ".tmp-" and
// ten beside a name too long for that), last written before `older_than`. Removes them and returns what
// it removed; never follows a link, and leaves whatever it cannot remove.
std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& target,
                                                            std::filesystem::file_time_type older_than);

// The operating system's description of an error, in UTF-8.
std::string describe_error(const std::error_code& error);

}  // namespace tarvenix::platform
