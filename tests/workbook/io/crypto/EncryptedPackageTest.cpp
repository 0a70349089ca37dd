#include "workbook/io/crypto/EncryptedPackage.h"

#include "tests/support/HostileWorkbooks.h"
#include "tests/workbook/io/ole/CompoundBuilder.h"
#include "tests/workbook/io/zip/ZipBuilder.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrow {
namespace {

using testing::Bytes;
using testing::TCompoundBuilder;

std::string Outcome(const std::function<void()>& f) {
  try {
    f();
    return "ok";
  } catch (const EDazaDudXlsAdapterException& e) {
    return "xls " + std::to_string(e.ErrorCode);
  } catch (const EConvertError&) {
    return "convert";
  } catch (const Exception& e) {
    return ToUtf8(e.Message);
  }
}

const std::string kNoProvider = ToUtf8(kNoEncryptionFactoryMessage);
const std::string kNotSupported = "xls 54";      // 0x36
const std::string kFormatNotSupported = "xls 65";  // 0x41

Bytes Version(uint16_t major, uint16_t minor, uint32_t flags) {
  Bytes b;
  testing::Append16(b, major);
  testing::Append16(b, minor);
  testing::Append32(b, flags);
  return b;
}

// A standard descriptor: header of headerSize bytes naming the algorithm and
// a 128-bit key, then a verifier of verifierSize bytes with a 16-byte salt.
Bytes Standard(uint16_t major, uint16_t minor, uint32_t flags, uint32_t algorithm, uint32_t headerSize = 32,
               size_t verifierSize = 72) {
  Bytes b = Version(major, minor, flags);
  testing::Append32(b, headerSize);
  Bytes header(std::max<uint32_t>(headerSize, 20), 0);
  testing::Put32(header, 8, algorithm);
  testing::Put32(header, 16, 128);
  header.resize(headerSize);
  testing::Append(b, header);
  Bytes verifier(verifierSize, 0x5A);
  if (verifierSize >= 4) testing::Put32(verifier, 0, 16);
  testing::Append(b, verifier);
  return b;
}

Bytes HeaderSizeOnly(uint32_t headerSize) {
  Bytes b = Version(4, 2, 0x24);
  testing::Append32(b, headerSize);
  b.resize(b.size() + 100, 1);
  return b;
}

Bytes operator+(Bytes b, const std::string& text) {
  testing::Append(b, testing::Text(text));
  return b;
}

Bytes Agile(const std::string& keyData, const std::string& root = "encryption") {
  Bytes b = Version(4, 4, 0x40);
  testing::Append(b, testing::Text("<?xml version=\"1.0\"?>\r\n<" + root + " xmlns=\"x\">" + keyData + "</" + root + ">"));
  return b;
}

std::string KeyData(const std::string& cipher = "AES", const std::string& chaining = "ChainingModeCBC",
                    const std::string& hash = "SHA512", const std::string& blockSize = "16",
                    const std::string& keyBits = "256") {
  return "<keyData saltSize=\"16\" blockSize=\"" + blockSize + "\" keyBits=\"" + keyBits + "\" hashSize=\"64\" cipherAlgorithm=\"" +
         cipher + "\" cipherChaining=\"" + chaining + "\" hashAlgorithm=\"" + hash +
         "\" saltValue=\"AAAAAAAAAAAAAAAAAAAAAA==\"/>";
}

Bytes Package(const Bytes& info, bool withPackage = true) {
  TCompoundBuilder b;
  b.Stream(u"EncryptionInfo", info);
  if (withPackage) b.Stream(u"EncryptedPackage", Bytes(600, 3));
  return b.Build().bytes;
}

TEST(EncryptedPackage, RecognisedByItsTwoStreams) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"both streams", Package(Standard(4, 2, 0x24, 0x660E)), true},
      {"names in another case", TCompoundBuilder().Stream(u"encryptioninfo", Bytes(8)).Stream(u"ENCRYPTEDPACKAGE", Bytes(8)).Build().bytes, true},
      {"no EncryptedPackage", Package(Standard(4, 2, 0x24, 0x660E), false), false},
      {"no EncryptionInfo", TCompoundBuilder().Stream(u"EncryptedPackage", Bytes(8)).Build().bytes, false},
      {"a zip package", testing::TZipBuilder().Stored("a", Bytes(3)).Build().bytes, false},
      {"nothing", Bytes(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto stream = TMemoryStream_Create(c.bytes);
    EXPECT_EQ(EncryptedDocReader::IsValidFile(*stream), c.valid);
  }
}

