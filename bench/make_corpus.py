#!/usr/bin/env python3
"""Writes the seeded benchmark corpora of bench/run into one folder.

    make_corpus.py DEST [--scale S] [--seed N] [--only text,zip,small,mixed] [--big-file]

DEST/text   UTF-8 text files with the scanned extensions, mostly ASCII with some multi-byte lines
DEST/zip    Deflate archives of 1-8 MB
DEST/small  files of 0-4 KB in nested folders
DEST/mixed  a home-folder-like tree: text, archives, images, binaries and a few damaged files
DEST/big.bin  one 1 GiB file for the hashing pair (only with --big-file)

The same seed and scale give byte-identical corpora. At scale 1 the sizes are 20 000 text files of about
400 MB, 150 archives of about 600 MB, 100 000 small files and a mixed tree of about 300 MB; the scale
multiplies the number of files. Everything is generated from a few pools (a text pool, a random blob and
pieces of Deflate data compressed once), so writing the corpora costs little more than the disk writes.
"""

import argparse
import hashlib
import os
import random
import struct
import sys
import zlib

TEXT_EXTENSIONS = [".cfg", ".csv", ".ini", ".log", ".txt", ".xml", ".yml", ".json", ".yaml"]

ASCII_WORDS = (
    "the service started stopped request response user admin config value error warning info debug "
    "session token cache disk memory network packet driver update install backup restore folder file "
    "report status ok failed retry timeout connect server client port host address record entry index "
    "table column row name id time date level module thread queue worker task job batch total count"
).split()

# Lines that carry multi-byte UTF-8: two-, three- and four-byte sequences.
MULTIBYTE_LINES = [
    "Fișierul a fost salvat în siguranță; verificați încă o dată jurnalul.",
    "Îngrijirea datelor: ștergeți fișierele temporare și țineți copiile de rezervă.",
    "Ελέγξτε το αρχείο καταγραφής για σφάλματα δικτύου.",
    "Проверьте журнал событий и перезапустите службу.",
    "ファイルの検証が完了しました。エラーはありません。",
    "配置文件已更新，请重新启动服务以应用更改。",
    "Statut: terminé ✓ — durée 3,5 s — débit 120 Mo/s",
    "Emoji status 🚀 deployed 🔒 secured 📁 archived",
    "Größe der Datei überschreitet das Maß; Straße Nr. 5",
]


def build_text_pool(rng, size):
    """A few MB of newline-terminated lines in the shapes of logs, CSV, INI, XML and JSON."""
    lines = []
    total = 0
    n = 0
    while total < size:
        n += 1
        shape = rng.randrange(6)
        words = " ".join(rng.choice(ASCII_WORDS) for _ in range(rng.randrange(3, 12)))
        if rng.random() < 0.08:
            words = rng.choice(MULTIBYTE_LINES) + " " + words
        if shape == 0:
            line = "2024-%02d-%02d %02d:%02d:%02d INFO [%d] %s" % (
                rng.randrange(1, 13), rng.randrange(1, 29), rng.randrange(24), rng.randrange(60),
                rng.randrange(60), rng.randrange(1, 9999), words)
        elif shape == 1:
            line = "%d,%s,%d,%.3f" % (n, words.replace(" ", ";"), rng.randrange(10**6), rng.random() * 1000)
        elif shape == 2:
            line = "%s_%d = %s" % (rng.choice(ASCII_WORDS), n, words)
        elif shape == 3:
            line = '  <item id="%d" name="%s">%s</item>' % (n, rng.choice(ASCII_WORDS), words)
        elif shape == 4:
            line = '  {"id": %d, "name": "%s", "value": "%s"},' % (n, rng.choice(ASCII_WORDS), words)
        else:
            line = "%s: %s" % (rng.choice(ASCII_WORDS), words)
        data = (line + "\n").encode("utf-8")
        lines.append(data)
        total += len(data)
    pool = b"".join(lines)
    starts = [0]
    for data in lines[:-1]:
        starts.append(starts[-1] + len(data))
    return pool, starts


