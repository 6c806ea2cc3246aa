#include "engine/zip_reader.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

constexpr std::size_t BLOCK = 1 << 20;
constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t MAX_COMMENT = 0xFFFF;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

ZipEntryResult other(std::string description) {
    return {ZipEntryFailure::other, std::move(description)};
}

// Applies the ZIP64 extended-information field to the values that carry the 0xFFFFFFFF marker.
bool apply_zip64_extra(const unsigned char* extra, std::size_t size, ZipEntryInfo& entry, bool need_usize,
                       bool need_csize, bool need_offset) {
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::uint16_t id = le16(extra + at);
        const std::uint16_t length = le16(extra + at + 2);
        if (at + 4 + length > size) {
            break;
        }
        if (id == 0x0001) {
            const unsigned char* field = extra + at + 4;
            std::size_t left = length;
            auto take = [&](std::uint64_t& out) {
                if (left < 8) {
                    return false;
                }
                out = le64(field);
                field += 8;
                left -= 8;
                return true;
            };
            if (need_usize && !take(entry.uncompressed_size)) {
                return false;
            }
            if (need_csize && !take(entry.compressed_size)) {
                return false;
            }
            if (need_offset && !take(entry.local_header_offset)) {
                return false;
            }
            return true;
        }
        at += 4 + length;
    }
    return !(need_usize || need_csize || need_offset);
}

}  // namespace

ZipReader::ZipReader() : in_buffer_(new unsigned char[BLOCK]), out_buffer_(new unsigned char[BLOCK]) {}

ZipReader::~ZipReader() {
    if (libzip_archive_ != nullptr) {
        zip_discard(static_cast<zip_t*>(libzip_archive_));
    }
}

