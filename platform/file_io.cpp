#include "platform/file_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <vector>

#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

std::string unique_suffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(seed) + "-" + std::to_string(tick % 1000000007) + "-" + std::to_string(++counter);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, bool owner_only)
    : target_(std::move(target)) {
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = target_;
        temp_ += ".tmp-" + unique_suffix();
        file_ = NewFile::create(temp_, error, owner_only);
        if (file_.is_open()) {
            return;
        }
        if (error != std::errc::file_exists) {
            break;
        }
    }
    throw std::system_error(error, "Cannot create a temporary file beside " + path_to_utf8(target_));
}

AtomicFileWriter::~AtomicFileWriter() {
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
    replace_file(temp_, target_);
    committed_ = true;
}

bool AtomicFileWriter::commit_as_new(const std::filesystem::path& target) {
    finish_writing();
    if (!rename_if_absent(temp_, target)) {
        return false;
    }
    committed_ = true;
    return true;
}

void write_file_atomically(const std::filesystem::path& target, std::string_view contents, bool owner_only) {
    AtomicFileWriter writer(target, owner_only);
    writer.write(contents);
    writer.commit();
}

void copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                          bool keep_times) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "Cannot open " + path_to_utf8(source));
    }
    AtomicFileWriter writer(target);
    // No larger than the source (within 64 KiB to 1 MiB), so copying a small file stays cheap.
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(source, size_error);
    std::vector<char> buffer(
        size_error ? std::size_t{1} << 20
                   : static_cast<std::size_t>(std::clamp<std::uintmax_t>(size, 1 << 16, 1 << 20)));
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0) {
            writer.write(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    if (in.bad()) {
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "Cannot read " + path_to_utf8(source));
    }
    if (keep_times) {
        writer.set_modification_time(std::filesystem::last_write_time(source));
    }
    writer.commit();
}

}  // namespace tarvenix::platform
