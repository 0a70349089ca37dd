#include "workbook/model/CellAddress.h"

#include "workbook/core/FormatSettings.h"
#include "workbook/core/Messages.h"
#include "workbook/model/ByteAccess.h"

#include <algorithm>
#include <climits>

namespace kestrow {

namespace {

constexpr int32_t kMaxRowCount = TDzdConsts::Get_MaxRowCount();
constexpr int32_t kMaxColCount = TDzdConsts::Get_MaxColCount();

char16_t UpperAsciiChar(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
bool IsBlank(char16_t c) { return c <= u' '; }

// Shared by the UTF-16 and the UTF-8 readers: every character that counts is
// ASCII, so a byte of a multi-byte sequence never reads as one.
template <typename CharT>
int ReadColumnLetters(std::basic_string_view<CharT> text, int pos, bool allowDollar, int32_t& col) {
  col = 0;
  if (pos < 0 || static_cast<size_t>(pos) > text.size() || text.size() > static_cast<size_t>(INT_MAX)) return -1;
  const int maxLetters = TDzdConsts::Get_Max_LettersInColumnName();
  size_t p = static_cast<size_t>(pos);
  while (p < text.size()) {
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(text[p]));
    if (c == '$' && allowDollar) {
      ++p;
      continue;
    }
    uint32_t letter = (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (letter < 'A' || letter > 'Z') break;
    // Bounds the value as well: at most four letters are ever taken.
    if (p - static_cast<size_t>(pos) > static_cast<size_t>(maxLetters)) return -1;
    col = col * 26 + static_cast<int32_t>(letter - 'A' + 1);
    ++p;
  }
  if (col < 1 || col > kMaxColCount) return -1;
  return static_cast<int>(p);
}

template <typename CharT>
int ReadRowDigits(std::basic_string_view<CharT> text, int pos, int32_t& row) {
  row = 0;
  if (pos < 0 || static_cast<size_t>(pos) > text.size() || text.size() > static_cast<size_t>(INT_MAX)) return -1;
  for (size_t p = static_cast<size_t>(pos); p < text.size(); ++p) {
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(text[p]));
    if (c < '0' || c > '9') return -1;
    row = row * 10 + static_cast<int32_t>(c - '0');
    if (row > kMaxRowCount) return -1;  // before the next digit could overflow
  }
  if (row < 1) return -1;
  return static_cast<int>(text.size());
}

// Value wrapped into 1..max, as relative references wrap around the grid.
int32_t WrapInto(int64_t value, int32_t max) {
  int64_t m = ((value - 1) % max + max) % max;
  return static_cast<int32_t>(m + 1);
}

bool EqualsAsciiNoCase(UStringView a, UStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  return true;
}

bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'\\'; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsAsciiDigit(c) || c == u'?' || c == u'.'; }

int32_t ZeroBased(int32_t oneBased) { return oneBased == INT32_MIN ? oneBased : oneBased - 1; }

uint32_t Mix(uint32_t h, uint32_t v) { return (h ^ v) * 16777619u; }

}  // namespace

// ---- TCellAddress ---------------------------------------------------------

TCellAddress TCellAddress::Create(int32_t row, int32_t col) { return Create(UString(), row, col, false, false); }

TCellAddress TCellAddress::Create(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute) {
  return Create(UString(), row, col, rowAbsolute, colAbsolute);
}

TCellAddress TCellAddress::Create(UString sheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute) {
  TCellAddress a;
  a.Row = row;
  a.Col = col;
  a.RowAbsolute = rowAbsolute;
  a.ColAbsolute = colAbsolute;
  a.Sheet = std::move(sheet);
  a.FNotNull = true;
  return a;
}

TCellAddress TCellAddress::Create(UStringView cellRef) {
  TCellAddress a;
  a.Set_CellRef(cellRef);
  return a;
}

void TCellAddress::Set_Row(int32_t value) {
  if (value < 0 || value > kMaxRowCount) TDzdMessages::ThrowException(DzdErr::InvalidRowIndex, {value});
  Row = value;
}

void TCellAddress::Set_Col(int32_t value) {
  if (value < 0 || value > kMaxColCount) TDzdMessages::ThrowException(DzdErr::InvalidColumnIndex, {value});
  Col = value;
}

UString TCellAddress::Get_CellRef() const {
  UString s = GetSheetRef();
  if (ColAbsolute) s += u'$';
  s += EncodeColumn(Col);
  if (RowAbsolute) s += u'$';
  s += IntToStr(Row);
  return s;
}

