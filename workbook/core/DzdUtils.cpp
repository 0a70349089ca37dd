/*
 * Byte and string-array comparisons, quote stripping and two numeric helpers, each a static
 * function with no shared state; the comparisons check lengths or ranges before they touch any
 * element.
 */
#include "workbook/core/DzdUtils.h"

#include "workbook/core/Convert.h"

namespace kestrow {

UString DzdUtils::UnQuote(UStringView text, char16_t q) {
  const int n = Length(text);
  if (n == 0 || text[0] != q || n == 1) return UString(text);
  UString out;
  int i = 1;
  bool closed = false;
  // The loop stops one short of the end so text[i + 1] stays inside the text. With q = ' the text
  // 'a''b'x gives a'bx: the doubled quote yields one quote, the quote before x closes, and x is
  // appended.
  while (i < n - 1) {
    if (text[i] == q) {
      if (text[i + 1] == q) {
        ++i;  // a doubled quote stands for one
      } else {
        closed = true;
        break;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  if (closed) out.append(text.substr(static_cast<size_t>(i) + 1));
  return out;
}

bool DzdUtils::CompareMem(const TBytes& a, const TBytes& b) { return a == b; }

bool DzdUtils::CompareMem(const TBytes& a, int aStart, const TBytes& b, int bStart, int count) {
  if (aStart < 0 || bStart < 0 || count < 0) return false;
  // The sums are taken in size_t so a large start plus count cannot wrap as int. A count of 0 with
  // a start equal to the size still compares equal.
  if (static_cast<size_t>(aStart) + static_cast<size_t>(count) > a.size()) return false;
  if (static_cast<size_t>(bStart) + static_cast<size_t>(count) > b.size()) return false;
  for (int i = 0; i < count; ++i)
    if (a[static_cast<size_t>(aStart + i)] != b[static_cast<size_t>(bStart + i)]) return false;
  return true;
}

int DzdUtils::CompareArray(const TBytes& a, const TBytes& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

int DzdUtils::CompareArray(const TStringArray& a, const TStringArray& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    int c = String_Compare(a[i], b[i], StringComparison::Ordinal);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

double DzdUtils::MathMod(double a, double b) { return DzdMath::Modulus(DzdMath::Modulus(a, b) + b, b); }

double DzdUtils::RoundForCompare(double x) { return DzdMath::Round(x, 8); }

}  // namespace kestrow
