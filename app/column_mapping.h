// The column mapping: in the left option column, one row per view column
// (from position 1 on) with a drop-down of the statement's source columns.
// A choice names the source column of one field of the statement's layout;
// the window scans the statement again with it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/controls.h"
#include "output/ParsedTransactionView.h"
#include "parsing/CSVParser.h"
#include "platform/StringList.h"
#include "platform/UString.h"

namespace kestrow {

// One row of the column mapping: the view column's name and a drop-down of
// the statement's source columns. The drop-down's Tag is the view column's
// position.
class TMappingRow : public TLayout {
 public:
  TMappingRow(TControl* Parent, int Position, const UString& Caption);
  TComboBox cbMapping;
  TLabel laMapping;
};

// The field of the layout that the drop-down at a view position edits, from
// the view's column positions; nullptr for a column no field belongs to.
UString TCSVConfig::*MappedField(const TColumnIndexes& Indexes, int Position);

// The item of a drop-down's list of source columns (Header, "Do not use"
// first when it leads) that a layout's name selects: the first equal to it
// ignoring case, or the column a long name was held for (FindColumnName);
// -1 for none.
int MappedItem(const TStringList& Header, const UString& Name);

class TColumnMapping {
 public:
  // The rows go into Parent; a drop-down's choice runs OnChange with it.
  TColumnMapping(TControl& Parent, const TParsedTransactionView& View, std::function<void(TComboBox&)> OnChange);

  // Builds one row per column name from position 1 on, every label as wide
  // as the widest name measures, plus 20.
  void Create(const TStringList& ColumnNames, const std::function<int(const UString&)>& Measure);
  // Every drop-down lists the source columns, the one the layout maps to its
  // view column selected ("Do not use", the first, when it maps none; no
  // item when the mapped name is not among them).
  void Fill(const TStringList& Header, const TCSVConfig& Conf);
  // The field a drop-down edits (see MappedField).
  UString TCSVConfig::*Field(const TComboBox& Combo) const;

  std::vector<std::unique_ptr<TMappingRow>> Rows;

 private:
  TControl& FParent;
  const TParsedTransactionView& FView;
  std::function<void(TComboBox&)> FOnChange;
};

}  // namespace kestrow
