/*
 * Assembles a ZIP archive in memory. Each entry appends a local header and payload to one string
 * and a central directory record to another; the two are then joined and closed with the end
 * records. The body comes first in the archive, so a position in it is also the file offset that
 * the directory stores.
 */
#include "support/zip_fixture.h"

#include <zlib.h>

#include <stdexcept>

namespace tarvenix::test {

namespace {

// Low byte first, as ZIP requires: 0x5821 becomes 0x21, 0x58. The wider helpers build on this one
// and so keep the same order.
void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

std::string raw_deflate(const std::string& data) {
    z_stream stream{};
    // Negative window bits leave out the zlib header and checksum, because ZIP method 8 holds a
    // bare deflate stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound gives the worst-case size, so one Z_FINISH call can complete the stream; the
    // string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::string build_zip(const std::vector<FixtureEntry>& entries, bool zip64) {
    std::string body;
    std::string directory;
    for (const auto& entry : entries) {
        std::string payload = !entry.raw_payload.empty() ? entry.raw_payload
                              : entry.deflate            ? raw_deflate(entry.data)
                                                         : entry.data;
        const std::uint64_t size = entry.declared_size.value_or(entry.data.size());
        // Runs before the headers are written, so the compressed size matches the shortened
        // payload while the CRC and uncompressed size still describe the full data. Cutting 10
        // bytes from a 6-byte payload leaves it empty.
        if (entry.truncate_stream > 0) {
            payload.resize(payload.size() > entry.truncate_stream ? payload.size() - entry.truncate_stream
                                                                  : 0);
        }
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(
            0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        if (entry.wrong_crc) {
            crc += 1;
        }
        const std::uint16_t method = entry.method_override ? entry.method_override : (entry.deflate ? 8 : 0);
        const std::uint16_t flags = static_cast<std::uint16_t>(
            (entry.encrypted ? 1 : 0) | (entry.utf8_flag ? 0x800 : 0) | entry.extra_flags);
        // Must be read before the local header is appended, since the directory has to point at
        // that header's first byte.
        const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
        const std::string& local_name = entry.local_name.empty() ? entry.name : entry.local_name;

        // Written low byte first, the good value gives PK\3\4; the damaged one starts with 0x51,
        // so its first letter is Q.
        put32(body, entry.bad_local_signature ? 0x04034b51u : 0x04034b50u);
        put16(body, 20);
        put16(body, flags);
        put16(body, method);
        put16(body, 0);       // time
        put16(body, 0x5821);  // date: 2024-01-01
        put32(body, crc);
        put32(body, static_cast<std::uint32_t>(payload.size()));
        put32(body, static_cast<std::uint32_t>(size));
        put16(body, static_cast<std::uint16_t>(local_name.size()));
        put16(body, 0);
        body += local_name;
        body += payload;

        put32(directory, 0x02014b50u);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x5821);
        put32(directory, crc);
        // All ones in a 32-bit field tells the reader to take the value from the ZIP64 extra
        // field. The local header above keeps its plain sizes in both modes.
        put32(directory, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(payload.size()));
        put32(directory, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
        put16(directory, static_cast<std::uint16_t>(entry.name.size()));
        // 28 is the 4-byte tag and length plus three 8-byte values; the 24 written below counts
        // the values alone.
        put16(directory, zip64 ? 28 : 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, zip64 ? 0xFFFFFFFFu : offset);
        directory += entry.name;
        if (zip64) {
            put16(directory, 0x0001);
            put16(directory, 24);
            // The format fixes this order: uncompressed size, compressed size, offset.
            put64(directory, size);
            put64(directory, payload.size());
            put64(directory, offset);
        }
    }
    std::string archive = body + directory;
    if (zip64) {
        const std::uint64_t record_offset = archive.size();
        put32(archive, 0x06064b50u);
        // Counts what follows this field: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
        put64(archive, 44);
        put16(archive, 45);
        put16(archive, 45);
        put32(archive, 0);
        put32(archive, 0);
        put64(archive, entries.size());
        put64(archive, entries.size());
        put64(archive, directory.size());
        put64(archive, body.size());
        put32(archive, 0x07064b50u);
        put32(archive, 0);
        // The locator leads a reader from the end of the file back to the ZIP64 record, so the
        // offset was taken before that record was appended.
        put64(archive, record_offset);
        put32(archive, 1);
        put32(archive, 0x06054b50u);
        put16(archive, 0);
        put16(archive, 0);
        // The counts, size and offset are all saturated here, which sends the reader to the ZIP64
        // record for the real ones.
        put16(archive, 0xFFFF);
        put16(archive, 0xFFFF);
        put32(archive, 0xFFFFFFFFu);
        put32(archive, 0xFFFFFFFFu);
        put16(archive, 0);
        return archive;
    }
    put32(archive, 0x06054b50u);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint16_t>(entries.size()));
    put16(archive, static_cast<std::uint16_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, static_cast<std::uint32_t>(body.size()));
    put16(archive, 0);
    return archive;
}

}  // namespace tarvenix::test
