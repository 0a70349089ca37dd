#include "parsing/ParserHost.h"

namespace kestrow {

namespace {

TParserHost* g_host = nullptr;

}  // namespace

void SetParserHost(TParserHost* host) { g_host = host; }

TParserHost* ParserHost() { return g_host; }

void ParserLog(const UString& Msg) {
  if (g_host) g_host->Log(Msg);
}

int ParserMesBox(const UString& Text, uint16_t Flags) { return g_host ? g_host->MesBox(Text, Flags) : 1; }

}  // namespace kestrow
