// The personal-finance applications a QIF export can be tailored to, for a
// target drop-down. The list is fixed; each target is recognised by its
// position in it.
#pragma once

#include <cstdint>

#include "platform/StringList.h"

namespace kestrow {

// The targets, each numbered by its position in the list.
enum class TQIFTarget : uint8_t {
  Quicken2018Win,
  Quicken2017Win,
  Quicken2015_16Win,
  Quicken2014OrEarlier,
  Banktivity,
  MSMoneyOrOther,
  NetSuite,
  MYOB,
  Reckon,
  YNAB,
  Quicken2007Mac,
  QuickenUK,
  AccountEdge,
  OldMSMoneyNonUS,
  Quicken4,
  QuickenFrench2015_16,
  QuickenFrenchBefore2015_16,
};
inline constexpr int kQIFTargetCount = 17;

// The target list, built on first use and kept unchanged.
const TStringList& QIFTargets();
// The target's position in the list (0 to 16).
uint8_t QIFTargetPosition(TQIFTarget target);
// Replaces the contents of list with the target list.
void AddQIFTargets(TStringList& list);

}  // namespace kestrow
