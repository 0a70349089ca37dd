/*
 * Reads one shared-string item: plain text from `t` children and rich-text runs from `r` children,
 * whose `rPr` properties become fonts. LoadFromXml builds the record. LoadRichStringFromXml turns
 * that record into a rich string. ReadXlsxFont is shared with the run reader and fills a font from
 * its main-namespace property elements. Each reader follows the element protocol: it stands on the
 * start tag and leaves the reader on the tag after the element. All text grows through AppendText.
 */
#include "workbook/io/xlsx/SharedStringItems.h"

#include "workbook/core/Convert.h"
#include "workbook/core/Messages.h"

#include <cmath>

namespace kestrow {

namespace {

void AppendText(UString& text, const UString& part) {
  // The combined length is checked before the text grows, so an item over the limit raises before
  // it is built.
  XmlLimits::CheckTextLength(text.size() + part.size());
  text += part;
}

void LoadRichTextRun(TOpenXmlReader& reader, TxSSTRecord& item) {
  // The run starts at the text's current length, the offset of the first character it adds: after
  // "ab" it starts at 2. The null font marks a run without properties.
  TRTFRun run(static_cast<int32_t>(item.Text.size()), TDzdFont::Null());
  if (reader.Get_IsSimpleTag()) {
    reader.NextTag();
    return;
  }
  const UString raw = reader.RecordRawName();
  if (!reader.NextTag()) return;
  UString part;
  while (!reader.AtEndElement(raw)) {
    if (reader.MainNameChar() == u't') {
      reader.ReadValueAsString(part);
      AppendText(item.Text, part);
    } else if (reader.IsMainElement(u"rPr") && item.Runs.size() < TXlsxStringItem::kMaxRuns) {
      run.Font = TDzdFont::Create();
      ReadXlsxFont(reader, run.Font);
    } else {
      reader.SkipElement();
    }
  }
  // A run without properties adds only its text, and no run is stored for it.
  if (run.Font.HasValue()) item.Runs.push_back(std::move(run));
}

// A twentieth-of-a-point size; sizes that are no number or out of the
// 16-bit range are not taken.
void SetSize(TDzdFont& font, double points) {
  // Example: 11 points gives 220; 3300 points gives 66000, above 0xFFFF, so the old size stays.
  // NaN fails isfinite.
  const double twips = points * 20;
  if (std::isfinite(twips) && twips >= 0 && twips <= 0xFFFF) font.Size20 = static_cast<int32_t>(DzdMath::Round(twips));
}

void SetStyleBit(TDzdFont& font, uint16_t bit, bool on) {
  // Sets the bit when on, clears it when off; other bits are kept.
  font.Style = static_cast<uint16_t>(on ? (font.Style | bit) : (font.Style & ~bit));
}

uint8_t SmallInt(TOpenXmlReader& reader, uint8_t current) {
  const int32_t v = reader.GetAttributeAsInt(u"val", current);
  // Values outside 0..255 keep the current one, as 300 or -1 do.
  return v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : current;
}

}  // namespace

std::unique_ptr<TxSSTRecord> TXlsxStringItem::LoadFromXml(TOpenXmlReader& reader) {
  auto item = std::make_unique<TxSSTRecord>();
  if (reader.Get_IsSimpleTag()) {
    reader.NextTag();
    return item;
  }
  const UString raw = reader.RecordRawName();
  if (!reader.NextTag()) return item;
  UString part;
  while (!reader.AtEndElement(raw)) {
    // MainNameChar answers NUL for other namespaces and longer names, so those fall to the default
    // and are skipped.
    switch (reader.MainNameChar()) {
      case u't':
        reader.ReadValueAsString(part);
        AppendText(item->Text, part);
        break;
      case u'r':
        LoadRichTextRun(reader, *item);
        break;
      default:  // phonetic runs and properties, extensions
        reader.SkipElement();
        break;
    }
  }
  return item;
}

TRichString TXlsxStringItem::LoadRichStringFromXml(TOpenXmlReader& reader) {
  std::unique_ptr<TxSSTRecord> item = LoadFromXml(reader);
  // Without runs the result is a plain string with no run list.
  if (item->Runs.empty()) return TRichString(std::move(item->Text));
  return TRichString::CreateWithoutCopy(std::move(item->Text),
                                        std::make_shared<const TRTFRunList>(std::move(item->Runs)));
}

void ReadXlsxFont(TOpenXmlReader& reader, TDzdFont& font) {
  if (reader.Get_IsSimpleTag()) {
    reader.NextTag();
    return;
  }
  const UString raw = reader.RecordRawName();
  if (!reader.NextTag()) return;
  while (!reader.AtEndElement(raw)) {
    // A property of another namespace is none of these, whatever its name.
    if (!reader.InMainNamespace()) {
      reader.FinishTagAndIgnoreChildren();
      continue;
    }
    const UString& local = reader.RecordLocalName();
    if (local == u"b") {
      // A property without `val` means on; bold also sets the weight to 700, off to 400.
      const bool on = reader.GetAttributeAsBool(u"val", true);
      SetStyleBit(font, 1, on);
      font.Weight = on ? 700 : 400;
    } else if (local == u"i") {
      SetStyleBit(font, 2, reader.GetAttributeAsBool(u"val", true));
    } else if (local == u"strike") {
      SetStyleBit(font, 4, reader.GetAttributeAsBool(u"val", true));
    } else if (local == u"outline") {
      SetStyleBit(font, 8, reader.GetAttributeAsBool(u"val", true));
    } else if (local == u"shadow") {
      SetStyleBit(font, 16, reader.GetAttributeAsBool(u"val", true));
    } else if (local == u"condense") {
      SetStyleBit(font, 32, reader.GetAttributeAsBool(u"val", true));
    } else if (local == u"extend") {
      SetStyleBit(font, 64, reader.GetAttributeAsBool(u"val", true));
    } else if (local == u"sz") {
      // The current size is the default, so a `sz` without `val` leaves the size as it was.
      SetSize(font, reader.GetAttributeAsDouble(u"val", font.Size20 / 20.0));
    } else if (local == u"name" || local == u"rFont") {
      font.Name = reader.GetAttribute(u"val");
    } else if (local == u"u") {
      const UString v = reader.GetAttribute(u"val");
      // An absent or empty `val` means single underline; an unknown word means none.
      font.Underline = v.empty() || v == u"single" ? 1
                       : v == u"double"            ? 2
                       : v == u"singleAccounting"  ? 0x21
                       : v == u"doubleAccounting"  ? 0x22
                                                   : 0;
    } else if (local == u"vertAlign") {
      const UString v = reader.GetAttribute(u"val");
      font.Script = v == u"superscript" ? 1 : v == u"subscript" ? 2 : 0;
    } else if (local == u"family") {
      font.Family = SmallInt(reader, font.Family);
    } else if (local == u"charset") {
      font.CharSet = SmallInt(reader, font.CharSet);
    } else if (local == u"scheme") {
      const UString v = reader.GetAttribute(u"val");
      font.Scheme = v == u"major" ? 1 : v == u"minor" ? 2 : 0;
    }
    // Each property is passed whole, children included, so the loop next tests the tag after it.
    reader.FinishTagAndIgnoreChildren();
  }
}

}  // namespace kestrow
