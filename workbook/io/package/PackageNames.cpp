#include "workbook/io/package/PackageNames.h"

#include <vector>

namespace kestrow {

UString Uri2ZipFileName(const UString& partName) {
  if (!partName.empty() && partName[0] == u'/') return partName.substr(1);
  return partName;
}

UString MakeAbsolute(const UString& name) {
  if (!name.empty() && name[0] == u'/') return name;
  return u"/" + name;
}

UString GetExtension(const UString& name) {
  const size_t dot = name.rfind(u'.');
  return dot == UString::npos ? name : name.substr(dot + 1);
}

UString GetRelationsPath(const UString& partName) {
  const size_t slash = partName.rfind(u'/');
  const UString folder = slash == UString::npos ? UString() : partName.substr(0, slash + 1);
  const UString file = slash == UString::npos ? partName : partName.substr(slash + 1);
  return Uri2ZipFileName(folder + u"_rels/" + file + u".rels");
}

UString ResolvePartName(const UString& sourcePart, const UString& target) {
  UString joined;
  if (!target.empty() && target[0] == u'/') {
    joined = target;
  } else {
    const size_t slash = sourcePart.rfind(u'/');
    joined = (slash == UString::npos ? UString(u"/") : sourcePart.substr(0, slash + 1)) + target;
  }
  std::vector<UString> segments;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find(u'/', start);
    if (end == UString::npos) end = joined.size();
    UString segment = joined.substr(start, end - start);
    if (segment == u"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != u".") {
      segments.push_back(std::move(segment));
    }
    start = end + 1;
  }
  UString result;
  for (const UString& segment : segments) result += u"/" + segment;
  return result.empty() ? UString(u"/") : result;
}

}  // namespace kestrow
