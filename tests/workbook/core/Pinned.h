// Pins the settings in force for one test, so no test depends on the
// machine's locale.
#pragma once

#include "workbook/core/FormatSettings.h"

#include <string>

namespace kestrow {

class PinnedSettings {
 public:
  explicit PinnedSettings(const std::string& icuLocale)
      : settings_(FormatSettings::FromLocale(icuLocale), FromUtf8(icuLocale)) {
    TDazaDudFormatSettings::SetThreadOverride(&settings_);
  }
  explicit PinnedSettings(const FormatSettings& fs) : settings_(fs, u"") {
    TDazaDudFormatSettings::SetThreadOverride(&settings_);
  }
  ~PinnedSettings() { TDazaDudFormatSettings::SetThreadOverride(nullptr); }
  PinnedSettings(const PinnedSettings&) = delete;
  PinnedSettings& operator=(const PinnedSettings&) = delete;
  const TDazaDudFormatSettings& Get() const { return settings_; }

 private:
  TDazaDudFormatSettings settings_;
};

}  // namespace kestrow
