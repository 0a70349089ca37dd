#include "workbook/io/crypto/BiffEncryption.h"

#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// The default password; an empty password passed to CheckHash stands for it in both the XOR and
// the RC4 with MD5 engine.
const UString kDefault = u"VelvetSweatshop";

// ---- XOR obfuscation

// Keys and verifiers as the published method (key tables, verifier over the
// password bytes and its length) gives them.
TEST(TXorEncryption, KeyAndVerifierOfPasswords) {
  struct Case {
    UString password;
    uint16_t key;
    uint16_t verifier;
  };
  const std::vector<Case> cases = {
      {u"a", 0x9D77, 0xCE88},
      {u"abc", 0x514A, 0xCC1A},
      {u"secret", 0x014D, 0xDAA7},
      {u"VelvetSweatshop", 0xB359, 0x9A0A},
      {u"123456789012345", 0x8265, 0x9EB1},
      {u"xxxxxxx", 0x7907, 0xE61C},
  };
  // For each password the loop checks the computed key and verifier, then checks that flipping the
  // lowest bit of either stored value makes CheckHash reject that password.
  for (const Case& c : cases) {
    EXPECT_EQ(TXorEncryption::CalcKey(c.password), c.key) << ToUtf8(c.password);
    EXPECT_EQ(TXorEncryption::CalcHash(c.password), c.verifier) << ToUtf8(c.password);
    TXorEncryption engine(c.key, c.verifier, u"", kDefault);
    EXPECT_TRUE(engine.CheckHash(c.password));
    EXPECT_EQ(engine.CheckHash(u""), c.password == kDefault) << "empty stands for the default";
    EXPECT_FALSE(TXorEncryption(c.key, static_cast<uint16_t>(c.verifier ^ 1), u"", kDefault).CheckHash(c.password));
    EXPECT_FALSE(TXorEncryption(static_cast<uint16_t>(c.key ^ 1), c.verifier, u"", kDefault).CheckHash(c.password));
  }
}

TEST(TXorEncryption, PasswordsLongerThanFifteenCharactersFail) {
  // Fifteen characters is the longest accepted length; sixteen fails with the same code at each of
  // the five entry points.
  const UString fifteen(15, u'p');
  const UString sixteen(16, u'p');
  EXPECT_NO_THROW(TXorEncryption::CalcKeySeq(1, fifteen));
  EXPECT_NO_THROW(TXorEncryption(1, 2, fifteen, kDefault));
  for (const auto& f : std::vector<std::function<void()>>{
           [&] { TXorEncryption::CalcHash(sixteen); },
           [&] { TXorEncryption::CalcKey(sixteen); },
           [&] { TXorEncryption::CalcKeySeq(1, sixteen); },
           [&] { TXorEncryption(1, 2, sixteen, kDefault); },
           [&] { TXorEncryption(1, 2, u"", kDefault).CheckHash(sixteen); },
       })
    EXPECT_EQ(XlsCode(f), 0x35);
}

TEST(TXorEncryption, KeySequenceIsPasswordThenPadXoredWithTheKeyAndRotated) {
  // "ab" with key 0x1234: a ^ 0x34, b ^ 0x12, then the pad from its start.
  const auto seq = TXorEncryption::CalcKeySeq(0x1234, u"ab");
  // Rotates left by 2 within one byte; for example, 0x41 gives 0x05.
  auto rot2 = [](int v) { return static_cast<uint8_t>(((v << 2) | (v >> 6)) & 0xFF); };
  EXPECT_EQ(seq[0], rot2('a' ^ 0x34));
  EXPECT_EQ(seq[1], rot2('b' ^ 0x12));
  // After the password the pad bytes continue, and the key bytes still alternate: 0x34 at even
  // positions and 0x12 at odd ones.
  EXPECT_EQ(seq[2], rot2(0xBB ^ 0x34));
  EXPECT_EQ(seq[3], rot2(0xFF ^ 0x12));
  EXPECT_EQ(seq[15], rot2(0x0F ^ 0x12));  // pad byte 13
  // A character beyond 8 bits gives its low byte.
  EXPECT_EQ(TXorEncryption::CalcKeySeq(0, u"\u0441")[0], rot2(0x41));
}

