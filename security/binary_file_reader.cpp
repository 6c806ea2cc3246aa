#include "security/binary_file_reader.h"

#include <cerrno>
#include <system_error>

#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

std::system_error file_error(int code, const char* action, const std::filesystem::path& path) {
    // Some C libraries leave errno at 0 on a short read; EIO still tells the operator what kind of failure.
    const int value = code != 0 ? code : EIO;
    return std::system_error(std::error_code(value, std::generic_category()),
                             std::string(action) + " " + platform::path_to_utf8(path));
}

}  // namespace

BinaryFileReader::BinaryFileReader(const std::filesystem::path& path) : path_(path) {
    errno = 0;
#ifdef _WIN32
    file_ = ::_wfopen(path.c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    if (file_ == nullptr) {
        throw file_error(errno, "Cannot open", path);
    }
    // A folder opens on POSIX systems; refusing it here gives the operator a clear message instead
    // of a read error later.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        std::fclose(file_);
        file_ = nullptr;
        throw file_error(EISDIR, "Cannot read", path);
    }
}

BinaryFileReader::~BinaryFileReader() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::size_t BinaryFileReader::read(void* buffer, std::size_t size) {
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, size, file_);
    if (got < size && std::ferror(file_) != 0) {
        throw file_error(errno, "Cannot read", path_);
    }
    return got;
}

bool BinaryFileReader::seek(std::uint64_t offset) {
    std::clearerr(file_);
#ifdef _WIN32
    return ::_fseeki64(file_, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace tarvenix
