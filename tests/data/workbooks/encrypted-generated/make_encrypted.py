#!/usr/bin/env python3
"""Writes the small BIFF8 record streams of this folder.

Each scheme has a plain stream (NAME.plain.bin, with its FILEPASS record in
place) and the same stream encrypted under a password: the standard default
one (NAME-default.bin) and another (NAME-secret.bin, password "secret").
cryptoapi.bin carries an RC4 CryptoAPI FILEPASS header.

The encryption here follows the published Office document cryptography
description (XOR obfuscation method 1 with its key tables, RC4 with an MD5
key per 1024-byte block), written apart from the program's decryption so
that each checks the other. Run it from anywhere; it writes next to itself.
"""

import hashlib
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PASSWORD = "VelvetSweatshop"
OTHER_PASSWORD = "secret"

BOF, EOF, FILEPASS, INTERFACEHDR, BOUNDSHEET, CONTINUE = 0x0809, 0x000A, 0x002F, 0x00E1, 0x0085, 0x003C


# ---- the plain stream

class Stream:
    def __init__(self):
        self.data = bytearray()
        self.records = []  # (id, body position, size)

    def record(self, rid, body):
        self.data += struct.pack("<HH", rid, len(body))
        self.records.append((rid, len(self.data), len(body)))
        self.data += body

    def pad_to(self, rid, body_end):
        """A filler record whose body ends at stream position body_end."""
        size = body_end - (len(self.data) + 4)
        assert 0 <= size <= 8224, size
        self.record(rid, bytes((i * 7 + 3) & 0xFF for i in range(size)))


def bof(kind):
    return struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0x000080C9, 0x00000206)


def short_string(text):
    return struct.pack("<BB", len(text), 0) + text.encode("latin-1")


def sst_string(text):
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1")


def plain_stream(filepass):
    s = Stream()
    s.record(BOF, bof(0x0005))
    s.record(FILEPASS, filepass)
    s.record(INTERFACEHDR, struct.pack("<H", 0x04B0))
    s.record(0x00C1, b"\x00\x00")  # MMS
    s.record(0x00E2, b"")  # INTERFACEEND
    s.record(0x005C, b"\x07\x00\x00Kestrow" + b" " * 102)  # WRITEACCESS
    s.record(0x0042, struct.pack("<H", 0x04B0))  # CODEPAGE
    s.record(0x003D, struct.pack("<HHHHHHHHH", 0x0168, 0x001E, 0x3A80, 0x21D0, 0x0038, 0, 0, 1, 0x0258))  # WINDOW1
    sheets = []
    for name in ("Alpha", "Beta"):
        sheets.append(len(s.data) + 4)
        s.record(BOUNDSHEET, struct.pack("<IBB", 0, 0, 0) + short_string(name))
    # A shared-string table whose body runs over the first 1024-byte block
    # boundary, with a CONTINUE record that runs over the second.
    texts = ["Text number %03d of the table" % i for i in range(60)]
    first = b"".join(sst_string(t) for t in texts[:40])
    s.record(0x00FC, struct.pack("<II", 60, 60) + first)
    s.record(CONTINUE, b"".join(sst_string(t) for t in texts[40:]))
    # Data that ends exactly on a block boundary (its last byte at 3071),
    # then a record whose header straddles the next one.
    s.pad_to(0x00EB, 3072)
    s.pad_to(0x00EB, 4096 - 2)
    s.record(0x0022, b"\x00\x00")  # DATEMODE: header at 4094, body at 4098
    s.record(EOF, b"")
    s.record(0x1234, b"stray bytes")  # not a BOF: the walk goes by the sheet offsets
    offsets = []
    for index in range(2):
        offsets.append(len(s.data))
        s.record(BOF, bof(0x0010))
        s.record(0x0200, struct.pack("<IIHHH", 0, 3, 0, 2, 0))  # DIMENSIONS
        s.record(0x0208, struct.pack("<HHHHHHI", 0, 0, 2, 0x00FF, 0, 0, 0x0F0100))  # ROW
        s.record(0x00FD, struct.pack("<HHHI", 0, 0, 15, index))  # LABELSST
        s.record(0x0203, struct.pack("<HHHd", 1, 0, 15, 1.5 + index))  # NUMBER
        if index == 0:
            # A drawing that spans several blocks and continues.
            s.record(0x00EC, bytes((i * 13 + 1) & 0xFF for i in range(3000)))
            s.record(CONTINUE, bytes((i * 5 + 9) & 0xFF for i in range(700)))
        s.record(0x023E, struct.pack("<HHHHHHHI", 0x06B6, 0, 0, 0x40, 0, 0, 0, 0))  # WINDOW2
        s.record(EOF, b"")
    for at, offset in zip(sheets, offsets):
        s.data[at:at + 4] = struct.pack("<I", offset)
    return s


