#include "workbook/core/Messages.h"

#include "Pinned.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

struct FormatCase {
  const char16_t* format;
  TFormatArgs args;
  const char16_t* expected;
};

TEST(StringFormat, PlaceholderRules) {
  PinnedSettings pin(FormatSettings::Invariant());
  const FormatCase cases[] = {
      {u"Invalid Row ({0})", {5}, u"Invalid Row (5)"},
      {u"{0} and {1}", {UString(u"a"), UString(u"b")}, u"a and b"},
      {u"{1}{0}", {1, 2}, u"21"},
      {u"{}", {UString(u"first")}, u"first"},                 // no digits: the first argument
      {u"a{7}b", {1}, u"a7}b"},                               // index past the arguments: "{" dropped
      {u"a{1}b", {1}, u"a1}b"},
      {u"x{0", {1}, u"x0"},                                   // no closing brace
      {u"x{", {1}, u"x"},                                     // "{" at the end
      {u"{0x}", {1}, u"0x}"},                                 // something else before "}"
      {u"}{0}}", {UString(u"v")}, u"}v}"},                    // a lone "}" is plain text
      {u"{0:X}", {255}, u"FF"},
      {u"0x{0:X4}", {255}, u"0x00FF"},
      {u"{0:x2}", {255}, u"ff"},
      {u"{0:x2}", {4095}, u"fff"},                            // a minimum, not a maximum
      {u"{0:Xy}", {10}, u"A"},                                // digits that are no number: 1
      {u"{0:X}", {-1}, u"FFFFFFFF"},
      {u"{0:X}", {int64_t{255}}, u"255"},                     // 64-bit integers stay decimal
      {u"{0}", {int64_t{-9000000000}}, u"-9000000000"},
      {u"{0}", {1.5}, u"1.5"},
      {u"{0:0.00}", {2.5}, u"2.50"},
      {u"{0}", {true}, u"TRUE"},
      {u"{0}", {false}, u"FALSE"},
      {u"{0}", {u'c'}, u"c"},
      {u"[{0}]", {std::monostate{}}, u"[]"},                  // pointers write nothing
      {u"{0}", {TClassNameArg{u"TXlsFile"}}, u"TXlsFile"},
      {u"{0}", {TCurrency{15000}}, u"1.5"},
      {u"{0}", {TCurrency{-12345}}, u"-1.2345"},
      {u"{0}", {TCurrency{30000}}, u"3"},
      {u"{00001}", {1, 2}, u"2"},
      {u"{1000}", {1}, u"1000}"},                             // index over 100: abandoned
  };
  for (const auto& c : cases) EXPECT_EQ(StringFormat(c.format, c.args), c.expected) << ToUtf8(c.format);
}

TEST(StringFormat, CurrentAndInvariantSettings) {
  PinnedSettings pin("de_DE");
  EXPECT_EQ(StringFormat(u"{0}", {1.5}), u"1,5");
  EXPECT_EQ(StringFormatInvariant(u"{0}", {1.5}), u"1.5");
  EXPECT_EQ(StringFormat(u"{0}", {TCurrency{15000}}), u"1,5");
}

TEST(Messages, StoredTextsVerbatim) {
  struct XlsCase {
    int id;
    const char16_t* text;
  };
  const XlsCase xls[] = {
      {0x00, u"DazaDud: Internal Error"},
      {0x05, u"File \"{0}\" is password protected"},
      {0x08, u"Formula at Row {0}, column {1}  is not supported. Token Id: 0x{0:X2}"},
      {0x3A, u"Can't find the ObjectPath \"{0}\". "},
      {0x3C, u"The Pocket Excel file (pxl) is not on a format DazaDud can understand. "},
      {0x3E, u"The string \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" "},
      {0x41, u"The file is not on any on the formats supported by DazaDud (Excel 2 or newer, pxl, text or xlsx).\" "},
      {0x4A, u"There are too many cell formats in this file. "},
      {0x54, u"The file has zero bytes."},
      {0x63, u"The number of columns for table \"{0}\" is different from the number of columns in the table range."},
  };
  for (const auto& c : xls) EXPECT_EQ(XlsMessages::GetString(XlsErr{c.id}), c.text) << c.id;

  EXPECT_EQ(TDzdMessages::GetString(DzdErr::InternalError), u"DazaDud: Internal Error.");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr::InvalidRowIndex), u"Invalid row index: \"{0}\"");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr::FormulaTooLong), u"Formula too long: \"{0}\"'");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr::InvalidRange),
            u"Invalid range: \"{0}\". A valid range is for example A1:A2");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr::EndOfStream), u"End of stream reached with {0} bytes left to read");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr::InvalidErrorCode), u"Invalid error code: \"{0}\".");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr{203}).empty(), false);

  EXPECT_EQ(TDzdMessages::GetString(DzdMessage::AM), u"AM");
  EXPECT_EQ(TDzdMessages::GetString(DzdMessage::PM), u"PM");
  EXPECT_EQ(TDzdMessages::GetString(DzdMessage::Custom), u"Custom");
  EXPECT_EQ(TDzdMessages::GetString(CondFmtError{0}), u"No error was found.");
  EXPECT_EQ(TDzdMessages::GetString(CondFmtError{3}), u"One range has a Top less than 0;");
  EXPECT_EQ(TDzdMessages::GetString(CondFmtError{13}),
            u"The number of colors in the color scale must be the same as the number of values.");
}

