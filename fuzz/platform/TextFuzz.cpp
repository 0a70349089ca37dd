// Hostile bytes through the decoders, the string list readers and the
// number and date conversions: no crash, no hang, no failure but the
// library's own errors, and delimited text that reads back as it was
// written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/common/Expected.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/NumberFormat.h"
#include "platform/StringList.h"

using namespace kestrow;

namespace {

void Exercise(const uint8_t* data, size_t size) {
  static const int pages[] = {65001, 1200, 1252, 1250, 1255, 932, 437, 936, 950, 54936,
                              874,   949,  1251, 1253, 1254, 1256, 1257, 1258};
  const Encoding encoding = Encoding::FromCodePage(pages[data[0] % (sizeof pages / sizeof pages[0])]);
  UString text = encoding.Decode(data + 1, size - 1);

  TStringList list;
  list.StrictDelimiter = (data[0] & 0x80) != 0;
  list.SetCommaText(text);
  UString written = list.CommaText();
  TStringList back;
  back.StrictDelimiter = list.StrictDelimiter;
  back.SetCommaText(written);
  if (back.ToVector() != list.ToVector()) std::abort();
  list.SetText(text);
  (void)list.Text();

  const FormatSettings fs = FormatSettings::Invariant();
  double value = 0;
  if (TryStrToFloat(text, value, fs)) {
    (void)FormatFloat(u"#.################E+00", value, fs);
    (void)FloatToStr(value, fs);
  }
  if (text.size() < 64) {
    double serial = 0;
    if (size >= 9) std::memcpy(&serial, data + 1, sizeof serial);
    Completes([&] {
      (void)FormatDateTime(text, serial, fs);
      (void)FormatFloat(text, serial, fs);
    });
  }
  (void)encoding.Encode(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Completes([&] { Exercise(data, size); });
  return 0;
}