class Pools:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.text, self.line_starts = build_text_pool(self.rng, 6 << 20)
        self.blob = hashlib.shake_128(b"tarvenix-bench-%d" % seed).digest(16 << 20)
        self._pieces = None

    def text_slice(self, rng, size):
        """About `size` bytes of whole lines (so the slice is valid UTF-8), wrapping around the pool."""
        size = max(0, min(size, len(self.text) - 1))
        start = self.line_starts[rng.randrange(len(self.line_starts))]
        end = start + size
        if end <= len(self.text):
            newline = self.text.find(b"\n", end)
            end = len(self.text) if newline < 0 else newline + 1
            return self.text[start:end] if size > 0 else b""
        rest = end - len(self.text)
        newline = self.text.find(b"\n", rest)
        return self.text[start:] + self.text[: newline + 1]

    def blob_slice(self, rng, size):
        size = min(size, len(self.blob))
        start = rng.randrange(len(self.blob) - size + 1)
        return self.blob[start:start + size]

    def pieces(self):
        """Deflate pieces ended by a full flush, so any sequence of them is one valid raw Deflate stream.
        Each is (compressed, uncompressed length, CRC-32 of the uncompressed data, uncompressed data)."""
        if self._pieces is None:
            rng = random.Random(self.rng.random())
            self._pieces = []
            for i in range(96):
                kind = i % 5
                if kind < 3:  # text, compresses about 3:1
                    data = self.text_slice(rng, 256 << 10)
                elif kind == 3:  # records of small numbers with random fields, compresses a little
                    rows = self.blob_slice(rng, 64 << 10)
                    data = b"".join(struct.pack("<IHH", n, rows[n] % 7, 0) + rows[n * 4:n * 4 + 8]
                                    for n in range(16000))
                else:  # already compressed media: stored blocks
                    data = self.blob_slice(rng, 192 << 10)
                compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
                packed = compressor.compress(data) + compressor.flush(zlib.Z_FULL_FLUSH)
                self._pieces.append((packed, len(data), zlib.crc32(data), data))
        return self._pieces


DOS_TIME = (14 << 11) | (25 << 5) | 0
DOS_DATE = ((2024 - 1980) << 9) | (1 << 5) | 31
FINAL_EMPTY_BLOCK = b"\x03\x00"


def write_zip(path, entries):
    """entries: list of (name, compressed bytes, uncompressed size, crc, method)."""
    central = []
    with open(path, "wb") as out:
        for name, data, size, crc, method in entries:
            encoded = name.encode("utf-8")
            offset = out.tell()
            out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x800, method, DOS_TIME, DOS_DATE, crc,
                                  len(data), size, len(encoded), 0))
            out.write(encoded)
            out.write(data)
            central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0x800, method, DOS_TIME,
                                       DOS_DATE, crc, len(data), size, len(encoded), 0, 0, 0, 0, 0o100644 << 16,
                                       offset) + encoded)
        directory_start = out.tell()
        for record in central:
            out.write(record)
        directory_size = out.tell() - directory_start
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), directory_size,
                              directory_start, 0))


def deflate_entry(pools, rng, compressed_target):
    """A Deflate entry made of whole pieces, about `compressed_target` bytes compressed."""
    pieces = pools.pieces()
    chunks, size, crc, packed = [], 0, 0, 0
    while packed < compressed_target or not chunks:
        piece, length, _, data = pieces[rng.randrange(len(pieces))]
        chunks.append(piece)
        crc = zlib.crc32(data, crc)
        size += length
        packed += len(piece)
    chunks.append(FINAL_EMPTY_BLOCK)
    return b"".join(chunks), size, crc


