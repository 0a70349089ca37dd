#include "output/QIFTargets.h"

namespace kestrow {

const TStringList& QIFTargets() {
  static const TStringList list = [] {
    static constexpr const char16_t* kNames[kQIFTargetCount] = {
        u"Quicken 2018+ Win",  u"Quicken 2017 Win",  u"Quicken 2015-16 Win",      u"Quicken 2014 or earlier",
        u"Banktivity",         u"MS Money or other", u"NetSuite",                 u"MYOB",
        u"Reckon",             u"YNAB",              u"Quicken 2007 for Mac",     u"Quicken UK",
        u"AccountEdge",        u"old MS Money non US", u"Quicken 4",              u"Quicken French 2015-16",
        u"Quicken French before 2015-16"};
    TStringList l;
    for (const char16_t* name : kNames) l.Add(name);
    return l;
  }();
  return list;
}

uint8_t QIFTargetPosition(TQIFTarget target) { return static_cast<uint8_t>(target); }

void AddQIFTargets(TStringList& list) {
  list.Clear();
  list.AddStrings(QIFTargets());
}

}  // namespace kestrow
