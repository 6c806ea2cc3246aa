#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvenix::test {

// Builds ZIP archives byte by byte, so tests can damage exactly one field of one entry.
struct FixtureEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    // Damage to apply:
    bool wrong_crc = false;             // the stored CRC-32 is off by one
    bool bad_local_signature = false;   // the local header does not start with PK\3\4
    std::string local_name;             // when set, the local header names another file
    std::size_t truncate_stream = 0;    // drop this many bytes from the end of the compressed data
    bool encrypted = false;             // the "encrypted" flag is set
    std::uint16_t method_override = 0;  // when non-zero, the method number written in both headers
    std::string raw_payload;            // when set, written as the entry's stored data instead of `data`
                                        // (already compressed by another method); CRC still from `data`
    std::optional<std::uint64_t> declared_size;  // when set, the uncompressed size in the headers
    bool utf8_flag = true;          // general-purpose bit 11: the name is UTF-8 (else code page 437)
    std::uint16_t extra_flags = 0;  // more general-purpose bits (bit 1: an LZMA end marker)
};

// With `zip64`, every size and offset is written through the ZIP64 extra field and end records.
std::string build_zip(const std::vector<FixtureEntry>& entries, bool zip64 = false);

}  // namespace tarvenix::test
