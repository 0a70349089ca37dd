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

namespace {
uint64_t g_settingsGeneration = 0;
}

void SetParserFormatSettings(const FormatSettings& settings) {
  Current() = settings;
  ++g_settingsGeneration;
}

uint64_t ParserSettingsGeneration() { return g_settingsGeneration; }

}  // namespace kestrow
