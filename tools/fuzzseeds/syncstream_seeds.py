#!/usr/bin/env python3
"""Writes the seeds of the sync stream reader's fuzz target (fuzz/corpus/syncstream/).

Each seed is one mode byte (low seven bits: the piece size, 0 for the whole stream; top bit:
the head only) followed by a stream: whole collections with images in subfolders and an empty
file, an old copy's null marker, and the hostile shapes the reader must refuse. Run it again
when the stream moves, then commit the output:
    python3 tools/fuzzseeds/syncstream_seeds.py fuzz/corpus/syncstream
"""
import os
import struct
import sys

MAGIC = 0x73796E63


def u32(v):
    return struct.pack(">I", v)


def text(s):
    b = s.encode("utf-16-be")
    return u32(len(b)) + b


def data(b):
    return u32(len(b)) + b


def head(database, count, name="Stamps.znt"):
    return u32(MAGIC) + text(name) + data(database) + u32(count)


def entries(*pairs):
    return b"".join(text(p) + data(c) for p, c in pairs)


DB = b"\x00\x00\x00\x0c" + bytes(range(40))
COLLECTION = head(DB, 4) + entries(
    ("img0000002a.jpg", b"\xff\xd8\xff\xe0" + b"j" * 30),
    ("a.jpg\\x", b"abc"),
    ("a.jpg\\x\\y", b"\x89PNG" + b"p" * 12),
    ("empty.png", b""),
)

SEEDS = {
    "collection-whole": bytes([0]) + COLLECTION,
    "collection-1": bytes([1]) + COLLECTION,
    "collection-3": bytes([3]) + COLLECTION,
    "collection-4": bytes([4]) + COLLECTION,
    "collection-17": bytes([17]) + COLLECTION,
    "head-only": bytes([0x80]) + COLLECTION,
    "head-only-5": bytes([0x85]) + COLLECTION,
    "no-images": bytes([0]) + head(DB, 0),
    "null-marker": bytes([0]) + head(DB, 2) + text("old.png") + u32(0xFFFFFFFF) + entries(("b.jpg", b"b")),
    "huge-count": bytes([2]) + head(DB, 0xFFFFFFFF) + entries(("a.jpg", b"one")),
    "parent-path": bytes([0]) + head(DB, 1) + entries(("a.jpg\\..\\..", b"evil")),
    "slash-path": bytes([0]) + head(DB, 1) + entries(("../evil.jpg", b"evil")),
    "odd-length": bytes([0]) + head(DB, 1) + u32(3) + b"abc" + data(b"x"),
    "deep": bytes([7]) + head(DB, 2) + entries(("a.jpg\\q\\r\\s\\t", b"deep"), ("b.jpg\\q\\r", b"b")),
    "truncated": bytes([0]) + COLLECTION[:-7],
    "wrong-magic": bytes([0]) + u32(0x73796E64) + text("x"),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/syncstream"
    os.makedirs(out, exist_ok=True)
    for name, seed in SEEDS.items():
        with open(os.path.join(out, name + ".sync"), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
