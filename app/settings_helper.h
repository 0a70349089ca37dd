// The program's settings: one INI file, section "main", written to disk after
// every change so the file is always current, also after a crash.
#pragma once

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/UString.h"

namespace kestrow {

class TStorage {
 public:
  TStorage() = default;  // no file: reads give their defaults, writes do nothing
  ~TStorage();           // releases the file (writing it once more); never throws
  TStorage(const TStorage&) = delete;
  TStorage& operator=(const TStorage&) = delete;

  // Binds the store to FileName: loads it (a missing file gives an empty
  // store) and writes it at once, so the file exists afterwards. Read errors
  // leave the store without a file; write errors leave it bound. Both throw.
  void AssignFile(const UString& FileName);
  // Writes the file and forgets its contents.
  void ReleaseIni();
  // Loads the file again.
  void Reload();
  // Writes the contents to disk (atomically); nothing without a file.
  void Flush();

  const UString& FileName() const { return FIniFileName; }
  // Folder of the file, with its trailing "/".
  UString StorageFolder() const;
  bool HasFile() const { return FIni != nullptr; }

  UString ReadString(UStringView Key, UStringView Default) const;
  int32_t ReadInteger(UStringView Key, int32_t Default) const;
  bool ReadBoolean(UStringView Key, bool Default) const;
  double ReadFloat(UStringView Key, double Default) const;
  // Dates are stored as their day number.
  TDateTime ReadDate(UStringView Key, TDateTime Default) const;

  void WriteString(UStringView Key, UStringView Value);
  void WriteInteger(UStringView Key, int32_t Value);
  void WriteBoolean(UStringView Key, bool Value);
  void WriteFloat(UStringView Key, double Value);
  void WriteDate(UStringView Key, TDateTime Value);

  void DeleteValue(UStringView Key);
  bool ValueStored(UStringView Key) const;

  // A list under Key: its count in "main", its items as keys 0, 1, ... in
  // section "main_" + Key. Empty items are dropped on reading.
  void ReadStringList(UStringView Key, std::vector<UString>& List) const;
  void WriteStringList(UStringView Key, const std::vector<UString>& List);

 private:
  UString FIniFileName;
  std::unique_ptr<TIniFile> FIni;
};

// The program-wide store, made (without a file) on first use; flushed and
// freed when the program ends.
TStorage& Storage();

// Binds Storage() to AppName + ".ini" in the Application Support folder:
// used there when that file exists, else in its subfolder "Tevarrin",
// which is created when missing.
void InitStorage(const UString& AppName);

}  // namespace kestrow
