#include "workbook/io/crypto/Protection.h"

#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <algorithm>

namespace kestrow {

void TEncryptionEngine::DecodeInPlace(std::span<uint8_t> body, int64_t streamPos) {
  const auto size = static_cast<int64_t>(body.size());
  TBytes decoded = Decode(TByteView(body.data(), body.size()), 0, streamPos, size, size);
  std::copy_n(decoded.begin(), std::min(decoded.size(), body.size()), body.begin());
}

TEncryptionData::TEncryptionData(const TProtection* protection)
    : FProtection(protection),
      FReadPassword(protection != nullptr ? protection->Get_OpenPassword() : UString()),
      FDefaultPassword(protection != nullptr ? protection->Get_DefaultPassword() : UString(kStandardDefaultPassword)) {}

void TEncryptionData::VerifyPassword(const std::function<std::unique_ptr<TEncryptionEngine>()>& makeEngine) {
  SetEngine(nullptr);
  SetEngine(makeEngine());
  if (FEngine->CheckHash(PasswordToTry(FReadPassword))) return;
  if (AssignedOnPassword()) {
    TOnPasswordEventArgs args(Get_Xls());
    OnPassword(args);
    FReadPassword = args.Get_Password();
    SetEngine(nullptr);
    SetEngine(makeEngine());
  }
  if (!FEngine->CheckHash(PasswordToTry(FReadPassword))) XlsMessages::ThrowException(XlsErr::InvalidPassword);
}

void TEncryptionData::OnPassword(TOnPasswordEventArgs& args) const {
  if (FProtection != nullptr) FProtection->DoOnPassword(args);
}

bool TEncryptionData::AssignedOnPassword() const {
  return FProtection != nullptr && FProtection->AssignedOnPassword();
}

TExcelFile* TEncryptionData::Get_Xls() const { return FProtection != nullptr ? FProtection->Get_Owner() : nullptr; }

TEncryptionFactory& TEncryptionData::EncryptionFactory() const {
  if (FFactory == nullptr) throw EGeneralException(kNoEncryptionFactoryMessage);
  return *FFactory;
}

}  // namespace kestrow
