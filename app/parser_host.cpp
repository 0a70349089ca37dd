#include "app/parser_host.h"

#include "app/applog.h"
#include "app/utils_fm.h"
#include "parsing/ParserHost.h"

namespace kestrow {

namespace {

class TAppParserHost final : public TParserHost {
 public:
  void Log(const UString& Msg) override { log(Msg); }
  int MesBox(const UString& Text, uint16_t Flags) override { return kestrow::MesBox(Text, Flags); }
};

}  // namespace

void ConnectParserToApp() {
  static TAppParserHost host;
  if (!ParserHost()) SetParserHost(&host);
}

}  // namespace kestrow
