#include "engine/zip_reader.h"

#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/display_text.h"
#include "platform/per_thread.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

constexpr std::size_t BLOCK = 1 << 20;
// Buffers follow the archive's size between these bounds: a small archive (most of them, and every
// fuzzing input) gets small buffers, which stay out of the allocator's mmap path.
constexpr std::size_t SMALLEST_BLOCK = 1 << 16;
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

// Every field of an extra block (2-byte id, 2-byte length, data) must end inside the block; fewer than
// four bytes left over are padding, as the common readers take them.
bool extra_fields_fit(const unsigned char* extra, std::size_t size) {
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::size_t length = le16(extra + at + 2);
        if (at + 4 + length > size) {
            return false;
        }
        at += 4 + length;
    }
    return true;
}

}  // namespace

ZipReader::ZipReader() = default;

ZipReader::~ZipReader() = default;

platform::Outcome ZipReader::open(const std::filesystem::path& path) {
    path_ = path;
    memory_ = nullptr;
    std::error_code error;
    if (!file_.open(path, error)) {
        return platform::Outcome::failure(platform::describe_file_error(error, path));
    }
    return structure_outcome();
}

platform::Outcome ZipReader::open_in(const platform::FolderHandle& folder,
                                     const std::filesystem::path::value_type* name,
                                     const std::filesystem::path& path) {
    path_ = path;
    memory_ = nullptr;
    std::error_code error;
    if (!file_.open_in(folder, name, error)) {
        return platform::Outcome::failure(platform::describe_file_error(error, path));
    }
    return structure_outcome();
}

platform::Outcome ZipReader::open_memory(const unsigned char* data, std::size_t size,
                                         const std::filesystem::path& path) {
    path_ = path;
    file_.close();
    memory_ = data;
    memory_size_ = size;
    return structure_outcome();
}

platform::Outcome ZipReader::structure_outcome() {
    std::string description;
    if (!read_structure(description)) {
        return platform::Outcome::failure(std::move(description));
    }
    return platform::Outcome::success();
}

std::size_t ZipReader::read_at(std::uint64_t offset, void* buffer, std::size_t size, std::error_code& error) {
    if (memory_ == nullptr) {
        return file_.read_at(offset, buffer, size, error);
    }
    error.clear();
    if (offset >= memory_size_) {
        return 0;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, memory_size_ - offset));
    std::memcpy(buffer, memory_ + offset, take);
    return take;
}

std::uint64_t ZipReader::source_size(std::error_code& error) const {
    if (memory_ == nullptr) {
        return file_.size(error);
    }
    error.clear();
    return memory_size_;
}

const unsigned char* ZipReader::fetch(std::uint64_t offset, std::size_t size, std::size_t& got,
                                      std::error_code& error) {
    if (memory_ == nullptr) {
        got = file_.read_at(offset, in_buffer_.get(), size, error);
        return in_buffer_.get();
    }
    error.clear();
    got = offset >= memory_size_
              ? 0
              : static_cast<std::size_t>(std::min<std::uint64_t>(size, memory_size_ - offset));
    return memory_ + std::min<std::uint64_t>(offset, memory_size_);
}

const unsigned char* ZipReader::view(std::uint64_t offset, std::uint64_t size) const {
    if (memory_ == nullptr || offset > memory_size_ || size > memory_size_ - offset) {
        return nullptr;
    }
    return memory_ + offset;
}

namespace {

// Reads the central directory front to back through a small window, so memory stays the same whatever
// size the end record claims; only a record larger than the window (at most 46 + 3 × 65535 bytes) widens
// it.
class DirectoryStream {
public:
    using ReadAt = std::function<std::size_t(std::uint64_t, void*, std::size_t, std::error_code&)>;
    DirectoryStream(ReadAt read_at, std::uint64_t start, std::uint64_t size)
        : read_at_(std::move(read_at)), position_(start), left_(size) {}

