// The regional settings one rendering works with: the machine's (or a
// caller's) record until a locale tag changes names and patterns, and copied
// only then, so a value without a tag costs no copy.
#pragma once

#include "platform/FormatSettings.h"

#include <memory>

namespace kestrow {

class TWorkingFormatSettings {
 public:
  // base must outlive this object and every copy of it.
  explicit TWorkingFormatSettings(const FormatSettings& base) : FBase(&base), FOrigin(&base) {}
  // A copy refers to the same base and owns a copy of any change, so a copy
  // taken for one part of a section can change without touching the rest.
  TWorkingFormatSettings(const TWorkingFormatSettings& other)
      : FBase(other.FBase),
        FOrigin(other.FOrigin),
        FOwn(other.FOwn ? std::make_unique<FormatSettings>(*other.FOwn) : nullptr) {}
  TWorkingFormatSettings& operator=(const TWorkingFormatSettings& other) {
    if (this != &other) *this = TWorkingFormatSettings(other);
    return *this;
  }
  TWorkingFormatSettings(TWorkingFormatSettings&&) noexcept = default;
  TWorkingFormatSettings& operator=(TWorkingFormatSettings&&) noexcept = default;

  const FormatSettings& Get() const { return FOwn ? *FOwn : *FBase; }
  // True while the record in force is this object's own copy (which goes
  // with it), false while it is one kept elsewhere.
  bool Owns() const { return FOwn != nullptr; }
  // True once a tag has changed this record.
  bool Changed() const { return FOwn != nullptr || FBase != FOrigin; }
  // The settings to change in place; the first call copies them.
  FormatSettings& Change() {
    if (!FOwn) FOwn = std::make_unique<FormatSettings>(*FBase);
    return *FOwn;
  }
  // Takes a whole new record.
  void Replace(FormatSettings settings) { FOwn = std::make_unique<FormatSettings>(std::move(settings)); }
  // Refers to a record kept elsewhere (a renderer's cache of tagged
  // locales), which must outlive this object; no copy is made.
  void Use(const FormatSettings& settings) {
    FBase = &settings;
    FOwn.reset();
  }

 private:
  const FormatSettings* FBase;
  const FormatSettings* FOrigin;
  // Held by pointer: the record is large, and most renderings never change
  // it, so an unchanged one stays three words.
  std::unique_ptr<FormatSettings> FOwn;
};

}  // namespace kestrow
