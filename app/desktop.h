// What the window's logic asks of the desktop it runs on: modal message
// boxes, the open and save dialogs, opening a web page or a document, and
// letting pending events run. The Qt layer installs the real one; tests
// install a scripted one, so the logic never needs a display.
#pragma once

#include <functional>
#include <vector>

#include "platform/UString.h"

namespace kestrow {

// Modal results, with the values callers compare against.
constexpr int mrOk = 1;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

enum class TMsgButtons { OK, YesNo };

// An open or save dialog's settings and, after it was confirmed, its answer.
struct TFileDialog {
  UString Title;
  // "caption|patterns|caption|patterns...", patterns separated by ";".
  UString Filter;
  int FilterIndex = 1;  // 1-based
  UString InitialDir;
  UString FileName;              // preselected name; after confirming, the (first) chosen file
  std::vector<UString> Files;    // after confirming, every chosen file in order
  bool MultiSelect = false;
  bool OverwritePrompt = false;  // save dialogs: ask before replacing a file
};

// One entry of a dialog filter: its caption and its name patterns.
struct TFilterEntry {
  UString Caption;
  std::vector<UString> Patterns;
};
// Splits "caption|*.a;*.b|caption|*.*" into its entries; empty patterns are
// dropped, a caption without patterns is kept with none.
std::vector<TFilterEntry> ParseDialogFilter(UStringView Filter);

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // Shows Text with the buttons and a question icon; returns mrOk, mrYes or mrNo.
  virtual int MessageDialog(const UString& Text, TMsgButtons Buttons) = 0;
  // Runs the dialog modally. On confirmation fills FileName and Files and
  // returns true; a cancelled dialog returns false and changes nothing.
  virtual bool ExecuteOpenDialog(TFileDialog& Dialog) = 0;
  virtual bool ExecuteSaveDialog(TFileDialog& Dialog) = 0;
  // Hands a web address or a file to the desktop's default application.
  // Never through a command line built from text.
  virtual bool OpenURL(const UString& URL) = 0;
  virtual bool OpenDocument(const UString& FileName) = 0;
  // Lets the window repaint and take input during a long operation.
  virtual void ProcessMessages() = 0;
};

// The desktop in use: the one installed last, or a headless stand-in that
// prints messages to the error stream, answers OK or No, and cancels dialogs.
TDesktop& CurrentDesktop();
// Installs a desktop (not owned); nullptr restores the headless stand-in.
void SetDesktop(TDesktop* desktop);

// Runs a window handler so that no exception leaves it: a file that could not
// be written shows "Cannot save to this file", any other error its own text.
// Returns false when the handler failed.
bool RunGuarded(const std::function<void()>& handler);

}  // namespace kestrow
