#!/usr/bin/env python3
"""Writes the worst zip for the sort's memory: PAIRS names, each stored twice,
all of them once and then all again (as an archive added to with the same
files), so that every name stays tied with one far from it to the end of
its key.  One-byte stored entries, the ZIP64 end records for the count.

    sort_pairs.py FILE PAIRS
"""
import struct
import sys
import zlib


def main():
    path, pairs = sys.argv[1], int(sys.argv[2])
    crc = zlib.crc32(b"x")
    dos_time, dos_date = 14 << 11 | 7 << 5, 13 << 9 | 6 << 5 | 5
    names = [b"dir%04d/file%07d.txt" % (i // 100, i) for i in range(pairs)] * 2
    offsets = []
    with open(path, "wb") as out:
        at = 0
        for name in names:
            offsets.append(at)
            local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, dos_time, dos_date, crc, 1, 1, len(name), 0)
            out.write(local + name + b"x")
            at += len(local) + len(name) + 1
        central_at = at
        central = bytearray()
        for name, offset in zip(names, offsets):
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, dos_time, dos_date, crc, 1, 1,
                                   len(name), 0, 0, 0, 0, 0, offset)
            central += name
        out.write(central)
        zip64_at = central_at + len(central)
        count = len(names)
        out.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, len(central), central_at))
        out.write(struct.pack("<IIQI", 0x07064B50, 0, zip64_at, 1))
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, len(central), central_at, 0))


if __name__ == "__main__":
    main()