    // Makes `count` bytes available at data(); false at the end of the directory or on a read error.
    bool need(std::size_t count, std::error_code& error) {
        if (end_ - begin_ >= count) {
            return true;
        }
        if (count - (end_ - begin_) > left_) {
            return false;
        }
        if (end_ > begin_) {  // an empty buffer has no data() to move from
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        }
        end_ -= begin_;
        begin_ = 0;
        // A small directory gets a buffer of its own size, a large one the window.
        const std::size_t wanted_size = std::max<std::size_t>(
            count, static_cast<std::size_t>(std::min<std::uint64_t>(WINDOW, (end_ - begin_) + left_)));
        if (buffer_.size() < wanted_size) {
            buffer_.resize(wanted_size);
        }
        const std::size_t room = buffer_.size() - end_;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(room, left_));
        const std::size_t got = read_at_(position_, buffer_.data() + end_, want, error);
        position_ += got;
        left_ -= got;
        end_ += got;
        if (got != want) {
            left_ = 0;  // the file ends before the directory does
        }
        return end_ - begin_ >= count;
    }
    const unsigned char* data() const { return buffer_.data() + begin_; }
    void consume(std::size_t count) { begin_ += count; }
    // How many bytes data() holds, and whether they are all the directory has left.
    std::size_t buffered() const { return end_ - begin_; }
    bool rest_buffered() const { return left_ == 0; }
    bool at_end() const { return begin_ == end_ && left_ == 0; }

private:
    static constexpr std::size_t WINDOW = 1 << 16;
    ReadAt read_at_;
    std::uint64_t position_;
    std::uint64_t left_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

bool ZipReader::read_structure(std::string& description) {
    entries_.clear();
    data_limits_.clear();
    shared_header_.clear();
    std::error_code error;
    const auto& path = path_;
    const std::uint64_t file_size = source_size(error);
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
    if (read_at(tail_start, tail.data(), tail_size, error) != tail_size) {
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
    std::uint64_t directory_size = le32(end + 12);
    std::uint64_t directory_offset = le32(end + 16);
    // The classic disk fields are not relied on: writers put 0xFFFF markers or other numbers in them, and
    // the common readers ignore them. An entry that really lives on another disk fails its own checks.
    std::uint64_t directory_end = end_position;

    // A ZIP64 locator right before the end record leads to the ZIP64 end record with the full values.
    // The record normally sits right before the locator, where the common readers look for it; the
    // offset the locator stores is tried next (it is off by the length of anything prepended to the
    // archive).
    if (end_position >= 20) {
        unsigned char locator[20];
        if (read_at(end_position - 20, locator, 20, error) == 20 &&
            le32(locator) == ZIP64_LOCATOR_SIGNATURE) {
            if (le32(locator + 4) != 0 || le32(locator + 16) > 1) {
                return false;  // spans several disks
            }
            unsigned char record[56];
            std::optional<std::uint64_t> record_at;
            for (const std::uint64_t candidate :
                 {end_position >= 76 ? end_position - 76 : end_position, le64(locator + 8)}) {
                if (candidate + sizeof record <= end_position - 20 &&
                    read_at(candidate, record, sizeof record, error) == sizeof record &&
                    le32(record) == ZIP64_END_SIGNATURE) {
                    record_at = candidate;
                    break;
                }
            }
            if (!record_at) {
                // A locator that leads to no ZIP64 end record: the end records themselves are damaged (or
                // an end record forged inside the comment hides the real one). Taking the classic values
                // here would read another directory than the one the locator vouches for.
                return false;
            }
            directory_size = le64(record + 40);
            directory_offset = le64(record + 48);
            directory_end = *record_at;
        }
    }

    // Data prepended to the archive (a self-extractor stub) shifts every offset by the same amount.
    if (directory_size > directory_end || directory_offset > directory_end - directory_size) {
        return false;
    }
    const std::uint64_t shift = directory_end - directory_size - directory_offset;
    const std::uint64_t directory_start = directory_offset + shift;

    // The directory is read by its size, record after record, as the common readers do; the entry count
    // of the end record is not relied on (writers get it wrong; the records themselves are checked).
    // Whatever the directory holds must be whole records.
    DirectoryStream stream(
        [this](std::uint64_t offset, void* buffer, std::size_t size, std::error_code& read_error) {
            return read_at(offset, buffer, size, read_error);
        },
        directory_start, directory_size);
    while (!stream.at_end()) {
        if (!stream.need(CENTRAL_SIZE, error) || le32(stream.data()) != CENTRAL_SIGNATURE) {
            if (error) {
                description = platform::describe_file_error(error, path);
            }
            entries_.clear();
            return false;
        }
        const unsigned char* fixed = stream.data();
        const std::size_t name_length = le16(fixed + 28);
        const std::size_t extra_length = le16(fixed + 30);
        const std::size_t comment_length = le16(fixed + 32);
        std::size_t record_size = CENTRAL_SIZE + name_length + extra_length + comment_length;
        if (!stream.need(record_size, error)) {
            // The last record's comment may run past the end of the directory (its length field is
            // wrong): the entry it describes is whole, and the comment is not part of the archive's data,
            // so it ends where the directory does, as the common readers take it.
            const std::size_t described = CENTRAL_SIZE + name_length + extra_length;
            if (error || !stream.need(described, error) || !stream.rest_buffered()) {
                if (error) {
                    description = platform::describe_file_error(error, path);
                }
                entries_.clear();
                return false;
            }
            record_size = stream.buffered();
        }
        const unsigned char* record = stream.data();
        ZipEntryInfo entry;
        entry.flags = le16(record + 8);
        entry.method = le16(record + 10);
        entry.crc32 = le32(record + 16);
        entry.compressed_size = le32(record + 20);
        entry.uncompressed_size = le32(record + 24);
        entry.local_header_offset = le32(record + 42);
        entry.name.assign(reinterpret_cast<const char*>(record + CENTRAL_SIZE), name_length);
        entry.display_name =
            (entry.flags & 0x0800) != 0 ? platform::utf8_for_display(entry.name) : decode_cp437(entry.name);
        if (!extra_fields_fit(record + CENTRAL_SIZE + name_length, extra_length)) {
            entries_.clear();
            return false;  // a field longer than the extra block: the record itself is damaged
        }
        const bool need_usize = entry.uncompressed_size == 0xFFFFFFFFu;
        const bool need_csize = entry.compressed_size == 0xFFFFFFFFu;
        const bool need_offset = entry.local_header_offset == 0xFFFFFFFFu;
        if ((need_usize || need_csize || need_offset) &&
            !apply_zip64_extra(record + CENTRAL_SIZE + name_length, extra_length, entry, need_usize,
                               need_csize, need_offset)) {
            entries_.clear();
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
        stream.consume(record_size);
    }
    entries_.shrink_to_fit();

    // Where each entry's data must end: at the next local header or the central directory. Records that
    // name a local header an earlier record already names share its data; the later ones are damage
    // (otherwise one large entry could be read, or written by a repair, hundreds of times over).
    std::vector<std::pair<std::uint64_t, std::size_t>> starts;
    starts.reserve(entries_.size());
    for (const auto& entry : entries_) {
        starts.emplace_back(entry.local_header_offset, entry.index);
    }
    std::sort(starts.begin(), starts.end());
    shared_header_.assign(entries_.size(), false);
    data_limits_.assign(entries_.size(), directory_start);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (i > 0 && starts[i].first == starts[i - 1].first) {
            shared_header_[starts[i].second] = true;
        }
        std::size_t next = i + 1;
        while (next < starts.size() && starts[next].first == starts[i].first) {
            ++next;
        }
        if (next < starts.size()) {
            data_limits_[starts[i].second] = starts[next].first;
        }
    }

    const std::size_t wanted_block =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(file_size, SMALLEST_BLOCK, BLOCK));
    if (wanted_block != block_size_) {
        in_buffer_.reset();
        out_buffer_.reset(new unsigned char[wanted_block]);
        block_size_ = wanted_block;
    }
    if (memory_ == nullptr && !in_buffer_) {
        in_buffer_.reset(new unsigned char[block_size_]);  // an archive in memory is read in place
    }
    return true;
}

ZipEntryResult ZipReader::check_local_header(const ZipEntryInfo& entry, LocalHeader& local) {
    unsigned char header[LOCAL_SIZE];
    std::error_code error;
    const std::size_t got = read_at(entry.local_header_offset, header, LOCAL_SIZE, error);
    if (error) {
        return other(platform::describe_file_error(error, path_));
    }
    if (shared_header_[entry.index] || got != LOCAL_SIZE || le32(header) != LOCAL_SIGNATURE) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    const std::size_t name_length = le16(header + 26);
    const std::size_t extra_length = le16(header + 28);
    if (name_length != entry.name.size()) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    if (const unsigned char* stored = view(entry.local_header_offset + LOCAL_SIZE, name_length)) {
        if (std::memcmp(stored, entry.name.data(), name_length) != 0) {
            return {ZipEntryFailure::bad_local_header, {}};
        }
    } else {
        std::string name(name_length, '\0');
        if (read_at(entry.local_header_offset + LOCAL_SIZE, name.data(), name_length, error) != name_length) {
            return error ? other(platform::describe_file_error(error, path_))
                         : ZipEntryResult{ZipEntryFailure::bad_local_header, {}};
        }
        if (name != entry.name) {
            return {ZipEntryFailure::bad_local_header, {}};
        }
    }
    local.data_offset = entry.local_header_offset + LOCAL_SIZE + name_length + extra_length;
    const std::uint64_t limit = data_limits_[entry.index];
    if (local.data_offset > limit || entry.compressed_size > limit - local.data_offset) {
        return {ZipEntryFailure::bad_local_header, {}};
    }
    const std::uint16_t local_flags = le16(header + 6);
    local.agrees = (entry.flags & 0x8) == 0 && (local_flags & 0x8) == 0 && le32(header + 14) == entry.crc32 &&
                   le32(header + 18) == entry.compressed_size && le32(header + 22) == entry.uncompressed_size;
    if ((local_flags & 0x8) == 0 && le32(header + 22) != 0xFFFFFFFFu) {
        local.uncompressed_size = le32(header + 22);
    }
    return {};
}

bool ZipReader::data_proven(const ZipEntryInfo& entry, const LocalHeader& local, std::uint64_t produced,
                            std::uint32_t crc) {
    if (crc != entry.crc32) {
        return false;
    }
    return produced == entry.uncompressed_size ||
           (produced < entry.uncompressed_size && local.uncompressed_size == produced);
}

ZipEntryResult ZipReader::read_entry(const ZipEntryInfo& entry, const Sink& sink) {
    LocalHeader local;
    if (auto result = check_local_header(entry, local); result.failure != ZipEntryFailure::none) {
        return result;
    }
    if ((entry.flags & 0x1) != 0) {
        return other("The entry " + entry.display_name + " is encrypted and needs a password.");
    }
    switch (entry.method) {
        case 0:
            return read_stored(entry, local, sink);
        case 8: {
            // Small entries whose headers agree, when only checked, go to the whole-buffer decoder; a
            // declared size of 0, a data descriptor or sizes that differ between the two headers are
            // streamed, and so is anything the whole-buffer decoder did not finish exactly.
            ZipEntryResult result;
            if (!sink && local.agrees && entry.uncompressed_size > 0 &&
                entry.uncompressed_size <= WHOLE_INFLATE_LIMIT &&
                entry.compressed_size <= WHOLE_INFLATE_LIMIT && !cancelled() &&
                inflate_whole(entry, local.data_offset, result)) {
                return result;
            }
            return read_deflated(entry, local, sink);
        }
        case 12:
            return read_streamed(entry, local, sink, *make_bzip2_decoder());
        case 14:
            return read_lzma(entry, local, sink);
        case 93:
            return read_streamed(entry, local, sink, *make_zstd_decoder());
        case 95:
            return read_streamed(entry, local, sink, *make_xz_decoder());
        default:
            return {ZipEntryFailure::no_decoder,
                    "compression method " + std::to_string(entry.method) + " has no decoder here"};
    }
}

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// One decoder and its output buffer per thread, reused from entry to entry and archive to archive; the
// buffer is at most WHOLE_INFLATE_LIMIT bytes.
class ReusedBuffer {
public:
    // Room for `size` bytes; the contents are not kept (nor cleared) when it grows.
    unsigned char* room(std::size_t size) {
        if (size > capacity_) {
            data_.reset(new unsigned char[size]);
            capacity_ = size;
        }
        return data_.get();
    }

private:
    std::unique_ptr<unsigned char[]> data_;
    std::size_t capacity_ = 0;
};

struct WholeInflateState {
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor{
        libdeflate_alloc_decompressor()};
    ReusedBuffer output;
};

// Each thread's decompressor and buffer, released when the thread ends (platform/per_thread.h says why
// not `thread_local`).
WholeInflateState& thread_inflate_state() {
    static platform::PerThreadSlot& slot =
        *new platform::PerThreadSlot([](void* state) { delete static_cast<WholeInflateState*>(state); });
    auto* state = static_cast<WholeInflateState*>(slot.get());
    if (state == nullptr) {
        state = new WholeInflateState;
        slot.set(state);
    }
    return *state;
}

}  // namespace

