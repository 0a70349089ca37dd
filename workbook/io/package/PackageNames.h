// Names inside a package and the relationship record. Part names are
// absolute ("/xl/workbook.xml"); zip entry names are the same without the
// leading "/".
#pragma once

#include "platform/UString.h"

namespace kestrow {

enum class TTargetMode { Internal, External };

// One relationship of a part, as written in its relationships part: the
// target is not resolved (see ResolvePartName).
struct TRelationship {
  UString Id;
  UString Target;
  UString Type;
  TTargetMode TargetMode = TTargetMode::Internal;
};

// Orders relationships by id, ordinally and with case.
struct TRelationshipComparer {
  bool operator()(const TRelationship& a, const TRelationship& b) const { return a.Id < b.Id; }
};

// The name without its first character when that is "/".
UString Uri2ZipFileName(const UString& partName);
// The name with "/" in front unless it starts with one.
UString MakeAbsolute(const UString& name);
// The text after the last "."; the whole name when it has none.
UString GetExtension(const UString& name);
// The zip entry of a part's relationships part: "/xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels"; "" and "/" give "_rels/.rels".
UString GetRelationsPath(const UString& partName);
// The part a relationship target names, seen from the source part: an
// absolute target as it is, a relative one joined to the source's folder;
// "." and ".." segments are resolved ("/xl/workbook.xml" and
// "worksheets/sheet1.xml" give "/xl/worksheets/sheet1.xml"; ".." never
// climbs above the root).
UString ResolvePartName(const UString& sourcePart, const UString& target);

}  // namespace kestrow
