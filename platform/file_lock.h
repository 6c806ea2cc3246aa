#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tarvenix::platform {

// An exclusive lock on a file, held until the FileLock is destroyed or the process ends: the system
// releases it with the process, so a lock whose holder died (even killed) is never stale, whatever the
// file holds. The lock is per open file, so two FileLocks on one path conflict within one process too.
// POSIX: flock on a descriptor opened with O_NOFOLLOW | O_NONBLOCK; Windows: LockFileEx on a handle
// opened without following a reparse point.
class FileLock {
public:
    enum class Outcome {
        locked,              // this FileLock holds the file
        held_elsewhere,      // another open file (another process, or another FileLock) holds it
        not_a_regular_file,  // the name is a folder, a link, a FIFO, a device...: never opened as a lock
        failed               // the file could not be created or opened (read-only folder, full disk...)
    };

    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Opens `path`, creating it (readable by the user only) when missing, and takes its lock, waiting up
    // to `wait` for another holder to let go. Never blocks on a special file.
    static FileLock acquire(const std::filesystem::path& path,
                            std::chrono::milliseconds wait = std::chrono::milliseconds(0));

    Outcome outcome() const { return outcome_; }
    bool held() const { return outcome_ == Outcome::locked; }
    // The system's description of what went wrong, for not_a_regular_file and failed.
    const std::string& error() const { return error_; }
    void release();

private:
    // One attempt, per system.
    static FileLock try_acquire(const std::filesystem::path& path);

#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    Outcome outcome_ = Outcome::failed;
    std::string error_;
};

}  // namespace tarvenix::platform
