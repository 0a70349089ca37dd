#include "parsing/TextLists.h"

namespace kestrow {

std::vector<UString> SplitDelimitedText(UStringView text, char16_t delimiter, char16_t quote,
                                        bool strict) {
  std::vector<UString> items;
  const size_t n = text.size();
  size_t p = 0;
  auto blank = [&](size_t i) { return i < n && text[i] <= u' ' && text[i] != delimiter; };
  if (!strict)
    while (blank(p)) ++p;
  while (p < n) {
    UString item;
    if (text[p] == quote) {
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            item.push_back(quote);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(text[p++]);
      }
    } else {
      while (p < n && text[p] != delimiter && (strict || text[p] > u' ')) item.push_back(text[p++]);
    }
    items.push_back(std::move(item));
    if (!strict)
      while (blank(p)) ++p;
    if (p < n && text[p] == delimiter) {
      if (p + 1 == n) items.emplace_back();
      ++p;
      if (!strict)
        while (blank(p)) ++p;
    }
  }
  return items;
}

}  // namespace kestrow
