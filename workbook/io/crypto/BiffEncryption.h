// The decryption engines of BIFF8 workbooks that a FILEPASS record installs:
// XOR obfuscation, RC4 with an MD5-derived key, and RC4 CryptoAPI, which
// needs a cryptographic provider this program does not have and so only
// checks its header and fails at the password check.
#pragma once

#include "workbook/io/crypto/Md5.h"
#include "workbook/io/crypto/Protection.h"
#include "workbook/io/crypto/Rc4.h"

#include <array>
#include <cstdint>
#include <span>

namespace kestrow {

// Each engine takes the text that an empty password stands for when it is
// made (TEncryptionData::Get_DefaultPassword) and keeps it to itself.

// XOR obfuscation: a 16-byte key sequence made from the password and the
// key, applied from an index that depends on where the record ends.
class TXorEncryption : public TEncryptionEngine {
 public:
  // The key sequence is made from password (the default one when empty);
  // a password of more than 15 characters raises XlsErr 0x35.
  TXorEncryption(uint16_t key, uint16_t verifier, const UString& password, const UString& defaultPassword);

  // True when both the verifier and the key of the password are the stored
  // ones. Longer than 15 characters: XlsErr 0x35.
  bool CheckHash(const UString& password) override;
  TBytes Decode(TByteView data, int64_t startIndex, int64_t streamPos, int64_t count,
                int64_t recordLength) override;
  void DecodeInPlace(std::span<uint8_t> body, int64_t streamPos) override;

  // The password routines; each raises XlsErr 0x35 for more than 15
  // characters. The password is used as it is (no default for empty).
  static uint16_t CalcHash(const UString& password);
  static uint16_t CalcKey(const UString& password);
  static std::array<uint8_t, 16> CalcKeySeq(uint16_t key, const UString& password);

  uint16_t Get_Key() const { return FKey; }
  uint16_t Get_Verifier() const { return FVerifier; }

 private:
  void DecodeRange(uint8_t* bytes, int64_t count, int64_t firstIndex) const;

  uint16_t FKey;
  uint16_t FVerifier;
  UString FDefaultPassword;
  std::array<uint8_t, 16> FKeySeq;
};

// What the RC4 methods share: the stream is cut into 1024-byte blocks from
// position 0, each decrypted by the cipher keyed for its block number; a
// byte at position p uses output byte p mod 1024 of its block's generator,
// whether or not the bytes before it in the block were decoded.
class TRC4EncryptionEngine : public TEncryptionEngine {
 public:
  static constexpr int64_t kBlockSize = 1024;

  // Bad ranges (outside data, negative positions) raise
  // EArgumentOutOfRangeException. The record length is not used.
  TBytes Decode(TByteView data, int64_t startIndex, int64_t streamPos, int64_t count,
                int64_t recordLength) override;
  void DecodeInPlace(std::span<uint8_t> body, int64_t streamPos) override;
  // Decodes count bytes that lie at stream position streamPos. Positions may
  // go backwards: the block is then keyed again and the generator advanced
  // from its start.
  void DecodeRaw(uint8_t* bytes, int64_t count, int64_t streamPos);

  // The block the cipher is keyed for (-1 for none) and the position after
  // the last byte decoded.
  int64_t Get_CurrentBlock() const { return FBlock; }
  int64_t Get_PositionReached() const { return FReached; }

 protected:
  // Keys FCipher for one block.
  virtual void MakeKey(int64_t block) = 0;
  // Forgets the block, so that the next decode keys its own.
  void ResetBlock() {
    FBlock = -1;
    FReached = 0;
  }

  TRc4 FCipher;

 private:
  void SkipBytes(int64_t streamPos);

  int64_t FBlock = -1;
  int64_t FReached = 0;
};

// RC4 with an MD5-derived key (FILEPASS major version 1).
class TStandardEncryption : public TRC4EncryptionEngine {
 public:
  using TBlock16 = std::array<uint8_t, 16>;
  TStandardEncryption(const TBlock16& salt, const TBlock16& encryptedVerifier, const TBlock16& encryptedVerifierHash,
                      const UString& defaultPassword);

  // Derives the key material from the password (the default one when empty)
  // and tells whether it decrypts the verifier to its hash. Longer than 15
  // characters: XlsErr 0x35.
  bool CheckHash(const UString& password) override;

 protected:
  void MakeKey(int64_t block) override;

 private:
  void CalcDigest(const UString& password);

  TBlock16 FSalt;
  TBlock16 FEncryptedVerifier;
  TBlock16 FEncryptedVerifierHash;
  UString FDefaultPassword;
  TMd5Digest FKeyMaterial{};
};

// RC4 CryptoAPI (FILEPASS major version other than 1). Its key derivation
// needs SHA-1 from the cryptographic provider, which this program never
// has: the password check ends with the provider failure.
class TStrongEncryption : public TRC4EncryptionEngine {
 public:
  // Checks the FILEPASS body: every size it states must fit in it and the
  // header must name RC4 with SHA-1 through CryptoAPI, a 16-byte salt and a
  // 20-byte verifier hash; anything else raises XlsErr 0x36. data gives the
  // provider and the default password and must outlive the engine.
  TStrongEncryption(TByteView filePassBody, const TEncryptionData& data);

  // The header checks of the constructor alone (flags, algorithm, hash).
  static void CheckSupportedAlgorithm(TByteView filePassBody);

  // An empty password stands for the default one (empty even then: XlsErr
  // 0x34; more than 255 characters: XlsErr 0x35). Then the SHA-1 of salt
  // and password is asked of the provider: EGeneralException with
  // kNoEncryptionFactoryMessage without one; with one, which offers no hash
  // here, XlsErr 0x36.
  bool CheckHash(const UString& password) override;

  int32_t Get_KeySizeBits() const { return FKeySizeBits; }

 protected:
  // No key can be made without the provider: XlsErr 0x36.
  void MakeKey(int64_t block) override;

 private:
  const TEncryptionData& FData;
  int32_t FKeySizeBits = 40;
  TBytes FSalt;
  TBytes FEncryptedVerifier;
  TBytes FEncryptedVerifierHash;
};

}  // namespace kestrow