// Decoding starts in the key sequence at (position + record length) mod 16.
TEST(TXorEncryption, DecodeStartsAtTheRecordEndIndex) {
  const uint16_t key = TXorEncryption::CalcKey(kDefault);
  TXorEncryption engine(key, TXorEncryption::CalcHash(kDefault), u"", kDefault);
  const auto seq = TXorEncryption::CalcKeySeq(key, kDefault);
  // Rotates left by 3, the step applied to each byte before it is XORed with the key sequence.
  auto rot3 = [](uint8_t v) { return static_cast<uint8_t>((v << 3) | (v >> 5)); };
  struct Case {
    int64_t pos;
    int64_t length;
  };
  // For example, position 7 with length 10 starts at key index (7 + 10) mod 16 = 1; length 0
  // checks an empty record.
  for (const Case c : {Case{0, 1}, Case{7, 10}, Case{100, 16}, Case{1023, 33}, Case{5, 0}}) {
    std::vector<uint8_t> data(static_cast<size_t>(c.length));
    std::iota(data.begin(), data.end(), uint8_t{0x41});
    const TBytes out = engine.Decode(data, 0, c.pos, c.length, c.length);
    ASSERT_EQ(out.size(), data.size());
    for (int64_t k = 0; k < c.length; ++k)
      EXPECT_EQ(out[k], rot3(data[k]) ^ seq[(c.pos + c.length + k) % 16]) << c.pos << "+" << k;
    std::vector<uint8_t> inPlace = data;
    // DecodeInPlace is given only the position and must match Decode, so it takes the length from
    // the vector itself.
    engine.DecodeInPlace(inPlace, c.pos);
    EXPECT_EQ(TBytes(inPlace.begin(), inPlace.end()), out);
  }
}

// Both engines: Decode gives an array as long as the data with only the
// range decoded, and refuses ranges outside the data.
TEST(EncryptionEngines, DecodeRangesAndBadArguments) {
  TXorEncryption xorEngine(1, 2, u"", kDefault);
  // Keys each block from its number and accepts any password, so the RC4 output depends only on
  // the positions decoded.
  struct Rc4Fixed : TRC4EncryptionEngine {
    bool CheckHash(const UString&) override { return true; }
    void MakeKey(int64_t block) override {
      const uint8_t key[2] = {static_cast<uint8_t>(block), 0x55};
      FCipher.PrepareKey(TByteView(key, 2));
    }
  } rc4Engine;
  for (TEncryptionEngine* engine : std::vector<TEncryptionEngine*>{&xorEngine, &rc4Engine}) {
    const std::vector<uint8_t> data(10, 0x11);
    // Decoding 4 bytes from index 3 at position 53 must match bytes 3 to 6 of the whole decode at
    // 50, since 50 + 3 = 53.
    const TBytes whole = engine->Decode(data, 0, 50, 10, 10);
    const TBytes part = engine->Decode(data, 3, 53, 4, 10);
    ASSERT_EQ(part.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
      if (i >= 3 && i < 7) {
        EXPECT_EQ(part[i], whole[i]) << i;
      } else {
        // Bytes outside the range are zero in the result, not copies of the input byte 0x11.
        EXPECT_EQ(part[i], 0) << i;
      }
    }
    EXPECT_TRUE(engine->Decode(TByteView(), 0, 0, 0, 0).empty());
    // Each tuple holds start, position and count over 10 bytes. Negative values, a count of 11, 5
    // + 6 running past the end, and a start of 11 must all throw.
    for (auto [start, pos, count] : std::vector<std::tuple<int64_t, int64_t, int64_t>>{
             {-1, 0, 1}, {0, 0, 11}, {5, 0, 6}, {11, 0, 0}, {0, -1, 1}, {0, 0, -1}}) {
      EXPECT_THROW(engine->Decode(data, start, pos, count, 10), EArgumentOutOfRangeException)
          << start << " " << pos << " " << count;
    }
    std::vector<uint8_t> body(4);
    // A negative position also throws in DecodeInPlace.
    EXPECT_THROW(engine->DecodeInPlace(body, -4), EArgumentOutOfRangeException);
  }
}

// ---- RC4 block keying

// Keys each block with its number, so the expected key stream is known.
class TestRc4Engine : public TRC4EncryptionEngine {
 public:
  bool CheckHash(const UString&) override { return true; }
  // Counts MakeKey calls so a test can see how often blocks were keyed.
  int Keyings = 0;

  // Builds the reference stream one byte at a time with a fresh cipher keyed for the byte's block
  // and advanced by its offset; with 1024-byte blocks, position 1025 is block 1, offset 1.
  static std::vector<uint8_t> KeyStream(int64_t from, int64_t count) {
    std::vector<uint8_t> out;
    for (int64_t p = from; p < from + count; ++p) {
      TRc4 rc4;
      Key(rc4, p / kBlockSize);
      rc4.Skip(p % kBlockSize);
      uint8_t b = 0;
      rc4.Crypt(&b, 1);
      out.push_back(b);
    }
    return out;
  }

