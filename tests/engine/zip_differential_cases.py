#!/usr/bin/env python3
"""ZIP archives in the forms where readers are known to disagree, and Python's verdicts on them.

  zip_differential_cases.py write FOLDER    writes one file per case, "<case>.zip": built with Python's
                                            zipfile, then changed byte by byte where a form cannot be
                                            written directly; the same bytes on every run
  zip_differential_cases.py test FOLDER     prints "<case>\thealthy" or "<case>\tdamaged\t<reason>" for
                                            every archive there, by the same calls "python3 -m zipfile -t"
                                            makes (open, then testzip), in one process
  zip_differential_cases.py table FOLDER    prints the verdict table kept beside the archives: a header
                                            naming this Python (sys.version, Debian's package version of
                                            its standard library, where zipfile comes from), then
                                            "<case>\t<size>\t<crc32>\t<verdict>" per archive
  zip_differential_cases.py version         prints the three header values, one a line

The table is made with Debian 12's own interpreter, so that it records one known zipfile:
  /usr/bin/python3.11 tests/engine/zip_differential_cases.py write tests/fixtures/zip_differential
  /usr/bin/python3.11 tests/engine/zip_differential_cases.py table tests/fixtures/zip_differential \
      > tests/fixtures/zip_differential/python_verdicts.tsv"""

import io
import os
import struct
import subprocess
import sys
import zipfile
import zlib
from pathlib import Path

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 200
# Every entry gets this date, so the archives are the same bytes whenever they are written.
DATE = (2024, 1, 1, 12, 0, 0)
STANDARD_LIBRARY_PACKAGE = "libpython%d.%d-stdlib" % sys.version_info[:2]


def info(name, compression):
    entry = zipfile.ZipInfo(name, DATE)
    entry.compress_type = compression
    entry.external_attr = 0o644 << 16
    return entry


def plain(compression=zipfile.ZIP_DEFLATED, names=("a.txt", "b/b.txt"), comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name in names:
            archive.writestr(info(name, compression), TEXT + name.encode("utf-8", "replace"))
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
                with archive.open(info(name, zipfile.ZIP_DEFLATED), "w", force_zip64=True) as entry:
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
        archive.writestr(info("s.txt", zipfile.ZIP_DEFLATED), TEXT)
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


def central_records(data):
    """The offsets of the central directory's records, in order."""
    end = end_record_at(data)
    size, offset = struct.unpack_from("<II", data, end + 12)
    found, at = [], offset
    while at < offset + size:
        found.append(at)
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + name_length + extra_length + comment_length
    return found


def central_size_larger(compression):
    """The last entry's uncompressed size in the central directory is 100 more than its data (and its
    local header) says; the CRC-32 is right."""
    data = plain(compression)
    record = central_records(data)[-1]
    size = struct.unpack_from("<I", data, record + 24)[0]
    return patch(data, record + 24, "<I", size + 100)


def central_comment_longer():
    """The last directory record gives its entry a comment longer than the directory has room for: the
    length runs into the end record."""
    data = plain()
    record = central_records(data)[-1]
    return patch(data, record + 32, "<H", 40)


# LZMA1 properties and a raw stream without an end marker (liblzma's LZMA1EXT encoder, which
# Python's lzma module does not offer) of LZMA_TEXT: the size in the headers ends it.
LZMA_TEXT = b"LZMA without an end marker: the size in the headers ends the stream.\n" * 20
LZMA_PROPERTIES = bytes.fromhex("5d00000100")
LZMA_STREAM_WITHOUT_END_MARKER = bytes.fromhex(
    "00261685bc45f142d6068f1f5872c43e322cc459fec95feffdf606f9dc7a6967e351a06de1cddacc208e248f6fad7d6215"
    "8767b7a1f39b0cbafbdf114bf4004b3b5f93edba0a557900")


def lzma_without_end_marker(padding=b""):
    """An LZMA entry (method 14) whose flags say no end marker follows, and none does, with `padding`
    after the stream inside the entry's data; written field by field, since zipfile's LZMA writer always
    ends the stream with a marker."""
    name = b"n.txt"
    payload = struct.pack("<BBH", 9, 20, len(LZMA_PROPERTIES)) + LZMA_PROPERTIES + \
        LZMA_STREAM_WITHOUT_END_MARKER + padding
    crc = zlib.crc32(LZMA_TEXT)
    dos_time, dos_date = DATE[3] << 11, ((DATE[0] - 1980) << 9) | (DATE[1] << 5) | DATE[2]
    common = (0, 14, dos_time, dos_date, crc, len(payload), len(LZMA_TEXT), len(name), 0)  # flags 0: no marker
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 63, *common) + name + payload
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 63, 63, *common, 0, 0, 0, 0o644 << 16, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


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
    # Method 98 (PPMd): neither reader has a decoder.
    unknown = bytearray(plain(zipfile.ZIP_STORED, names=("z.bin",)))
    struct.pack_into("<H", unknown, 8, 98)
    struct.pack_into("<H", unknown, unknown.index(b"PK\x01\x02") + 10, 98)
    yield "method_without_decoder", bytes(unknown)
    yield "central_size_larger", central_size_larger(zipfile.ZIP_DEFLATED)
    yield "central_size_larger_stored", central_size_larger(zipfile.ZIP_STORED)
    yield "central_comment_longer", central_comment_longer()
    yield "lzma_without_end_marker", lzma_without_end_marker()
    yield "lzma_without_end_marker_padded", lzma_without_end_marker(b"\0" * 16)
    # bzip2 in the forms the reader accepts for Deflate: an end record that counts one entry too few, and
    # behind a self-extractor stub; and a bzip2 entry whose CRC-32 is wrong in both headers.
    bzip2 = plain(zipfile.ZIP_BZIP2)
    bzip2_end = end_record_at(bzip2)
    yield "bzip2_entry_count_lower", patch(bzip2, bzip2_end + 8, "<HH", count - 1, count - 1)
    yield "bzip2_prepended_stub", stub + bzip2
    bzip2_crc_at = bzip2.index(b"PK\x01\x02") + 16
    bzip2_bad_crc = patch(bzip2, bzip2_crc_at,
                          "<I", (struct.unpack_from("<I", bzip2, bzip2_crc_at)[0] + 1) & 0xFFFFFFFF)
    yield "bzip2_wrong_crc", patch(bzip2_bad_crc, 14, "<I", struct.unpack_from("<I", bzip2_bad_crc, bzip2_crc_at)[0])


