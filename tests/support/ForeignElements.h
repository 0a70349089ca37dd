// XML texts whose elements of another namespace are marked {...}, in the
// three forms a test sets side by side: the elements prefixed "q:" as
// written, the same elements unprefixed under a default namespace of their
// own (xmlns="urn:q"), and the text without them, the control.
#pragma once

#include <string>

namespace kestrow::testing {

enum class TForeignForm { Prefixed, DefaultNamespace, Dropped };

inline std::string ForeignForm(const std::string& text, TForeignForm form) {
  std::string out;
  size_t i = 0;
  for (;;) {
    const size_t open = text.find('{', i);
    if (open == std::string::npos) return out + text.substr(i);
    const size_t close = text.find('}', open);
    out += text.substr(i, open - i);
    const std::string span = text.substr(open + 1, close - open - 1);
    i = close + 1;
    if (form == TForeignForm::Prefixed) out += span;
    if (form != TForeignForm::DefaultNamespace) continue;
    for (size_t k = 0; k < span.size();) {
      if (span.compare(k, 4, "</q:") == 0) {
        out += "</";
        k += 4;
      } else if (span.compare(k, 3, "<q:") == 0) {
        const size_t nameEnd = span.find_first_of(" />", k + 3);
        out += "<" + span.substr(k + 3, nameEnd - k - 3) + " xmlns=\"urn:q\"";
        k = nameEnd;
      } else {
        out += span[k++];
      }
    }
  }
}

}  // namespace kestrow::testing