void TCellAddress::Set_CellRef(UStringView text) {
  if (!TrySetCellRef(text)) TDzdMessages::ThrowException(DzdErr::InvalidCell, {QuotedArg(text)});
}

UString TCellAddress::CellRefR1C1(int32_t baseRow, int32_t baseCol) const {
  return GetSheetRef() + GetR1C1Ref(baseRow, baseCol);
}

bool TCellAddress::Equals(const TCellAddress& other) const {
  return Row == other.Row && Col == other.Col && RowAbsolute == other.RowAbsolute &&
         ColAbsolute == other.ColAbsolute && Sheet == other.Sheet;
}

int32_t TCellAddress::GetHashCode() const {
  uint32_t h = 2166136261u;
  h = Mix(h, static_cast<uint32_t>(Row));
  h = Mix(h, static_cast<uint32_t>(Col));
  h = Mix(h, (RowAbsolute ? 1u : 0u) | (ColAbsolute ? 2u : 0u));
  h = Mix(h, DazaDudHash(Sheet));
  return static_cast<int32_t>(h);
}

UString TCellAddress::EncodeColumn(int32_t col) {
  if (col < 1) return UString();
  char16_t buf[8];  // 2^31 needs 7 letters
  int n = 0;
  while (col > 0) {
    buf[n++] = static_cast<char16_t>(u'A' + (col - 1) % 26);
    col = (col - 1) / 26;
  }
  UString s(static_cast<size_t>(n), u' ');
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = buf[n - 1 - i];
  return s;
}

UString TCellAddress::QuoteSheet(UStringView name) {
  if (name.empty()) return UString();
  bool quote = false;
  bool bracketOpen = false;
  if (name[0] == u'[') bracketOpen = true;
  else if (!IsNameStart(name[0])) quote = true;
  for (size_t i = 1; i < name.size() && !quote; ++i) {
    char16_t c = name[i];
    if (c == u']' && bracketOpen) {
      bracketOpen = false;
      // The book part must be followed by a name.
      if (i + 1 >= name.size() || !IsNameStart(name[i + 1])) quote = true;
    } else if (!IsNameChar(c)) {
      quote = true;
    }
  }
  if (bracketOpen || quote || NameIsReserved(name)) {
    UString s;
    s.reserve(name.size() + 2);
    s += u'\'';
    for (char16_t c : name) {
      if (c == u'\'') s += u'\'';
      s += c;
    }
    s += u'\'';
    return s;
  }
  return UString(name);
}

bool TCellAddress::NameIsReserved(UStringView name) {
  if (name.empty()) return false;
  if (EqualsAsciiNoCase(name, u"R") || EqualsAsciiNoCase(name, u"C") || EqualsAsciiNoCase(name, u"TRUE") ||
      EqualsAsciiNoCase(name, u"FALSE"))
    return true;
  TCellAddress a;
  if (a.TrySetCellRef(name)) return true;
  // Read without a reference cell: a bare letter then stands for row or
  // column 0, which is no cell.
  TR1C1Parts parts;
  TCellAddress r;
  if (!r.ParseR1C1Address(name, -1, -1, true, parts)) return false;
  const int32_t number = parts.HasRow ? r.Row : r.Col;
  if (number >= 1 && number <= kMaxRowCount) return true;
  int consumed = (parts.HasRow ? 1 : 0) + (parts.HasCol ? 1 : 0);
  return (!parts.HasRow || parts.BareRow) && (!parts.HasCol || parts.BareCol) &&
         static_cast<size_t>(consumed) == name.size();
}

UString TCellAddress::GetSheetRef() const {
  if (Sheet.empty()) return UString();
  return QuoteSheet(Sheet) + u"!";
}

int TCellAddress::ReadSimpleCol(UStringView text, int pos, bool allowDollar, int32_t& col) {
  return ReadColumnLetters(text, pos, allowDollar, col);
}

int TCellAddress::ReadSimpleCol(std::string_view text, int pos, bool allowDollar, int32_t& col) {
  return ReadColumnLetters(text, pos, allowDollar, col);
}

int TCellAddress::ReadSimpleRow(UStringView text, int pos, int32_t& row) { return ReadRowDigits(text, pos, row); }

int TCellAddress::ReadSimpleRow(std::string_view text, int pos, int32_t& row) {
  return ReadRowDigits(text, pos, row);
}

bool TCellAddress::TrySetCellRef(UStringView text) {
  TR1C1Parts parts;
  return TrySetCellRef(text, false, 1, 1, parts);
}

