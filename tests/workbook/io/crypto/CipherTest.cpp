#include "workbook/io/crypto/Md5.h"
#include "workbook/io/crypto/Rc4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

TByteView View(const std::string& s) { return TByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// The test suite of RFC 1321, appendix A.5, and messages around the block
// and padding edges.
TEST(TMd5, MatchesThePublishedDigests) {
  struct Case {
    std::string message;
    std::string digest;
  };
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // 55, 56 and 64 bytes: the length still fits the last block, just
      // does not, and the message fills a whole block.
      {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
      {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
      {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
  };
  for (const Case& c : cases) {
    const TMd5Digest whole = TMd5::Hash(View(c.message));
    EXPECT_EQ(Hex(whole.data(), whole.size()), c.digest) << c.message.size() << " bytes";
    // Fed in uneven slices, the same digest.
    TMd5 md5;
    for (size_t at = 0, part = 1; at < c.message.size(); at += part, part = part * 2 + 1)
      md5.Update(View(c.message.substr(at, part)));
    const TMd5Digest parts = md5.Final();
    EXPECT_EQ(parts, whole) << c.message.size() << " bytes";
  }
}

// RFC 6229: the key stream of a 40-bit and a 128-bit key at offsets into
// the generator's output.
TEST(TRc4, MatchesThePublishedKeyStreams) {
  struct Case {
    std::vector<uint8_t> key;
    int64_t offset;
    std::string stream;
  };
  const std::vector<uint8_t> key40 = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> key128 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::vector<Case> cases = {
      {key40, 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {key40, 16, "6982944f18fc82d589c403a47a0d0919"},
      {key40, 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {key40, 1008, "45129048e6a0ed0b56b490338f078da5"},
      {key40, 1520, "3294f744d8f9790507e70f62e5bbceea"},
      {key40, 4080, "068326a2118416d21f9d04b2cd1ca050"},
      {key128, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {key128, 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {key128, 240, "065902e4b620f6cc36c8589f66432f2b"},
      {key128, 1008, "e7a72574f8782ae26aabcf9ebcd66065"},
      {key128, 1520, "b40110c4190b5622a96116b0017ed297"},
      {key128, 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
  };
  for (const Case& c : cases) {
    // Skipping and encrypting zeros reach the same place.
    TRc4 skipped;
    skipped.PrepareKey(c.key);
    skipped.Skip(c.offset);
    uint8_t out[16] = {};
    skipped.Crypt(out, 16);
    EXPECT_EQ(Hex(out, 16), c.stream) << "key " << c.key.size() << " offset " << c.offset;

    TRc4 run;
    run.PrepareKey(c.key);
    std::vector<uint8_t> zeros(static_cast<size_t>(c.offset) + 16, 0);
    run.Crypt(zeros.data(), static_cast<int64_t>(zeros.size()));
    EXPECT_EQ(Hex(zeros.data() + c.offset, 16), c.stream);
  }
}

TEST(TRc4, KeyingAgainRestartsTheGeneratorAndCryptIsItsOwnInverse) {
  const std::vector<uint8_t> key = {0x83, 0x32, 0x22, 0x77, 0x2a};
  const std::string text = "The quick brown fox jumps over the lazy dog";
  std::vector<uint8_t> data(text.begin(), text.end());
  TRc4 rc4;
  rc4.PrepareKey(key);
  rc4.Skip(-5);  // nothing
  rc4.Crypt(data.data(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(data[0], 'T' ^ 0x80);  // RFC 6229: this key's first output byte is 0x80
  rc4.PrepareKey(key);
  rc4.Crypt(data.data(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(std::string(data.begin(), data.end()), text);
}

}  // namespace
}  // namespace kestrow