bool ZipReader::inflate_whole(const ZipEntryInfo& entry, std::uint64_t data_offset, ZipEntryResult& result) {
    WholeInflateState& state = thread_inflate_state();
    if (!state.decompressor) {
        return false;
    }
    const auto compressed_size = static_cast<std::size_t>(entry.compressed_size);
    const unsigned char* input = view(data_offset, compressed_size);
    if (input == nullptr) {
        return false;  // an archive read from the file as it goes is streamed: no second buffer for it
    }
    const auto size = static_cast<std::size_t>(entry.uncompressed_size);
    unsigned char* output = state.output.room(size);
    std::size_t produced = 0;
    if (libdeflate_deflate_decompress(state.decompressor.get(), input, compressed_size, output, size,
                                      &produced) != LIBDEFLATE_SUCCESS ||
        produced != size || libdeflate_crc32(0, output, size) != entry.crc32) {
        return false;
    }
    result = {};
    return true;
}

bool zip_method_has_decoder(std::uint16_t method) {
    switch (method) {
        case 0:
        case 8:
        case 12:
        case 14:
        case 93:
        case 95:
            return true;
        default:
            return false;
    }
}

ZipEntryResult ZipReader::read_stored(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink) {
    // Stored data is its own size: the compressed size must be one that the headers give the data.
    if (entry.compressed_size != entry.uncompressed_size &&
        local.uncompressed_size != entry.compressed_size) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t left = entry.compressed_size;
    std::uint64_t position = local.data_offset;
    std::error_code error;
    while (left > 0) {
        if (cancelled()) {
            return {ZipEntryFailure::cancelled, {}};
        }
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_size_));
        std::size_t got = 0;
        const unsigned char* data = fetch(position, wanted, got, error);
        if (error) {
            return other(platform::describe_file_error(error, path_));
        }
        if (got != wanted) {
            return {ZipEntryFailure::bad_checksum, {}};
        }
        crc = crc32_z(crc, data, got);
        if (sink && !sink(data, got)) {
            return other("Cannot write the data of entry " + entry.display_name);
        }
        left -= got;
        position += got;
    }
    if (!data_proven(entry, local, entry.compressed_size, static_cast<std::uint32_t>(crc))) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    return {};
}