# ---- XOR obfuscation (method 1)

XOR_PAD = [0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00]
INITIAL_CODE = [0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3]
XOR_MATRIX = [
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4]


def xor_key(password):
    raw = [ord(c) & 0xFF for c in password]
    key = INITIAL_CODE[len(raw) - 1]
    element = 0x68
    for ch in reversed(raw):
        for _ in range(7):
            if ch & 0x40:
                key ^= XOR_MATRIX[element]
            ch = (ch << 1) & 0xFF
            element -= 1
    return key


def xor_verifier(password):
    verifier = 0
    for byte in reversed([len(password)] + [ord(c) & 0xFF for c in password]):
        verifier = ((1 if verifier & 0x4000 else 0) | ((verifier << 1) & 0x7FFF)) ^ byte
    return verifier ^ 0xCE4B


def xor_array(password):
    key = xor_key(password)
    raw = [ord(c) & 0xFF for c in password] + XOR_PAD

    def xor_ror(a, b):
        v = a ^ b
        return ((v >> 1) | (v << 7)) & 0xFF

    return [xor_ror(raw[i], (key >> 8) if i % 2 else (key & 0xFF)) for i in range(16)]


def xor_encrypt(plain, password):
    array = xor_array(password)
    out = bytearray(plain.data)
    for rid, pos, size in plain.records[2:]:  # after BOF and FILEPASS
        if rid in (BOF, INTERFACEHDR):
            continue
        index = (pos + size) % 16
        for k in range(size):
            if not (rid == BOUNDSHEET and k < 4):
                v = out[pos + k]
                v = ((v << 5) | (v >> 3)) & 0xFF
                out[pos + k] = v ^ array[index]
            index = (index + 1) % 16
    return bytes(out)


def xor_filepass(password):
    return struct.pack("<HHH", 0, xor_key(password), xor_verifier(password))


# ---- RC4 with MD5

def rc4_stream(key, length):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for _ in range(length):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


SALT = bytes(range(0x10, 0x20))
VERIFIER = bytes((0xA5 ^ (i * 29)) & 0xFF for i in range(16))


def rc4_key_material(password):
    h0 = hashlib.md5(password.encode("utf-16-le")).digest()
    return hashlib.md5((h0[:5] + SALT) * 16).digest()


def rc4_block_key(material, block):
    return hashlib.md5(material[:5] + struct.pack("<I", block)).digest()


def rc4_filepass(password):
    material = rc4_key_material(password)
    run = VERIFIER + hashlib.md5(VERIFIER).digest()
    stream = rc4_stream(rc4_block_key(material, 0), 32)
    encrypted = bytes(a ^ b for a, b in zip(run, stream))
    return struct.pack("<HHH", 1, 1, 1) + SALT + encrypted


def rc4_encrypt(plain, password):
    material = rc4_key_material(password)
    size = len(plain.data)
    keystream = b"".join(rc4_stream(rc4_block_key(material, b), 1024) for b in range((size + 1023) // 1024))
    out = bytearray(plain.data)
    for rid, pos, length in plain.records[2:]:
        if rid in (BOF, INTERFACEHDR):
            continue
        for k in range(length):
            if not (rid == BOUNDSHEET and k < 4):
                out[pos + k] ^= keystream[pos + k]
    return bytes(out)


# ---- RC4 CryptoAPI: only the header matters

def cryptoapi_filepass():
    csp = "Microsoft Enhanced Cryptographic Provider v1.0\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x04, 0, 0x6801, 0x8004, 128, 1, 0, 0) + csp
    return (struct.pack("<HHHI", 1, 4, 2, 0x04) + struct.pack("<I", len(header)) + header +
            struct.pack("<I", 16) + SALT + VERIFIER + struct.pack("<I", 20) + bytes(range(20)))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    # The XOR filepass holds key and verifier of the password, so the plain
    # streams of the two passwords differ in those four bytes.
    for password, suffix in ((DEFAULT_PASSWORD, "default"), (OTHER_PASSWORD, "secret")):
        plain = plain_stream(xor_filepass(password))
        write("xor-%s.plain.bin" % suffix, bytes(plain.data))
        write("xor-%s.bin" % suffix, xor_encrypt(plain, password))
        plain = plain_stream(rc4_filepass(password))
        write("rc4-%s.plain.bin" % suffix, bytes(plain.data))
        write("rc4-%s.bin" % suffix, rc4_encrypt(plain, password))
    write("cryptoapi.bin", bytes(plain_stream(cryptoapi_filepass()).data))


if __name__ == "__main__":
    main()
