// Turning the body rows of a recognised statement into transactions: one
// TParsedTransaction per row, filed under its account, balance and total
// lines dropped, and afterwards the signs and dates that only the whole
// statement reveals.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/StatementSet.h"
#include "parsing/CSVParser.h"
#include "platform/UString.h"

namespace kestrow {

// Transaction types.
inline constexpr int32_t kTypeUndecided = 0;
inline constexpr int32_t kTypeDebit = 1;
inline constexpr int32_t kTypeCredit = 2;

// Receives the statement's column names once.
using TCSVHeaderCallback = std::function<void(const std::vector<UString>& header)>;
// Receives every body row before it is converted: the line index, the column
// names, the row's fields, the layout and the file name. The result is not
// used. It must not change the lines, the layout or the list.
using TCSVRowCallback =
    std::function<bool(uint32_t row, const std::vector<UString>& header, const std::vector<UString>& fields,
                       const TCSVConfig& config, const UString& fileName)>;
// Receives every transaction the scan adds, as soon as it is in the list.
// It may change the transaction's texts, never its amounts or dates.
using TCSVAddedCallback = std::function<void(TParsedTransaction& T)>;

// Walks the body rows of lines (leading blank lines are deleted first) and
// appends one transaction per row to the set's transactions, filed under
// the set's accounts. header receives the column names (a scan without one
// uses its own); without a set only the callbacks run. fileName is the account source of the new
// transactions. Signs are fixed and dates re-read only for the transactions
// this scan added: rows already in the list (an earlier file) keep theirs.
// Returns the number of transactions added. A row of more than kMaxColumns
// fields raises Exception. The scan starts from the layout's date order;
// afterwards ctx.Dates.PreferredDateFormat() is the order the statement's
// dates confirmed. onAdded sees each added transaction while it is fresh in
// memory, before the signs and dates of the whole statement are fixed. With
// ctx.ReleaseScannedLines the lines already read give back their memory as
// the scan goes, and must not be read afterwards.
//
//
// With threads, a large statement's rows are made by several threads, each
// with a date reading, recent texts and arena of its own, and join the list in
// file order with everything one thread would have given them: the same
// transactions, accounts, dates and confirmed order. Each thread finishes
// its rows with the callback threads->MakeFinisher gives it (their texts go to
// the arena named), which then stands for onAdded and must read and change
// only the row it is given; threads->RowsFinished tells whether it did. A
// scan that reports rows (onRow), logs, or reads account or security columns
// runs on one thread, and then calls onAdded.
struct TScanThreads {
  unsigned Count = 1;
  std::function<TCSVAddedCallback(TTextArena& arena)> MakeFinisher;
  // Set by the scan: whether the rows were made by several threads and
  // finished by MakeFinisher's callbacks.
  bool RowsFinished = false;
};
int ScanCSV(TParseContext& ctx, TLines& lines, const TCSVConfig& config, std::vector<UString>* header,
            TStatementSet* set, const TCSVHeaderCallback& onHeader,
            const TCSVRowCallback& onRow, const UString& fileName, const TCSVAddedCallback& onAdded = {},
            TScanThreads* threads = nullptr);

// Fills T (new and empty) from one row; fields hold at least as many items as
// header. True when the row made a transaction.
bool RowToTransaction(TParseContext& ctx, TStatementSet& set, const std::vector<UString>& header, const std::vector<UString>& fields,
                      TParsedTransaction& T, const UString& fileName, const TCSVConfig& config);

}  // namespace kestrow
