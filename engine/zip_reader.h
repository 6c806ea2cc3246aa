#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/records.h"
#include "engine/zip_stream_decoders.h"
#include "platform/file_reader.h"
#include "platform/outcome.h"

namespace tarvenix {

// One entry of an archive's central directory, with the ZIP64 extensions applied.
struct ZipEntryInfo {
    std::string name;          // as stored: the exact bytes
    std::string display_name;  // for people: UTF-8 (code page 437 decoded when the UTF-8 flag is off)
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;  // already corrected for data prepended to the archive
    std::size_t index = 0;                  // position in the central directory
};

// Why reading one entry failed.
enum class ZipEntryFailure {
    none,
    bad_local_header,  // missing, wrong signature, another name, or data running into the next entry
    bad_checksum,      // CRC-32 or size differs from the central directory
    other,             // damaged compressed stream, password, read error
    no_decoder,        // the local header and the data's bounds are sound, but no decoder exists for the
                       // method: the data cannot be checked (a repair copies it unchanged)
    cancelled,         // the cancel callback answered true between two blocks
};

struct ZipEntryResult {
    ZipEntryFailure failure = ZipEntryFailure::none;
    std::string description;  // for `other`: what the decompressor or the system said; for
                              // `no_decoder`: why the data is not decoded ("compression method 98 has no
                              // decoder here")
};

// Streams the entries of a ZIP archive through its central directory. The local header of every entry is
// checked against the central directory before its data is read, and data is decompressed in blocks, so
// memory stays bounded whatever the archive's size. Stored, Deflate, bzip2, LZMA, Zstandard and XZ entries
// are all decoded here, from the same bytes the structure was read from.
class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Reads the end records and the central directory. A failure when the file is not a ZIP archive or
    // its structure cannot be read; its message describes why, or is empty where the structure is simply
    // not that of an archive.
    platform::Outcome open(const std::filesystem::path& path);
    // The same for `name` inside an open folder (a walk's deep paths); `path` names it in messages.
    platform::Outcome open_in(const platform::FolderHandle& folder,
                              const std::filesystem::path::value_type* name,
                              const std::filesystem::path& path);
    // The same for an archive already read whole into memory (the scan's one read of a small archive);
    // `data` must stay valid while the reader is used. `path` names it in messages.
    platform::Outcome open_memory(const unsigned char* data, std::size_t size,
                                  const std::filesystem::path& path);

    // Polled between blocks while an entry is read; a true answer ends the read as `cancelled`.
    void set_cancel(CancelCallback cancel) { cancel_ = std::move(cancel); }

    const std::vector<ZipEntryInfo>& entries() const { return entries_; }

    // Decompresses one entry to its end, handing each block of data to `sink` (when given), and verifies
    // its size and CRC-32. A sink that returns false stops the read with an `other` failure. Stored,
    // Deflate, bzip2, LZMA, Zstandard and XZ are decoded here; any other method gives `no_decoder` once
    // the local header has passed, with the reason in `description`.
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;
    ZipEntryResult read_entry(const ZipEntryInfo& entry, const Sink& sink);

private:
    // What the local header says beyond the name: where the data starts, and whether its sizes and CRC-32
    // are plainly the central directory's (no data descriptor, no ZIP64 markers).
    struct LocalHeader {
        std::uint64_t data_offset = 0;
        bool agrees = false;
        // The uncompressed size the local header states, when it states one (no data descriptor, no
        // ZIP64 marker).
        std::optional<std::uint64_t> uncompressed_size;
    };
    // Whether `produced` bytes whose CRC-32 is `crc` are the entry's data: the CRC-32 of the central
    // directory, and its size or, when the central directory declares more than the data holds, the
    // size the local header states (one wrong size field in the directory is not damage to the data).
    static bool data_proven(const ZipEntryInfo& entry, const LocalHeader& local, std::uint64_t produced,
                            std::uint32_t crc);

    // read_structure as the outcome open* give.
    platform::Outcome structure_outcome();
    bool read_structure(std::string& description);
    bool cancelled() const { return cancel_ && cancel_(); }
    // Positioned reads from the file or from the archive in memory.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size, std::error_code& error);
    std::uint64_t source_size(std::error_code& error) const;
    // Up to `size` bytes at `offset`: in place when the archive is in memory, else read into in_buffer_.
    const unsigned char* fetch(std::uint64_t offset, std::size_t size, std::size_t& got,
                               std::error_code& error);
    // The bytes [offset, offset + size) in place when the archive is in memory, else null.
    const unsigned char* view(std::uint64_t offset, std::uint64_t size) const;
    ZipEntryResult check_local_header(const ZipEntryInfo& entry, LocalHeader& local);
    // The whole-buffer decoder for small Deflate entries of an archive in memory: true when it decoded the
    // entry exactly (the declared size and CRC-32); anything else goes to the streaming decoder, which has
    // the last word on damage.
    bool inflate_whole(const ZipEntryInfo& entry, std::uint64_t data_offset, ZipEntryResult& result);
    ZipEntryResult read_stored(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink);
    ZipEntryResult read_deflated(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink);
    ZipEntryResult read_lzma(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink);
    // bzip2, Zstandard and XZ: self-terminating streams decoded by `decoder` (zip_stream_decoders.h).
    ZipEntryResult read_streamed(const ZipEntryInfo& entry, const LocalHeader& local, const Sink& sink,
                                 EntryDecoder& decoder);

    std::filesystem::path path_;
    platform::FileReader file_;
    const unsigned char* memory_ = nullptr;  // the archive's bytes when opened with open_memory
    std::size_t memory_size_ = 0;
    std::vector<ZipEntryInfo> entries_;
    std::vector<std::uint64_t> data_limits_;  // per entry: where the next entry or the directory begins
    std::vector<bool> shared_header_;         // per entry: an earlier record names the same local header
    std::unique_ptr<unsigned char[]> in_buffer_;
    std::unique_ptr<unsigned char[]> out_buffer_;
    std::size_t block_size_ = 0;  // of both buffers, set by a successful open()
    CancelCallback cancel_;
};

// Deflate entries declared at most this large (and not otherwise suspicious) are decoded in one call into a
// buffer; larger ones are streamed in blocks.
inline constexpr std::uint64_t WHOLE_INFLATE_LIMIT = 4u << 20;

// Methods read_entry decodes: 0 Stored, 8 Deflate, 12 bzip2, 14 LZMA, 93 Zstandard, 95 XZ.
bool zip_method_has_decoder(std::uint16_t method);

}  // namespace tarvenix
