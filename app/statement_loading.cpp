#include "app/statement_loading.h"

#include <filesystem>

#include "parsing/DateHelper.h"

namespace kestrow {

void TStatementLoading::Read(const UString& fileName, TStatementKind kind, const TStatementOptions& options,
                             TStatement& statement, const TRowProgress& progress) {
  ReadStatement(std::filesystem::path(fileName), kind, options, statement, progress);
  Lines = statement.Lines;
}

void TStatementLoading::ForgetLast() {
  Lines.clear();
  Header.Clear();
}

int TStatementLoading::Scan(TStatement& statement, const TStatementOptions& options, const TCSVRowCallback& onRow) {
  return ParseStatement(statement, options, true, Set, onRow);
}

bool TStatementLoading::Keep(TStatement statement, int added) {
  Conf = statement.Conf;
  Header.Clear();
  for (const UString& name : statement.Header) Header.Add(name);
  Loaded.push_back(std::move(statement));
  if (added <= 0) return false;
  Header.Insert(0, kDoNotUse);
  return true;
}

int TStatementLoading::Rescan(const TStatementOptions& options, const TScanRunner& run, const TCSVRowCallback& onRow,
                              const std::function<void()>& afterRows) {
  Conf.CDateFormat = TDateHelper::GetDateFormatByIndex(options.DateOrderIndex);
  int total = 0;
  for (TStatement& s : Loaded) {
    int added = 0;
    if (!run([&] { added = ParseStatement(s, options, false, Set, onRow); }) || added == 0) continue;
    total += added;
    if (afterRows) afterRows();
  }
  return total;
}

void TStatementLoading::MapColumn(UString TCSVConfig::*field, const UString& value) {
  Conf.*field = value;
  if (Loaded.empty()) return;
  const std::vector<UString> shown = Loaded.back().Header;
  for (TStatement& s : Loaded)
    if (s.Header == shown) s.Conf.*field = value;
}

}  // namespace kestrow
