// The parser's word matching and amount reading offered to the model and the
// writers through their TTextRecognition interface.
#pragma once

#include "model/TextRecognition.h"
#include "parsing/AmountHelper.h"
#include "parsing/MatchHelper.h"

namespace kestrow {

class TParserTextRecognition final : public TTextRecognition {
 public:
  // settings must outlive the object.
  explicit TParserTextRecognition(const FormatSettings& settings) : amounts_(settings) {}

  bool Match(UStringView value, UStringView words, bool exact, bool startsWith) const override {
    return TMatchHelper::Match(value, words, exact, startsWith);
  }
  double ConvertAmount(UStringView text) const override { return amounts_.ConvertAmount(text); }

 private:
  TAmountHelper amounts_;
};

}  // namespace kestrow
