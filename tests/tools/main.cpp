// statement_to_iif: see StatementToIif.h. The IIF bytes stream to standard
// output as they are made.
#include <unistd.h>

#include <iostream>

#include "StatementToIif.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kestrow::FileDescriptorSink out(STDOUT_FILENO, "standard output");
  std::string err;
  const int status = kestrow::RunStatementToIif(args, out, err, kestrow::FormatSettings::Machine());
  if (status != 0) std::cerr << err << '\n';
  return status;
}
