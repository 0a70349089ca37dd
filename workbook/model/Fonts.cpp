#include "workbook/model/Fonts.h"

namespace kestrow {

TDzdFont TDzdFont::Create() {
  TDzdFont f;
  f.Name = u"Calibri";
  f.Size20 = 220;
  f.Family = 2;
  f.Scheme = 2;
  f.FNotNull = true;
  return f;
}

}  // namespace kestrow
