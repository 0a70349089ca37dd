// What the transaction model and the writers ask of the statement parser's
// text recognition, which sits above them: comparing a text with a word list
// and reading an amount text. The parser implements it
// (parsing/ParserTextRecognition.h); the model only calls through it.
#pragma once

#include "platform/UString.h"

namespace kestrow {

class TTextRecognition {
 public:
  virtual ~TTextRecognition() = default;
  // Whether a word of the comma list matches the value: the whole normalised
  // value with exact, its start with startsWith, anywhere otherwise.
  virtual bool Match(UStringView value, UStringView words, bool exact, bool startsWith) const = 0;
  // The amount a statement's amount text stands for (0 when it holds none).
  virtual double ConvertAmount(UStringView text) const = 0;
};

}  // namespace kestrow
