// Record ids that mean the same record in every BIFF version that has them,
// shared by the record loaders. Ids whose meaning or layout only one
// version (or one loader) knows stay with that loader.
#pragma once

#include <cstdint>

namespace kestrow::BiffId {

// ---- substreams
inline constexpr uint16_t Bof = 0x0809;       // BIFF5 and later
inline constexpr uint16_t Bof4 = 0x0409;      // BIFF4
inline constexpr uint16_t Bof3 = 0x0209;      // BIFF3
inline constexpr uint16_t Bof2 = 0x0009;      // BIFF2
inline constexpr uint16_t Eof = 0x000A;
inline constexpr uint16_t Continue = 0x003C;
inline constexpr uint16_t BoundSheet = 0x0085;
inline constexpr uint16_t HeaderImageGroup = 0x0866;

inline constexpr bool IsBof(uint16_t id) { return id == Bof || id == Bof4 || id == Bof3 || id == Bof2; }

// Records that continue the record before them in a BIFF8 stream.
inline constexpr bool IsBiff8ContinueId(uint16_t id) {
  return id == 0x003C || id == 0x043C || id == 0x0812 || id == 0x0875 || id == 0x087F || id == 0x089F;
}

// ---- cells
inline constexpr uint16_t Formula = 0x0006;
inline constexpr uint16_t Formula4 = 0x0406;
inline constexpr uint16_t Note = 0x001C;
inline constexpr uint16_t Array2 = 0x0021;
inline constexpr uint16_t Array = 0x0221;
inline constexpr uint16_t MulRK = 0x00BD;
inline constexpr uint16_t MulBlank = 0x00BE;
inline constexpr uint16_t RString = 0x00D6;
inline constexpr uint16_t Blank = 0x0201;
inline constexpr uint16_t Number = 0x0203;
inline constexpr uint16_t Label = 0x0204;
inline constexpr uint16_t BoolErr = 0x0205;
inline constexpr uint16_t String = 0x0207;
inline constexpr uint16_t Row = 0x0208;
inline constexpr uint16_t Table = 0x0236;
inline constexpr uint16_t RK = 0x027E;
inline constexpr uint16_t ShrFmla = 0x04BC;

// ---- sheet settings
inline constexpr uint16_t DefColWidth = 0x0055;
inline constexpr uint16_t ColInfo = 0x007D;
inline constexpr uint16_t WsBool = 0x0081;
inline constexpr uint16_t DefaultRowHeight = 0x0225;
inline constexpr uint16_t Window2 = 0x023E;

// ---- workbook globals
inline constexpr uint16_t FilePass = 0x002F;
inline constexpr uint16_t Font = 0x0031;
inline constexpr uint16_t Window1 = 0x003D;
inline constexpr uint16_t CodePage = 0x0042;
inline constexpr uint16_t XF = 0x00E0;
inline constexpr uint16_t Style = 0x0293;
inline constexpr uint16_t Format = 0x041E;
inline constexpr uint16_t XFCRC = 0x087C;
inline constexpr uint16_t XFExt = 0x087D;

// ---- sheet records whose place in the sheet the dispatcher checks
inline constexpr uint16_t Obj = 0x005D;
inline constexpr uint16_t CondFmt = 0x01B0;
inline constexpr uint16_t CF = 0x01B1;
inline constexpr uint16_t HLink = 0x01B8;
inline constexpr uint16_t ScreenTip = 0x0800;
inline constexpr uint16_t CondFmt12 = 0x0879;
inline constexpr uint16_t CF12 = 0x087A;
inline constexpr uint16_t CFEx = 0x087B;
inline constexpr uint16_t Chart = 0x1002;

}  // namespace kestrow::BiffId
