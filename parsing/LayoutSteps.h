// The steps of the layout recognition that DetectCSVConfig runs over one
// statement, sharing what each has read so that a line (and a long field of
// it) is not split again for the next step.
#pragma once

#include <vector>

#include "parsing/CSVParser.h"
#include "parsing/CellClass.h"
#include "parsing/ColumnProfile.h"

namespace kestrow {

// DetectBody, which leaves in kept (when given) the fields of the line it
// found the header in, as it split them, and that line in keptOf (or
// lines.size() when it keeps none): the header need not be split again. It
// keeps them beside no later line longer than kLongText that a split would
// not have held beside them anyway.
int DetectBodyKeeping(TParseContext& ctx, const TLines& lines, char16_t sep, std::vector<UString>* kept,
                      size_t& keptOf);
// isWithHeader, leaving the fields of the line it split (if it split one)
// in fields; alreadySplit: fields hold that line's fields already.
bool WithHeader(TParseContext& ctx, const TLines& lines, char16_t sep, int startLine, std::vector<UString>& fields,
                bool& split, bool alreadySplit = false);
// GetHeader; headerLine, when given, holds the fields SplitStoredLine made
// of the header line at the layout's separator, which are taken over
// instead of splitting it again (a second split would note nothing more).
void MakeHeader(TParseContext& ctx, const TLines& lines, std::vector<UString>& header, const TCSVConfig& c,
                std::vector<UString>* headerLine);
// GuessColumnsByNames, which takes the header line's fields for the
// header's names when they were split before (headerLine), and leaves the
// header it made in header and the profile of its columns' content (read
// from every body row) in profile. setAside receives the columns that lost
// the role their names gave them because their cells hold no such thing.
void GuessByNamesOfHeader(TParseContext& ctx, const TLines& lines, TCSVConfig& config,
                          std::vector<UString>* headerLine, std::vector<UString>& header, TColumnProfile& profile,
                          std::vector<size_t>& setAside);
// Whether every field is blank: a line of them is no row and no header.
bool AllBlank(const std::vector<UString>& fields);
// GuessColumnsByContent with the header GetHeader makes of lines.
// A column of setAside (by index) is the memo only when no other column
// holds text: it lost a role, and another column's text is the one the
// layout had beside it.
bool GuessByContent(TParseContext& ctx, const TLines& lines, const std::vector<UString>& header, TCSVConfig& config,
                    unsigned threads, const std::vector<size_t>& setAside);
// The sides of the money columns the content rules found, settled by a
// running balance no name announced: a column of money without a role that
// the found columns' amounts move in nearly every row. Without one, the
// content rules' guess stands.
void MoneyByUnnamedBalance(const TColumnProfile& profile, const std::vector<UString>& header, TCSVConfig& config);

}  // namespace kestrow
