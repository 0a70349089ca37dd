// The window's part of its two conversions to IIF files: how Convert's save
// dialog and the workbook command's open dialog are prepared. The files are
// written by the conversion road; the window asks and tells the user.
#pragma once

#include "app/desktop.h"
#include "platform/UString.h"

namespace kestrow {

// Convert's save dialog for the statement at Statement: it starts in the
// statement's folder, proposes the statement's name as an IIF file (see
// ProposedIIFFileName) and lists IIF files only.
void PrepareIIFSaveDialog(TFileDialog& Dialog, const UString& Statement);

// The workbook command's open dialog (the one Browse uses) from the current
// statement's path, blanks around it ignored: it proposes the statement's
// name, and a dialog without a folder yet starts in the statement's folder
// when that exists, else in the Downloads folder (also without a statement).
void PrepareWorkbookDialog(TFileDialog& Dialog, const UString& Current);

}  // namespace kestrow
