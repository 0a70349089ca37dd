// Little-endian access to byte arrays, a list of unsigned 32-bit values and
// the grid limits every workbook format is read into.
#pragma once

#include "workbook/core/Strings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrow {

// Every accessor checks its bounds: a position outside the array raises
// XlsErr 0xE "Error reading record", so a body shorter than its fields is a
// read error and never a read past the end.
struct BitOps {
  static uint16_t GetWord(const uint8_t* data, size_t size, int64_t pos);
  static uint16_t GetWord(const TBytes& data, int64_t pos) { return GetWord(data.data(), data.size(), pos); }
  static void SetWord(TBytes& data, int64_t pos, uint16_t value);
  static int64_t GetCardinal(const uint8_t* data, size_t size, int64_t pos);
  static int64_t GetCardinal(const TBytes& data, int64_t pos) { return GetCardinal(data.data(), data.size(), pos); }
  static void SetCardinal(TBytes& data, int64_t pos, int64_t value);
  static void IncCardinal(TBytes& data, int64_t pos, int64_t delta);
  static int32_t GetInt32(const uint8_t* data, size_t size, int64_t pos);
  static int32_t GetInt32(const TBytes& data, int64_t pos) { return GetInt32(data.data(), data.size(), pos); }
  static double GetDouble(const uint8_t* data, size_t size, int64_t pos);
  static double GetDouble(const TBytes& data, int64_t pos) { return GetDouble(data.data(), data.size(), pos); }
  static uint8_t GetByte(const uint8_t* data, size_t size, int64_t pos);
  static uint8_t GetByte(const TBytes& data, int64_t pos) { return GetByte(data.data(), data.size(), pos); }
  // Raises the read error unless [pos, pos + count) lies inside an array of size bytes.
  static void CheckRange(size_t size, int64_t pos, int64_t count);

  // Value + Delta limited to Max from above, then to Min from below.
  static int64_t GetIncMaxMin(int64_t value, int64_t delta, int64_t max, int64_t min);
  static int32_t BoolToBit(bool value, int bit) { return value ? (1 << bit) : 0; }
  // Bit i set for every i in 0..highIndex whose byte flags[i] is not 0.
  static uint32_t GetBool(const TBytes& flags, int highIndex);

  static bool CompareMem(const TBytes& a, const TBytes& b);
  // The bytes of a against as many bytes of b starting at bOffset.
  static bool CompareMem(const TBytes& a, const TBytes& b, int64_t bOffset);
  static bool CompareMem(const uint8_t* p1, int64_t size1, const uint8_t* p2, int64_t size2);
  // -1, 0 or 1; a null pointer stands for an absent block.
  static int CompareMemOrdinal(const uint8_t* a, int64_t lenA, const uint8_t* b, int64_t lenB);
};

// A growable list of unsigned 32-bit values.
class UInt32List {
 public:
  void Add(uint32_t value) { FItems.push_back(value); }
  void AddMany(uint32_t value, size_t count) { FItems.insert(FItems.end(), count, value); }
  // Appends count little-endian values read from data at pos (bounds checked).
  void AddFromBytes(const uint8_t* data, size_t size, int64_t pos, int64_t count);
  void SetCapacity(size_t n);
  size_t Capacity() const { return FItems.capacity(); }
  int64_t Count() const { return static_cast<int64_t>(FItems.size()); }
  // An index outside 0..count-1 raises "Index out of bounds".
  uint32_t Get(int64_t index) const;
  void Set(int64_t index, uint32_t value);
  uint32_t operator[](size_t index) const { return FItems[index]; }
  void Clear() { FItems.clear(); }
  const std::vector<uint32_t>& Items() const { return FItems; }

 private:
  std::vector<uint32_t> FItems;
};

// The grid of the 2007 file format is the only one this program builds.
struct TDzdConsts {
  static constexpr int32_t Get_Max_Rows() { return 1048575; }
  static constexpr int32_t Get_Max_Columns() { return 16383; }
  static constexpr int32_t Get_MaxRowCount() { return Get_Max_Rows() + 1; }
  static constexpr int32_t Get_MaxColCount() { return Get_Max_Columns() + 1; }
  static constexpr int32_t Get_Max_LettersInColumnName() { return 3; }
  static constexpr int32_t Get_Max_FormulaLen2007() { return 8192; }
  static constexpr int32_t Get_Max_FormulaLen97_2003() { return 1024; }
  static constexpr int32_t Get_Max_FormulaLen() { return Get_Max_FormulaLen2007(); }
  static constexpr int32_t Get_Max_FormulaStringConstant() { return 255; }
  static constexpr int32_t Get_Max_DvErrorTitleLen() { return 32; }
  static constexpr int32_t Get_Max_DvErrorTextLen() { return 225; }
  static constexpr int32_t Get_Max_DvInputTitleLen() { return 32; }
  static constexpr int32_t Get_Max_DvInputTextLen() { return 255; }
  static constexpr int32_t Get_Max_CommentAuthor() { return 54; }
  static constexpr int32_t Get_MaxRowHeight() { return 8192; }
};

struct XlsConsts {
  static constexpr int32_t Get_MaxXFDefs() { return 65535; }
};

// The writers' compression-level enumeration as a zlib level class.
int ConvertZLibCompressionLevel(int level);

}  // namespace kestrow
