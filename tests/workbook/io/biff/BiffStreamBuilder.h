// Writes small BIFF8 record streams for the tests: records by id and body,
// BOF and EOF records, BOUNDSHEET records whose offsets are patched once the
// sheet's BOF has a place.
#pragma once

#include "workbook/core/Strings.h"

#include <cstdint>
#include <string>

namespace kestrow::test {

class BiffStreamBuilder {
 public:
  BiffStreamBuilder& Record(uint16_t id, const TBytes& body) {
    Word(id);
    Word(static_cast<uint16_t>(body.size()));
    Bytes.insert(Bytes.end(), body.begin(), body.end());
    return *this;
  }
  // A header only, for cut streams.
  BiffStreamBuilder& Header(uint16_t id, uint16_t size) {
    Word(id);
    Word(size);
    return *this;
  }
  BiffStreamBuilder& Raw(const TBytes& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  BiffStreamBuilder& Bof(uint16_t type, uint16_t version = 0x0600) {
    TBytes body(16, 0);
    body[0] = static_cast<uint8_t>(version);
    body[1] = static_cast<uint8_t>(version >> 8);
    body[2] = static_cast<uint8_t>(type);
    body[3] = static_cast<uint8_t>(type >> 8);
    return Record(0x0809, body);
  }
  BiffStreamBuilder& Eof() { return Record(0x000A, {}); }

  // A BOUNDSHEET with offset 0; returns where its offset field is, for Patch.
  size_t BoundSheet(const std::u16string& name, uint8_t visibility = 0, uint8_t type = 0) {
    bool wide = false;
    for (char16_t c : name) wide = wide || c > 0xFF;
    TBytes body = {0, 0, 0, 0, visibility, type, static_cast<uint8_t>(name.size()), static_cast<uint8_t>(wide ? 1 : 0)};
    for (char16_t c : name) {
      body.push_back(static_cast<uint8_t>(c));
      if (wide) body.push_back(static_cast<uint8_t>(c >> 8));
    }
    const size_t at = Bytes.size() + 4;
    Record(0x0085, body);
    return at;
  }
  // Writes the current size (where the next record goes) at a patch place.
  void PatchHere(size_t at) { Patch(at, static_cast<uint32_t>(Bytes.size())); }
  void Patch(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) Bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  TBytes Bytes;

 private:
  void Word(uint16_t v) {
    Bytes.push_back(static_cast<uint8_t>(v));
    Bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
};

}  // namespace kestrow::test