TEST(EncryptedPackage, DescriptorsEndInTheFailureTheirMethodCalls) {
  struct Case {
    const char* what;
    Bytes info;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"standard 3.2 AES-128", Standard(3, 2, 0x24, 0x660E), kNoProvider},
      {"standard 4.2 AES-192", Standard(4, 2, 0x24, 0x660F), kNoProvider},
      {"standard 4.2 AES-256", Standard(4, 2, 0x24, 0x6610), kNoProvider},
      {"standard RC4 id", Standard(4, 2, 0x24, 0x6801), kFormatNotSupported},
      {"standard, external flag", Standard(4, 2, 0x10, 0x660E), kNotSupported},
      {"standard, header past the stream", HeaderSizeOnly(5000), "xls 13"},
      {"standard, header without its fields", Standard(4, 2, 0x24, 0x660E, 12), kNotSupported},
      {"standard, verifier too short", Standard(4, 2, 0x24, 0x660E, 32, 71), kNotSupported},
      {"version 2.2", Standard(2, 2, 0x24, 0x660E), kNotSupported},
      {"extensible 3.3", Standard(3, 3, 0x24, 0x660E), kNotSupported},
      {"extensible 4.3", Standard(4, 3, 0x24, 0x660E), kNotSupported},
      {"agile with other flags", Version(4, 4, 0x24), kNotSupported},
      {"shorter than its version", Bytes(5, 0), "xls 13"},
      {"agile", Agile(KeyData()), kNoProvider},
      {"agile SHA-1, CFB, 128 bits", Agile(KeyData("AES", "ChainingModeCFB", "SHA-1", "16", "128")), kNoProvider},
      {"agile, cipher in lower case", Agile(KeyData("aes")), kNotSupported},
      {"agile, chaining", Agile(KeyData("AES", "ChainingModeECB")), kNotSupported},
      {"agile, hash", Agile(KeyData("AES", "ChainingModeCBC", "MD5")), kNotSupported},
      {"agile, block size", Agile(KeyData("AES", "ChainingModeCBC", "SHA1", "8")), kNotSupported},
      {"agile, key bits", Agile(KeyData("AES", "ChainingModeCBC", "SHA1", "16", "512")), kNotSupported},
      {"agile, key bits not a number", Agile(KeyData("AES", "ChainingModeCBC", "SHA1", "16", "many")), "convert"},
      {"agile, no attributes", Agile("<keyData/>"), "convert"},
      {"agile, other root", Agile(KeyData(), "encryptionInfo"), "Invalid XML file."},
      {"agile, end tag after the root", Agile("", "encryption"), "convert"},
      {"agile, nothing after the root", Version(4, 4, 0x40) + "<encryption/>", "Invalid XML file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto stream = TMemoryStream_Create(Package(c.info));
    TEncryptionData data(nullptr);
    EXPECT_EQ(Outcome([&] { EncryptedDocReader::Decrypt(*stream, data); }), c.outcome);
  }
}

TEST(EncryptedPackage, ClaimedSizesBeyondTheFileEndInAnErrorBeforeAnyBufferIsSized) {
  namespace hostile = testing::hostile;
  struct Case {
    const char* what;
    Bytes file;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"agile descriptor in an entry claiming 4 GB", hostile::ClaimedAgileInfo(0xFFFFFFF0u), "Index out of bounds"},
      {"agile descriptor, claim just past its sectors", hostile::ClaimedAgileInfo(9216 + 512, 9000),
       "Index out of bounds"},
      {"standard header of 3 GB in an entry claiming 4 GB", hostile::ClaimedStandardHeader(0xC0000000u, 0xFFFFFFF0u),
       "Index out of bounds"},
      {"standard header of 3 GB in a true entry", hostile::ClaimedStandardHeader(0xC0000000u, 5012), "xls 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto stream = TMemoryStream_Create(c.file);
    TEncryptionData data(nullptr);
    EXPECT_EQ(Outcome([&] { EncryptedDocReader::Decrypt(*stream, data); }), c.outcome);
  }
}

}  // namespace
}  // namespace kestrow
