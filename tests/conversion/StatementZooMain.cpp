// statement_zoo: converts many seeds of the statement zoo on every core and
// prints, by dimension value, how many were refused and how many came out
// wrong, with the wrong seeds.
//
//   statement_zoo [--first SEED] [--count N] [--threads T] [--show SEED]
//                 [--where DIMENSION=VALUE]... [--write-known FILE] [--list]
//                 [--no-workbooks]
//
// --show prints one seed's statement, dimensions, truth and verdict;
// --where keeps the statements drawn with that value (e.g. --where
// "flag values=S/H"); --list prints every wrong and refused seed. [--no-workbooks]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/support/zoo/StatementZoo.h"
#include "tests/support/zoo/ZooRoad.h"

using namespace kestrow::testing::zoo;

int main(int argc, char** argv) {
  uint64_t first = 1, count = 20000;
  unsigned threads = 0;
  std::string writeKnown;
  bool list = false;
  TZooSwitches switches;
  std::vector<std::pair<std::string, std::string>> where;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--first" && more) {
      first = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--count" && more) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--threads" && more) {
      threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--show" && more) {
      const TZooStatement zoo = MakeZooStatement(std::strtoull(argv[++i], nullptr, 10), switches);
      const TZooVerdict verdict = ConvertAndCheck(zoo);
      std::cout << DescribeZooStatement(zoo, verdict);
      std::cout << "truth:\n";
      for (const TZooTransaction& t : zoo.truth)
        std::printf("  %04d-%02d-%02d %lld \"%s\"\n", t.date.year, t.date.month, t.date.day,
                    static_cast<long long>(t.cents), t.merchant.c_str());
      return verdict.kind == TZooVerdict::Kind::Wrong ? 1 : 0;
    } else if (a == "--where" && more) {
      const std::string w = argv[++i];
      const size_t eq = w.find('=');
      if (eq == std::string::npos) {
        std::cerr << "statement_zoo: --where takes DIMENSION=VALUE\n";
        return 2;
      }
      where.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    } else if (a == "--no-workbooks") {
      switches.workbooks = false;
    } else if (a == "--write-known" && more) {
      writeKnown = argv[++i];
    } else if (a == "--list") {
      list = true;
    } else {
      std::cerr << "usage: statement_zoo [--first SEED] [--count N] [--threads T] [--show SEED] "
                   "[--where DIMENSION=VALUE]... [--write-known FILE] [--list] [--no-workbooks]\n";
      return 2;
    }
  }
  // Every --where must hold: a controlled run of one shape's neighbours.
  const auto accepts = [&](const TZooStatement& zoo) {
    for (const auto& wanted : where)
      if (std::find(zoo.dimensions.begin(), zoo.dimensions.end(), wanted) == zoo.dimensions.end()) return false;
    return true;
  };
  const TZooRun run = RunZoo(first, count, threads, switches, where.empty() ? TZooFilter() : TZooFilter(accepts));
  std::cout << ZooTable(run);
  std::cout << "\nwrong seeds (" << run.wrong << "):\n";
  int shown = 0;
  for (const auto& [seed, verdict] : run.wrongSeeds) {
    if (!list && ++shown > 60) {
      std::cout << "  ... (--list shows all)\n";
      break;
    }
    std::cout << "  " << seed << "\t" << run.wrongReasons.at(seed) << "\t" << verdict.message << "\n";
  }
  std::cout << "\nrefused seeds (" << run.refused << "):\n";
  shown = 0;
  for (const auto& [seed, message] : run.refusedSeeds) {
    if (!list && ++shown > 30) {
      std::cout << "  ...\n";
      break;
    }
    std::cout << "  " << seed << "\t" << message << "\n";
  }
  if (!writeKnown.empty()) WriteKnownFailures(writeKnown, run, first, count);
  return 0;
}