def verdict(path):
    try:
        with zipfile.ZipFile(path) as archive:
            bad = archive.testzip()
        return "healthy" if bad is None else "damaged\tThe following enclosed file is corrupted: %r" % bad
    except Exception as error:  # what "python3 -m zipfile -t" would end with
        return "damaged\t%s: %s" % (type(error).__name__, error)


def dpkg_query(*arguments):
    try:
        return subprocess.run(["dpkg-query", *arguments], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def version_lines():
    """This interpreter's sys.version; Debian's version of its standard library package (zipfile itself
    sits in the -minimal package of the same source and version); where zipfile comes from. An
    interpreter whose zipfile no Debian package holds (pyenv, a local build) has no package version."""
    module = os.path.realpath(zipfile.__file__)
    owner = dpkg_query("-S", module)
    if owner:
        package = owner.split(":")[0]
        where = "%s from %s %s" % (module, package, dpkg_query("-W", "-f=${Version}", package))
        standard_library = dpkg_query("-W", "-f=${Version}", STANDARD_LIBRARY_PACKAGE) or "none"
    else:
        where = "%s (not from a Debian package)" % module
        standard_library = "none"
    return [sys.version.replace("\n", " "), standard_library, where]


def table(folder):
    python, package, module = version_lines()
    print("# Python's zipfile verdicts (\"python3 -m zipfile -t\": open, then testzip) on the archives here.")
    print("# python: %s" % python)
    print("# %s: %s" % (STANDARD_LIBRARY_PACKAGE, package))
    print("# zipfile: %s" % module)
    print("# Regenerate both with Debian's own interpreter, archives first:")
    print("#   /usr/bin/python3.11 tests/engine/zip_differential_cases.py write tests/fixtures/zip_differential")
    print("#   /usr/bin/python3.11 tests/engine/zip_differential_cases.py table tests/fixtures/zip_differential"
          " > tests/fixtures/zip_differential/python_verdicts.tsv")
    print("# case\tsize\tcrc32\tverdict")
    for path in sorted(folder.glob("*.zip")):
        data = path.read_bytes()
        print("%s\t%d\t%08x\t%s" % (path.stem, len(data), zlib.crc32(data), verdict(path)))


def main():
    command = sys.argv[1]
    if command == "version":
        print("\n".join(version_lines()))
        return
    folder = Path(sys.argv[2])
    if command == "write":
        folder.mkdir(parents=True, exist_ok=True)
        written = set()
        for name, data in cases():
            (folder / (name + ".zip")).write_bytes(data)
            written.add(name + ".zip")
        for stale in folder.glob("*.zip"):  # a case that is gone must not keep its archive
            if stale.name not in written:
                stale.unlink()
    elif command == "table":
        table(folder)
    else:
        for path in sorted(folder.glob("*.zip")):
            print("%s\t%s" % (path.stem, verdict(path)))


if __name__ == "__main__":
    main()
