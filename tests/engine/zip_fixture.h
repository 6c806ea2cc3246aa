#pragma once

#include <cstdint>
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
};

// With `zip64`, every size and offset is written through the ZIP64 extra field and end records.
std::string build_zip(const std::vector<FixtureEntry>& entries, bool zip64 = false);

}  // namespace tarvenix::test
