#include "workbook/core/FormulaMessages.h"

#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(FormulaMessages, ErrorTexts) {
  struct Case {
    int code;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, u"#NULL!"}, {7, u"#DIV/0!"}, {15, u"#VALUE!"}, {23, u"#REF!"}, {29, u"#NAME?"},
      {36, u"#NUM!"}, {42, u"#N/A"}, {43, u"#GETTING_DATA"},
      {1, u""}, {8, u""}, {41, u""},           // inside the table but no error code
      {44, u"#N/A"}, {-1, u"#N/A"}, {255, u"#N/A"},  // outside: the fallback
  };
  for (const auto& c : cases) EXPECT_EQ(TFormulaMessages::ErrString(c.code), c.text) << c.code;
  for (const auto& c : cases)
    if (c.code >= 0 && c.code <= 43) {
      EXPECT_EQ(TDzdFormulaErrorValueMap(c.code), c.text) << c.code;
    }
}

TEST(FormulaMessages, ValidCodes) {
  for (int code : {0, 7, 15, 23, 29, 36, 42, 43}) EXPECT_TRUE(TDzdFormulaErrorValueRTTI(code)) << code;
  for (int code : {1, 8, 44, 255, -7}) EXPECT_FALSE(TDzdFormulaErrorValueRTTI(code)) << code;
  EXPECT_EQ(TDzdFormulaErrorValueMap(99), u"");
}

TEST(FormulaMessages, TextToCode) {
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"#DIV/0!", true), 7);
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"#NULL!", true), 0);
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"#GETTING_DATA", false), 43);
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"#n/a", false), 42);
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u" #REF!", false), 42);  // no trimming
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"", false), 42);         // the empty entries never match
  try {
    TFormulaMessages::StringToErrCode(u"#n/a", true);
    FAIL();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 0x68);
    EXPECT_EQ(e.Message, u"Invalid error code: \"#n/a\".");
  }
}

TEST(FormulaMessages, Tokens) {
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken::fmTrue), u"TRUE");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken::fmFalse), u"FALSE");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken{8}), u" ");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken{30}), u"<=");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken{34}), u"<>");
  EXPECT_EQ(TFormulaMessages::TokenChar(TFormulaToken{21}), u'T');
  EXPECT_EQ(TFormulaMessages::TokenChar(TFormulaToken{38}), u']');
  EXPECT_THROW(TFormulaMessages::TokenString(TFormulaToken{39}), Exception);
  EXPECT_THROW(TFormulaMessages::TokenChar(TFormulaToken{-1}), Exception);
}

TEST(FormulaMessages, NumbersUseInvariantSettings) {
  EXPECT_EQ(TFormulaMessages::FloatToString(1.5), u"1.5");
  EXPECT_EQ(TFormulaMessages::StringToFloat(u"2.25"), 2.25);
  EXPECT_THROW(TFormulaMessages::StringToFloat(u"2,25"), EConvertError);
}

}  // namespace
}  // namespace kestrow
