#include "workbook/io/crypto/EncryptedPackage.h"

#include "workbook/core/Convert.h"
#include "workbook/core/Messages.h"
#include "workbook/io/ole/CompoundDocument.h"
#include "workbook/io/xml/XmlReader.h"

#include <algorithm>

namespace kestrow {

namespace {

constexpr char16_t kEncryptionInfo[] = u"EncryptionInfo";
constexpr char16_t kEncryptedPackage[] = u"EncryptedPackage";
// Salt size, salt (16 bytes as the fixed offsets presume), verifier, hash
// size and verifier hash.
constexpr int64_t kMinVerifierSize = 72;
constexpr int64_t kMinStandardHeaderSize = 20;

[[noreturn]] void NotSupported() { XlsMessages::ThrowException(XlsErr::EncryptionNotSupported); }

// count bytes of the selected stream; a count beyond what the entry claims
// is left raises the compound document's end-of-stream error, and one beyond
// what its sectors hold ends in the chain's error, before either sizes a
// buffer.
TBytes ReadBytes(TOle2File& ole, int64_t count) { return ole.ReadBytes(count); }

uint32_t ReadU32(TOle2File& ole) { return static_cast<uint32_t>(BitOps::GetCardinal(ReadBytes(ole, 4), 0)); }

TCipherAlgorithm GetStandardEncAlg(uint32_t algorithmId) {
  switch (algorithmId) {
    case 0x660E: return TCipherAlgorithm::AES128;
    case 0x660F: return TCipherAlgorithm::AES192;
    case 0x6610: return TCipherAlgorithm::AES256;
    default: XlsMessages::ThrowException(XlsErr::FileFormatNotSupported);
  }
}

// Whether the default password opens the file. Deriving its key starts with
// a SHA-1 of salt and password, which only the provider can give.
void CheckPassword(TEncryptionData& encryptionData, const TEncryptionParameters& parameters, const TEncryptionKey& key) {
  (void)parameters;
  (void)key;
  encryptionData.EncryptionFactory();
  NotSupported();  // a provider would derive the key and try the verifier here
}

void ReadStandardEncryptionInfo(TOle2File& ole, TEncryptionData& encryptionData) {
  const uint32_t headerSize = ReadU32(ole);
  const TBytes header = ReadBytes(ole, headerSize);
  if (static_cast<int64_t>(header.size()) < kMinStandardHeaderSize) NotSupported();
  TEncryptionParameters parameters;
  parameters.Algorithm = GetStandardEncAlg(static_cast<uint32_t>(BitOps::GetCardinal(header, 8)));
  parameters.ChainingMode = TChainingMode::ECB;
  const auto keyBits = static_cast<uint32_t>(BitOps::GetCardinal(header, 16));

  // The verifier: only its fixed fields and the salt are read.
  const int64_t verifierSize = ole.Get_Length() - ole.Get_Position();
  if (verifierSize < kMinVerifierSize) NotSupported();
  const int64_t saltSize = ReadU32(ole);
  if (saltSize > verifierSize - 4) NotSupported();
  TEncryptionKey key;
  key.KeySizeInBytes = static_cast<int32_t>(keyBits / 8);
  key.HashAlgorithm = u"SHA1";
  key.Salt = ReadBytes(ole, saltSize);
  CheckPassword(encryptionData, parameters, key);
}

int32_t IntAttribute(TXmlReader& reader, const UString& name) { return Convert::ToInt32(reader.GetAttribute(name)); }

void ReadAgileCipherParams(TXmlReader& reader, TEncryptionData& encryptionData) {
  TEncryptionKey key;
  const int32_t saltSize = IntAttribute(reader, u"saltSize");
  key.BlockSize = IntAttribute(reader, u"blockSize");
  if (key.BlockSize != 16) NotSupported();
  const int32_t keyBits = IntAttribute(reader, u"keyBits");
  TEncryptionParameters parameters;
  switch (keyBits) {
    case 128: parameters.Algorithm = TCipherAlgorithm::AES128; break;
    case 192: parameters.Algorithm = TCipherAlgorithm::AES192; break;
    case 256: parameters.Algorithm = TCipherAlgorithm::AES256; break;
    default: NotSupported();
  }
  key.KeySizeInBytes = keyBits / 8;
  if (reader.GetAttribute(u"cipherAlgorithm") != u"AES") NotSupported();
  const UString chaining = reader.GetAttribute(u"cipherChaining");
  if (chaining == u"ChainingModeCBC") parameters.ChainingMode = TChainingMode::CBC;
  else if (chaining == u"ChainingModeCFB") parameters.ChainingMode = TChainingMode::CFB;
  else NotSupported();
  key.HashAlgorithm = reader.GetAttribute(u"hashAlgorithm");
  if (key.HashAlgorithm != u"SHA1" && key.HashAlgorithm != u"SHA-1" && key.HashAlgorithm != u"SHA256" &&
      key.HashAlgorithm != u"SHA512")
    NotSupported();
  // The salt is Base64 text, decoded by the provider.
  (void)saltSize;
  encryptionData.EncryptionFactory();
  NotSupported();
}

void ReadAgileEncryptionInfo(TOle2File& ole, TEncryptionData& encryptionData) {
  auto descriptor = TMemoryStream_Create(ReadBytes(ole, ole.Get_Length() - ole.Get_Position()));
  TXmlReader reader(*descriptor);
  if (!reader.Read() || reader.FIsEndElement || reader.FLocalName != u"encryption") XmlMessages::Raise(XmlErr::InvalidXml);
  // The element after the root: keyData in a well-formed descriptor.
  if (!reader.Read()) XmlMessages::Raise(XmlErr::InvalidXml);
  ReadAgileCipherParams(reader, encryptionData);
}

}  // namespace

bool EncryptedDocReader::IsValidFile(TStream& stream) {
  std::unique_ptr<TOle2File> ole = TOle2File::Create(stream, true);
  if (ole->NotOle2()) return false;
  return ole->SelectStream(kEncryptionInfo, true) && ole->SelectStream(kEncryptedPackage, true);
}

std::unique_ptr<TStream> EncryptedDocReader::Decrypt(TStream& stream, TEncryptionData& encryptionData) {
  TOle2File ole(stream, false);
  ole.SelectStream(kEncryptionInfo);
  const TBytes version = ReadBytes(ole, 8);
  const uint16_t major = BitOps::GetWord(version, 0);
  const uint16_t minor = BitOps::GetWord(version, 2);
  const auto flags = static_cast<uint32_t>(BitOps::GetCardinal(version, 4));
  if ((major == 3 || major == 4) && minor == 2) {
    if (flags == 0x10) NotSupported();
    ReadStandardEncryptionInfo(ole, encryptionData);
  } else if (major == 4 && minor == 4 && flags == 0x40) {
    ReadAgileEncryptionInfo(ole, encryptionData);
  } else {
    NotSupported();
  }
  return nullptr;  // not reached: without a provider nothing is decrypted
}

}  // namespace kestrow
