// Password-protected ".xlsx" and ".xlsm" files: not a zip package on disk
// but a compound document with an "EncryptionInfo" stream (the encryption
// descriptor) and an "EncryptedPackage" stream (the encrypted zip), in
// standard encryption (a binary descriptor, AES in ECB mode) or agile
// encryption (an XML descriptor).
//
//   if (EncryptedDocReader::IsValidFile(stream)) {
//     stream.SetPosition(start);
//     auto package = EncryptedDocReader::Decrypt(stream, encryptionData);
//   }
//
// Both kinds need the cryptographic provider (hashes, Base64, AES) that this
// program does not have, so Decrypt checks the descriptor and then fails:
// with XlsErr 0x36 for a method it could never read, with the unsupported
// file format text for a standard algorithm that is not AES, and with the
// missing provider's failure (kNoEncryptionFactoryMessage) for every package
// it could read with one. "EncryptedPackage" is never read.
#pragma once

#include "platform/UString.h"
#include "workbook/core/Strings.h"
#include "workbook/core/Streams.h"
#include "workbook/io/crypto/Protection.h"

#include <cstdint>
#include <memory>

namespace kestrow {

enum class TCipherAlgorithm { AES128, AES192, AES256 };
enum class TChainingMode { ECB, CBC, CFB };

// The cipher a descriptor asks for.
struct TEncryptionParameters {
  TCipherAlgorithm Algorithm = TCipherAlgorithm::AES128;
  TChainingMode ChainingMode = TChainingMode::ECB;
};

// What a descriptor says about the key to derive.
struct TEncryptionKey {
  int32_t BlockSize = 16;
  int32_t KeySizeInBytes = 16;
  UString HashAlgorithm = u"SHA1";
  TBytes Salt;
};

struct EncryptedDocReader {
  // Whether the stream is a compound document holding both an
  // "EncryptionInfo" and an "EncryptedPackage" stream. Never raises for a
  // stream that is not a compound document; the caller puts the stream back
  // where it wants it.
  static bool IsValidFile(TStream& stream);

  // The decrypted package. In this program it always raises (see above);
  // a descriptor shorter than the sizes it announces raises XlsErr 0xD.
  static std::unique_ptr<TStream> Decrypt(TStream& stream, TEncryptionData& encryptionData);
};

}  // namespace kestrow
