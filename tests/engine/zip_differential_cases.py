#!/usr/bin/env python3
"""ZIP archives in the forms where readers are known to disagree.

  zip_differential_cases.py write FOLDER   writes one file per case, "<case>.zip": built with Python's
                                           zipfile, then changed byte by byte where a form cannot be
                                           written directly
  zip_differential_cases.py test FOLDER    prints "<case>\thealthy" or "<case>\tdamaged\t<reason>" for
                                           every archive there, by the same calls "python3 -m zipfile -t"
                                           makes (open, then testzip), in one process"""

import io
import struct
import sys
import zipfile
from pathlib import Path

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 200


def plain(compression=zipfile.ZIP_DEFLATED, names=("a.txt", "b/b.txt"), comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name in names:
            archive.writestr(name, TEXT + name.encode("utf-8", "replace"))
        archive.comment = comment
    return buffer.getvalue()


def end_record_at(data):
    return data.rindex(b"PK\x05\x06")


def patch(data, offset, fmt, *values):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, *values)
    return bytes(out)


def forced_zip64():
    """Every entry and the end of the archive through the ZIP64 records (with the locator)."""
    saved = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 1, 1
    try:
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, allowZip64=True) as archive:
            for name in ("a.txt", "b.txt"):
                with archive.open(name, "w", force_zip64=True) as entry:
                    entry.write(TEXT)
        return buffer.getvalue()
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = saved


def streamed():
    """Written to a stream that cannot seek: sizes follow the data in data descriptors."""

    class Unseekable(io.RawIOBase):
        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.data += b
            return len(b)

    sink = Unseekable()
    with zipfile.ZipFile(sink, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("s.txt", TEXT)
    return bytes(sink.data)


def shared_local_header(copies):
    data = plain(names=("big.txt",))
    end = end_record_at(data)
    size, offset = struct.unpack_from("<II", data, end + 12)
    record = data[offset:offset + size]
    directory = record * (copies + 1)
    tail = bytearray(data[end:])
    struct.pack_into("<HHII", tail, 8, copies + 1, copies + 1, len(directory), offset)
    return data[:offset] + directory + bytes(tail)


def extra_running_past_its_record():
    """The first directory record gets an extra field whose length claims more bytes than it has."""
    data = plain(names=("a.txt",))
    end = end_record_at(data)
    size, offset = struct.unpack_from("<II", data, end + 12)
    record = bytearray(data[offset:offset + size])
    name_length, extra_length = struct.unpack_from("<HH", record, 28)
    assert extra_length == 0
    bad_extra = struct.pack("<HH", 0xCAFE, 100) + b"abcd"
    struct.pack_into("<H", record, 30, len(bad_extra))
    record = bytes(record[:46 + name_length]) + bad_extra + bytes(record[46 + name_length:])
    tail = bytearray(data[end:])
    struct.pack_into("<I", tail, 12, len(record))
    return data[:offset] + record + bytes(tail)


def locator_in_comment():
    """The archive comment holds a ZIP64 locator and end record that point at nothing."""
    fake_record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 9, 9, 999, 12345)
    fake_locator = struct.pack("<IIQI", 0x07064B50, 0, 7, 1)
    return plain(comment=fake_record + fake_locator + b"trailing words")


def locator_then_end_in_comment():
    """The comment ends with a whole fake end record preceded by a ZIP64 locator."""
    fake_locator = struct.pack("<IIQI", 0x07064B50, 0, 0, 1)
    fake_end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, 0, 0)
    return plain(comment=fake_locator + fake_end)


def cases():
    base = plain()
    end = end_record_at(base)
    count = struct.unpack_from("<H", base, end + 10)[0]
    zip64 = forced_zip64()
    stub = b"MZ" + b"\x90" * 4094
    yield "plain", base
    yield "empty", plain(names=())
    yield "stored", plain(zipfile.ZIP_STORED)
    yield "bzip2", plain(zipfile.ZIP_BZIP2)
    yield "lzma", plain(zipfile.ZIP_LZMA)
    yield "cp437_names", plain(names=("caf\u00e9.txt", "na\u00efve.txt"))
    yield "data_descriptors", streamed()
    yield "prepended_stub", stub + base
    yield "zip64", zip64
    yield "zip64_prepended_stub", stub + zip64
    yield "zip64_locator_in_comment", locator_in_comment()
    yield "zip64_locator_and_end_in_comment", locator_then_end_in_comment()
    yield "disk_fields_ffff", patch(base, end + 4, "<HH", 0xFFFF, 0xFFFF)
    yield "disk_field_ffff_only_on_directory", patch(base, end + 4, "<HH", 0, 0xFFFF)
    yield "split_archive_disk_numbers", patch(base, end + 4, "<HH", 2, 2)
    yield "entry_count_higher", patch(base, end + 8, "<HH", count + 1, count + 1)
    yield "entry_count_lower", patch(base, end + 8, "<HH", count - 1, count - 1)
    yield "entry_count_zero", patch(base, end + 8, "<HH", 0, 0)
    yield "bytes_between_directory_and_end", base[:end] + b"JUNKJUNKJU" + base[end:]
    size = struct.unpack_from("<I", base, end + 12)[0]
    yield "bytes_after_last_record_inside_directory", patch(
        base[:end] + b"JUNKJUNKJU" + base[end:], end + 10 + 12, "<I", size + 10)
    yield "extra_field_past_its_record", extra_running_past_its_record()
    yield "comment_length_too_long", patch(plain(comment=b"hello"), end_record_at(plain(comment=b"hello")) + 20,
                                           "<H", 500)
    yield "comment_length_too_short", patch(plain(comment=b"hello world"),
                                            end_record_at(plain(comment=b"hello world")) + 20, "<H", 3)
    yield "bytes_after_end_record", base + b"\0" * 100
    yield "shared_local_header", shared_local_header(3)
    crc_at = base.index(b"PK\x01\x02") + 16
    bad_crc = patch(base, crc_at, "<I", (struct.unpack_from("<I", base, crc_at)[0] + 1) & 0xFFFFFFFF)
    yield "wrong_crc", patch(bad_crc, 14, "<I", struct.unpack_from("<I", bad_crc, crc_at)[0])
    yield "truncated", base[:len(base) // 2]
    yield "not_an_archive", b"just some text, not an archive at all" * 3
    # Method 93 (Zstandard): neither reader has a decoder.
    unknown = bytearray(plain(zipfile.ZIP_STORED, names=("z.bin",)))
    struct.pack_into("<H", unknown, 8, 93)
    struct.pack_into("<H", unknown, unknown.index(b"PK\x01\x02") + 10, 93)
    yield "method_without_decoder", bytes(unknown)


def verdict(path):
    try:
        with zipfile.ZipFile(path) as archive:
            bad = archive.testzip()
        return "healthy" if bad is None else "damaged\tThe following enclosed file is corrupted: %r" % bad
    except Exception as error:  # what "python3 -m zipfile -t" would end with
        return "damaged\t%s: %s" % (type(error).__name__, error)


def main():
    command, folder = sys.argv[1], Path(sys.argv[2])
    if command == "write":
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in cases():
            (folder / (name + ".zip")).write_bytes(data)
    else:
        for path in sorted(folder.glob("*.zip")):
            print("%s\t%s" % (path.stem, verdict(path)))


if __name__ == "__main__":
    main()
