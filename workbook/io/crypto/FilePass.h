// The FILEPASS record of a BIFF8 workbook and what follows from it: which
// decryption engine it asks for, the password check when it is read, which
// bytes of the later records are decrypted, and a whole record stream
// decrypted the way the loader reads it.
#pragma once

#include "workbook/core/Streams.h"
#include "workbook/io/biff/RecordStream.h"
#include "workbook/io/crypto/Protection.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kestrow {

namespace BiffId {
inline constexpr uint16_t InterfaceHdr = 0x00E1;
}  // namespace BiffId

enum class TEncryptionType : int32_t {
  Xor = 0,           // XOR obfuscation
  Rc4 = 1,           // RC4 with an MD5-derived key
  Rc4CryptoApi = 2,  // RC4 CryptoAPI
};

// A view of a FILEPASS body; it is read once, to make the engine, and not
// kept. The body must outlive the object.
class TFilePassRecord {
 public:
  explicit TFilePassRecord(TByteView body) : FBody(body) {}

  // The word at 0 is 0: XOR; else the word at 2 (the major version) is 1:
  // RC4; else RC4 CryptoAPI. A body too short for the words the answer
  // needs raises XlsErr 0x36.
  TEncryptionType Get_EncryptionType() const;

  // A new engine for the record, its key sequence (XOR) made from the read
  // password of data. A body shorter than the method's fields (6 bytes for
  // XOR, 54 for RC4) or a CryptoAPI header that fails its checks raises
  // XlsErr 0x36. The CryptoAPI engine keeps a reference to data.
  std::unique_ptr<TEncryptionEngine> CreateEncryptionEngine(const TEncryptionData& data) const;

 private:
  TByteView FBody;
};

// What the BIFF8 loader does with a FILEPASS body: installs the engine the
// record asks for in data (freeing the one before), checks the read password
// (the default one when empty); when that fails and a password handler is
// installed, asks it once, takes its answer as the read password and makes
// the engine again; then checks once more, and a failure raises XlsErr 0x34.
void LoadFilePass(TEncryptionData& data, TByteView body);

// Whether the body of a record with this id is decrypted once an engine is
// installed: all but BOF (0x0809) and INTERFACEHDR (0x00E1).
inline bool IsDecryptedRecord(uint16_t id) { return id != BiffId::Bof && id != BiffId::InterfaceHdr; }

// Decrypts one record body where it lies; bodyPos is the stream position of
// its first byte. A BOUNDSHEET keeps its first 4 bytes (the sheet's stream
// position, stored in the clear).
void DecryptRecordBody(TEncryptionEngine& engine, uint16_t id, std::span<uint8_t> body, int64_t bodyPos);

// Decrypts the reader's current record and each of its continuations where
// they lie; nothing without an engine in data.
void DecryptCurrentRecord(const TEncryptionData& data, TBiffRecordReader& reader);

// The record stream from the stream's position to its end as the BIFF8
// loader sees it: every record before a FILEPASS as stored, the FILEPASS
// records handled with LoadFilePass (their own bodies decrypted first when
// an engine is already installed), every later record decrypted. Record
// headers stay as they are. Where a header is not followed by the body it
// announces (or announces more than a record holds) the rest is copied as
// it is, for the record walk to judge. Positions are those of the stream.
TBytes DecryptRecordStream(TStream& stream, TEncryptionData& data);

}  // namespace kestrow
