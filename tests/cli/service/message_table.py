#!/usr/bin/env python3
"""Prints the message table of a Windows program, which the Event Log shows its events
with: one line per message, "ID LANGUAGE TEXT" (the text with its line break as \\r\\n).

Usage: message_table.py PROGRAM.exe
"""
import struct
import sys

import pefile

RT_MESSAGETABLE = 11

pe = pefile.PE(sys.argv[1])
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id != RT_MESSAGETABLE:
        continue
    for name in kind.directory.entries:
        for language in name.directory.entries:
            entry = language.data.struct
            data = pe.get_data(entry.OffsetToData, entry.Size)
            (blocks,) = struct.unpack_from("<I", data, 0)
            for block in range(blocks):
                low, high, offset = struct.unpack_from("<III", data, 4 + 12 * block)
                for message in range(low, high + 1):
                    length, flags = struct.unpack_from("<HH", data, offset)
                    raw = data[offset + 4 : offset + length]
                    text = raw.decode("utf-16-le" if flags & 1 else "cp1252").rstrip("\0")
                    print(f"{message} {language.id:#06x} {text.encode('unicode_escape').decode()}")
                    offset += length
