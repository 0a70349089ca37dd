// statement_to_iif: see StatementToIif.h.
#include <cstdio>
#include <iostream>

#include "StatementToIif.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<uint8_t> out;
  std::string err;
  const int status = kestrow::RunStatementToIif(args, out, err, kestrow::FormatSettings::Machine());
  if (status != 0) {
    std::cerr << err << '\n';
    return status;
  }
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
    std::cerr << "statement_to_iif: cannot write the output\n";
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