def make_archive(pools, rng, path, compressed_target, damage=None):
    count = rng.randrange(1, 13)
    entries = []
    for i in range(count):
        data, size, crc = deflate_entry(pools, rng, compressed_target // count)
        folder = rng.choice(["", "docs/", "data/", "logs/2024/"])
        ext = rng.choice([".txt", ".csv", ".bin", ".log", ".dat"])
        entries.append((f"{folder}part_{i:03d}{ext}", data, size, crc, 8))
    if damage == "crc" and entries:
        name, data, size, crc, method = entries[len(entries) // 2]
        entries[len(entries) // 2] = (name, data, size, crc ^ 0x5A5A5A5A, method)
    write_zip(path, entries)


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def scaled(count, scale):
    return max(1, int(round(count * scale)))


def make_text(pools, dest, scale, rng):
    count = scaled(20000, scale)
    for i in range(count):
        folder = os.path.join(dest, f"d{i // 200:03d}")
        if i % 200 == 0:
            os.makedirs(folder, exist_ok=True)
        size = min(int(rng.expovariate(1 / 20000)), 1 << 20)
        write(os.path.join(folder, f"f{i:05d}{TEXT_EXTENSIONS[i % len(TEXT_EXTENSIONS)]}"),
              pools.text_slice(rng, size))


def make_zip(pools, dest, scale, rng):
    os.makedirs(dest, exist_ok=True)
    for i in range(scaled(150, scale)):
        # 1 to 8 MB, most of them small, about 4 MB on average.
        target = int(rng.triangular(1 << 20, 8 << 20, 2 << 20))
        make_archive(pools, rng, os.path.join(dest, f"archive_{i:03d}.zip"), target)


def make_small(pools, dest, scale, rng):
    count = scaled(100000, scale)
    extensions = [".txt", ".log", ".json", ".dat", ".ini", ".html", ".js", ".css"]
    for i in range(count):
        folder = os.path.join(dest, f"a{i // 5000:02d}", f"b{(i // 50) % 100:02d}")
        if i % 50 == 0:
            os.makedirs(folder, exist_ok=True)
        size = rng.randrange(0, 4097)
        ext = extensions[rng.randrange(len(extensions))]
        data = pools.blob_slice(rng, size) if ext == ".dat" else pools.text_slice(rng, size)[:size]
        if ext != ".dat":
            # Cut back to a character boundary so every small text file is valid UTF-8.
            while data and (data[-1] & 0xC0) == 0x80 or (data and data[-1] >= 0xC0):
                data = data[:-1]
        write(os.path.join(folder, f"s{i:06d}{ext}"), data)


PNG = b"\x89PNG\r\n\x1a\n"
JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00"
GIF = b"GIF89a"


def make_mixed(pools, dest, scale, rng):
    """A home folder: documents, photos, downloads with archives and installers, projects, a recycle bin.
    A few files are damaged so the scan has something to report."""
    folders = ["Documents", "Documents/Rapoarte 2024", "Documents/Facturi", "Pictures/2023/Vacanță",
               "Pictures/2024", "Downloads", "Downloads/installers", "Projects/site/src",
               "Projects/site/assets", "Projects/tool/logs", "Music", "AppData/Local/Cache",
               "$RECYCLE.BIN/S-1-5-21"]
    for folder in folders:
        os.makedirs(os.path.join(dest, folder), exist_ok=True)

    def place(prefix, ext, choices):
        folder = rng.choice(choices)
        return os.path.join(dest, folder, f"{prefix}_{rng.randrange(10**9):09d}{ext}")

    docs = ["Documents", "Documents/Rapoarte 2024", "Documents/Facturi", "Projects/site/src",
            "Projects/tool/logs", "AppData/Local/Cache"]
    for _ in range(scaled(3000, scale)):
        ext = rng.choice(TEXT_EXTENSIONS)
        write(place("note", ext, docs), pools.text_slice(rng, min(int(rng.expovariate(1 / 20000)), 1 << 20)))
    pictures = ["Pictures/2023/Vacanță", "Pictures/2024", "Projects/site/assets", "Downloads"]
    for _ in range(scaled(1000, scale)):
        ext, header = rng.choice([(".png", PNG), (".jpg", JPEG), (".jpeg", JPEG), (".gif", GIF)])
        write(place("IMG", ext, pictures), header + pools.blob_slice(rng, rng.randrange(20000, 200000)))
    binaries = ["Downloads/installers", "Music", "AppData/Local/Cache", "Projects/tool/logs"]
    for _ in range(scaled(500, scale)):
        ext = rng.choice([".exe", ".dll", ".bin", ".pdf", ".mp3", ".db"])
        write(place("blob", ext, binaries), pools.blob_slice(rng, rng.randrange(10000, 250000)))
    for _ in range(scaled(30, scale)):
        make_archive(pools, rng, place("archive", ".zip", ["Downloads", "Documents"]),
                     rng.randrange(256 << 10, 3 << 20))
    for _ in range(scaled(200, scale)):
        write(place("deleted", ".txt", ["$RECYCLE.BIN/S-1-5-21"]), pools.text_slice(rng, 5000))

    # The damaged few.
    write(os.path.join(dest, "Documents", "export_utf16.csv"), "\ufeffname,value\n".encode("utf-16-le"))
    write(os.path.join(dest, "Documents", "latin1.txt"), "Fi\xe8ier g\xe2t\n".encode("latin-1") * 50)
    write(os.path.join(dest, "Documents", "cut.log"), pools.text_slice(rng, 30000) + "ș".encode()[:1])
    write(os.path.join(dest, "Pictures/2024", "empty.png"), b"")
    write(os.path.join(dest, "Pictures/2024", "renamed.jpg"), b"%PDF-1.7\n" + pools.blob_slice(rng, 50000))
    make_archive(pools, rng, os.path.join(dest, "Downloads", "broken.zip"), 2 << 20, damage="crc")
    write(os.path.join(dest, "Downloads", "not_an_archive.zip"), pools.text_slice(rng, 4000))


def make_big(dest, scale):
    """One file of 1 GiB at scale 1 (never below 64 MiB), written from the random blob."""
    size = max(64 << 20, int((1 << 30) * min(scale, 1.0)))
    block = hashlib.shake_128(b"tarvenix-bench-big").digest(16 << 20)
    with open(dest, "wb") as out:
        written = 0
        while written < size:
            chunk = block[: min(len(block), size - written)]
            out.write(chunk)
            written += len(chunk)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dest")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=20240131)
    parser.add_argument("--only", default="text,zip,small,mixed")
    parser.add_argument("--big-file", action="store_true")
    args = parser.parse_args()
    if args.scale <= 0:
        sys.exit("make_corpus.py: --scale must be above 0")
    pools = Pools(args.seed)
    makers = {"text": make_text, "zip": make_zip, "small": make_small, "mixed": make_mixed}
    for index, name in enumerate(["text", "zip", "small", "mixed"]):
        if name in args.only.split(","):
            # Each corpus has its own generator, so one can be made without the others.
            makers[name](pools, os.path.join(args.dest, name), args.scale, random.Random(args.seed * 10 + index))
    if args.big_file:
        make_big(os.path.join(args.dest, "big.bin"), args.scale)


if __name__ == "__main__":
    main()
