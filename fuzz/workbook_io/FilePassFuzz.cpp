// A FILEPASS record stream decrypted as the loader reads it, then walked.
// The first input byte picks the password setting (none, a read password, a
// handler, one too long); the rest is the record stream. Whatever the
// bytes, decryption ends or raises one of the library's errors (reader,
// password, provider); and an RC4 engine gives the same bytes for a range
// decoded again after the generator has moved elsewhere, forwards or
// backwards.
#include "fuzz/common/Expected.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"
#include "workbook/io/crypto/BiffEncryption.h"
#include "workbook/io/crypto/FilePass.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace kestrow;

namespace {

void CheckRedecoding(TEncryptionEngine& engine, const TBytes& bytes) {
  if (dynamic_cast<TRC4EncryptionEngine*>(&engine) == nullptr || bytes.size() < 8) return;
  // Ranges and positions taken from the input itself.
  const int64_t pos = (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) & 0x3FFFF;
  const int64_t other = (bytes[3] | (bytes[4] << 8) | (bytes[5] << 16)) & 0x3FFFF;
  const size_t count = std::min<size_t>(bytes.size(), 1 + (bytes[6] | (bytes[7] << 8)) % 3000);
  const TByteView slice(bytes.data(), count);
  const TBytes first = engine.Decode(slice, 0, pos, static_cast<int64_t>(count), static_cast<int64_t>(count));
  (void)engine.Decode(slice, 0, other, static_cast<int64_t>(count), static_cast<int64_t>(count));
  const TBytes again = engine.Decode(slice, 0, pos, static_cast<int64_t>(count), static_cast<int64_t>(count));
  if (first != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TProtection protection(nullptr);
  switch (data[0] & 3) {
    case 1:
      protection.Set_OpenPassword(u"secret");
      break;
    case 2:
      protection.Set_OnPassword([](TOnPasswordEventArgs& args) { args.Set_Password(u"abc"); });
      break;
    case 3:
      protection.Set_OpenPassword(u"sixteen chars!!!");
      break;
    default:
      break;
  }
  const TBytes bytes(data + 1, data + size);
  TEncryptionData encryption(&protection);
  std::optional<TBytes> decrypted;
  Completes([&] {
    auto stream = TMemoryStream_Create(bytes);
    decrypted = DecryptRecordStream(*stream, encryption);
  });
  if (!decrypted) return 0;
  if (decrypted->size() != bytes.size()) std::abort();
  Completes([&] {
    auto stream = TMemoryStream_Create(*decrypted);
    (void)WalkRecords(*stream);
  });
  if (TEncryptionEngine* engine = encryption.Get_Engine()) Completes([&] { CheckRedecoding(*engine, bytes); });
  return 0;
}
