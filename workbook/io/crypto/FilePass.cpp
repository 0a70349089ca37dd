#include "workbook/io/crypto/FilePass.h"

#include "workbook/core/Messages.h"
#include "workbook/io/crypto/BiffEncryption.h"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {

constexpr size_t kXorFilePassSize = 6;
constexpr size_t kRc4FilePassSize = 54;

[[noreturn]] void NotSupported() { XlsMessages::ThrowException(XlsErr::EncryptionNotSupported); }

uint16_t Word(TByteView body, size_t at) {
  return static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
}

TStandardEncryption::TBlock16 Block16(TByteView body, size_t at) {
  TStandardEncryption::TBlock16 block;
  std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), block.size(), block.begin());
  return block;
}

}  // namespace

TEncryptionType TFilePassRecord::Get_EncryptionType() const {
  if (FBody.size() < 2) NotSupported();
  if (Word(FBody, 0) == 0) return TEncryptionType::Xor;
  if (FBody.size() < 4) NotSupported();
  return Word(FBody, 2) == 1 ? TEncryptionType::Rc4 : TEncryptionType::Rc4CryptoApi;
}

std::unique_ptr<TEncryptionEngine> TFilePassRecord::CreateEncryptionEngine(const TEncryptionData& data) const {
  switch (Get_EncryptionType()) {
    case TEncryptionType::Xor:
      if (FBody.size() < kXorFilePassSize) NotSupported();
      return std::make_unique<TXorEncryption>(Word(FBody, 2), Word(FBody, 4), data.Get_ReadPassword(),
                                              data.Get_DefaultPassword());
    case TEncryptionType::Rc4:
      if (FBody.size() < kRc4FilePassSize) NotSupported();
      return std::make_unique<TStandardEncryption>(Block16(FBody, 6), Block16(FBody, 22), Block16(FBody, 38),
                                                   data.Get_DefaultPassword());
    case TEncryptionType::Rc4CryptoApi:
      break;
  }
  return std::make_unique<TStrongEncryption>(FBody, data);
}

void LoadFilePass(TEncryptionData& data, TByteView body) {
  const TFilePassRecord record(body);
  data.VerifyPassword([&] { return record.CreateEncryptionEngine(data); });
}

void DecryptRecordBody(TEncryptionEngine& engine, uint16_t id, std::span<uint8_t> body, int64_t bodyPos) {
  if (!IsDecryptedRecord(id) || body.empty()) return;
  if (id != BiffId::BoundSheet) {
    engine.DecodeInPlace(body, bodyPos);
    return;
  }
  uint8_t position[4];
  const size_t kept = std::min<size_t>(sizeof position, body.size());
  std::memcpy(position, body.data(), kept);
  engine.DecodeInPlace(body, bodyPos);
  std::memcpy(body.data(), position, kept);
}

void DecryptCurrentRecord(const TEncryptionData& data, TBiffRecordReader& reader) {
  TEncryptionEngine* engine = data.Get_Engine();
  if (engine == nullptr) return;
  DecryptRecordBody(*engine, reader.Id(), reader.MutableBody(), reader.BodyPosition());
  for (int32_t i = 0; i < reader.ContinueCount(); ++i)
    DecryptRecordBody(*engine, reader.ContinueId(i), reader.MutableContinueBody(i), reader.ContinuePosition(i));
}

TBytes DecryptRecordStream(TStream& stream, TEncryptionData& data) {
  const int64_t base = stream.Position();
  TBytes bytes;
  // A stream's size may be a claim its bytes do not back (a compound
  // document's entry): the buffer grows with what arrives, doubling, and
  // the claim only caps a step.
  const int64_t expected = stream.Size() - base;
  constexpr size_t kFirstStep = 64 * 1024;
  for (size_t chunk = kFirstStep;;) {
    // Past the claim only a small read looks for more.
    if (expected > 0 && static_cast<uint64_t>(expected) > bytes.size())
      chunk = std::min<size_t>(chunk, static_cast<size_t>(expected) - bytes.size());
    else if (!bytes.empty())
      chunk = kFirstStep;
    const size_t at = bytes.size();
    bytes.resize(at + chunk);
    const int64_t n = stream.Read(bytes.data() + at, static_cast<int64_t>(bytes.size() - at));
    bytes.resize(at + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n <= 0) break;
    chunk = std::max(kFirstStep, bytes.size());
  }
  size_t pos = 0;
  while (bytes.size() - pos >= 4) {
    const uint16_t id = Word(bytes, pos);
    const size_t size = Word(bytes, pos + 2);
    if (size > static_cast<size_t>(kMaxBiffRecordSize) || size > bytes.size() - pos - 4) break;
    const std::span<uint8_t> body(bytes.data() + pos + 4, size);
    const int64_t bodyPos = base + static_cast<int64_t>(pos + 4);
    if (TEncryptionEngine* engine = data.Get_Engine()) DecryptRecordBody(*engine, id, body, bodyPos);
    if (id == BiffId::FilePass) LoadFilePass(data, body);
    pos += 4 + size;
  }
  return bytes;
}

}  // namespace kestrow
