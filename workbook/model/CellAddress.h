// Cell addresses in their two text forms (A1 such as 'My Sheet'!$B$12, and
// R1C1 such as R12C2 or R[-1]C relative to a reference cell) and the
// rectangular ranges the loaders and the cell store pass around.
#pragma once

#include "platform/UString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kestrow {

// How an inserted range moves the cells around it. Only whole rows and whole
// columns matter to the offset of a range.
enum class TDzdInsertMode : int32_t {
  NoneDown = 0,
  NoneRight = 1,
  ShiftRowDown = 2,   // whole rows: columns stay
  ShiftColRight = 3,  // whole columns: rows stay
  ShiftRangeDown = 4,
  ShiftRangeRight = 5,
};

// Which parts an R1C1 reference held: "R5" names a whole row, "C3" a whole
// column. A bare part is the letter alone (the reference row or column).
struct TR1C1Parts {
  bool HasRow = false;
  bool HasCol = false;
  bool BareRow = false;
  bool BareCol = false;
};

struct TCellAddress {
  int32_t Row = 0;  // counted from 1; 0 only in the empty address
  int32_t Col = 0;  // counted from 1
  bool RowAbsolute = false;
  bool ColAbsolute = false;
  UString Sheet;  // empty when the address names no sheet
  // Set by every constructor and parser; only the zeroed address lacks it.
  bool FNotNull = false;

  static TCellAddress Empty() { return TCellAddress(); }
  // No range checks: the values are stored as given.
  static TCellAddress Create(int32_t row, int32_t col);
  static TCellAddress Create(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  static TCellAddress Create(UString sheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  // Parses an A1 reference; raises DzdErr 0x1A when it cannot.
  static TCellAddress Create(UStringView cellRef);

  bool IsNull() const { return !FNotNull; }
  bool HasValue() const { return FNotNull; }

  // Row 0..1048576 (DzdErr 3 outside), column 0..16384 (DzdErr 4 outside).
  void Set_Row(int32_t value);
  void Set_Col(int32_t value);

  // The A1 form with the sheet, "$" marks and column letters.
  UString Get_CellRef() const;
  // Reads the A1 form; raises DzdErr 0x1A "Invalid Cell" when it cannot.
  void Set_CellRef(UStringView text);
  // The R1C1 form relative to a zero-based reference row and column.
  UString CellRefR1C1(int32_t baseRow, int32_t baseCol) const;

  bool Equals(const TCellAddress& other) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TCellAddress& a, const TCellAddress& b) { return a.Equals(b); }
  friend bool operator!=(const TCellAddress& a, const TCellAddress& b) { return !a.Equals(b); }

  // 1 -> "A", 26 -> "Z", 27 -> "AA"; empty for a column below 1.
  static UString EncodeColumn(int32_t col);
  // The sheet name as a reference writes it: between single quotes (each
  // quote doubled) unless it can be read back bare.
  static UString QuoteSheet(UStringView name);
  // Whether a bare sheet name would read as something else: a cell
  // reference in either form, a lone R or C, or a logical constant.
  static bool NameIsReserved(UStringView name);
  UString GetSheetRef() const;

  // The column letters at the zero-based pos ("$" skipped when allowDollar,
  // lower case taken as upper case): answers the position after the letters
  // and the column 1..16384, or -1. Allocation-free: it reads every cell's
  // reference of a worksheet. The byte overload reads UTF-8 (ASCII letters
  // are the only ones that count, so bytes need no decoding).
  static int ReadSimpleCol(UStringView text, int pos, bool allowDollar, int32_t& col);
  static int ReadSimpleCol(std::string_view text, int pos, bool allowDollar, int32_t& col);
  // The rest of the text from pos as a row 1..1048576: answers the text
  // length, or -1 when any other character follows or the row is outside.
  static int ReadSimpleRow(UStringView text, int pos, int32_t& row);
  static int ReadSimpleRow(std::string_view text, int pos, int32_t& row);

  // Fill the address from a reference text with an optional sheet part. On
  // failure the address holds whatever was read so far.
  bool TrySetCellRef(UStringView text);
  // baseRow and baseCol are the 1-based reference cell of the R1C1 form.
  bool TrySetCellRef(UStringView text, bool r1c1, int32_t baseRow, int32_t baseCol);
  bool TrySetCellRef(UStringView text, bool r1c1, int32_t baseRow, int32_t baseCol, TR1C1Parts& parts);

  // The steps of the parsers; reference texts hold no sheet part.
  bool ParseA1Address(UStringView text);
  // baseRow and baseCol zero-based. A missing part leaves its coordinate -1.
  // Only blanks may follow the reference unless allowTrailing.
  bool ParseR1C1Address(UStringView text, int32_t baseRow, int32_t baseCol, bool allowTrailing, TR1C1Parts& parts);
  bool ReadR1C1Ref(UStringView text, int& pos, int32_t baseRow, int32_t baseCol, TR1C1Parts& parts);
  // One "R" or "C" part at pos; pos is left unchanged when there is none.
  static bool ReadRowOrCol(UStringView text, int& pos, char16_t letter, int32_t base, bool& absolute, int32_t max,
                           int32_t& value);
  // Splits "Sheet!Ref" (the sheet possibly quoted) into the upper-cased
  // sheet name and the reference; a text without "!" is all reference.
  static bool TryParseSheet(UStringView text, UString& sheet, UStringView& reference);
  // A quoted name up to its closing quote (length counts the quotes), or an
  // unquoted one up to its last "!".
  static bool TryUnquote(UStringView text, UString& name, int& length);

  static bool PeekChar(int pos, UStringView text, char16_t& ch);
  // Both raise DzdErr 0xA "Formula too long" when pos reaches maxLen;
  // NextChar moves only while pos lies inside the text.
  static void NextCharPc(int& pos, UStringView text, int maxLen);
  static void NextChar(int& pos, UStringView text, int maxLen);

  UString GetR1C1Ref(int32_t baseRow, int32_t baseCol) const;
  // Absolute: the 1-based value; relative: "" or "[offset]" from the
  // zero-based base.
  static UString GetR1SimpleRef(int32_t value, int32_t base, bool absolute);
};

struct TXlsCellRange {
  bool FIsValid = true;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  static TXlsCellRange Create() { return TXlsCellRange(); }
  static TXlsCellRange Create(int32_t top, int32_t left, int32_t bottom, int32_t right);
  // A range text such as A1:B2 (see Set_CellRef).
  static TXlsCellRange Create(UStringView cellRef);
  static TXlsCellRange Null() { return TXlsCellRange{false, -1, -1, -1, -1}; }
  static TXlsCellRange FullRange();

