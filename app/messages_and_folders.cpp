#include "app/messages_and_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "app/desktop.h"

namespace kestrow {

int MesBox(const UString& Text, uint16_t Flags, const UString& Caption) {
  (void)Caption;  // the dialog shows no title either way
  const bool yesNo = (Flags & 4) != 0;
  const int result = CurrentDesktop().MessageDialog(Text, yesNo ? TMsgButtons::YesNo : TMsgButtons::OK);
  if (yesNo) return result == mrYes ? mrYes : mrNo;  // closing the box answers No
  return mrOk;
}

bool MesBoxYN(const UString& Text) { return MesBox(Text, 0x24, UString()) == mrYes; }

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFolder(const TEnvironment& env) {
  if (auto home = env("HOME"); home && !home->empty()) return WithoutTrailingSlash(*home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return WithoutTrailingSlash(pw->pw_dir);
  return "/";
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" as xdg-user-dirs writes it.
std::optional<std::string> UserDirsDownload(const std::string& configHome, const std::string& home) {
  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  int lines = 0;
  while (in && std::getline(in, line) && ++lines < 1000) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 17, "XDG_DOWNLOAD_DIR=") != 0) continue;
    std::string value = line.substr(start + 17);
    if (value.size() >= 2 && value.front() == '"') {
      auto close = value.find('"', 1);
      if (close == std::string::npos) continue;
      value = value.substr(1, close - 1);
    }
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (value.empty() || value.front() != '/') continue;
    return WithoutTrailingSlash(value);
  }
  return std::nullopt;
}

std::string ExecutableFolder() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".";
  buffer.resize(static_cast<size_t>(n));
  auto slash = buffer.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : buffer.substr(0, slash));
}

const TSystemFolders* installedFolders = nullptr;

}  // namespace

TSystemFolders SystemFolders(const TEnvironment& givenEnv) {
  const TEnvironment env = givenEnv ? givenEnv : TEnvironment(ProcessEnvironment);
  const std::string home = HomeFolder(env);
  std::string config = home + "/.config";
  // The XDG rules ignore a relative configuration folder.
  if (auto c = env("XDG_CONFIG_HOME"); c && !c->empty() && c->front() == '/') config = WithoutTrailingSlash(*c);
  std::string downloads = home + "/Downloads";
  if (auto d = env("XDG_DOWNLOAD_DIR"); d && !d->empty() && d->front() == '/')
    downloads = WithoutTrailingSlash(*d);
  else if (auto fromFile = UserDirsDownload(config, home))
    downloads = *fromFile;
  return {FromUtf8(config), FromUtf8(downloads), FromUtf8(ExecutableFolder())};
}

const TSystemFolders& CurrentFolders() {
  if (installedFolders) return *installedFolders;
  static const TSystemFolders system = SystemFolders();
  return system;
}

void SetFolders(const TSystemFolders* folders) { installedFolders = folders; }

UString GetDownloadsFolder() { return CurrentFolders().Downloads; }
UString GetApplicationSupportFolder() { return CurrentFolders().ApplicationSupport; }

UString GetOSLangID(const TEnvironment& givenEnv) {
  try {
    const TEnvironment env = givenEnv ? givenEnv : TEnvironment(ProcessEnvironment);
    // LANGUAGE lists the preferred languages in order; the locale names follow.
    std::string value;
    if (auto languages = env("LANGUAGE"); languages && !languages->empty())
      value = languages->substr(0, languages->find(':'));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (!value.empty()) break;
      if (auto v = env(name); v && !v->empty()) value = *v;
    }
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return u"en";
    for (char& c : value)
      if (c == '_') c = '-';
    return FromUtf8(value);
  } catch (...) {
    return u"en";
  }
}

}  // namespace kestrow