bool TCellAddress::TrySetCellRef(UStringView text, bool r1c1, int32_t baseRow, int32_t baseCol) {
  TR1C1Parts parts;
  return TrySetCellRef(text, r1c1, baseRow, baseCol, parts);
}

bool TCellAddress::TrySetCellRef(UStringView text, bool r1c1, int32_t baseRow, int32_t baseCol, TR1C1Parts& parts) {
  Sheet.clear();
  Row = 1;
  Col = 1;
  RowAbsolute = false;
  ColAbsolute = false;
  FNotNull = true;
  parts = TR1C1Parts();
  UStringView reference;
  if (!TryParseSheet(text, Sheet, reference)) return false;
  if (!r1c1) return ParseA1Address(reference);
  return ParseR1C1Address(reference, ZeroBased(baseRow), ZeroBased(baseCol), false, parts);
}

bool TCellAddress::ParseA1Address(UStringView text) {
  int pos = 0;
  if (!text.empty() && text[0] == u'$') {
    ColAbsolute = true;
    pos = 1;
  }
  int32_t value = 0;
  pos = ReadSimpleCol(text, pos, false, value);
  if (pos < 0) return false;
  Set_Col(value);
  if (static_cast<size_t>(pos) < text.size() && text[static_cast<size_t>(pos)] == u'$') {
    RowAbsolute = true;
    ++pos;
  }
  if (ReadSimpleRow(text, pos, value) < 0) return false;
  Set_Row(value);
  return true;
}

bool TCellAddress::ParseR1C1Address(UStringView text, int32_t baseRow, int32_t baseCol, bool allowTrailing,
                                    TR1C1Parts& parts) {
  parts = TR1C1Parts();
  int pos = 0;
  if (!ReadR1C1Ref(text, pos, baseRow, baseCol, parts)) return false;
  if (allowTrailing) return true;
  return std::all_of(text.begin() + pos, text.end(), IsBlank);
}

bool TCellAddress::ReadR1C1Ref(UStringView text, int& pos, int32_t baseRow, int32_t baseCol, TR1C1Parts& parts) {
  int start = pos;
  int32_t value = 0;
  bool absolute = false;
  parts.HasRow = ReadRowOrCol(text, pos, u'R', baseRow, absolute, kMaxRowCount, value);
  parts.BareRow = parts.HasRow && pos == start + 1;
  Row = parts.HasRow ? value : -1;
  RowAbsolute = parts.HasRow && absolute;
  start = pos;
  parts.HasCol = ReadRowOrCol(text, pos, u'C', baseCol, absolute, kMaxColCount, value);
  parts.BareCol = parts.HasCol && pos == start + 1;
  Col = parts.HasCol ? value : -1;
  ColAbsolute = parts.HasCol && absolute;
  return parts.HasRow || parts.HasCol;
}

bool TCellAddress::ReadRowOrCol(UStringView text, int& pos, char16_t letter, int32_t base, bool& absolute,
                                int32_t max, int32_t& value) {
  const int maxLen = TDzdConsts::Get_Max_FormulaLen();
  const int start = pos;
  absolute = false;
  value = 0;
  char16_t ch = 0;
  if (!PeekChar(pos, text, ch) || UpperAsciiChar(ch) != letter) return false;
  NextChar(pos, text, maxLen);
  bool relative = false;
  bool negative = false;
  if (PeekChar(pos, text, ch) && ch == u'[') {
    relative = true;
    NextChar(pos, text, maxLen);
    if (PeekChar(pos, text, ch) && ch == u'-') {
      negative = true;
      NextChar(pos, text, maxLen);
    }
  }
  bool hasDigits = false;
  int64_t v = 0;
  while (v <= kMaxRowCount && PeekChar(pos, text, ch) && IsAsciiDigit(ch)) {
    v = v * 10 + (ch - u'0');
    hasDigits = true;
    NextChar(pos, text, maxLen);
  }
  if (relative) {
    if (!PeekChar(pos, text, ch) || ch != u']') {
      pos = start;
      return false;
    }
    NextChar(pos, text, maxLen);
  }
  if (!hasDigits) {
    value = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(base) + 1, INT32_MIN, INT32_MAX));
    absolute = false;
    return true;
  }
  if (relative) {
    if (negative) v = -v;
    value = WrapInto(v + base + 1, max);
    return true;
  }
  // An absolute number must name a row or column of the grid.
  if (v < 1 || v > max) {
    pos = start;
    return false;
  }
  value = static_cast<int32_t>(v);
  absolute = true;
  return true;
}

