// XML bytes walked by the pull reader. The first input byte picks what is
// done on start tags (content as text, try-content, skip, raw copies, outer
// XML, attribute queries); the rest is the document. Whatever the bytes, the
// walk ends or raises the reader's errors or a number conversion error.
#include "platform/Errors.h"
#include "workbook/io/xml/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  auto stream = TMemoryStream_Create(TBytes(data + 1, data + size));
  try {
    TXmlReader r(*stream);
    UString text, uri;
    std::vector<TXmlAtt> atts;
    int step = 0;
    bool have = r.Read();
    while (have) {
      ++step;
      if (r.FIsEndElement) {
        have = r.Read();
        continue;
      }
      (void)r.GetAttribute(u"a");
      r.GetAttributes(atts);
      if (static_cast<int>(atts.size()) != r.AttributeCount()) __builtin_trap();
      switch ((mode >> (step % 4 * 2)) & 7) {
        case 0:
          r.ReadElementContentAsString(text);
          continue;
        case 1:
          if (!r.FIsEmptyElement && !r.TryReadElementContentAsString(text)) break;
          if (r.FIsEmptyElement) break;
          continue;
        case 2:
          r.Skip();
          continue;
        case 3:
          r.ReadUntilCloseTag(text);
          break;
        case 4:
          r.ReadOuterXml(text);
          continue;
        case 5:
          r.GetNamespace(uri);
          break;
        case 6:
          r.ReadUntilTag(u"b", u"", text);
          break;
        default:
          break;
      }
      have = r.Read();
    }
  } catch (const Exception&) {
  }
  return 0;
}