 protected:
  void MakeKey(int64_t block) override {
    ++Keyings;
    Key(FCipher, block);
  }

 private:
  static void Key(TRc4& rc4, int64_t block) {
    // The key is the low two bytes of the block number followed by three fixed bytes.
    const uint8_t key[5] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8), 0xA5, 0x5A, 0x01};
    rc4.PrepareKey(TByteView(key, 5));
  }
};

// The input is all zeros, so the output equals the key stream itself.
std::vector<uint8_t> DecodeZeros(TestRc4Engine& engine, int64_t pos, int64_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count), 0);
  engine.DecodeRaw(bytes.data(), count, pos);
  return bytes;
}

TEST(TRC4EncryptionEngine, BytesUseTheKeyStreamOfTheirBlockAndOffset) {
  struct Step {
    int64_t pos;
    int64_t count;
    int64_t blockAfter;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // blockAfter is the block keyed after a step, and the position reached is the step's end. For
  // example, 2040 + 8 = 2048 ends on a boundary, so block 2 is already keyed.
  const std::vector<Case> cases = {
      // Block 0's output bytes 1020-1023, then block 1's bytes 0-5.
      {"straddles a boundary", {{1020, 10, 1}}},
      {"ends on a boundary keys the next block", {{2040, 8, 2}}},
      {"records in one block skip the headers between them", {{10, 20, 0}, {34, 6, 0}, {300, 1, 0}}},
      {"starts on a boundary", {{3072, 5, 3}}},
      {"runs over several blocks", {{100, 5000, 4}}},
      {"skips whole blocks", {{5, 5, 0}, {9000, 10, 8}}},
      {"goes back inside the block", {{500, 100, 0}, {100, 100, 0}, {600, 24, 0}}},
      {"goes back to an earlier block", {{4000, 200, 4}, {1000, 40, 1}, {4100, 10, 4}}},
      {"repeats the same bytes", {{2000, 30, 1}, {2000, 30, 1}}},
  };
  for (const Case& c : cases) {
    TestRc4Engine engine;
    for (const Step& s : c.steps) {
      EXPECT_EQ(DecodeZeros(engine, s.pos, s.count), TestRc4Engine::KeyStream(s.pos, s.count))
          << c.name << " at " << s.pos;
      EXPECT_EQ(engine.Get_CurrentBlock(), s.blockAfter) << c.name;
      EXPECT_EQ(engine.Get_PositionReached(), s.pos + s.count) << c.name;
    }
  }
}

TEST(TRC4EncryptionEngine, ReadingForwardKeysEachBlockOnce) {
  TestRc4Engine engine;
  // Records of 96 bytes start 4 bytes into every 100. The last one, at 10204, runs into block 10,
  // so blocks 0 to 10 are each keyed once even though about ten records share each block.
  for (int64_t pos = 0; pos < 10 * 1024; pos += 100) DecodeZeros(engine, pos + 4, 96);
  // The last record ends on the boundary of block 10, which is keyed at once.
  EXPECT_EQ(engine.Keyings, 11);
}

// ---- RC4 with MD5

// A verifier and its hash encrypted under the password, as a FILEPASS holds
// them (the key of block 0 derived from the password and the salt).
struct Rc4Header {
  TStandardEncryption::TBlock16 Salt, Verifier, VerifierHash;
};

Rc4Header MakeHeader(const UString& password) {
  Rc4Header h{};
  // The salt and verifier bytes are fixed, so only the password differs between cases.
  for (int i = 0; i < 16; ++i) {
    h.Salt[i] = static_cast<uint8_t>(0x10 + i);
    h.Verifier[i] = static_cast<uint8_t>(i * 29 + 7);
  }
  // The password as UTF-16LE bytes, low byte first.
  TBytes utf16;
  for (char16_t c : password) {
    utf16.push_back(static_cast<uint8_t>(c));
    utf16.push_back(static_cast<uint8_t>(c >> 8));
  }
  const TMd5Digest h0 = TMd5::Hash(utf16);
  // The first 5 digest bytes plus the 16-byte salt form a 21-byte unit, which is repeated 16 times
  // and hashed again.
  TBytes unit(h0.begin(), h0.begin() + 5);
  unit.insert(unit.end(), h.Salt.begin(), h.Salt.end());
  TBytes all;
  for (int i = 0; i < 16; ++i) all.insert(all.end(), unit.begin(), unit.end());
  const TMd5Digest h1 = TMd5::Hash(all);
  TBytes blockKey(h1.begin(), h1.begin() + 5);
  // Appends the 4-byte block number, 0 here, before the final MD5 that keys RC4 for block 0.
  blockKey.insert(blockKey.end(), {0, 0, 0, 0});
  const TMd5Digest key = TMd5::Hash(blockKey);
  TRc4 rc4;
  rc4.PrepareKey(TByteView(key.data(), key.size()));
  // The hash is taken over the plain verifier before anything is encrypted; one RC4 stream then
  // encrypts the verifier and the hash in sequence.
  const TMd5Digest hash = TMd5::Hash(TByteView(h.Verifier.data(), 16));
  std::copy(hash.begin(), hash.end(), h.VerifierHash.begin());
  rc4.Crypt(h.Verifier.data(), 16);
  rc4.Crypt(h.VerifierHash.data(), 16);
  return h;
}

TEST(TStandardEncryption, ChecksPasswordsAgainstTheVerifier) {
  struct Case {
    UString madeWith;
    UString tried;
    bool opens;
  };
  // An empty password opens only a file made with the default. Case matters, and characters wider
  // than one byte work.
  const std::vector<Case> cases = {
      {kDefault, u"", true},
      {kDefault, kDefault, true},
      {u"secret", u"", false},
      {u"secret", u"secret", true},
      {u"secret", u"Secret", false},
      {u"\u041f\u0430\u0440\u043e\u043b\u044c", u"\u041f\u0430\u0440\u043e\u043b\u044c", true},
      {UString(15, u'z'), UString(15, u'z'), true},
  };
  for (const Case& c : cases) {
    const Rc4Header h = MakeHeader(c.madeWith);
    TStandardEncryption engine(h.Salt, h.Verifier, h.VerifierHash, kDefault);
    EXPECT_EQ(engine.CheckHash(c.tried), c.opens) << ToUtf8(c.madeWith) << " / " << ToUtf8(c.tried);
    EXPECT_EQ(engine.Get_CurrentBlock(), -1) << "the check leaves no block keyed";
  }
  const Rc4Header h = MakeHeader(kDefault);
  TStandardEncryption engine(h.Salt, h.Verifier, h.VerifierHash, kDefault);
  // Sixteen characters fail with the same code as the XOR engine's length check.
  EXPECT_EQ(XlsCode([&] { engine.CheckHash(UString(16, u'z')); }), 0x35);
}

// ---- RC4 CryptoAPI

// A FILEPASS body with an RC4 CryptoAPI header; the fields can be changed.
struct CryptoApiBody {
  uint32_t Flags = 0x04;
  uint32_t AlgId = 0x6801;
  uint32_t HashId = 0x8004;
  uint32_t KeySize = 128;
  uint32_t ProviderType = 1;
  uint32_t SaltSize = 16;
  uint32_t HashSize = 20;
  int32_t HeaderSizeDelta = 0;  // added to the true header size
  size_t ProviderNameBytes = 20;

  // Lays the body out little-endian: three leading words, the flags, the header size, the header
  // fields, the provider name, the sized salt, a 16-byte verifier, and the sized verifier hash.
  TBytes Build() const {
    TBytes b;
    auto word = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto dword = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
    word(1);
    word(4);
    word(2);
    dword(Flags);
    // The header size counts the 32 bytes of fixed fields after it plus the provider name; with 20
    // name bytes that is 52 before HeaderSizeDelta is added.
    dword(static_cast<uint32_t>(32 + static_cast<int64_t>(ProviderNameBytes) + HeaderSizeDelta));
    dword(Flags);
    dword(0);
    dword(AlgId);
    dword(HashId);
    dword(KeySize);
    dword(ProviderType);
    dword(0);
    dword(0);
    b.insert(b.end(), ProviderNameBytes, 'P');
    dword(SaltSize);
    b.insert(b.end(), SaltSize, 0x5A);
    b.insert(b.end(), 16, 0x33);
    dword(HashSize);
    b.insert(b.end(), HashSize, 0x44);
    return b;
  }
};

// Error code thrown when the engine is constructed from body, or -1 when construction succeeds.
int StrongCode(const TBytes& body) {
  TEncryptionData data(nullptr);
  return XlsCode([&] { TStrongEncryption engine(body, data); });
}

TEST(TStrongEncryption, HeadersItCannotReadOrDoesNotSupportFail) {
  struct Case {
    std::string name;
    std::function<void(CryptoApiBody&)> change;
  };
  // Each case changes one field of the accepted default body, and every case must fail with the
  // same code. A delta of -21 gives 32 + 20 - 21 = 31, below the fixed fields. Even a size just 3
  // bytes longer is refused.
  const std::vector<Case> cases = {
      {"AES flag", [](CryptoApiBody& b) { b.Flags |= 0x20; }},
      {"external flag", [](CryptoApiBody& b) { b.Flags |= 0x10; }},
      {"no CryptoAPI flag", [](CryptoApiBody& b) { b.Flags = 0; }},
      {"AES algorithm", [](CryptoApiBody& b) { b.AlgId = 0x6610; }},
      {"MD5 hash", [](CryptoApiBody& b) { b.HashId = 0x8003; }},
      {"salt of 15 bytes", [](CryptoApiBody& b) { b.SaltSize = 15; }},
      {"salt of 32 bytes", [](CryptoApiBody& b) { b.SaltSize = 32; }},
      {"verifier hash of 16 bytes", [](CryptoApiBody& b) { b.HashSize = 16; }},
      {"header size past the record", [](CryptoApiBody& b) { b.HeaderSizeDelta = 4000; }},
      {"header size below its fields", [](CryptoApiBody& b) { b.HeaderSizeDelta = -21; }},
      {"header size a little long", [](CryptoApiBody& b) { b.HeaderSizeDelta = 3; }},
  };
  for (const Case& c : cases) {
    CryptoApiBody body;
    c.change(body);
    EXPECT_EQ(StrongCode(body.Build()), 0x36) << c.name;
  }
  // Cut anywhere, the record fails the same way.
  const TBytes whole = CryptoApiBody().Build();
  for (size_t size = 0; size < whole.size(); ++size)
    EXPECT_EQ(StrongCode(TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))), 0x36) << size;
  // The unchanged body constructs without error.
  EXPECT_EQ(StrongCode(whole), -1);
}

