// What the parser asks of the program around it: the application log and
// message boxes. Both live in the window layer, above the parser, so the
// program installs an implementation and the parser calls through it.
// Without one, logging does nothing and a message box counts as answered OK.
#pragma once

#include <cstdint>

#include "platform/UString.h"

namespace kestrow {

class TParserHost {
 public:
  virtual ~TParserHost() = default;
  virtual void Log(const UString& Msg) = 0;
  // Flags and result as the window's message box: 4 asks Yes/No; 1 OK, 6 Yes, 7 No.
  virtual int MesBox(const UString& Text, uint16_t Flags) = 0;
};

// Installs the host (not owned; nullptr removes it).
void SetParserHost(TParserHost* host);
TParserHost* ParserHost();

void ParserLog(const UString& Msg);
int ParserMesBox(const UString& Text, uint16_t Flags);

}  // namespace kestrow