bool TCellAddress::TryParseSheet(UStringView text, UString& sheet, UStringView& reference) {
  sheet.clear();
  reference = text;
  UStringView name;
  UString unquoted;
  if (!text.empty() && text[0] == u'\'') {
    // A quoted name may hold "!" itself; the reference follows its quote.
    int length = 0;
    if (!TryUnquote(text, unquoted, length)) return false;
    if (static_cast<size_t>(length) >= text.size() || text[static_cast<size_t>(length)] != u'!') return false;
    reference = text.substr(static_cast<size_t>(length) + 1);
    name = unquoted;
  } else {
    size_t bang = text.find(u'!');
    if (bang == UStringView::npos) return true;
    name = text.substr(0, bang);
    reference = text.substr(bang + 1);
  }
  if (name.empty()) return false;
  sheet = UpperCase(name);
  return true;
}

bool TCellAddress::TryUnquote(UStringView text, UString& name, int& length) {
  name.clear();
  length = 0;
  if (!text.empty() && text[0] == u'\'') {
    if (text.size() < 2) return false;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] != u'\'') {
        name += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == u'\'') {
        name += u'\'';
        ++i;
      } else {
        length = static_cast<int>(i + 1);
        return true;
      }
    }
    return false;  // no closing quote
  }
  size_t bang = text.rfind(u'!');
  name = UString(bang == UStringView::npos ? text : text.substr(0, bang));
  length = static_cast<int>(name.size());
  return true;
}

bool TCellAddress::PeekChar(int pos, UStringView text, char16_t& ch) {
  if (pos < 0 || static_cast<size_t>(pos) >= text.size()) return false;
  ch = text[static_cast<size_t>(pos)];
  return true;
}

void TCellAddress::NextCharPc(int& pos, UStringView text, int maxLen) {
  ++pos;
  if (pos >= maxLen) TDzdMessages::ThrowException(DzdErr::FormulaTooLong, {QuotedArg(text)});
}

void TCellAddress::NextChar(int& pos, UStringView text, int maxLen) {
  if (pos >= 0 && static_cast<size_t>(pos) < text.size()) ++pos;
  if (pos >= maxLen) TDzdMessages::ThrowException(DzdErr::FormulaTooLong, {QuotedArg(text)});
}

UString TCellAddress::GetR1C1Ref(int32_t baseRow, int32_t baseCol) const {
  return u"R" + GetR1SimpleRef(Row, baseRow, RowAbsolute) + u"C" + GetR1SimpleRef(Col, baseCol, ColAbsolute);
}

UString TCellAddress::GetR1SimpleRef(int32_t value, int32_t base, bool absolute) {
  if (absolute) return IntToStr(value);
  const int64_t offset = static_cast<int64_t>(value) - 1 - base;
  if (offset == 0) return UString();
  return u"[" + IntToStr(offset) + u"]";
}

// ---- TXlsCellRange --------------------------------------------------------

TXlsCellRange TXlsCellRange::Create(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return TXlsCellRange{true, left, top, right, bottom};
}

TXlsCellRange TXlsCellRange::Create(UStringView cellRef) {
  TXlsCellRange r;
  r.Set_CellRef(cellRef);
  return r;
}

TXlsCellRange TXlsCellRange::FullRange() { return Create(1, 1, kMaxRowCount, kMaxColCount); }

void TXlsCellRange::Set_CellRef(UStringView text) {
  if (text.empty()) TDzdMessages::ThrowException(DzdErr::InvalidRange, {QuotedArg(text)});
  UString sheet;
  TXlsCellRange parsed;
  TCellAddressHelper::ParseAddress(TrimToView(text), sheet, parsed);
  if (!sheet.empty()) TDzdMessages::ThrowException(DzdErr::InvalidRange, {QuotedArg(text)});
  FIsValid = true;
  Left = parsed.Left;
  Top = parsed.Top;
  Right = parsed.Right;
  Bottom = parsed.Bottom;
}

TXlsCellRange TXlsCellRange::Offset(int32_t newTop, int32_t newLeft) const {
  TXlsCellRange r = *this;
  r.Top = newTop;
  r.Left = newLeft;
  r.Bottom = newTop + (Bottom - Top);
  r.Right = newLeft + (Right - Left);
  return r;
}

TXlsCellRange TXlsCellRange::OffsetForIns(int32_t newTop, int32_t newLeft, TDzdInsertMode mode) const {
  if (mode == TDzdInsertMode::ShiftColRight) newTop = 0;
  if (mode == TDzdInsertMode::ShiftRowDown) newLeft = 0;
  return Offset(newTop, newLeft);
}

