#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/records.h"
#include "platform/file_reader.h"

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
    std::string description;  // for `other`: what the decompressor or the system said
};

// Streams the entries of a ZIP archive through its central directory. The local header of every entry is
// checked against the central directory before its data is read, and data is decompressed in blocks, so
// memory stays bounded whatever the archive's size. Stored and Deflate entries are decoded here; other
// methods go through libzip.
class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Reads the end records and the central directory. False (with a description) when the file is not
    // a ZIP archive or its structure cannot be read.
    bool open(const std::filesystem::path& path, std::string& description);
    // The same for `name` inside an open folder (a walk's deep paths); `path` names it in messages.
    bool open_in(const platform::FolderHandle& folder, const std::filesystem::path::value_type* name,
                 const std::filesystem::path& path, std::string& description);

    // Polled between blocks while an entry is read; a true answer ends the read as `cancelled`.
    void set_cancel(CancelCallback cancel) { cancel_ = std::move(cancel); }

    const std::vector<ZipEntryInfo>& entries() const { return entries_; }

    // Decompresses one entry to its end, handing each block of data to `sink` (when given), and verifies
    // its size and CRC-32. A sink that returns false stops the read with an `other` failure. Stored,
    // Deflate and LZMA are decoded here, bzip2 through libzip; any other method gives `no_decoder` once
    // the local header has passed.
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;
    ZipEntryResult read_entry(const ZipEntryInfo& entry, const Sink& sink);

private:
    bool read_structure(std::string& description);
    bool cancelled() const { return cancel_ && cancel_(); }
    ZipEntryResult check_local_header(const ZipEntryInfo& entry, std::uint64_t& data_offset);
    ZipEntryResult read_stored(const ZipEntryInfo& entry, std::uint64_t data_offset, const Sink& sink);
    ZipEntryResult read_deflated(const ZipEntryInfo& entry, std::uint64_t data_offset, const Sink& sink);
    ZipEntryResult read_lzma(const ZipEntryInfo& entry, std::uint64_t data_offset, const Sink& sink);
    ZipEntryResult read_with_libzip(const ZipEntryInfo& entry, const Sink& sink);

    std::filesystem::path path_;
    platform::FileReader file_;
    std::vector<ZipEntryInfo> entries_;
    std::vector<std::uint64_t> data_limits_;  // per entry: where the next entry or the directory begins
    std::vector<bool> shared_header_;         // per entry: an earlier record names the same local header
    std::unique_ptr<unsigned char[]> in_buffer_;
    std::unique_ptr<unsigned char[]> out_buffer_;
    std::size_t block_size_ = 0;  // of both buffers, set by a successful open()
    void* libzip_archive_ = nullptr;
    CancelCallback cancel_;
};

// Methods read_entry decodes: 0 Stored, 8 Deflate, 12 bzip2, 14 LZMA.
bool zip_method_has_decoder(std::uint16_t method);

}  // namespace tarvenix
