#!/usr/bin/env python3
"""Writes parser-python/parser.prs: a parser file laid out byte by byte with struct, independent of
Qt's own stream code, so that the program's reader is checked against the format itself.

Run from this folder: python3 make_parser_fixture.py
The test tst_parserset builds the same set with its writer and expects both to read alike."""

import os
import struct


def text(s):
    """A serialised string: byte length (big-endian), then UTF-16BE code units; None is null."""
    if s is None:
        return struct.pack('>I', 0xFFFFFFFF)
    data = s.encode('utf-16-be')
    return struct.pack('>I', len(data)) + data


def text_list(items):
    return struct.pack('>I', len(items)) + b''.join(text(s) for s in items)


PARSERS = [
    ('Init', ['var fields = [];', '']),
    ('ParserXml', ["if (PTools.nameXml(0) == 'Title') PTools.addData('title', PTools.currentData);",
                   "PTools.addData(PTools.nameXml(0), PTools.currentData);"]),
    ('Colnect', []),
    ('Marken \u00fc\u00df \U0001F4EE', ['// Gr\u00fc\u00dfe']),
]


def main():
    out = struct.pack('>II', 0x00707273, 2)
    out += text('2026.12.1') + text(None)
    out += struct.pack('>I', len(PARSERS))
    for name, scripts in PARSERS:
        out += text(name) + text_list(scripts)
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'parser-python')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'parser.prs'), 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
