#include "workbook/io/crypto/FilePass.h"

#include "tests/support/TestFiles.h"
#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/crypto/BiffEncryption.h"
#include "workbook/io/ole/CompoundDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {
namespace {

const char kProviderFailure[] = "No encryption factory is assigned. Without it, DazaDud can't read encrypted files.";

std::filesystem::path Workbooks() { return std::filesystem::path(KESTROW_TEST_DATA) / "workbooks"; }

TBytes ReadFile(const std::filesystem::path& p) {
  const std::string s = testing::ReadBytes(p);
  return TBytes(s.begin(), s.end());
}

TBytes Generated(const std::string& name) { return ReadFile(Workbooks() / "encrypted-generated" / name); }

// The "Workbook" stream of a compound document.
TBytes WorkbookStream(const std::string& file) {
  const TBytes bytes = ReadFile(Workbooks() / "encrypted" / file);
  auto stream = TMemoryStream_Create(bytes);
  TOle2File ole(*stream);
  ole.SelectStream(u"Workbook");
  TBytes out(static_cast<size_t>(ole.Get_Length()));
  ole.Read(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// The FILEPASS body of a record stream (empty without one).
TBytes FilePassBody(const TBytes& streamBytes) {
  auto stream = TMemoryStream_Create(streamBytes);
  TBiffRecordReader reader(*stream);
  while (reader.Next())
    if (reader.Id() == BiffId::FilePass) return reader.CopyBody();
  return {};
}

TBytes Decrypt(const TBytes& bytes, TEncryptionData& data) {
  auto stream = TMemoryStream_Create(bytes);
  return DecryptRecordStream(*stream, data);
}

TRecordWalk Walk(const TBytes& bytes) {
  auto stream = TMemoryStream_Create(bytes);
  return WalkRecords(*stream);
}

void ExpectSameWalk(const TRecordWalk& a, const TRecordWalk& b) {
  EXPECT_EQ(a.Records, b.Records);
  EXPECT_EQ(a.Continues, b.Continues);
  EXPECT_EQ(a.Bytes, b.Bytes);
  EXPECT_EQ(a.BofSections, b.BofSections);
  EXPECT_EQ(a.SubstreamTypes, b.SubstreamTypes);
  ASSERT_EQ(a.Sheets.size(), b.Sheets.size());
  for (size_t i = 0; i < a.Sheets.size(); ++i) {
    EXPECT_EQ(a.Sheets[i].Offset, b.Sheets[i].Offset);
    EXPECT_EQ(ToUtf8(a.Sheets[i].Name), ToUtf8(b.Sheets[i].Name));
  }
}

// A protection whose open password (and handler) a case sets.
struct Opening {
  std::optional<UString> password;
  std::optional<UString> handlerAnswer;
};

class Attempt {
 public:
  explicit Attempt(const Opening& o) : FProtection(nullptr) {
    if (o.password) FProtection.Set_OpenPassword(*o.password);
    if (o.handlerAnswer) {
      FProtection.Set_OnPassword([this, answer = *o.handlerAnswer](TOnPasswordEventArgs& args) {
        ++HandlerCalls;
        args.Set_Password(answer);
      });
    }
    // The data copies the open password when it is made.
    FData.emplace(&FProtection);
  }
  TEncryptionData& Data() { return *FData; }
  int HandlerCalls = 0;

 private:
  TProtection FProtection;
  std::optional<TEncryptionData> FData;
};

// ---- the record

TEST(TFilePassRecord, TellsTheMethodFromTypeAndMajorVersion) {
  struct Case {
    TBytes body;
    TEncryptionType type;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0x34, 0x12, 0x78, 0x56}, TEncryptionType::Xor},
      {{0, 0}, TEncryptionType::Xor},
      {{1, 0, 1, 0, 1, 0}, TEncryptionType::Rc4},
      {{2, 0, 1, 0}, TEncryptionType::Rc4},  // any non-zero type with major version 1
      {{1, 0, 2, 0, 2, 0}, TEncryptionType::Rc4CryptoApi},
      {{1, 0, 4, 0, 2, 0}, TEncryptionType::Rc4CryptoApi},
      {{1, 0, 1, 1}, TEncryptionType::Rc4CryptoApi},
  };
  for (const Case& c : cases) EXPECT_EQ(TFilePassRecord(c.body).Get_EncryptionType(), c.type) << c.body.size();
  for (const TBytes& shortBody : {TBytes{}, TBytes{0}, TBytes{1, 0}, TBytes{1, 0, 1}})
    EXPECT_EQ(XlsCode([&] { TFilePassRecord(shortBody).Get_EncryptionType(); }), 0x36) << shortBody.size();
}

// Every length the record states or the method needs is checked against
// the body before anything is read from it.
TEST(TFilePassRecord, ShortOrLyingBodiesAreRefused) {
  TEncryptionData data(nullptr);
  auto code = [&](const TBytes& body) {
    return XlsCode([&] { (void)TFilePassRecord(body).CreateEncryptionEngine(data); });
  };
  const TBytes rc4 = FilePassBody(Generated("rc4-default.bin"));
  const TBytes xorBody = FilePassBody(Generated("xor-default.bin"));
  const TBytes cryptoApi = FilePassBody(Generated("cryptoapi.bin"));
  ASSERT_EQ(rc4.size(), 54u);
  ASSERT_EQ(xorBody.size(), 6u);
  for (const TBytes* whole : {&rc4, &xorBody, &cryptoApi}) {
    EXPECT_EQ(code(*whole), -1);
    for (size_t size = 0; size < whole->size(); ++size)
      EXPECT_EQ(code(TBytes(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(size))), 0x36)
          << size << " of " << whole->size();
  }
  // A CryptoAPI header size that runs past the record.
  TBytes lying = cryptoApi;
  lying[11] = 0x40;
  EXPECT_EQ(code(lying), 0x36);
  // Longer bodies are fine: nothing past the fields is read.
  TBytes longer = rc4;
  longer.resize(200, 0xEE);
  EXPECT_EQ(code(longer), -1);
}

// ---- the FILEPASS step

TEST(LoadFilePass, TriesTheReadPasswordThenTheHandlerOnce) {
  const TBytes xorBody = FilePassBody(Generated("xor-secret.bin"));
  const TBytes rc4Body = FilePassBody(Generated("rc4-secret.bin"));
  struct Case {
    std::string name;
    Opening opening;
    int code;  // -1: opens
    int handlerCalls;
  };
  const std::vector<Case> cases = {
      {"the default password is no match", {}, 0x34, 0},
      {"the read password", {u"secret", std::nullopt}, -1, 0},
      {"the handler's answer", {std::nullopt, u"secret"}, -1, 1},
      {"a wrong answer", {std::nullopt, u"guess"}, 0x34, 1},
      {"an empty answer means the default", {u"guess", u""}, 0x34, 1},
      {"the handler is not asked when the password opens", {u"secret", u"guess"}, -1, 0},
      {"a password too long", {UString(16, u'x'), std::nullopt}, 0x35, 0},
  };
  for (const TBytes* body : {&xorBody, &rc4Body}) {
    for (const Case& c : cases) {
      Attempt attempt(c.opening);
      EXPECT_EQ(XlsCode([&] { LoadFilePass(attempt.Data(), *body); }), c.code) << c.name;
      EXPECT_EQ(attempt.HandlerCalls, c.handlerCalls) << c.name;
      if (c.code == -1) {
        EXPECT_NE(attempt.Data().Get_Engine(), nullptr);
      }
    }
  }
}

TEST(LoadFilePass, ASecondRecordReplacesTheEngine) {
  TEncryptionData data(nullptr);
  LoadFilePass(data, FilePassBody(Generated("xor-default.bin")));
  EXPECT_NE(dynamic_cast<TXorEncryption*>(data.Get_Engine()), nullptr);
  LoadFilePass(data, FilePassBody(Generated("rc4-default.bin")));
  EXPECT_NE(dynamic_cast<TStandardEncryption*>(data.Get_Engine()), nullptr);
}

// ---- which bytes are decrypted

// An engine that adds one to every byte, so what was decoded shows.
class MarkEngine : public TEncryptionEngine {
 public:
  bool CheckHash(const UString&) override { return true; }
  TBytes Decode(TByteView data, int64_t start, int64_t, int64_t count, int64_t) override {
    TBytes out(data.size(), 0);
    for (int64_t i = start; i < start + count; ++i) out[i] = static_cast<uint8_t>(data[i] + 1);
    return out;
  }
};

TEST(DecryptRecordBody, BofAndInterfaceHdrStayAndBoundSheetKeepsItsPosition) {
  struct Case {
    uint16_t id;
    size_t size;
    size_t keptBytes;
  };
  const std::vector<Case> cases = {
      {0x0809, 16, 16}, {0x00E1, 2, 2}, {0x0085, 14, 4}, {0x0085, 3, 3},
      {0x002F, 6, 0},   {0x003C, 9, 0}, {0x0009, 4, 0},  {0x00FC, 20, 0},
  };
  for (const Case& c : cases) {
    MarkEngine engine;
    std::vector<uint8_t> body(c.size, 7);
    DecryptRecordBody(engine, c.id, body, 100);
    for (size_t i = 0; i < c.size; ++i) EXPECT_EQ(body[i], i < c.keptBytes ? 7 : 8) << c.id << " byte " << i;
  }
}

// ---- generated streams

struct StreamCase {
  std::string file;
  std::string plain;
  TEncryptionType type;
  Opening opening;
  int code;  // -1: decrypts to the plain stream
};

const std::vector<StreamCase>& StreamCases() {
  static const std::vector<StreamCase> cases = {
      {"xor-default.bin", "xor-default.plain.bin", TEncryptionType::Xor, {}, -1},
      {"xor-secret.bin", "xor-secret.plain.bin", TEncryptionType::Xor, {}, 0x34},
      {"xor-secret.bin", "xor-secret.plain.bin", TEncryptionType::Xor, {u"secret", std::nullopt}, -1},
      {"xor-secret.bin", "xor-secret.plain.bin", TEncryptionType::Xor, {std::nullopt, u"secret"}, -1},
      {"rc4-default.bin", "rc4-default.plain.bin", TEncryptionType::Rc4, {}, -1},
      {"rc4-default.bin", "rc4-default.plain.bin", TEncryptionType::Rc4, {u"VelvetSweatshop", std::nullopt}, -1},
      {"rc4-default.bin", "rc4-default.plain.bin", TEncryptionType::Rc4, {u"velvetsweatshop", std::nullopt}, 0x34},
      {"rc4-secret.bin", "rc4-secret.plain.bin", TEncryptionType::Rc4, {}, 0x34},
      {"rc4-secret.bin", "rc4-secret.plain.bin", TEncryptionType::Rc4, {u"secret", std::nullopt}, -1},
      {"cryptoapi.bin", "", TEncryptionType::Rc4CryptoApi, {}, -2},
      {"cryptoapi.bin", "", TEncryptionType::Rc4CryptoApi, {u"Password1234_", std::nullopt}, -2},
  };
  return cases;
}

std::string Name(const StreamCase& c) {
  return c.file + (c.opening.password ? " with a password" : "") + (c.opening.handlerAnswer ? " with a handler" : "");
}

TEST(DecryptRecordStream, GeneratedStreamsDecryptToTheirPlainStreams) {
  for (const StreamCase& c : StreamCases()) {
    const TBytes encrypted = Generated(c.file);
    EXPECT_EQ(TFilePassRecord(FilePassBody(encrypted)).Get_EncryptionType(), c.type) << Name(c);
    Attempt attempt(c.opening);
    if (c.code == -2) {
      ExpectThrowWith<EGeneralException>([&] { Decrypt(encrypted, attempt.Data()); }, kProviderFailure);
      continue;
    }
    if (c.code != -1) {
      EXPECT_EQ(XlsCode([&] { Decrypt(encrypted, attempt.Data()); }), c.code) << Name(c);
      continue;
    }
    const TBytes plain = Generated(c.plain);
    const TBytes decrypted = Decrypt(encrypted, attempt.Data());
    EXPECT_TRUE(decrypted == plain) << Name(c);
    // The walk reads the decrypted stream to its end, with the sheets at the
    // offsets their BOUNDSHEET records give.
    const TRecordWalk walk = Walk(decrypted);
    ExpectSameWalk(walk, Walk(plain));
    EXPECT_EQ(walk.Bytes, static_cast<int64_t>(plain.size())) << Name(c);
    ASSERT_EQ(walk.Sheets.size(), 2u);
    EXPECT_EQ(ToUtf8(walk.Sheets[0].Name), "Alpha");
    EXPECT_EQ(ToUtf8(walk.Sheets[1].Name), "Beta");
    // Undecrypted, the sheet list is garbage or the walk fails.
    if (c.type == TEncryptionType::Rc4) {
      bool differs = true;
      try {
        differs = Walk(encrypted).Sheets.size() != 2 || Walk(encrypted).Sheets[0].Name != u"Alpha";
      } catch (const Exception&) {
      }
      EXPECT_TRUE(differs) << Name(c);
    }
  }
}

// The loader's way: records with their CONTINUE records through the reader,
// each decrypted where it lies.
TEST(DecryptCurrentRecord, ReaderRecordsMatchThePlainStream) {
  for (const StreamCase& c : StreamCases()) {
    if (c.code != -1) continue;
    const TBytes plainBytes = Generated(c.plain);
    const TBytes encryptedBytes = Generated(c.file);
    auto plainStream = TMemoryStream_Create(plainBytes);
    auto encryptedStream = TMemoryStream_Create(encryptedBytes);
    TBiffRecordReader plain(*plainStream);
    TBiffRecordReader reader(*encryptedStream);
    Attempt attempt(c.opening);
    int records = 0;
    while (reader.Next(IsContinueRecordId)) {
      ASSERT_TRUE(plain.Next(IsContinueRecordId));
      DecryptCurrentRecord(attempt.Data(), reader);
      if (reader.Id() == BiffId::FilePass) LoadFilePass(attempt.Data(), reader.Body());
      ASSERT_EQ(reader.ContinueCount(), plain.ContinueCount());
      EXPECT_TRUE(std::ranges::equal(reader.Body(), plain.Body())) << Name(c) << " record " << records;
      for (int32_t i = 0; i < reader.ContinueCount(); ++i)
        EXPECT_TRUE(std::ranges::equal(reader.ContinueBody(i), plain.ContinueBody(i))) << Name(c);
      ++records;
    }
    EXPECT_FALSE(plain.Next());
    EXPECT_GT(records, 30);
  }
}

TEST(DecryptRecordStream, BrokenTailsAreCopiedAsTheyAre) {
  TEncryptionData data(nullptr);
  const TBytes plain = Generated("rc4-default.plain.bin");
  TBytes encrypted = Generated("rc4-default.bin");
  // A header that announces more than is left, then a last header cut short.
  for (const TBytes& tail : {TBytes{0x03, 0x02, 0x20, 0x00, 1, 2, 3}, TBytes{0x01, 0x02, 0xFF, 0xFF}, TBytes{9, 9}}) {
    TBytes bytes = encrypted;
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    TEncryptionData attempt(nullptr);
    const TBytes out = Decrypt(bytes, attempt);
    ASSERT_EQ(out.size(), bytes.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), out.begin() + static_cast<std::ptrdiff_t>(plain.size())));
  }
  EXPECT_TRUE(Decrypt(TBytes(), data).empty());
}