bool ZipReader::open(const std::filesystem::path& path, std::string& description) {
    description.clear();
    path_ = path;
    entries_.clear();
    data_limits_.clear();
    std::error_code error;
    if (!file_.open(path, error)) {
        description = platform::describe_file_error(error, path);
        return false;
    }
    const std::uint64_t file_size = file_.size(error);
    if (error) {
        description = platform::describe_file_error(error, path);
        return false;
    }
    if (file_size < END_SIZE) {
        return false;
    }

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment; the last one found wins.
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(file_size, END_SIZE + MAX_COMMENT));
    std::vector<unsigned char> tail(tail_size);
    const std::uint64_t tail_start = file_size - tail_size;
    if (file_.read_at(tail_start, tail.data(), tail_size, error) != tail_size) {
        if (error) {
            description = platform::describe_file_error(error, path);
        }
        return false;
    }
    std::optional<std::size_t> end_at;
    for (std::size_t i = tail_size - END_SIZE + 1; i-- > 0;) {
        if (le32(&tail[i]) == END_SIGNATURE) {
            end_at = i;
            break;
        }
    }
    if (!end_at) {
        return false;
    }
    const unsigned char* end = &tail[*end_at];
    const std::uint64_t end_position = tail_start + *end_at;
    std::uint64_t total_entries = le16(end + 10);
    std::uint64_t directory_size = le32(end + 12);
    std::uint64_t directory_offset = le32(end + 16);
    bool zip64 = false;
    if (le16(end + 4) != 0 || le16(end + 6) != 0) {
        return false;  // split archives are not supported
    }
    std::uint64_t directory_end = end_position;

    // A ZIP64 locator right before the end record points at the ZIP64 end record with the full values.
    if (end_position >= 20) {
        unsigned char locator[20];
        if (file_.read_at(end_position - 20, locator, 20, error) == 20 &&
            le32(locator) == ZIP64_LOCATOR_SIGNATURE) {
            const std::uint64_t record_offset = le64(locator + 8);
            unsigned char record[56];
            if (record_offset < end_position &&
                file_.read_at(record_offset, record, sizeof record, error) == sizeof record &&
                le32(record) == ZIP64_END_SIGNATURE) {
                zip64 = true;
                total_entries = le64(record + 32);
                directory_size = le64(record + 40);
                directory_offset = le64(record + 48);
                directory_end = record_offset;
            } else {
                return false;
            }
        }
    }

    // Data prepended to the archive (a self-extractor stub) shifts every offset by the same amount.
    if (directory_size > directory_end || directory_offset > directory_end - directory_size) {
        return false;
    }
    const std::uint64_t shift = directory_end - directory_size - directory_offset;
    const std::uint64_t directory_start = directory_offset + shift;
    if (total_entries > directory_size / CENTRAL_SIZE) {
        return false;
    }

    std::vector<unsigned char> directory(static_cast<std::size_t>(directory_size));
    if (file_.read_at(directory_start, directory.data(), directory.size(), error) != directory.size()) {
        if (error) {
            description = platform::describe_file_error(error, path);
        }
        return false;
    }
    std::size_t at = 0;
    entries_.reserve(static_cast<std::size_t>(total_entries));
    while (at + CENTRAL_SIZE <= directory.size() && le32(&directory[at]) == CENTRAL_SIGNATURE) {
        const unsigned char* record = &directory[at];
        const std::size_t name_length = le16(record + 28);
        const std::size_t extra_length = le16(record + 30);
        const std::size_t comment_length = le16(record + 32);
        const std::size_t record_size = CENTRAL_SIZE + name_length + extra_length + comment_length;
        if (at + record_size > directory.size()) {
            return false;
        }
        ZipEntryInfo entry;
        entry.flags = le16(record + 8);
        entry.method = le16(record + 10);
        entry.crc32 = le32(record + 16);
        entry.compressed_size = le32(record + 20);
        entry.uncompressed_size = le32(record + 24);
        entry.local_header_offset = le32(record + 42);
        entry.name.assign(reinterpret_cast<const char*>(record + CENTRAL_SIZE), name_length);
        const bool need_usize = entry.uncompressed_size == 0xFFFFFFFFu;
        const bool need_csize = entry.compressed_size == 0xFFFFFFFFu;
        const bool need_offset = entry.local_header_offset == 0xFFFFFFFFu;
        if ((need_usize || need_csize || need_offset) &&
            !apply_zip64_extra(record + CENTRAL_SIZE + name_length, extra_length, entry, need_usize,
                               need_csize, need_offset)) {
            return false;
        }
        if (entry.local_header_offset > directory_start ||
            shift > directory_start - entry.local_header_offset) {
            entry.local_header_offset = directory_start;  // points nowhere valid: its local check will fail
        } else {
            entry.local_header_offset += shift;
        }
        entry.index = entries_.size();
        entries_.push_back(std::move(entry));
        at += record_size;
    }
    const bool count_matches =
        zip64 ? entries_.size() == total_entries : (entries_.size() & 0xFFFF) == total_entries;
    if (!count_matches) {
        entries_.clear();
        return false;
    }

    // Where each entry's data must end: at the next local header or the central directory.
    std::vector<std::uint64_t> starts;
    starts.reserve(entries_.size() + 1);
    for (const auto& entry : entries_) {
        starts.push_back(entry.local_header_offset);
    }
    starts.push_back(directory_start);
    std::sort(starts.begin(), starts.end());
    data_limits_.reserve(entries_.size());
    for (const auto& entry : entries_) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), entry.local_header_offset);
        data_limits_.push_back(next == starts.end() ? directory_start : *next);
    }
    return true;
}

ZipEntryResult ZipReader::check_local_header(const ZipEntryInfo& entry, std::uint64_t& data_offset) {
    unsigned char header[LOCAL_SIZE];
    std::error_code error;
    const std::size_t got = file_.read_at(entry.local_header_offset, header, LOCAL_SIZE, error);
    if (error) {
        return other(platform::describe_file_error(error, path_));
    }
    if (got != LOCAL_SIZE || le32(header) != LOCAL_SIGNATURE) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    const std::size_t name_length = le16(header + 26);
    const std::size_t extra_length = le16(header + 28);
    if (name_length != entry.name.size()) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    std::string name(name_length, '\0');
    if (file_.read_at(entry.local_header_offset + LOCAL_SIZE, name.data(), name_length, error) !=
        name_length) {
        return error ? other(platform::describe_file_error(error, path_))
                     : ZipEntryResult{ZipEntryFailure::bad_local_header, {}};
    }
    if (name != entry.name) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    data_offset = entry.local_header_offset + LOCAL_SIZE + name_length + extra_length;
    const std::uint64_t limit = data_limits_[entry.index];
    if (data_offset > limit || entry.compressed_size > limit - data_offset) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    return {};
}

ZipEntryResult ZipReader::read_entry(const ZipEntryInfo& entry, const Sink& sink) {
    std::uint64_t data_offset = 0;
    if (auto result = check_local_header(entry, data_offset); result.failure != ZipEntryFailure::none) {
        return result;
    }
    if ((entry.flags & 0x1) != 0) {
        return other("The entry " + entry.name + " is encrypted and needs a password.");
    }
    switch (entry.method) {
        case 0:
            return read_stored(entry, data_offset, sink);
        case 8:
            return read_deflated(entry, data_offset, sink);
        default:
            return read_with_libzip(entry, sink);
    }
}

