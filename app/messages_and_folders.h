// Message boxes with Windows-style flags, and the user's folders and language.
#pragma once

#include <cstdint>

#include "platform/Environment.h"
#include "platform/UString.h"

namespace kestrow {

// A modal message box. Only the flag of value 4 counts: set, it shows Yes and
// No; otherwise OK alone. Returns 1 (OK), 6 (Yes) or 7 (No). Caption is not
// shown (the dialog has no title), as before.
int MesBox(const UString& Text, uint16_t Flags, const UString& Caption = UString());
// MesBox(Text, $24) answered Yes.
bool MesBoxYN(const UString& Text);

// The folders the program uses on this desktop. Paths have no trailing "/".
struct TSystemFolders {
  UString ApplicationSupport;  // where the settings live
  UString Downloads;           // where the open dialog starts
  UString Executable;          // folder of the running program
};

// Reads the folders from an environment (the process's unless given):
// $XDG_CONFIG_HOME (absolute) or ~/.config; the XDG download folder from
// $XDG_DOWNLOAD_DIR or user-dirs.dirs, else ~/Downloads; the executable's folder.
TSystemFolders SystemFolders(const TEnvironment& env = {});

// The folders in use; tests install their own (not owned; nullptr restores
// the system's).
const TSystemFolders& CurrentFolders();
void SetFolders(const TSystemFolders* folders);

// The user's Downloads folder (not created when missing).
UString GetDownloadsFolder();
// The user's Application Support folder (not created when missing).
UString GetApplicationSupportFolder();

// The user's first preferred language, "en" or "de-DE" style; "en" when none
// can be found.
UString GetOSLangID(const TEnvironment& env = {});

}  // namespace kestrow