// A stream whose size is a claim of its own, delivering at most 1000 bytes
// a read: a compound document's entry may claim anything.
class TClaimingStream : public TStream {
 public:
  TClaimingStream(const TBytes& bytes, int64_t claim) : FInner(TMemoryStream_Create(bytes)), FClaim(claim) {}
  int64_t Read(uint8_t* buffer, int64_t count) override { return FInner->Read(buffer, std::min<int64_t>(count, 1000)); }
  int64_t Write(const uint8_t*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FInner->Seek(offset, origin); }
  int64_t Size() override { return FClaim; }

 private:
  std::unique_ptr<TMemoryStream> FInner;
  int64_t FClaim;
};

TEST(DecryptRecordStream, WhatArrivesIsReadWhateverTheStreamClaims) {
  const TBytes plain = Generated("rc4-default.plain.bin");
  const TBytes encrypted = Generated("rc4-default.bin");
  const int64_t real = static_cast<int64_t>(encrypted.size());
  for (int64_t claim : {int64_t{0xFFFFFFF0}, int64_t{1} << 40, real, real + 1, real / 2, int64_t{0}, int64_t{-5}}) {
    SCOPED_TRACE(claim);
    TClaimingStream stream(encrypted, claim);
    TEncryptionData data(nullptr);
    EXPECT_EQ(DecryptRecordStream(stream, data), plain);
  }
}

