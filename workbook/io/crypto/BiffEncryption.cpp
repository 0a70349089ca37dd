#include "workbook/io/crypto/BiffEncryption.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {

constexpr size_t kMaxXorPassword = 15;
constexpr size_t kMaxRc4Password = 15;
constexpr size_t kMaxCryptoApiPassword = 255;

// The pad that fills the XOR key sequence after the password's characters
// (the Office document cryptography standard's XOR obfuscation method 1).
constexpr uint8_t kXorPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

inline uint8_t Rotl8(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

void CheckXorLength(const UString& password) {
  if (password.size() > kMaxXorPassword) XlsMessages::ThrowException(XlsErr::PasswordTooLong);
}

const UString& OrDefault(const UString& password, const UString& defaultPassword) {
  return password.empty() ? defaultPassword : password;
}

TBytes Utf16Le(const UString& text) {
  TBytes bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// The range [startIndex, startIndex + count) inside size bytes, and a
// position that is not negative.
void CheckDecodeRange(size_t size, int64_t startIndex, int64_t count, int64_t streamPos) {
  const auto n = static_cast<int64_t>(size);
  if (startIndex < 0 || count < 0 || streamPos < 0 || startIndex > n || count > n - startIndex)
    throw EArgumentOutOfRangeException();
}

uint32_t Dword(TByteView body, size_t at) {
  return static_cast<uint32_t>(body[at]) | (static_cast<uint32_t>(body[at + 1]) << 8) |
         (static_cast<uint32_t>(body[at + 2]) << 16) | (static_cast<uint32_t>(body[at + 3]) << 24);
}

[[noreturn]] void NotSupported() { XlsMessages::ThrowException(XlsErr::EncryptionNotSupported); }

}  // namespace

// ---- XOR obfuscation

TXorEncryption::TXorEncryption(uint16_t key, uint16_t verifier, const UString& password,
                               const UString& defaultPassword)
    : FKey(key),
      FVerifier(verifier),
      FDefaultPassword(defaultPassword),
      FKeySeq(CalcKeySeq(key, OrDefault(password, defaultPassword))) {}

uint16_t TXorEncryption::CalcHash(const UString& password) {
  CheckXorLength(password);
  uint16_t verifier = 0;
  for (size_t i = 0; i < password.size(); ++i) {
    const uint32_t r = static_cast<uint32_t>(password[i]) << (i + 1);
    verifier ^= static_cast<uint16_t>((r & 0x7FFF) | (r >> 15));
  }
  return static_cast<uint16_t>(verifier ^ password.size() ^ 0xCE4B);
}

uint16_t TXorEncryption::CalcKey(const UString& password) {
  CheckXorLength(password);
  // Two 16-bit feedback registers stepped once per bit, last character
  // first; the first one's states are the key's terms, the second one's end
  // state its base.
  auto step = [](uint16_t r) {
    r = static_cast<uint16_t>((r << 1) | (r >> 15));
    if (r & 1) r ^= 0x1020;
    return r;
  };
  uint16_t terms = 0x8000;
  uint16_t base = 0xFFFF;
  uint16_t key = 0;
  for (size_t i = password.size(); i-- > 0;) {
    unsigned bits = password[i] & 0x7F;
    for (int k = 0; k < 8; ++k) {
      terms = step(terms);
      base = step(base);
      if (bits & 1) key ^= terms;
      bits >>= 1;
    }
  }
  return static_cast<uint16_t>(key ^ base);
}

std::array<uint8_t, 16> TXorEncryption::CalcKeySeq(uint16_t key, const UString& password) {
  CheckXorLength(password);
  std::array<uint8_t, 16> seq{};
  for (size_t i = 0; i < seq.size(); ++i)
    seq[i] = i < password.size() ? static_cast<uint8_t>(password[i]) : kXorPad[i - password.size()];
  for (size_t i = 0; i < seq.size(); ++i) {
    seq[i] ^= (i % 2 == 0) ? static_cast<uint8_t>(key) : static_cast<uint8_t>(key >> 8);
    seq[i] = Rotl8(seq[i], 2);
  }
  return seq;
}

bool TXorEncryption::CheckHash(const UString& password) {
  const UString& p = OrDefault(password, FDefaultPassword);
  return CalcHash(p) == FVerifier && CalcKey(p) == FKey;
}

void TXorEncryption::DecodeRange(uint8_t* bytes, int64_t count, int64_t firstIndex) const {
  size_t index = static_cast<size_t>(firstIndex & 15);
  for (int64_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(Rotl8(bytes[i], 3) ^ FKeySeq[index]);
    index = (index + 1) & 15;
  }
}

TBytes TXorEncryption::Decode(TByteView data, int64_t startIndex, int64_t streamPos, int64_t count,
                              int64_t recordLength) {
  CheckDecodeRange(data.size(), startIndex, count, streamPos);
  TBytes out(data.size(), 0);
  if (count == 0) return out;
  std::memcpy(out.data() + startIndex, data.data() + startIndex, static_cast<size_t>(count));
  DecodeRange(out.data() + startIndex, count, streamPos + recordLength);
  return out;
}

void TXorEncryption::DecodeInPlace(std::span<uint8_t> body, int64_t streamPos) {
  CheckDecodeRange(body.size(), 0, 0, streamPos);
  const auto size = static_cast<int64_t>(body.size());
  DecodeRange(body.data(), size, streamPos + size);
}

// ---- RC4 block keying

TBytes TRC4EncryptionEngine::Decode(TByteView data, int64_t startIndex, int64_t streamPos, int64_t count,
                                    int64_t /*recordLength*/) {
  CheckDecodeRange(data.size(), startIndex, count, streamPos);
  TBytes out(data.size(), 0);
  if (count == 0) return out;
  std::memcpy(out.data() + startIndex, data.data() + startIndex, static_cast<size_t>(count));
  DecodeRaw(out.data() + startIndex, count, streamPos);
  return out;
}

void TRC4EncryptionEngine::DecodeInPlace(std::span<uint8_t> body, int64_t streamPos) {
  CheckDecodeRange(body.size(), 0, 0, streamPos);
  if (!body.empty()) DecodeRaw(body.data(), static_cast<int64_t>(body.size()), streamPos);
}

void TRC4EncryptionEngine::SkipBytes(int64_t streamPos) {
  const int64_t block = streamPos / kBlockSize;
  int64_t skip;
  if (block != FBlock || streamPos < FReached) {
    // A new block, or a position behind the generator: key the block and
    // advance from its start.
    FBlock = block;
    MakeKey(block);
    skip = streamPos % kBlockSize;
  } else {
    skip = streamPos - FReached;
  }
  FCipher.Skip(skip);
}

void TRC4EncryptionEngine::DecodeRaw(uint8_t* bytes, int64_t count, int64_t streamPos) {
  if (streamPos < 0 || count < 0) throw EArgumentOutOfRangeException();
  SkipBytes(streamPos);
  int64_t pos = streamPos;
  int64_t left = count;
  int64_t done = 0;
  while ((pos + left) / kBlockSize != FBlock) {
    const int64_t chunk = kBlockSize - pos % kBlockSize;
    FCipher.Crypt(bytes + done, chunk);
    done += chunk;
    pos += chunk;
    left -= chunk;
    ++FBlock;
    MakeKey(FBlock);
  }
  FCipher.Crypt(bytes + done, left);
  FReached = streamPos + count;
}

// ---- RC4 with MD5

TStandardEncryption::TStandardEncryption(const TBlock16& salt, const TBlock16& encryptedVerifier,
                                         const TBlock16& encryptedVerifierHash, const UString& defaultPassword)
    : FSalt(salt),
      FEncryptedVerifier(encryptedVerifier),
      FEncryptedVerifierHash(encryptedVerifierHash),
      FDefaultPassword(defaultPassword) {}

void TStandardEncryption::CalcDigest(const UString& password) {
  if (password.size() > kMaxRc4Password) XlsMessages::ThrowException(XlsErr::PasswordTooLong);
  const TMd5Digest h0 = TMd5::Hash(Utf16Le(password));
  uint8_t unit[21];
  std::memcpy(unit, h0.data(), 5);
  std::memcpy(unit + 5, FSalt.data(), 16);
  TMd5 md5;
  for (int i = 0; i < 16; ++i) md5.Update(TByteView(unit, sizeof unit));
  FKeyMaterial = md5.Final();
}

void TStandardEncryption::MakeKey(int64_t block) {
  uint8_t input[9];
  std::memcpy(input, FKeyMaterial.data(), 5);
  const auto b = static_cast<uint32_t>(block);
  for (int i = 0; i < 4; ++i) input[5 + i] = static_cast<uint8_t>(b >> (8 * i));
  const TMd5Digest key = TMd5::Hash(TByteView(input, sizeof input));
  FCipher.PrepareKey(TByteView(key.data(), key.size()));
}

bool TStandardEncryption::CheckHash(const UString& password) {
  CalcDigest(OrDefault(password, FDefaultPassword));
  MakeKey(0);
  uint8_t run[32];
  std::memcpy(run, FEncryptedVerifier.data(), 16);
  std::memcpy(run + 16, FEncryptedVerifierHash.data(), 16);
  FCipher.Crypt(run, sizeof run);
  ResetBlock();
  const TMd5Digest hash = TMd5::Hash(TByteView(run, 16));
  return std::equal(hash.begin(), hash.end(), run + 16);
}

// ---- RC4 CryptoAPI

void TStrongEncryption::CheckSupportedAlgorithm(TByteView body) {
  // Through the key size: the fixed part of the header.
  if (body.size() < 34) NotSupported();
  const uint32_t flags = Dword(body, 14) & 0xFFFF;
  if ((flags & 0x34) != 0x04) NotSupported();  // CryptoAPI, not external, not AES
  if (Dword(body, 22) != 0x6801) NotSupported();  // RC4
  if (Dword(body, 26) != 0x8004) NotSupported();  // SHA-1
}

TStrongEncryption::TStrongEncryption(TByteView body, const TEncryptionData& data) : FData(data) {
  CheckSupportedAlgorithm(body);
  // The header's size counts from offset 14 and holds at least its eight
  // fixed fields; the salt size, salt, verifier, verifier hash size and
  // verifier hash follow it and must all lie inside the record.
  const size_t headerSize = Dword(body, 10) & 0xFFFF;
  if (headerSize < 32) NotSupported();
  const size_t saltSizeAt = 14 + headerSize;
  if (saltSizeAt + 4 > body.size()) NotSupported();
  const size_t saltSize = Dword(body, saltSizeAt);
  if (saltSize != 16) NotSupported();
  const size_t saltAt = saltSizeAt + 4;
  const size_t verifierAt = saltAt + saltSize;
  const size_t hashSizeAt = verifierAt + 16;
  if (hashSizeAt + 4 > body.size()) NotSupported();
  const size_t hashSize = Dword(body, hashSizeAt);
  if (hashSize != 20) NotSupported();
  const size_t hashAt = hashSizeAt + 4;
  if (hashAt + hashSize > body.size()) NotSupported();

  const uint32_t keySize = Dword(body, 30) & 0xFFFF;
  FKeySizeBits = (keySize < 40 || keySize > 128) ? 40 : static_cast<int32_t>(keySize);
  FSalt.assign(body.begin() + saltAt, body.begin() + verifierAt);
  FEncryptedVerifier.assign(body.begin() + verifierAt, body.begin() + hashSizeAt);
  FEncryptedVerifierHash.assign(body.begin() + hashAt, body.begin() + hashAt + hashSize);
}

bool TStrongEncryption::CheckHash(const UString& password) {
  const UString& p = OrDefault(password, FData.Get_DefaultPassword());
  if (p.empty()) XlsMessages::ThrowException(XlsErr::InvalidPassword);
  if (p.size() > kMaxCryptoApiPassword) XlsMessages::ThrowException(XlsErr::PasswordTooLong);
  // The key derivation starts with SHA-1 over the salt and the password,
  // which only the provider computes.
  (void)FData.EncryptionFactory();
  NotSupported();
}

void TStrongEncryption::MakeKey(int64_t /*block*/) { NotSupported(); }

}  // namespace kestrow
