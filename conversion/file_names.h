// File-name rules of the road: the parts of a path, its extension, and the
// names an IIF file takes. Paths use "/" between folders; a dot before the
// last "/" starts no extension.
#pragma once

#include "platform/UString.h"

namespace kestrow {

// Folder part of a path, with its trailing "/"; '' when there is none.
UString ExtractFilePath(const UString& path);
// The path without its folder part.
UString ExtractFileName(const UString& path);
// The path with everything from the last dot of its name on replaced by
// extension; a name without a dot gets extension appended.
UString ChangeFileExt(const UString& path, const UString& extension);
// The upper-cased extension of a file name, with its dot ("" when none).
UString UpperFileExt(const UString& fileName);

// The extension every IIF file is written with.
inline constexpr char16_t kIIFExtension[] = u".IIF";

// The name Convert proposes for a statement's IIF file: the statement's
// name without its folder and extension, "-new" added when the statement is
// an IIF file itself (so its own file is never proposed), and ".IIF".
UString ProposedIIFFileName(const UString& statement);

// The file a workbook with IIF layout converts into: the workbook's path
// with ".IIF" for its extension.
UString IIFFileOfWorkbook(const UString& workbook);

}  // namespace kestrow
