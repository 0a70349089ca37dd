#include "app/settings_helper.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "app/messages_and_folders.h"

namespace kestrow {

namespace {

constexpr char16_t kSection[] = u"main";

UString ListSection(UStringView Key) { return UString(u"main_") + UString(Key); }

}  // namespace

TStorage::~TStorage() {
  try {
    ReleaseIni();
  } catch (...) {
    // Every change was written when it was made; a last failing write loses nothing.
  }
}

void TStorage::AssignFile(const UString& FileName) {
  ReleaseIni();
  FIniFileName = FileName;
  FIni = std::make_unique<TIniFile>(FileName);
  Flush();
}

void TStorage::ReleaseIni() {
  if (!FIni) return;
  std::unique_ptr<TIniFile> ini = std::move(FIni);
  ini->UpdateFile();
}

void TStorage::Reload() {
  ReleaseIni();
  FIni = std::make_unique<TIniFile>(FIniFileName);
}

void TStorage::Flush() {
  if (FIni) FIni->UpdateFile();
}

UString TStorage::StorageFolder() const {
  auto slash = FIniFileName.rfind(u'/');
  return slash == UString::npos ? UString() : FIniFileName.substr(0, slash + 1);
}

UString TStorage::ReadString(UStringView Key, UStringView Default) const {
  return FIni ? FIni->ReadString(kSection, Key, Default) : UString(Default);
}

int32_t TStorage::ReadInteger(UStringView Key, int32_t Default) const {
  return FIni ? FIni->ReadInteger(kSection, Key, Default) : Default;
}

bool TStorage::ReadBoolean(UStringView Key, bool Default) const {
  return FIni ? FIni->ReadBool(kSection, Key, Default) : Default;
}

double TStorage::ReadFloat(UStringView Key, double Default) const {
  return FIni ? FIni->ReadFloat(kSection, Key, Default) : Default;
}

TDateTime TStorage::ReadDate(UStringView Key, TDateTime Default) const { return ReadFloat(Key, Default); }

void TStorage::WriteString(UStringView Key, UStringView Value) {
  if (!FIni) return;
  FIni->WriteString(kSection, Key, Value);
  Flush();
}

void TStorage::WriteInteger(UStringView Key, int32_t Value) {
  if (!FIni) return;
  FIni->WriteInteger(kSection, Key, Value);
  Flush();
}

void TStorage::WriteBoolean(UStringView Key, bool Value) {
  if (!FIni) return;
  FIni->WriteBool(kSection, Key, Value);
  Flush();
}

void TStorage::WriteFloat(UStringView Key, double Value) {
  if (!FIni) return;
  FIni->WriteFloat(kSection, Key, Value);
  Flush();
}

void TStorage::WriteDate(UStringView Key, TDateTime Value) { WriteFloat(Key, Value); }

void TStorage::DeleteValue(UStringView Key) {
  if (!FIni) return;
  FIni->DeleteKey(kSection, Key);
  Flush();
}

bool TStorage::ValueStored(UStringView Key) const { return FIni && FIni->ValueExists(kSection, Key); }

void TStorage::ReadStringList(UStringView Key, std::vector<UString>& List) const {
  if (!FIni) return;
  List.clear();
  const int32_t count = FIni->ReadInteger(kSection, Key, 0);
  const UString section = ListSection(Key);
  // Items are the keys "0" .. count-1 of the list's section, in number order.
  // Walking the stored keys instead of counting up to a count taken from the
  // file keeps a damaged count from spinning through billions of empty reads.
  std::vector<std::pair<int32_t, UString>> items;
  for (const UString& key : FIni->ReadSection(section)) {
    int32_t index = 0;
    if (!TryStrToInt(key, index) || index < 0 || index >= count || IntToStr(index) != key) continue;
    UString item = FIni->ReadString(section, key, u"");
    if (!item.empty()) items.emplace_back(index, std::move(item));
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& item : items) List.push_back(std::move(item.second));
}

void TStorage::WriteStringList(UStringView Key, const std::vector<UString>& List) {
  if (!FIni) return;
  if (List.empty())
    FIni->DeleteKey(kSection, Key);
  else
    FIni->WriteInteger(kSection, Key, static_cast<int32_t>(List.size()));
  const UString section = ListSection(Key);
  FIni->EraseSection(section);
  for (size_t i = 0; i < List.size(); ++i) FIni->WriteString(section, IntToStr(static_cast<int64_t>(i)), List[i]);
  Flush();
}

TStorage& Storage() {
  // Destroyed at program end, which writes the file one last time.
  static std::unique_ptr<TStorage> instance = std::make_unique<TStorage>();
  return *instance;
}

void InitStorage(const UString& AppName) {
  UString base = GetApplicationSupportFolder();
  if (base.empty() || base.back() != u'/') base += u'/';
  const UString name = AppName + u".ini";
  UString folder = base;
  struct stat st {};
  if (::stat(ToUtf8(base + name).c_str(), &st) != 0) {
    folder = base + u"Tevarrin/";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(ToUtf8(folder)), ec);
    if (ec) throw EFileWriteError(u"Cannot create the folder \"" + folder + u"\": " + FromUtf8(ec.message()));
  }
  Storage().AssignFile(folder + name);
}

}  // namespace kestrow
