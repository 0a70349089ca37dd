#include "parsing/ParserSettings.h"

#include <optional>

namespace kestrow {

namespace {
std::optional<FormatSettings>& Current() {
  static std::optional<FormatSettings> settings;
  return settings;
}
}  // namespace

const FormatSettings& ParserFormatSettings() {
  auto& s = Current();
  if (!s) s = FormatSettings::Machine();
  return *s;
}

void SetParserFormatSettings(const FormatSettings& settings) { Current() = settings; }

}  // namespace kestrow
