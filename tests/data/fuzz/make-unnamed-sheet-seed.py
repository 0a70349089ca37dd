#!/usr/bin/env python3
# Writes raw_biff_open_fuzz/crash-unnamed-sheet: a Pocket Excel workbook
# (version 2 records: a one-byte id, then the fixed fields) whose globals
# hold a font and a cell format but no sheet entry, followed by a worksheet
# section with one number cell. Such a file once opened with no sheet
# entries and then failed when its cells were read.
import os
import struct

def w(v):
    return struct.pack("<H", v)

BOF = lambda kind: b"\x09" + w(0x010F) + w(kind)
EOF_ = b"\x0a"
name = "Tahoma"
font = (b"\x31" + w(200) + w(0) + b"\x00\x00" + w(400) + w(0) + b"\x00" * 4 + bytes([len(name)])
        + name.encode("utf-16-le"))
xf = bytearray(22)
xf[10] = 0x20  # alignment
xf[14] = 0xFF  # no fill
number = b"\x03" + w(0) + b"\x00" + w(0) + struct.pack("<d", 7.0)

data = BOF(5) + font + b"\xe0" + bytes(xf) + EOF_ + BOF(0x10) + number + EOF_
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "raw_biff_open_fuzz", "crash-unnamed-sheet"), "wb") as f:
    f.write(data)
