// The number formats of a workbook by id. Cell formats hold only the id; the
// text export turns it into the format text through Format.
//
// This is the part the cell formats need: lookup by id with the built-in
// texts behind it, and adding a text. Rendering values through a format lives
// with the number formatter.
#pragma once

#include "platform/UString.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

namespace kestrow {

class TFormatRecordList {
 public:
  // Ids below this are reserved for built-in formats.
  static constexpr int32_t kFirstCustomId = 164;

  // The US-English text of built-in format id (0..49) as the file formats
  // define it; the empty text for an id without a defined text and for any
  // other id.
  static UString BuiltInFormat(int32_t id);
  // The text of a format id of a Pocket Excel file.
  static UString FormatFromPxl(int32_t pxlId);

  // The held text of id, else its built-in text, else the empty text.
  UString Format(int32_t id) const;
  bool Contains(int32_t id) const { return FById.count(id) != 0; }
  int32_t Count() const { return static_cast<int32_t>(FById.size()); }

  // A format read from a file: id takes text, replacing what id held.
  void SetFormat(int32_t id, const UString& text);
  // The id of a held format with this text (the lowest when several hold
  // it), else of a built-in format with it that no held one replaces, else a
  // new id from kFirstCustomId on, which then holds text. The empty text is
  // the General format, id 0.
  int32_t AddFormat(const UString& text);
  void Clear();

 private:
  int32_t NewId();

  std::map<int32_t, UString> FById;
  std::unordered_map<UString, std::set<int32_t>> FByText;
  int32_t FNextId = kFirstCustomId;
};

}  // namespace kestrow