ZipEntryResult ZipReader::read_deflated(const ZipEntryInfo& entry, const LocalHeader& local,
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
    std::uint64_t position = local.data_offset;
    std::error_code error;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (cancelled()) {
                return {ZipEntryFailure::cancelled, {}};
            }
            if (left == 0) {
                return other("Error while decompressing entry " + entry.display_name +
                             ": compressed data is truncated");
            }
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_size_));
            std::size_t got = 0;
            const unsigned char* data = fetch(position, wanted, got, error);
            if (error) {
                return other(platform::describe_file_error(error, path_));
            }
            if (got != wanted) {
                return other("Error while decompressing entry " + entry.display_name +
                             ": compressed data is truncated");
            }
            left -= got;
            position += got;
            stream.next_in = const_cast<unsigned char*>(data);  // zlib only reads through it
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = out_buffer_.get();
        stream.avail_out = static_cast<uInt>(block_size_);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            const std::string reason = stream.msg != nullptr ? stream.msg : "invalid compressed data";
            return other("Error while decompressing entry " + entry.display_name + ": " + reason);
        }
        const std::size_t out = block_size_ - stream.avail_out;
        produced += out;
        if (produced > entry.uncompressed_size) {
            return {ZipEntryFailure::bad_checksum, {}};  // more data than declared: stop before it grows
        }
        if (out > 0) {
            crc = crc32_z(crc, out_buffer_.get(), out);
            if (sink && !sink(out_buffer_.get(), out)) {
                return other("Cannot write the data of entry " + entry.display_name);
            }
        }
    }
    if (!data_proven(entry, local, produced, static_cast<std::uint32_t>(crc))) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    return {};
}

