// Layout detection: the separator, the body's first line, the header, then
// the column roles by names and by content.
#include "parsing/CSVParser.h"
#include "parsing/LayoutSteps.h"

namespace kestrow {

namespace {

// Two columns, each one side of the money.
bool TwoSides(const TCSVConfig& c) {
  return c.AmountField.empty() && !c.AmountInField.empty() && !c.AmountOutField.empty() &&
         c.AmountInField != c.AmountOutField;
}

// What the profile settles once the money columns are found: their sides
// by a running balance (judge), or else whether they stay undecided; the
// flag column; the signs a lone side's flags give; and whether a credit
// mark is money in.
void SettleMoneyByProfile(const TColumnProfile& profile, const std::vector<UString>& header, bool judge,
                          TCSVConfig& config) {
  if (judge && !MoneyByUnnamedBalance(profile, header, config))
    config.SidesUndecided = TwoSides(config) || SilentSideBeside(profile, header, config);
  FlagColumnByProfile(profile, header, config);
  FlagSignsLoneSide(config);
  CreditMarksByProfile(profile, header, config);
}

}  // namespace

void DetectCSVConfig(TParseContext& ctx, const TLines& lines, UStringView dateFormat, TCSVConfig& config) {
  // What the splitting learns about date separators belongs to this statement.
  ctx.Dates.ConsiderDotAsSeparator(true);
  // So does how it groups thousands, which the column profile tells.
  ctx.Amounts.SetDotsGroupThousands(false);
  ctx.Amounts.SetCommasGroupThousands(false);
  GetNewCSVConfig(ctx, config);
  config.CDateFormat = UString(dateFormat);
  config.CFieldSeparator = GuessSeparator(ctx, lines, ctx.Settings().ListSeparator);
  // The header line's fields, as the body detection or the test for a
  // header split them, become the header's names.
  std::vector<UString> headerLine;
  size_t keptOf = lines.size();
  config.StartLine =
      ctx.NoBodyDetection ? 0 : DetectBodyKeeping(ctx, lines, config.CFieldSeparator, &headerLine, keptOf) + 1;
  const bool keptHeader = config.StartLine > 0 && keptOf == static_cast<size_t>(config.StartLine - 1);
  if (!keptHeader) std::vector<UString>().swap(headerLine);
  bool split = false;
  config.CHasHeader =
      config.StartLine > 0
          ? WithHeader(ctx, lines, config.CFieldSeparator, config.StartLine, headerLine, split, keptHeader)
          : false;
  if (config.CHasHeader) {
    // GuessColumnsByNames then GuessColumnsByContent, over one header: the
    // names keep the layout's lines, separator and header, so the header
    // would be made again alike.
    std::vector<UString> header;
    TColumnProfile profile;
    std::vector<size_t> setAside;
    GuessByNamesOfHeader(ctx, lines, config, split ? &headerLine : nullptr, header, profile, setAside);
    MoneyWrittenWhole(profile, header, setAside, config);
    // Money the names left to the content rules has its sides from the
    // running balance where there is one, as without a header.
    const bool moneyNamed =
        !config.AmountField.empty() || !config.AmountInField.empty() || !config.AmountOutField.empty();
    const bool dateNamed = !config.DateField.empty();
    if (!lines.empty()) GuessByContent(ctx, lines, header, config, 0, setAside);
    if (!dateNamed) DatesThatVary(profile, header, config);
    MemoOfWords(profile, header, config);
    SettleMoneyByProfile(profile, header, !moneyNamed, config);
    config.ReadyWithoutReview = !config.SidesUndecided;
  } else {
    // A first line that is no header is split again as a row: its fields,
    // which may be a long memo, go now.
    std::vector<UString>().swap(headerLine);
    // GuessColumnsByContent, keeping the header it reads by: a running
    // balance then settles which of two money columns lowers it.
    std::vector<UString> header;
    if (!lines.empty()) GetHeader(ctx, lines, header, config);
    const TColumnProfile profile = ProfileColumns(ctx, lines, config, header.size(), 0);
    MoneyWrittenWhole(profile, header, {}, config);
    config.ReadyWithoutReview = !lines.empty() && GuessByContent(ctx, lines, header, config, 0, {});
    DatesThatVary(profile, header, config);
    MemoOfWords(profile, header, config);
    if (!config.AmountOutField.empty() || !config.AmountField.empty())
      SettleMoneyByProfile(profile, header, true, config);
    else
      FlagSignsLoneSide(config);
    if (config.SidesUndecided) config.ReadyWithoutReview = false;
  }
}

}  // namespace kestrow
