// Layout detection: the separator, the body's first line, the header, then
// the column roles by names and by content.
#include "parsing/CSVParser.h"
#include "parsing/LayoutSteps.h"

namespace kestrow {

void DetectCSVConfig(TParseContext& ctx, const TLines& lines, UStringView dateFormat, TCSVConfig& config) {
  // What the splitting learns about date separators belongs to this statement.
  ctx.Dates.ConsiderDotAsSeparator(true);
  // So does how it groups thousands, which the column profile tells.
  ctx.Amounts.SetDotsGroupThousands(false);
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
    const bool dateNamed = !config.DateField.empty();
    if (!lines.empty()) GuessByContent(ctx, lines, header, config, 0, setAside);
    if (!dateNamed) DatesThatVary(profile, header, config);
    FlagSignsLoneSide(config);
    config.ReadyWithoutReview = true;
  } else {
    // A first line that is no header is split again as a row: its fields,
    // which may be a long memo, go now.
    std::vector<UString>().swap(headerLine);
    // GuessColumnsByContent, keeping the header it reads by: a running
    // balance then settles which of two money columns lowers it.
    std::vector<UString> header;
    if (!lines.empty()) GetHeader(ctx, lines, header, config);
    config.ReadyWithoutReview = !lines.empty() && GuessByContent(ctx, lines, header, config, 0, {});
    const bool money = !config.AmountOutField.empty() || !config.AmountField.empty();
    if (money || !config.DateField.empty()) {
      const TColumnProfile profile = ProfileColumns(ctx, lines, config, header.size(), 0);
      if (money) MoneyByUnnamedBalance(profile, header, config);
      DatesThatVary(profile, header, config);
    }
    FlagSignsLoneSide(config);
  }
}

}  // namespace kestrow