ZipEntryResult ZipReader::read_lzma(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink) {
    const std::uint64_t data_offset = local.data_offset;
    // The ZIP form of LZMA: a 2-byte encoder version, a 2-byte length of the properties, the 5 bytes of
    // LZMA1 properties, then the raw LZMA1 stream. Flag bit 1 says the stream ends with an end marker;
    // without it the stream ends after the uncompressed size.
    const std::string name = entry.display_name;
    auto damaged = [&](const std::string& reason) {
        return other("Error while decompressing entry " + name + ": " + reason);
    };
    std::error_code error;
    unsigned char header[4 + 5];
    if (entry.compressed_size < 4 + 5) {
        return damaged("compressed data is truncated");
    }
    if (read_at(data_offset, header, 4, error) != 4) {
        return error ? other(platform::describe_file_error(error, path_))
                     : damaged("compressed data is truncated");
    }
    const std::size_t properties_size = le16(header + 2);
    if (properties_size != 5 || entry.compressed_size < 4 + properties_size) {
        return damaged("unsupported LZMA properties");
    }
    if (read_at(data_offset + 4, header + 4, properties_size, error) != properties_size) {
        return error ? other(platform::describe_file_error(error, path_))
                     : damaged("compressed data is truncated");
    }
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, header + 4, properties_size) != LZMA_OK) {
        return damaged("invalid LZMA properties");
    }
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    struct OptionsGuard {
        void* options;
        ~OptionsGuard() { free(options); }
    } options_guard{options};
    // The dictionary never needs to be larger than the data: a hostile header asking for 4 GiB would
    // otherwise be granted it.
    const std::uint64_t enough = std::max<std::uint64_t>(entry.uncompressed_size, LZMA_DICT_SIZE_MIN);
    if (options->dict_size > enough) {
        options->dict_size = static_cast<std::uint32_t>(enough);
    }
    // A dictionary this large is allocated whole before the first byte is decoded; a few hundred bytes of
    // header declaring gigabytes must not take that much memory. Such an entry is left undecoded, like a
    // method without a decoder: not called damaged, and copied unchanged by a repair.
    if (options->dict_size > MAX_DECODER_MEMORY_BYTES) {
        return {ZipEntryFailure::no_decoder, "its LZMA dictionary is larger than 256 MiB"};
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        return other("Cannot start the LZMA decompressor.");
    }
    struct StreamGuard {
        lzma_stream* stream;
        ~StreamGuard() { lzma_end(stream); }
    } stream_guard{&stream};

    const bool end_marker = (entry.flags & 0x2) != 0;
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    std::uint64_t produced = 0;
    std::uint64_t left = entry.compressed_size - 4 - properties_size;
    std::uint64_t position = data_offset + 4 + properties_size;
    for (;;) {
        if (stream.avail_in == 0 && left > 0) {
            if (cancelled()) {
                return {ZipEntryFailure::cancelled, {}};
            }
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_size_));
            std::size_t got = 0;
            const unsigned char* data = fetch(position, wanted, got, error);
            if (error) {
                return other(platform::describe_file_error(error, path_));
            }
            if (got != wanted) {
                return damaged("compressed data is truncated");
            }
            left -= got;
            position += got;
            stream.next_in = data;
            stream.avail_in = got;
        }
        // Without an end marker nothing in the stream says where it ends: given more input (padding
        // after the stream) the decoder would go on decoding past the data, so the declared size bounds
        // the output.
        const std::size_t room = end_marker ? block_size_
                                            : static_cast<std::size_t>(std::min<std::uint64_t>(
                                                  block_size_, entry.uncompressed_size - produced));
        stream.next_out = out_buffer_.get();
        stream.avail_out = room;
        const lzma_ret status =
            lzma_code(&stream, left == 0 && stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        const std::size_t out = room - stream.avail_out;
        produced += out;
        if (produced > entry.uncompressed_size) {
            return {ZipEntryFailure::bad_checksum, {}};  // more data than declared: stop before it grows
        }
        if (out > 0) {
            crc = static_cast<std::uint32_t>(crc32_z(crc, out_buffer_.get(), out));
            if (sink && !sink(out_buffer_.get(), out)) {
                return other("Cannot write the data of entry " + name);
            }
        }
        if (status == LZMA_STREAM_END) {
            break;
        }
        if (produced == entry.uncompressed_size && (!end_marker || (left == 0 && stream.avail_in == 0))) {
            break;  // the size ends a stream without an end marker (or one whose writer left it out)
        }
        if (status != LZMA_OK) {
            return damaged(status == LZMA_BUF_ERROR ? "compressed data is truncated" : "invalid LZMA data");
        }
        if (out == 0 && stream.avail_in == 0 && left == 0) {
            return damaged("compressed data is truncated");
        }
    }
    if (!data_proven(entry, local, produced, crc)) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    return {};
}