  bool IsNull() const { return !FIsValid; }
  // Empty text: DzdErr 0x1C; unreadable: DzdErr 0x1A; a sheet part: DzdErr 0x1C.
  void Set_CellRef(UStringView text);

  int32_t Get_RowCount() const { return Bottom - Top + 1; }
  int32_t Get_ColCount() const { return Right - Left + 1; }
  bool HasRow(int32_t row) const { return Top <= row && row <= Bottom; }
  bool HasCol(int32_t col) const { return Left <= col && col <= Right; }
  bool Contains(int32_t row, int32_t col) const { return HasRow(row) && HasCol(col); }

  // The same size with its top-left corner at (newTop, newLeft).
  TXlsCellRange Offset(int32_t newTop, int32_t newLeft) const;
  // Inserting whole rows keeps the columns at 0, whole columns the rows.
  TXlsCellRange OffsetForIns(int32_t newTop, int32_t newLeft, TDzdInsertMode mode) const;
  TXlsCellRange Transpose() const;
  // 1-based to zero-based and back.
  TXlsCellRange Dec() const;
  TXlsCellRange Inc() const;
  // The smallest top and the smallest left over the valid ranges (0 for
  // none), plus 1 each when oneBased.
  static void CalcTopCell(const std::vector<TXlsCellRange>& ranges, bool oneBased, TCellAddress& address);

  bool Equals(const TXlsCellRange& other) const;
  int32_t GetHashCode() const;
  friend bool operator==(const TXlsCellRange& a, const TXlsCellRange& b) { return a.Equals(b); }
  friend bool operator!=(const TXlsCellRange& a, const TXlsCellRange& b) { return !a.Equals(b); }
};

// Reads range texts: "A1:B2", a single cell "B3", whole columns "A:C" and
// whole rows "2:5", each with "$" marks and an optional sheet part. The
// corners come out ordered (top <= bottom, left <= right).
struct TCellAddressHelper {
  // Raises DzdErr 0x1A "Invalid Cell" for a text it cannot read. sheet is the
  // upper-cased sheet part ("" without one).
  static void ParseAddress(UStringView text, UString& sheet, TXlsCellRange& range);
};

}  // namespace kestrow

template <>
struct std::hash<kestrow::TCellAddress> {
  size_t operator()(const kestrow::TCellAddress& a) const noexcept { return static_cast<uint32_t>(a.GetHashCode()); }
};

template <>
struct std::hash<kestrow::TXlsCellRange> {
  size_t operator()(const kestrow::TXlsCellRange& r) const noexcept { return static_cast<uint32_t>(r.GetHashCode()); }
};