TXlsCellRange TXlsCellRange::Transpose() const { return TXlsCellRange{FIsValid, Top, Left, Bottom, Right}; }

TXlsCellRange TXlsCellRange::Dec() const { return TXlsCellRange{FIsValid, Left - 1, Top - 1, Right - 1, Bottom - 1}; }

TXlsCellRange TXlsCellRange::Inc() const { return TXlsCellRange{FIsValid, Left + 1, Top + 1, Right + 1, Bottom + 1}; }

void TXlsCellRange::CalcTopCell(const std::vector<TXlsCellRange>& ranges, bool oneBased, TCellAddress& address) {
  bool any = false;
  int32_t top = 0;
  int32_t left = 0;
  for (const TXlsCellRange& r : ranges) {
    if (!r.FIsValid) continue;
    top = any ? std::min(top, r.Top) : r.Top;
    left = any ? std::min(left, r.Left) : r.Left;
    any = true;
  }
  const int32_t add = oneBased ? 1 : 0;
  address = TCellAddress::Create(top + add, left + add);
}

bool TXlsCellRange::Equals(const TXlsCellRange& other) const {
  return FIsValid == other.FIsValid && Left == other.Left && Top == other.Top && Right == other.Right &&
         Bottom == other.Bottom;
}

int32_t TXlsCellRange::GetHashCode() const {
  uint32_t h = 2166136261u;
  h = Mix(h, FIsValid ? 1u : 0u);
  h = Mix(h, static_cast<uint32_t>(Left));
  h = Mix(h, static_cast<uint32_t>(Top));
  h = Mix(h, static_cast<uint32_t>(Right));
  h = Mix(h, static_cast<uint32_t>(Bottom));
  return static_cast<int32_t>(h);
}

// ---- TCellAddressHelper ---------------------------------------------------

namespace {

enum class PartKind { Cell, Column, Row };

// One corner: "$A$1", "$A" or "$1".
bool ReadCorner(UStringView text, PartKind& kind, int32_t& row, int32_t& col) {
  row = 0;
  col = 0;
  int pos = 0;
  if (!text.empty() && text[0] == u'$') pos = 1;
  char16_t ch = 0;
  if (TCellAddress::PeekChar(pos, text, ch) && IsAsciiDigit(ch)) {
    kind = PartKind::Row;
    return TCellAddress::ReadSimpleRow(text, pos, row) >= 0;
  }
  pos = TCellAddress::ReadSimpleCol(text, pos, false, col);
  if (pos < 0) return false;
  if (static_cast<size_t>(pos) == text.size()) {
    kind = PartKind::Column;
    return true;
  }
  if (text[static_cast<size_t>(pos)] == u'$') ++pos;
  kind = PartKind::Cell;
  return TCellAddress::ReadSimpleRow(text, pos, row) >= 0;
}

}  // namespace

void TCellAddressHelper::ParseAddress(UStringView text, UString& sheet, TXlsCellRange& range) {
  auto fail = [&]() { TDzdMessages::ThrowException(DzdErr::InvalidCell, {QuotedArg(text)}); };
  UStringView reference;
  if (!TCellAddress::TryParseSheet(text, sheet, reference)) fail();
  const size_t colon = reference.find(u':');
  UStringView first = reference.substr(0, colon);
  UStringView second = colon == UStringView::npos ? first : reference.substr(colon + 1);
  if (colon != UStringView::npos && second.find(u'!') != UStringView::npos) {
    // "Sheet1!A1:Sheet1!B2": the second corner may repeat the sheet.
    UString secondSheet;
    UStringView rest;
    if (!TCellAddress::TryParseSheet(second, secondSheet, rest)) fail();
    if (sheet.empty()) sheet = secondSheet;
    second = rest;
  }
  PartKind kind1 = PartKind::Cell;
  PartKind kind2 = PartKind::Cell;
  int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!ReadCorner(first, kind1, r1, c1) || !ReadCorner(second, kind2, r2, c2) || kind1 != kind2) fail();
  // A lone column or row stands for itself only with its partner: "A" alone
  // is no range, "A:A" is.
  if (kind1 != PartKind::Cell && colon == UStringView::npos) fail();
  if (kind1 == PartKind::Column) {
    r1 = 1;
    r2 = kMaxRowCount;
  } else if (kind1 == PartKind::Row) {
    c1 = 1;
    c2 = kMaxColCount;
  }
  range = TXlsCellRange::Create(std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2));
}

}  // namespace kestrow
