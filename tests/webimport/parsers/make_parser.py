#!/usr/bin/env python3
"""Writes parser.prs, the parser file of the local test catalogue, from the scripts beside it.

Each script is a file "<parser>-<number>.js" (UTF-8); the parsers go into the file in the order
of PARSERS, each with its scripts numbered from 0 without a gap. The file is a Qt data stream of
version 12: magic 0x00707273, format 2, the version text, the header text, the parser count,
then each parser's name and its list of scripts (texts as a big-endian byte length and UTF-16BE).

    python3 make_parser.py           writes parser.prs beside this file
    python3 make_parser.py --check   writes it into a temporary folder and says whether it is
                                     the same, byte for byte, as the parser.prs committed here

Python's standard library only; the output depends on nothing but the scripts.
"""

import os
import re
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = 'parser.prs'
MAGIC = 0x00707273
FORMAT = 2
# Fixed width, so that comparing two version texts as texts compares them as dates.
VERSION = '2026.12.01'
HEADER = 'Zentari test catalogue'
PARSERS = ['Init', 'Colnect']
SCRIPT_NAME = re.compile(r'^(?P<parser>[A-Za-z]+)-(?P<number>[0-9]+)\.js$')


def text(s):
    data = s.encode('utf-16-be')
    return struct.pack('>I', len(data)) + data


def text_list(items):
    return struct.pack('>I', len(items)) + b''.join(text(s) for s in items)


def read_scripts(folder):
    """The scripts of each parser, by number; an error for a gap or a parser not in PARSERS."""
    found = {}
    for name in sorted(os.listdir(folder)):
        match = SCRIPT_NAME.match(name)
        if not match:
            continue
        parser = match.group('parser')
        if parser not in PARSERS:
            raise ValueError('%s: the parser %s is not one of %s' % (name, parser, ', '.join(PARSERS)))
        with open(os.path.join(folder, name), 'rb') as f:
            found.setdefault(parser, {})[int(match.group('number'))] = f.read().decode('utf-8')
    scripts = {}
    for parser in PARSERS:
        numbered = found.get(parser, {})
        if sorted(numbered) != list(range(len(numbered))):
            raise ValueError('%s: the scripts are not numbered 0 to %d without a gap' % (parser, len(numbered) - 1))
        scripts[parser] = [numbered[n] for n in range(len(numbered))]
    return scripts


def parser_file(scripts):
    out = struct.pack('>II', MAGIC, FORMAT) + text(VERSION) + text(HEADER)
    out += struct.pack('>I', len(PARSERS))
    for parser in PARSERS:
        out += text(parser) + text_list(scripts[parser])
    return out


def write(folder):
    path = os.path.join(folder, OUTPUT)
    with open(path, 'wb') as f:
        f.write(parser_file(read_scripts(HERE)))
    return path


def main(argv):
    if argv[1:] == ['--check']:
        with tempfile.TemporaryDirectory() as folder:
            with open(write(folder), 'rb') as f:
                made = f.read()
        with open(os.path.join(HERE, OUTPUT), 'rb') as f:
            committed = f.read()
        if made != committed:
            print('%s differs from what make_parser.py writes now (%d bytes against %d): run it and commit the result'
                  % (os.path.join(HERE, OUTPUT), len(committed), len(made)))
            return 1
        print('%s is what make_parser.py writes (%d bytes)' % (OUTPUT, len(made)))
        return 0
    if len(argv) > 1:
        print('usage: make_parser.py [--check]')
        return 2
    print(write(HERE))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
