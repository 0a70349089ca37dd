// The password side of reading a protected workbook: the workbook object's
// protection holder, the event that may ask for a password, the data one
// open attempt carries (the password to try and the decryption engine a
// FILEPASS record installs), and the interface those engines implement.
#pragma once

#include "platform/UString.h"
#include "workbook/core/Strings.h"
#include "workbook/model/Records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace kestrow {

class TExcelFile;  // the workbook object; only passed along here

// The password the Office document encryption standard uses when a file is
// "protected" without one. An empty password given to an engine stands for
// this text; it reaches the engines only through TProtection's setting
// below, which starts with it.
inline constexpr char16_t kStandardDefaultPassword[] = u"VelvetSweatshop";

class TOnPasswordEventArgs {
 public:
  explicit TOnPasswordEventArgs(TExcelFile* xls) : FXls(xls) {}
  TExcelFile* Get_Xls() const { return FXls; }
  const UString& Get_Password() const { return FPassword; }
  void Set_Password(UString password) { FPassword = std::move(password); }

 private:
  TExcelFile* FXls;
  UString FPassword;  // empty until a handler answers
};

using TOnPasswordEvent = std::function<void(TOnPasswordEventArgs&)>;

// One per workbook object. Nothing in this program sets the open password or
// installs a handler; they exist so that an encrypted file is tried with
// exactly what the user of the library chose, and the default otherwise.
class TProtection {
 public:
  explicit TProtection(TExcelFile* owner) : FOwner(owner) {}

  TExcelFile* Get_Owner() const { return FOwner; }
  const UString& Get_OpenPassword() const { return FOpenPassword; }
  void Set_OpenPassword(UString password) { FOpenPassword = std::move(password); }

  // What an empty password means to the engines.
  const UString& Get_DefaultPassword() const { return FDefaultPassword; }
  void Set_DefaultPassword(UString password) { FDefaultPassword = std::move(password); }

  void Set_OnPassword(TOnPasswordEvent handler) { FOnPassword = std::move(handler); }
  bool AssignedOnPassword() const { return static_cast<bool>(FOnPassword); }
  void DoOnPassword(TOnPasswordEventArgs& args) const {
    if (FOnPassword) FOnPassword(args);
  }

 private:
  TExcelFile* FOwner;  // not owned
  UString FOpenPassword;
  UString FDefaultPassword = kStandardDefaultPassword;
  TOnPasswordEvent FOnPassword;
};

// A decryption method of BIFF8 records (XOR obfuscation, RC4 with MD5, RC4
// CryptoAPI). Writing encrypted files is not part of this program, so only
// the reading operations are here.
class TEncryptionEngine {
 public:
  virtual ~TEncryptionEngine() = default;

  // Whether the password opens the file; an empty password stands for the
  // default one. Engines that derive a key do it here.
  virtual bool CheckHash(const UString& password) = 0;

  // A new array as long as data: bytes [startIndex, startIndex + count) are
  // the decoded input, the others zero. streamPos is the position in the
  // record stream of data[startIndex]; recordLength the length of the whole
  // record body.
  virtual TBytes Decode(TByteView data, int64_t startIndex, int64_t streamPos, int64_t count,
                        int64_t recordLength) = 0;

  // Decodes a whole record body where it lies; the loaders use this to avoid
  // a second buffer. The default goes through Decode.
  virtual void DecodeInPlace(std::span<uint8_t> body, int64_t streamPos);

  // The size of the FILEPASS record the engine would write; 0 unless an
  // engine knows it.
  virtual int64_t GetFilePassRecordLen() const { return 0; }
};

// The cryptographic provider (hashes, Base64, block ciphers, random bytes)
// that the CryptoAPI and package methods need. This program has none; the
// methods that need one ask TEncryptionData::EncryptionFactory and fail
// there. The operations are added by the readers that call them.
class TEncryptionFactory {
 public:
  virtual ~TEncryptionFactory() = default;
};

// The text of the failure when a method needs a provider and none was given.
inline constexpr char16_t kNoEncryptionFactoryMessage[] =
    u"No encryption factory is assigned. Without it, DazaDud can't read encrypted files.";

// What one attempt to read a file knows about passwords and decryption.
class TEncryptionData {
 public:
  // protection may be null (then the read password is empty, the default
  // password is the standard one and no handler exists).
  explicit TEncryptionData(const TProtection* protection);

  const TProtection* Get_Protection() const { return FProtection; }
  const UString& Get_ReadPassword() const { return FReadPassword; }
  void Set_ReadPassword(UString password) { FReadPassword = std::move(password); }
  // The text an empty password stands for (the protection's setting).
  const UString& Get_DefaultPassword() const { return FDefaultPassword; }
  // The password as the engines hash it: the read password, or the default
  // password when that is empty.
  const UString& PasswordToTry(const UString& password) const {
    return password.empty() ? FDefaultPassword : password;
  }

  // The check a FILEPASS record makes: installs the engine makeEngine
  // answers and tries the read password (the default password when it is
  // empty); when that fails and a handler is installed, the handler is asked
  // once, its answer becomes the read password and the engine is made again
  // for it (the XOR key sequence comes from the password); a second failure
  // raises XlsErr 0x34.
  void VerifyPassword(const std::function<std::unique_ptr<TEncryptionEngine>()>& makeEngine);

  void OnPassword(TOnPasswordEventArgs& args) const;
  bool AssignedOnPassword() const;
  TExcelFile* Get_Xls() const;

  TEncryptionEngine* Get_Engine() const { return FEngine.get(); }
  // Frees the engine a previous FILEPASS installed.
  void SetEngine(std::unique_ptr<TEncryptionEngine> engine) { FEngine = std::move(engine); }
  int64_t TotalSize() const { return FEngine ? FEngine->GetFilePassRecordLen() : 0; }

  // The provider given to this attempt; without one (always, in this
  // program) raises EGeneralException with kNoEncryptionFactoryMessage.
  TEncryptionFactory& EncryptionFactory() const;
  void Set_EncryptionFactory(TEncryptionFactory* factory) { FFactory = factory; }

 private:
  const TProtection* FProtection;  // not owned
  UString FReadPassword;
  UString FDefaultPassword;
  std::unique_ptr<TEncryptionEngine> FEngine;
  TEncryptionFactory* FFactory = nullptr;  // not owned
};

}  // namespace kestrow
