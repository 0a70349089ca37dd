// Small text helpers shared by the parser, the writers and the window.
#pragma once

#include <functional>
#include <vector>

#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// No-break spaces (U+00A0, and U+C2A0, which is what a UTF-8 no-break space
// becomes when it is read as a two-byte code page and glued) become blanks.
UString FixSpace(UStringView s);

// 32-bit FNV-1a of the text's UTF-8 bytes, as unsigned decimal text.
UString FNV1aHash(UStringView s);

int32_t mymaxint(int32_t a, int32_t b);

inline UString iif(bool cond, const UString& a, const UString& b) { return cond ? a : b; }

// The items joined by separator, each passed through transform when given.
UString join(UStringView separator, const std::vector<UString>& list,
             const std::function<UString(const UString&)>& transform = nullptr);
UString join(UStringView separator, const TStringList& list,
             const std::function<UString(const UString&)>& transform = nullptr);

}  // namespace kestrow
