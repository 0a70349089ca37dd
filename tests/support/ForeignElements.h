// XML texts whose elements of another namespace are marked {...}, in the
// three forms a test sets side by side: the elements prefixed "q:" as
// written, the same elements unprefixed under a default namespace of their
// own (xmlns="urn:q"), and the text without them, the control.
#pragma once

#include <string>
#include <vector>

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

// Attributes of another namespace are marked {...} too (one span a text,
// its attributes prefixed "q:"), and MORE stands where the tag's
// attributes end. A form keeps the span where it stands or moves it to
// MORE, after the real attribute; writes MORE as more attributes (none, or
// more than the reader walks without its table); writes the prefix q as
// itself (declared by the test) or as z (declared nowhere); and keeps or
// drops the span.
struct TForeignAttributes {
  bool Moved = false;
  std::string More;
  char Prefix = 'q';
  TForeignForm Form = TForeignForm::Prefixed;
};

inline std::string ForeignAttributeForm(std::string text, const TForeignAttributes& f) {
  const size_t open = text.find('{');
  if (open != std::string::npos && f.Moved) {
    const std::string span = text.substr(open, text.find('}', open) + 1 - open);
    text.erase(open, span.size());
    text.replace(text.find("MORE"), 4, span + "MORE");
  }
  const size_t more = text.find("MORE");
  if (more != std::string::npos) text.replace(more, 4, f.More);
  text = ForeignForm(text, f.Form);
  for (size_t q = text.find(" q:"); q != std::string::npos; q = text.find(" q:", q + 1)) text[q + 1] = f.Prefix;
  return text;
}

// Every form, the controls (the span dropped) among them.
inline std::vector<TForeignAttributes> ForeignAttributeForms() {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += " pad" + std::to_string(i) + "=\"\"";
  std::vector<TForeignAttributes> forms;
  for (bool moved : {false, true})
    for (const std::string& more : {std::string(), twelve})
      for (char prefix : {'q', 'z'})
        for (TForeignForm form : {TForeignForm::Prefixed, TForeignForm::Dropped})
          forms.push_back({moved, more, prefix, form});
  return forms;
}

inline std::string Described(const TForeignAttributes& f) {
  return std::string(f.Moved ? "after" : "before") + ", " + std::to_string(f.More.size()) + " more, " + f.Prefix +
         ", form " + std::to_string(static_cast<int>(f.Form));
}

}  // namespace kestrow::testing
