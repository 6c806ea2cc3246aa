#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_reader.h"

namespace tarvenix {

// One entry of an archive's central directory, with the ZIP64 extensions applied.
struct ZipEntryInfo {
    std::string name;  // as stored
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
    other,             // damaged compressed stream, password, unsupported method, read error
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

    const std::vector<ZipEntryInfo>& entries() const { return entries_; }

    // Decompresses one entry to its end, handing each block of data to `sink` (when given), and verifies
    // its size and CRC-32. A sink that returns false stops the read with an `other` failure.
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;
    ZipEntryResult read_entry(const ZipEntryInfo& entry, const Sink& sink);

private:
    struct Layout;
    ZipEntryResult check_local_header(const ZipEntryInfo& entry, std::uint64_t& data_offset);
    ZipEntryResult read_stored(const ZipEntryInfo& entry, std::uint64_t data_offset, const Sink& sink);
    ZipEntryResult read_deflated(const ZipEntryInfo& entry, std::uint64_t data_offset, const Sink& sink);
    ZipEntryResult read_with_libzip(const ZipEntryInfo& entry, const Sink& sink);

    std::filesystem::path path_;
    platform::FileReader file_;
    std::vector<ZipEntryInfo> entries_;
    std::vector<std::uint64_t> data_limits_;  // per entry: where the next entry or the directory begins
    std::unique_ptr<unsigned char[]> in_buffer_;
    std::unique_ptr<unsigned char[]> out_buffer_;
    void* libzip_archive_ = nullptr;
};

}  // namespace tarvenix