// ---- real workbooks

TEST(DecryptRecordStream, RealWorkbooks) {
  struct Case {
    std::string file;
    Opening opening;
    int code;  // -1 opens, -2 the provider failure
    std::vector<std::string> sheets;
  };
  const std::vector<Case> cases = {
      {"protectedsheet-xxx.xls", {}, -1, {"Sheet1"}},
      {"password.xls", {}, 0x34, {}},
      {"password.xls", {u"password", std::nullopt}, -1, {"\xd0\x9b\xd0\xb8\xd1\x81\xd1\x82\x31"}},
      {"xor-encryption-abc.xls", {}, 0x34, {}},
      {"xor-encryption-abc.xls", {u"abc", std::nullopt}, -1, {"Sheet1"}},
      {"xor_password_123456789012345.xls", {}, 0x34, {}},
      {"xor_password_123456789012345.xls", {u"123456789012345", std::nullopt}, -1, {"420"}},
      {"rc4cryptoapi_password.xls", {}, -2, {}},
      {"rc4cryptoapi_password.xls", {u"Password1234_", std::nullopt}, -2, {}},
  };
  for (const Case& c : cases) {
    const TBytes stream = WorkbookStream(c.file);
    Attempt attempt(c.opening);
    if (c.code == -2) {
      ExpectThrowWith<EGeneralException>([&] { Decrypt(stream, attempt.Data()); }, kProviderFailure);
      continue;
    }
    if (c.code != -1) {
      EXPECT_EQ(XlsCode([&] { Decrypt(stream, attempt.Data()); }), c.code) << c.file;
      continue;
    }
    const TRecordWalk walk = Walk(Decrypt(stream, attempt.Data()));
    ASSERT_GE(walk.Sheets.size(), c.sheets.size()) << c.file;
    for (size_t i = 0; i < c.sheets.size(); ++i) EXPECT_EQ(ToUtf8(walk.Sheets[i].Name), c.sheets[i]) << c.file;
    EXPECT_EQ(walk.Substreams, 1 + static_cast<int32_t>(walk.Sheets.size())) << c.file;
  }
}

}  // namespace
}  // namespace kestrow
