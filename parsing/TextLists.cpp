/*
 * Splits delimited text into items by setting a string list's delimiter, quote and strictness
 * before it reads the text.
 */
#include "parsing/TextLists.h"

#include "platform/StringList.h"

namespace kestrow {

std::vector<UString> SplitDelimitedText(UStringView text, char16_t delimiter, char16_t quote,
                                        bool strict) {
  TStringList list;
  list.Delimiter = delimiter;
  list.QuoteChar = quote;
  list.StrictDelimiter = strict;
  list.SetDelimitedText(text);
  return list.ToVector();
}

}  // namespace kestrow