ZipEntryResult ZipReader::read_streamed(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink,
                                        EntryDecoder& decoder) {
    auto damaged = [&](const std::string& reason) {
        return other("Error while decompressing entry " + entry.display_name + ": " + reason);
    };
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    std::uint64_t produced = 0;
    std::uint64_t left = entry.compressed_size;
    std::uint64_t position = local.data_offset;
    const unsigned char* input = nullptr;
    std::size_t input_size = 0;
    std::error_code error;
    for (;;) {
        if (input_size == 0 && left > 0) {
            if (cancelled()) {
                return {ZipEntryFailure::cancelled, {}};
            }
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_size_));
            std::size_t got = 0;
            input = fetch(position, wanted, got, error);
            if (error) {
                return other(platform::describe_file_error(error, path_));
            }
            if (got != wanted) {
                return damaged("compressed data is truncated");
            }
            left -= got;
            position += got;
            input_size = got;
        }
        const DecodeStep step = decoder.step(input, input_size, out_buffer_.get(), block_size_, left == 0);
        input += step.consumed;
        input_size -= step.consumed;
        produced += step.produced;
        if (produced > entry.uncompressed_size) {
            return {ZipEntryFailure::bad_checksum, {}};  // more data than declared: stop before it grows
        }
        if (step.produced > 0) {
            crc = static_cast<std::uint32_t>(crc32_z(crc, out_buffer_.get(), step.produced));
            if (sink && !sink(out_buffer_.get(), step.produced)) {
                return other("Cannot write the data of entry " + entry.display_name);
            }
        }
        if (step.state == DecodeStep::State::too_large) {
            return {ZipEntryFailure::no_decoder, step.reason};
        }
        if (step.state == DecodeStep::State::damaged) {
            return damaged(step.reason);
        }
        if (step.state == DecodeStep::State::end) {
            break;
        }
        if (step.consumed == 0 && step.produced == 0 && input_size == 0 && left == 0) {
            return damaged("compressed data is truncated");
        }
    }
    if (!data_proven(entry, local, produced, crc)) {
        return {ZipEntryFailure::bad_checksum, {}};
    }
    return {};
}

}  // namespace tarvenix
