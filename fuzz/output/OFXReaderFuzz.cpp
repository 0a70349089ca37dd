// Hostile bytes as an OFX file: decoded as the reader decodes a file, with
// one of four machine ANSI code pages (first byte), read by the OFX reader
// into a fresh statement set, and what was read written again by the OFX
// writer. No crash, no hang, no failure but the library's own errors, and
// every transaction created is counted and delivered once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/common/Expected.h"
#include "output/OFXReader.h"
#include "output/OFXWriter.h"
#include "parsing/ParserTextRecognition.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "tests/support/PinnedSettings.h"

using namespace kestrow;

namespace {

void ReadAndWrite(uint8_t control, const std::vector<UString>& lines, const FormatSettings& fs) {
  const TParserTextRecognition text(fs);
  TStatementSet set;
  int delivered = 0;
  int calls = 0;
  const int count = TOFXReader(set, text, fs).ParseStrings(
      lines, u"fuzz.ofx",
      [&](int mode, int) { return mode != 1 || (control & 8) == 0 || ++calls < 50; },
      [&](TParsedTransaction&) { ++delivered; });
  if (count != set.Transactions.Count()) std::abort();
  if ((control & 8) == 0 && delivered != count) std::abort();

  TOFXSettings settings;
  settings.CloseAllTags = (control & 16) != 0;
  settings.DeterministicReference = true;
  TOFXWriter writer(settings, fs);
  TStringList out;
  writer.AddOFXHeader(out);
  for (const auto& a : set.Accounts) {
    writer.AddAccountTypeHeader(out, *a);
    writer.AddAccountHeader(out, *a);
    for (TParsedTransaction* t : a->Transactions()) writer.AddTransaction(out, *t);
    writer.AddAccountFooter(out, *a);
    writer.AddAccountTypeFooter(out, *a);
  }
  writer.OFXSecurities(out, set.Securities);
  writer.AddOFXFooter(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static ManualClock clock;
  clock.Time = 45358.5;
  SetClock(&clock);
  const uint8_t control = data[0];
  static const int ansiPages[] = {1252, 1250, 932, 1258};
  FormatSettings fs = (control & 4) ? testing::GermanSettings() : testing::UsSettings();
  fs.AnsiCodePage = ansiPages[control & 3];
  Completes([&] {
    std::vector<UString> lines;
    OFXBytesEncoding(data + 1, size - 1, fs.AnsiCodePage).DecodeLines(data + 1, size - 1, lines);
    ReadAndWrite(control, lines, fs);
  });
  return 0;
}
