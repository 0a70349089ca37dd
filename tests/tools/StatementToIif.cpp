/*
 * Turns command-line arguments into statement options, loads every named file into one shared
 * statement set, and then writes the set's transactions as IIF to a byte sink. Argument errors
 * return 2, and a failure caught while loading or writing returns 1, with the message left in err.
 * The vector overload clears the vector and wraps it in a VectorSink before delegating.
 */
#include "StatementToIif.h"

#include <filesystem>

#include "conversion/statement_road.h"
#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "platform/Errors.h"

namespace kestrow {

namespace {

const char* const kUsage =
    "usage: statement_to_iif [--encoding NAME] [--date-order m/d/y|d/m/y|y/m/d] [--process-as-is] "
    "[--year YYYY] FILE...";

// Adds one file's transactions to set, which builds up across calls. On a caught Exception it
// returns 1 and prefixes the message with the file name.
int Load(const std::string& file, const TStatementOptions& options, TStatementSet& set, std::string& err) {
  TStatement statement;
  try {
    LoadStatementFile(std::filesystem::path(file), options, set, statement);
  } catch (const Exception& e) {
    err = "statement_to_iif: " + file + ": " + e.what();
    return 1;
  }
  return 0;
}

}  // namespace

int RunStatementToIif(const std::vector<std::string>& args, std::vector<uint8_t>& out, std::string& err,
                      const FormatSettings& fs, int currentYear) {
  out.clear();
  VectorSink sink(out);
  return RunStatementToIif(args, sink, err, fs, currentYear);
}

int RunStatementToIif(const std::vector<std::string>& args, ByteSink& out, std::string& err,
                      const FormatSettings& fs, int currentYear) {
  err.clear();
  TStatementOptions options;
  int year = 0;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that needs a value but comes last falls through to the dash branch. For example,
    // {"--year"} gives a usage error with status 2.
    const bool hasValue = i + 1 < args.size();
    if (a == "--encoding" && hasValue) {
      options.EncodingItem = FromUtf8(args[++i]);
    } else if (a == "--date-order" && hasValue) {
      const std::string v = args[++i];
      // Any text other than the three listed orders maps to -1 and is rejected.
      options.DateOrderIndex = v == "m/d/y" ? 0 : v == "d/m/y" ? 1 : v == "y/m/d" ? 2 : -1;
      if (options.DateOrderIndex < 0) {
        err = "statement_to_iif: unknown date order \"" + v + "\"";
        return 2;
      }
    } else if (a == "--process-as-is") {
      options.ProcessAsIs = true;
    } else if (a == "--year" && hasValue) {
      int32_t y = 0;
      if (!TryStrToInt(FromUtf8(args[++i]), y) || y < 1 || y > 9999) {
        err = "statement_to_iif: bad year \"" + args[i] + "\"";
        return 2;
      }
      year = y;
    } else if (!a.empty() && a[0] == '-') {
      err = kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    err = kUsage;
    return 2;
  }
  Encoding encoding;
  // The encoding is checked before any file is loaded.
  if (!EncodingForItem(options.EncodingItem, fs.AnsiCodePage, encoding)) {
    err = "statement_to_iif: unknown encoding \"" + ToUtf8(options.EncodingItem) + "\"";
    return 2;
  }

  // Each file is converted once: its lines go as they are scanned.
  options.KeepLines = false;
  options.Settings = fs;
  options.TodayYear = currentYear;
  // Without --year, DefaultYear stays 0.
  options.DefaultYear = year;

  TStatementSet set;
  for (const std::string& file : files) {
    // The first failing file stops the run, so later files are not loaded.
    const int status = Load(file, options, set, err);
    if (status != 0) return status;
  }
  try {
    // Writing starts only after every file has loaded.
    WriteIIF(out, set.Transactions, fs);
  } catch (const Exception& e) {
    err = std::string("statement_to_iif: ") + e.what();
    return 1;
  }
  return 0;
}

}  // namespace kestrow
