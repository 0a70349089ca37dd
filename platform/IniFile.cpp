#include "platform/IniFile.h"

#include "platform/Files.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace kestrow {

namespace {

// Keys and section names are kept upper-cased, and looked up as they are
// given, without an upper-cased copy.
UString Fold(UStringView s) { return UpperCase(s); }
TMappedText Looked(UStringView s) { return TMappedText{s}; }

bool IsBlank(char16_t c) { return c <= u' '; }

// A value or key with a line break would split into lines of its own when
// read back (and could forge other keys), so line breaks become blanks.
UString OneLine(UStringView s) {
  UString out(s);
  for (auto& c : out)
    if (c == u'\r' || c == u'\n') c = u' ';
  return out;
}

// A settings file is read like any other file, with a settings file's
// size limit; a missing one is no error.
std::string ReadWholeFile(const std::string& path, bool& exists) {
  exists = false;
  std::optional<std::vector<uint8_t>> bytes;
  try {
    bytes = ReadFileBytesIfExists(path, TIniFile::kMaxFileSize);
  } catch (const Exception& e) {
    throw EFileReadError(e.Message);
  }
  if (!bytes) return {};
  exists = true;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

TIniFile::TIniFile(UString FileName) : FFileName(std::move(FileName)) {
  bool exists = false;
  std::string bytes = ReadWholeFile(ToUtf8(FFileName), exists);
  if (exists) SetText(bytes);
}

void TIniFile::SetText(std::string_view text) {
  FSections.clear();
  FSectionIndex.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const UString all = FromUtf8(text);
  Section* current = nullptr;
  size_t start = 0;
  while (start < all.size()) {
    // CR, LF and CR LF all end a line (the empty line inside CR LF is skipped).
    size_t end = all.find_first_of(u"\r\n", start);
    if (end == UString::npos) end = all.size();
    UStringView line(all.data() + start, end - start);
    start = end + 1;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == u';') continue;
    UString trimmed = TrimRight(line);
    if (trimmed.front() == u'[' && trimmed.back() == u']' && trimmed.size() >= 2) {
      current = &AddSection(Trim(UStringView(trimmed).substr(1, trimmed.size() - 2)));
      continue;
    }
    if (!current) continue;  // lines before the first section belong to none
    size_t eq = line.find(u'=');
    if (eq == UStringView::npos) continue;
    UString key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    // The first of two equal keys is the one a read finds; later ones are dropped.
    if (current->Index.emplace(Fold(key), current->Entries.size()).second)
      current->Entries.push_back({std::move(key), UString(line.substr(eq + 1))});
  }
}

const TIniFile::Section* TIniFile::FindSection(UStringView Name) const {
  auto it = FSectionIndex.find(Looked(Name));
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::Section* TIniFile::FindSection(UStringView Name) {
  auto it = FSectionIndex.find(Looked(Name));
  return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

TIniFile::Section& TIniFile::AddSection(UStringView Name) {
  if (Section* s = FindSection(Name)) return *s;
  FSectionIndex.emplace(Fold(Name), FSections.size());
  FSections.push_back({OneLine(Name), {}, {}});
  return FSections.back();
}

const TIniFile::Entry* TIniFile::FindEntry(UStringView SectionName, UStringView Ident) const {
  const Section* s = FindSection(SectionName);
  if (!s) return nullptr;
  auto it = s->Index.find(Looked(TrimToView(Ident)));
  return it == s->Index.end() ? nullptr : &s->Entries[it->second];
}

UString TIniFile::ReadString(UStringView Section, UStringView Ident, UStringView Default) const {
  const Entry* e = FindEntry(Section, Ident);
  return e ? e->Value : UString(Default);
}

int32_t TIniFile::ReadInteger(UStringView Section, UStringView Ident, int32_t Default) const {
  const Entry* e = FindEntry(Section, Ident);
  if (!e) return Default;
  int32_t value = 0;
  return TryStrToInt(TrimRight(e->Value), value) ? value : Default;
}

bool TIniFile::ReadBool(UStringView Section, UStringView Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(UStringView Section, UStringView Ident, double Default) const {
  const Entry* e = FindEntry(Section, Ident);
  if (!e) return Default;
  const std::string text = ToUtf8(Trim(e->Value));
  // Only digits, one sign, a point and an exponent: no "inf", "nan" or hex forms.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return Default;
  const char* first = text.data();
  if (!text.empty() && text[0] == '+') ++first;
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return Default;
  return value;
}

void TIniFile::WriteString(UStringView SectionName, UStringView Ident, UStringView Value) {
  Section& s = AddSection(SectionName);
  UString key = OneLine(Trim(Ident));
  // An "=" in a key would move the split point when the file is read back.
  for (auto& c : key)
    if (c == u'=') c = u'_';
  auto [it, added] = s.Index.emplace(Fold(key), s.Entries.size());
  if (added)
    s.Entries.push_back({std::move(key), OneLine(Value)});
  else
    s.Entries[it->second].Value = OneLine(Value);
}

void TIniFile::WriteInteger(UStringView Section, UStringView Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(UStringView Section, UStringView Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

void TIniFile::WriteFloat(UStringView Section, UStringView Ident, double Value) {
  if (!std::isfinite(Value)) Value = 0;
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  WriteString(Section, Ident, ec == std::errc() ? FromUtf8(std::string_view(buffer, ptr - buffer)) : u"0");
}

bool TIniFile::SectionExists(UStringView Section) const { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(UStringView Section, UStringView Ident) const {
  return FindEntry(Section, Ident) != nullptr;
}

void TIniFile::DeleteKey(UStringView SectionName, UStringView Ident) {
  Section* s = FindSection(SectionName);
  if (!s) return;
  auto it = s->Index.find(Looked(TrimToView(Ident)));
  if (it == s->Index.end()) return;
  s->Entries.erase(s->Entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  s->Index.clear();
  for (size_t i = 0; i < s->Entries.size(); ++i) s->Index.emplace(Fold(s->Entries[i].Key), i);
}

void TIniFile::EraseSection(UStringView SectionName) {
  auto it = FSectionIndex.find(Looked(SectionName));
  if (it == FSectionIndex.end()) return;
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
  FSectionIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) FSectionIndex.emplace(Fold(FSections[i].Name), i);
}

std::vector<UString> TIniFile::ReadSection(UStringView SectionName) const {
  std::vector<UString> keys;
  if (const Section* s = FindSection(SectionName))
    for (const auto& e : s->Entries) keys.push_back(e.Key);
  return keys;
}

std::string TIniFile::Text() const {
  std::string out;
  for (size_t i = 0; i < FSections.size(); ++i) {
    if (i > 0) out += '\n';
    out += '[' + ToUtf8(FSections[i].Name) + "]\n";
    for (const auto& e : FSections[i].Entries) out += ToUtf8(e.Key) + '=' + ToUtf8(e.Value) + '\n';
  }
  return out;
}

void TIniFile::UpdateFile() const {
  std::string target = ToUtf8(FFileName);
  // A settings file that is a link (kept with the user's other dotfiles, say)
  // stays a link: the file it points to is the one replaced.
  struct stat linkInfo {};
  if (::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const std::string text = Text();
  try {
    WriteFileAtomic(target, std::vector<uint8_t>(text.begin(), text.end()));
  } catch (const Exception& e) {
    throw EFileWriteError(e.Message);
  }
}

}  // namespace kestrow
