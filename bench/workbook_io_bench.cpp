// Walking a 50 MB BIFF8 record stream held in memory: globals with ten
// sheets, then ten sheets of cell records of the sizes real workbooks have
// (RK, LABELSST, NUMBER, ROW, FORMULA with a STRING), with a few records
// that run on into CONTINUE records. Reports MB/s of the walk itself and of
// reading every record through the reader alone; and the same stream
// encrypted with RC4 under the default password, decrypted whole and record
// by record through the reader as the loader does.
#include "workbook/io/biff/RecordStream.h"
#include "workbook/io/crypto/FilePass.h"
#include "workbook/io/crypto/Md5.h"
#include "workbook/io/crypto/Rc4.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kestrow {
namespace {

constexpr size_t kTarget = 50u * 1024 * 1024;
constexpr int kSheets = 10;

class Writer {
 public:
  TBytes Bytes;
  void Record(uint16_t id, size_t size, uint8_t fill = 0) {
    Word(id);
    Word(static_cast<uint16_t>(size));
    Bytes.insert(Bytes.end(), size, fill);
  }
  void Bof(uint16_t type) {
    const size_t at = Bytes.size();
    Record(0x0809, 16);
    Bytes[at + 5] = 0x06;
    Bytes[at + 6] = static_cast<uint8_t>(type);
  }
  size_t BoundSheet(const std::string& name) {
    Word(0x0085);
    Word(static_cast<uint16_t>(8 + name.size()));
    const size_t at = Bytes.size();
    Bytes.insert(Bytes.end(), {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(name.size()), 0});
    Bytes.insert(Bytes.end(), name.begin(), name.end());
    return at;
  }
  void PatchHere(size_t at) {
    const auto v = static_cast<uint32_t>(Bytes.size());
    for (int i = 0; i < 4; ++i) Bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

 private:
  void Word(uint16_t v) {
    Bytes.push_back(static_cast<uint8_t>(v));
    Bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
};

const TBytes& Stream() {
  static const TBytes bytes = [] {
    Writer w;
    w.Bytes.reserve(kTarget + 65536);
    w.Bof(0x0005);
    std::vector<size_t> offsets;
    for (int s = 0; s < kSheets; ++s) offsets.push_back(w.BoundSheet("Sheet" + std::to_string(s + 1)));
    w.Record(0x00FC, 8224);
    w.Record(0x003C, 8224);
    w.Record(0x003C, 1000);
    w.Record(0x000A, 0);
    const size_t perSheet = (kTarget - w.Bytes.size()) / kSheets;
    for (int s = 0; s < kSheets; ++s) {
      w.PatchHere(offsets[s]);
      const size_t end = w.Bytes.size() + perSheet;
      w.Bof(0x0010);
      int row = 0;
      while (w.Bytes.size() < end) {
        w.Record(0x0208, 16);  // ROW
        w.Record(0x027E, 10);  // RK
        w.Record(0x00FD, 10);  // LABELSST
        w.Record(0x0203, 14);  // NUMBER
        w.Record(0x027E, 10);
        if (++row % 50 == 0) {
          w.Record(0x0006, 30);  // FORMULA and its STRING
          w.Record(0x0207, 12);
        }
        if (row % 2000 == 0) {
          w.Record(0x00EC, 8224);  // a drawing run on into a CONTINUE
          w.Record(0x003C, 3000);
        }
      }
      w.Record(0x000A, 0);
    }
    return w.Bytes;
  }();
  return bytes;
}

void Walk(benchmark::State& state) {
  const TBytes& bytes = Stream();
  auto stream = TMemoryStream_Create(bytes);
  int64_t records = 0;
  for (auto _ : state) {
    stream->SetPosition(0);
    const TRecordWalk walk = WalkRecords(*stream);
    records = walk.Records;
    benchmark::DoNotOptimize(walk.Sheets.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["records"] = static_cast<double>(records);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(Walk)->Unit(benchmark::kMillisecond);

void ReadEveryRecord(benchmark::State& state) {
  const TBytes& bytes = Stream();
  auto stream = TMemoryStream_Create(bytes);
  for (auto _ : state) {
    stream->SetPosition(0);
    TBiffRecordReader reader(*stream);
    uint64_t sum = 0;
    while (reader.Next(IsContinueRecordId)) sum += reader.Id() + reader.Body().size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(ReadEveryRecord)->Unit(benchmark::kMillisecond);

// ---- RC4 decryption

// A FILEPASS body for RC4 with MD5 that the default password opens.
TBytes Rc4FilePass() {
  TBytes body = {1, 0, 1, 0, 1, 0};
  uint8_t salt[16], verifier[32];
  for (int i = 0; i < 16; ++i) {
    salt[i] = static_cast<uint8_t>(0x10 + i);
    verifier[i] = static_cast<uint8_t>(i * 29 + 7);
  }
  TBytes password;
  for (char16_t c : UString(kStandardDefaultPassword)) password.insert(password.end(), {uint8_t(c), uint8_t(c >> 8)});
  const TMd5Digest h0 = TMd5::Hash(password);
  TMd5 md5;
  for (int i = 0; i < 16; ++i) {
    md5.Update(TByteView(h0.data(), 5));
    md5.Update(TByteView(salt, 16));
  }
  const TMd5Digest h1 = md5.Final();
  const uint8_t blockKey[9] = {h1[0], h1[1], h1[2], h1[3], h1[4], 0, 0, 0, 0};
  const TMd5Digest key = TMd5::Hash(TByteView(blockKey, 9));
  const TMd5Digest hash = TMd5::Hash(TByteView(verifier, 16));
  std::copy(hash.begin(), hash.end(), verifier + 16);
  TRc4 rc4;
  rc4.PrepareKey(TByteView(key.data(), key.size()));
  rc4.Crypt(verifier, 32);
  body.insert(body.end(), salt, salt + 16);
  body.insert(body.end(), verifier, verifier + 32);
  return body;
}

// The walk's stream with a FILEPASS after its first BOF, encrypted: RC4
// only XORs, so "decrypting" the plain stream encrypts it.
const TBytes& EncryptedStream() {
  static const TBytes bytes = [] {
    const TBytes& plainNoPass = Stream();
    const TBytes filePass = Rc4FilePass();
    const size_t firstBof = 4 + 16;
    const auto shift = static_cast<uint32_t>(4 + filePass.size());
    TBytes plain(plainNoPass.begin(), plainNoPass.begin() + firstBof);
    plain.insert(plain.end(), {0x2F, 0x00, static_cast<uint8_t>(filePass.size()), 0x00});
    plain.insert(plain.end(), filePass.begin(), filePass.end());
    plain.insert(plain.end(), plainNoPass.begin() + firstBof, plainNoPass.end());
    // The sheet offsets move with the records after the FILEPASS.
    for (size_t pos = 0; pos + 4 <= plain.size();) {
      const size_t size = plain[pos + 2] | (plain[pos + 3] << 8);
      if (plain[pos] == 0x85 && plain[pos + 1] == 0) {
        uint32_t offset = 0;
        for (int i = 0; i < 4; ++i) offset |= static_cast<uint32_t>(plain[pos + 4 + i]) << (8 * i);
        offset += shift;
        for (int i = 0; i < 4; ++i) plain[pos + 4 + i] = static_cast<uint8_t>(offset >> (8 * i));
      }
      pos += 4 + size;
    }
    auto stream = TMemoryStream_Create(plain);
    TEncryptionData encryption(nullptr);
    TBytes encrypted = DecryptRecordStream(*stream, encryption);
    auto check = TMemoryStream_Create(encrypted);
    TEncryptionData again(nullptr);
    if (DecryptRecordStream(*check, again) != plain) std::abort();
    return encrypted;
  }();
  return bytes;
}

void DecryptRc4Stream(benchmark::State& state) {
  const TBytes& bytes = EncryptedStream();
  auto stream = TMemoryStream_Create(bytes);
  for (auto _ : state) {
    stream->SetPosition(0);
    TEncryptionData encryption(nullptr);
    const TBytes plain = DecryptRecordStream(*stream, encryption);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(DecryptRc4Stream)->Unit(benchmark::kMillisecond);

// The loader's way: each record with its continuations decrypted where the
// reader holds it.
void DecryptRc4Records(benchmark::State& state) {
  const TBytes& bytes = EncryptedStream();
  auto stream = TMemoryStream_Create(bytes);
  for (auto _ : state) {
    stream->SetPosition(0);
    TEncryptionData encryption(nullptr);
    TBiffRecordReader reader(*stream);
    uint64_t sum = 0;
    while (reader.Next(IsContinueRecordId)) {
      DecryptCurrentRecord(encryption, reader);
      if (reader.Id() == BiffId::FilePass) LoadFilePass(encryption, reader.Body());
      sum += reader.Body().empty() ? 0 : reader.Body()[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(DecryptRc4Records)->Unit(benchmark::kMillisecond);

// The cipher alone: the whole stream decoded in place in 8 KB pieces by the
// engine its FILEPASS makes, with no record reading around it.
void DecryptRc4Engine(benchmark::State& state) {
  const TBytes& bytes = EncryptedStream();
  TEncryptionData encryption(nullptr);
  {
    auto stream = TMemoryStream_Create(bytes);
    TBiffRecordReader reader(*stream);
    while (reader.Next(IsContinueRecordId))
      if (reader.Id() == BiffId::FilePass) {
        LoadFilePass(encryption, reader.Body());
        break;
      }
  }
  TBytes copy = bytes;
  for (auto _ : state) {
    for (size_t at = 0; at < copy.size(); at += 8192) {
      const size_t n = std::min<size_t>(8192, copy.size() - at);
      encryption.Get_Engine()->DecodeInPlace(std::span<uint8_t>(copy.data() + at, n), static_cast<int64_t>(at));
    }
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(DecryptRc4Engine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrow
