// Message texts of the converter that the main window shows.
#pragma once

#include "platform/UString.h"

namespace kestrow {

inline constexpr char16_t kCannotSaveFile[] = u"Cannot save to this file";
inline constexpr char16_t kCannotOpenFile[] =
    u"Cannot open the file. If you have it opened in Excel, please close there and try again.";

}  // namespace kestrow
