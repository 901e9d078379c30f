#!/usr/bin/env python3
"""Builds two-players.pls, the expected player-search file for two staff records.

The bytes are laid out here field by field from the .pls format, independently of the
program's writer. The first staff record has identity bytes 0x10 + i, the second 0x80 + i
(i = 0..23). Run from any directory; the file is written next to this script.
"""

import os
import struct

SIGNATURE = bytes([0x9E, 0x4A, 0x02, 0x00, 0x01])
PLAYER_SEARCH = 0x04

CLOSING_BLOCK_ROWS = [
    "81 00 14 94 84 A8 AA 44 10 00 00 00 00 00 00 00",
    "00 00 80 00 00 00 00 00 FF FF FF FF FF 01 FF FF",
    "FF FF FF 00 05 01 01 01 01 01 01 01 01 01 01 01",
    "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01",
    "01 01 01 01 14 14 14 14 14 14 14 14 14 14 14 14",
    "14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14",
    "14 14 14 00 00 01 01 01 01 01 01 01 01 01 01 01",
    "01 14 14 14 14 14 14 14 14 14 14 14 14 00 00 00",
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
    "00 01 00 00 00 00 01 00 00 FF FF 00 00 00 00 01",
    "00 01 FF FF FF FF F2 FF FF F2",
]


def closing_block():
    block = bytes.fromhex(" ".join(CLOSING_BLOCK_ROWS))
    assert len(block) == 186
    return block


def entry(identity):
    assert len(identity) == 24
    slices = [identity[4:8], identity[8:12], identity[12:16], identity[0:4], identity[16:24]]
    return b"".join(slices) + bytes(20)


def search_file(kind, identities):
    out = SIGNATURE + bytes([kind])
    out += b"Player Search" + bytes(2 * 44)
    out += b"Tamblewick" + bytes(2 * 121)
    out += bytes([0x44, 0x83, 0x01, 0x00, 0xF4, 0x01, 0x00, 0x00])
    out += struct.pack("<I", len(identities))
    for identity in identities:
        out += entry(identity)
    out += closing_block()
    assert len(out) == 557 + 44 * len(identities)
    return out


def main():
    first = bytes(0x10 + i for i in range(24))
    second = bytes(0x80 + i for i in range(24))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "two-players.pls")
    with open(path, "wb") as f:
        f.write(search_file(PLAYER_SEARCH, [first, second]))


if __name__ == "__main__":
    main()