ZipEntryResult ZipReader::read_stored(const ZipEntryInfo& entry, std::uint64_t data_offset,
                                      const Sink& sink) {
    if (entry.compressed_size != entry.uncompressed_size) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t left = entry.compressed_size;
    std::uint64_t position = data_offset;
    std::error_code error;
    while (left > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, BLOCK));
        const std::size_t got = file_.read_at(position, in_buffer_.get(), wanted, error);
        if (error) {
            return other(platform::describe_file_error(error, path_));
        }
        if (got != wanted) {
            return {ZipEntryFailure::bad_checksum, {}};
        }
        crc = crc32_z(crc, in_buffer_.get(), got);
        if (sink && !sink(in_buffer_.get(), got)) {
            return other("Cannot write the data of entry " + entry.name);
        }
        left -= got;
        position += got;
    }
    if (static_cast<std::uint32_t>(crc) != entry.crc32) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    return {};
}

ZipEntryResult ZipReader::read_deflated(const ZipEntryInfo& entry, std::uint64_t data_offset,
                                        const Sink& sink) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return other("Cannot start the Deflate decompressor.");
    }
    struct Guard {
        z_stream* stream;
        ~Guard() { inflateEnd(stream); }
    } guard{&stream};

    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t produced = 0;
    std::uint64_t left = entry.compressed_size;
    std::uint64_t position = data_offset;
    std::error_code error;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (left == 0) {
                return other("Error while decompressing entry " + entry.name +
                             ": compressed data is truncated");
            }
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, BLOCK));
            const std::size_t got = file_.read_at(position, in_buffer_.get(), wanted, error);
            if (error) {
                return other(platform::describe_file_error(error, path_));
            }
            if (got != wanted) {
                return other("Error while decompressing entry " + entry.name +
                             ": compressed data is truncated");
            }
            left -= got;
            position += got;
            stream.next_in = in_buffer_.get();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = out_buffer_.get();
        stream.avail_out = static_cast<uInt>(BLOCK);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            const std::string reason = stream.msg != nullptr ? stream.msg : "invalid compressed data";
            return other("Error while decompressing entry " + entry.name + ": " + reason);
        }
        const std::size_t out = BLOCK - stream.avail_out;
        produced += out;
        if (produced > entry.uncompressed_size) {
            return {ZipEntryFailure::bad_checksum, {}};  // more data than declared: stop before it grows
        }
        if (out > 0) {
            crc = crc32_z(crc, out_buffer_.get(), out);
            if (sink && !sink(out_buffer_.get(), out)) {
                return other("Cannot write the data of entry " + entry.name);
            }
        }
    }
    if (produced != entry.uncompressed_size || static_cast<std::uint32_t>(crc) != entry.crc32) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    return {};
}

ZipEntryResult ZipReader::read_with_libzip(const ZipEntryInfo& entry, const Sink& sink) {
    if (libzip_archive_ == nullptr) {
        int code = 0;
        zip_t* archive = zip_open(platform::path_to_utf8(path_).c_str(), ZIP_RDONLY, &code);
        if (archive == nullptr) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return other(text + " (entry " + entry.name + ")");
        }
        libzip_archive_ = archive;
    }
    auto* archive = static_cast<zip_t*>(libzip_archive_);
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (file == nullptr) {
        return other(std::string(zip_strerror(archive)) + " (entry " + entry.name + ")");
    }
    ZipEntryResult result;
    for (;;) {
        const zip_int64_t got = zip_fread(file, out_buffer_.get(), BLOCK);
        if (got < 0) {
            zip_error_t* error = zip_file_get_error(file);
            if (zip_error_code_zip(error) == ZIP_ER_CRC) {
                result = {ZipEntryFailure::bad_checksum, {}};
            } else {
                result = other(std::string(zip_error_strerror(error)) + " (entry " + entry.name + ")");
            }
            break;
        }
        if (got == 0) {
            break;
        }
        if (sink && !sink(out_buffer_.get(), static_cast<std::size_t>(got))) {
            result = other("Cannot write the data of entry " + entry.name);
            break;
        }
    }
    zip_fclose(file);
    return result;
}

}  // namespace tarvenix