TEST(Messages, FilledTexts) {
  PinnedSettings pin(FormatSettings::Invariant());
  EXPECT_EQ(XlsMessages::GetString(XlsErr::InvalidRow, {5}), u"Invalid Row (5)");
  EXPECT_EQ(XlsMessages::GetString(XlsErr{3}, {255}), u"Record with ID 0xFF is invalid");
  EXPECT_EQ(XlsMessages::GetString(XlsErr::MissingPart, {UString(u"a.xlsx"), UString(u"/xl/workbook.xml")}),
            u"The file \"a.xlsx\" doesn't contain the part \"/xl/workbook.xml\".");
  EXPECT_EQ(TDzdMessages::GetString(DzdErr::InvalidParameterRange, {UString(u"Date"), 3e6, -657435.0, 2958466.0}),
            u"Invalid value for parameter \"Date\": 3000000 is not on the range -657435 - 2958466");
  // Fewer arguments than placeholders: the surplus ones lose their "{".
  EXPECT_EQ(XlsMessages::GetString(XlsErr{1}, {3}), u"Too many entries for this kind of record (3 out of a maximum of 1})");
}

TEST(Messages, ThrowCarriesTextAndNumber) {
  try {
    TDzdMessages::ThrowException(DzdErr::NoOpenFile);
    FAIL();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.Message, u"There is no open file.");
    EXPECT_EQ(e.ErrorCode, 2);
  }
  try {
    XlsMessages::ThrowException(XlsErr::InvalidCol, {12});
    FAIL();
  } catch (const EDazaDudXlsAdapterException& e) {
    EXPECT_EQ(e.Message, u"Invalid Column (12)");
    EXPECT_EQ(e.ErrorCode, 0x26);
  }
  try {
    TDzdMessages::ThrowException(CondFmtError{2});
    FAIL();
  } catch (const EDazaDudCoreException&) {
    FAIL() << "conditional-format errors are plain library exceptions";
  } catch (const EDazaDudException& e) {
    EXPECT_EQ(e.Message, u"There are no rules.");
  }
  // A quoted text from a hostile file keeps its start, not its megabytes.
  try {
    TDzdMessages::ThrowException(DzdErr::InvalidCell, {UString(1000000, u'A') + u"1"});
    FAIL();
  } catch (const EDazaDudCoreException& e) {
    EXPECT_EQ(e.Message, u"Invalid Cell: \"" + UString(1024, u'A') + u"\u2026\"");
  }
  try {
    XlsMessages::ThrowException(XlsErr::InvalidCol, {UString(1023, u'x') + u"\U0001F600" + u"tail"});
    FAIL();
  } catch (const EDazaDudXlsAdapterException& e) {
    EXPECT_EQ(e.Message, u"Invalid Column (" + UString(1023, u'x') + u"\u2026)");
  }
  EXPECT_THROW(XlsMessages::ThrowException(XlsErr::ExcelInvalid), EDazaDudException);
  EXPECT_THROW(XlsMessages::ThrowException(XlsErr::ExcelInvalid), Exception);
}

// A text given already cut (QuotedArg, which copies only its start) makes
// the message the whole text makes, at every length around the cut and with
// a surrogate pair across it.
TEST(Messages, QuotedArgMakesTheMessageOfTheWholeText) {
  const auto message = [](const UString& arg) {
    try {
      TDzdMessages::ThrowException(DzdErr::InvalidCellValue, {arg});
    } catch (const EDazaDudCoreException& e) {
      return e.Message;
    }
    return UString();
  };
  const UString pair = u"\U0001F600";
  const UString texts[] = {UString(), UString(1023, u'a'), UString(1024, u'a'), UString(1025, u'a'),
                           UString(1023, u'a') + pair, UString(1022, u'a') + pair + u"z",
                           UString(1023, u'a') + pair + UString(5000, u'b'), UString(3'000'000, u'c')};
  for (const UString& text : texts) {
    SCOPED_TRACE(text.size());
    const UString cut = QuotedArg(text);
    EXPECT_LE(cut.size(), 1025u);
    EXPECT_EQ(message(cut), message(text));
  }
}

struct CountingInfo : TDazaDudErrorInfo {
  explicit CountingInfo(int& alive) : TDazaDudErrorInfo(DazaDudError::XlsxMissingPart, u"missing"), alive_(alive) {
    ++alive_;
  }
  ~CountingInfo() override { --alive_; }
  int& alive_;
};

TEST(Trace, WithoutListenerRecordsAreDiscarded) {
  EXPECT_FALSE(TDazaDudTrace::HasListeners());
  EXPECT_TRUE(TDazaDudTrace::Enabled);
  int alive = 0;
  TDazaDudTrace::Write(std::make_unique<CountingInfo>(alive));
  EXPECT_EQ(alive, 0);
}

TEST(Trace, ThrowingListenerStillReleasesTheRecord) {
  int alive = 0;
  int calls = 0;
  TDazaDudTrace::OnError = [&](TDazaDudErrorInfo& info) {
    ++calls;
    EXPECT_EQ(info.ErrorKind, DazaDudError::XlsxMissingPart);
    throw Exception(u"listener failed");
  };
  EXPECT_TRUE(TDazaDudTrace::HasListeners());
  EXPECT_THROW(TDazaDudTrace::Write(std::make_unique<CountingInfo>(alive)), Exception);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(alive, 0);
  TDazaDudTrace::Enabled = false;
  EXPECT_FALSE(TDazaDudTrace::HasListeners());
  TDazaDudTrace::Write(std::make_unique<CountingInfo>(alive));
  EXPECT_EQ(calls, 1);
  TDazaDudTrace::Enabled = true;
  TDazaDudTrace::OnError = nullptr;
}

}  // namespace
}  // namespace kestrow
