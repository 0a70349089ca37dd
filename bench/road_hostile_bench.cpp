// The whole road (read, repair, recognise, scan, payees, IIF bytes) on
// statements built to hurt: a field of millions of double quotes, and a
// statement whose every row names an account of its own. Each is measured
// at two sizes by the growth check (bench/growth.h), converted in a fresh
// process as statement_to_iif does and held to the delimited aim, the
// accounts in memory to their twin whose accounts repeat and what an account
// keeps (bench/hostile_statement.h): both must stay linear.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/growth.h"
#include "bench/hostile_statement.h"

namespace kestrow {
namespace {

// A field of quotes double quotes between two rows.
std::string QuotesInOneField(size_t quotes) {
  return "Date,Description,Amount\r\n01/02/2024,COFFEE,-4.50\r\n01/03/2024," + std::string(quotes, '"') +
         ",-2.00\r\n01/04/2024,TEA,-1.75\r\n";
}

// rows rows, each naming an account of its own; with repeatEvery, their
// twin whose accounts repeat.
std::string DistinctAccounts(size_t rows, size_t repeatEvery) {
  std::string out = "Account Name,Date,Description,Amount\r\n";
  for (size_t i = 0; i < rows; ++i)
    out += "Account " + testing::hostile::ItemNumber(i, repeatEvery) + "," + std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) +
           "/2024,PAYMENT " + std::to_string(i) + ",-" + std::to_string(1 + i % 500) + ".25\r\n";
  return out;
}

const int kForms = [] {
  bench::DelimitedForm("QuotesInOneField", 1'000'000, QuotesInOneField, 3);
  bench::DistinctItemsForm("DistinctAccounts", 50'000, DistinctAccounts, bench::kAccountBytes, true);
  return 0;
}();

}  // namespace
}  // namespace kestrow

// In a process started to run a job (bench/fresh_process.h), runs it and
// ends: every job of this program is registered above.
const int kRunsJob = kestrow::bench::RunJobIfAsked();
