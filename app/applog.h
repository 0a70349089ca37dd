// An in-memory log. Nothing attaches a list in this program, so log() costs
// one test and writes nothing; a diagnostic build or a test can attach one.
#pragma once

#include <vector>

#include "platform/UString.h"

namespace kestrow {

// Appends "<time>:" + Msg to the attached list, if any.
void log(const UString& Msg);
// True while a list is attached: without one, callers need not even format
// their lines.
bool LogAttached();
// Attaches a list (not owned); nullptr detaches.
void AttachLogList(std::vector<UString>* List);

}  // namespace kestrow