TEST(TStrongEncryption, KeySizeOutsideFortyTo128BitsCountsAsForty) {
  TEncryptionData data(nullptr);
  // Stored sizes from 40 to 128 are kept; 0, 39 and 129 become 40. 0x10080 reads as 128, which
  // matches its low 16 bits.
  for (auto [stored, used] : std::vector<std::pair<uint32_t, int32_t>>{
           {0, 40}, {39, 40}, {40, 40}, {56, 56}, {128, 128}, {129, 40}, {0x10080, 128}}) {
    CryptoApiBody body;
    body.KeySize = stored;
    body.ProviderType = 24;  // not tested
    EXPECT_EQ(TStrongEncryption(body.Build(), data).Get_KeySizeBits(), used) << stored;
  }
}

// Without a provider every password check ends with the provider failure.
TEST(TStrongEncryption, PasswordCheckNeedsTheProvider) {
  TEncryptionData data(nullptr);
  TStrongEncryption engine(CryptoApiBody().Build(), data);
  // Passwords of up to 255 characters reach the provider check; 256 fails the length check first.
  for (const UString& password : {UString(), UString(u"Password1234_"), UString(255, u'p')})
    ExpectThrowWith<EGeneralException>([&] { engine.CheckHash(password); },
                                       "No encryption factory is assigned. Without it, DazaDud can't read encrypted "
                                       "files.");
  EXPECT_EQ(XlsCode([&] { engine.CheckHash(UString(256, u'p')); }), 0x35);
  std::vector<uint8_t> body(10);
  // Decoding also fails while no provider is available.
  EXPECT_EQ(XlsCode([&] { engine.DecodeInPlace(body, 0); }), 0x36);

  // A provider without hash functions cannot help either.
  TEncryptionFactory factory;
  // The engine sees a factory set on data after it was constructed, because the failure changes
  // from the missing-factory message to this code.
  data.Set_EncryptionFactory(&factory);
  EXPECT_EQ(XlsCode([&] { engine.CheckHash(u""); }), 0x36);

  // An empty default password leaves no password at all.
  TProtection protection(nullptr);
  protection.Set_DefaultPassword(u"");
  TEncryptionData noDefault(&protection);
  TStrongEncryption bare(CryptoApiBody().Build(), noDefault);
  // With an empty default, the empty password is not replaced by anything, and the check fails
  // with a code of its own.
  EXPECT_EQ(XlsCode([&] { bare.CheckHash(u""); }), 0x34);
}

}  // namespace
}  // namespace kestrow
