#!/usr/bin/env python3
"""Writes cp1252.txt: for every byte 0x00..0xFF, the Unicode code point that
Python's cp1252 codec decodes it to, as two hexadecimal fields per line
("BYTE CODEPOINT"). The five bytes the code page leaves undefined, which the
codec refuses, are written as "-" (the control socket decodes them as '_').

    python3 make_cp1252_table.py > cp1252.txt
"""
import sys

for byte in range(256):
    try:
        text = bytes([byte]).decode("cp1252")
        sys.stdout.write("%02X %04X\n" % (byte, ord(text)))
    except UnicodeDecodeError:
        sys.stdout.write("%02X -\n" % byte)
