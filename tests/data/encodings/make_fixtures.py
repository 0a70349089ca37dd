#!/usr/bin/env python3
"""Writes the small statement fixtures for the decoder tests.

Python's own codecs make the bytes, so the tests compare the C library's
converters with an independent implementation. Run from this folder.
"""

SAMPLES = {
    # Microsoft's Shift-JIS: the circled digit and the fullwidth tilde exist
    # only in code page 932, not in plain Shift_JIS.
    "cp932.txt": ("cp932", "日付,金額,摘要\r\n2024/01/15,-1200,コンビニ ① ～\r\n"),
    "cp1250.txt": ("cp1250", "Data;Kwota;Opis\r\n15.01.2024;-12,50;Zażółć gęślą jaźń\r\n"),
    "cp1255.txt": ("cp1255", "תאריך,סכום,תיאור\r\n15/01/2024,-12.50,קפה ₪\r\n"),
    "cp437.txt": ("cp437", "╔══╗ Çüé ░▒▓ ½ £\r\n"),
    "utf16le.txt": ("utf-16-le", "\ufeffDate\tAmount\r\n01/15/2024\t-12.50 Ω 😀\r\n"),
    "utf8bom.txt": ("utf-8", "\ufeffDate,Amount,Payee\n01/15/2024,-12.50,Café €\n"),
}

for name, (codec, text) in SAMPLES.items():
    with open(name, "wb") as f:
        f.write(text.encode(codec))

# Windows-1252's 0x80-0x9F range, including its five undefined bytes.
with open("cp1252.txt", "wb") as f:
    f.write(bytes(range(0x80, 0xA0)) + b"\r\nCaf\xe9\r\n")

# Broken input: a bad UTF-8 byte, a truncated UTF-8 sequence and a lone
# Shift-JIS lead byte before an ASCII character and at the very end.
with open("invalid_utf8.txt", "wb") as f:
    f.write(b"ok \xff x \xe2\x82")
with open("invalid_cp932.txt", "wb") as f:
    f.write(b"a\x81\x20b\x82")
