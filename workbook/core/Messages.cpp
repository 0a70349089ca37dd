#include "workbook/core/Messages.h"

#include "platform/NumberFormat.h"
#include "workbook/core/FormatSettings.h"

#include <algorithm>

namespace kestrow {

namespace {

const char16_t* const kXlsErr[101] = {
    /* 0x00 */ u"DazaDud: Internal Error",
    /* 0x01 */ u"Too many entries for this kind of record ({0} out of a maximum of {1})",
    /* 0x02 */ u"Trying to add more than one CONTINUE record to the same record",
    /* 0x03 */ u"Record with ID 0x{0:X} is invalid",
    /* 0x04 */ u"Error reading Excel records. File invalid",
    /* 0x05 */ u"File \"{0}\" is password protected",
    /* 0x06 */ u"Feature not supported on Windows CE",
    /* 0x07 */ u"The file format is not xls 2 or up.",
    /* 0x08 */ u"Formula at Row {0}, column {1}  is not supported. Token Id: 0x{0:X2}",
    /* 0x09 */ u"Error in Worksheet name: \"{0}\". Token Id: 0x{1:X2}",
    /* 0x0A */ u"Error reading formula, Token Id: 0x{0:X2} is not supported",
    /* 0x0B */ u"Invalid type on collection: \"{0}\"",
    /* 0x0C */ u"Invalid OLE Stream operation on stream: \"{0}\"",
    /* 0x0D */ u"End of stream reached with {0} bytes left to read",
    /* 0x0E */ u"Error reading record",
    /* 0x0F */ u"Invalid String. Probably too long.",
    /* 0x10 */ u"File is saved on an old and unsupported Excel version.",
    /* 0x11 */ u"Duplicated ROW record",
    /* 0x12 */ u"Missing ROW Record for row {0}",
    /* 0x13 */ u"Escher record is not fully loaded",
    /* 0x14 */ u"Error loading Escher record",
    /* 0x15 */ u"Error loading Escher record. Duplicated BStore",
    /* 0x16 */ u"Error loading Escher record. Duplicated Dg",
    /* 0x17 */ u"Error loading Escher record. Duplicated Dgg",
    /* 0x18 */ u"Error loading Escher record. Duplicated Solver container",
    /* 0x19 */ u"Error processing Escher record",
    /* 0x1A */ u"This file has a not implemented kind of record: {0}",
    /* 0x1B */ u"Can't copy OLE objects embedded on a sheet",
    /* 0x1C */ u"Error in Chart formula. Token Id: 0x{0:X2}",
    /* 0x1D */ u"A section of the workbook is not loaded",
    /* 0x1E */ u"The file has an unsupported drawing record",
    /* 0x1F */ u"The index \"{0}\" of the property \"{1}\" is not in the range {2}-{3}",
    /* 0x20 */ u"Bad Conditional format. Token Id: 0x{0:X2}",
    /* 0x21 */ u"Invalid conditional format record.",
    /* 0x22 */ u"Sheet number \"{0}\" invalid. Must be between {1} and {2}",
    /* 0x23 */ u"Sheet name already exists: \"{0}\"",
    /* 0x24 */ u"Too many manual Page breaks for this sheet. If you want to ignore this error, please set the ErrorAction property to the right value.",
    /* 0x25 */ u"Invalid Row ({0})",
    /* 0x26 */ u"Invalid Column ({0})",
    /* 0x27 */ u"Number of ROW record is not the same that the cell count",
    /* 0x28 */ u"Can't find Shared Formula",
    /* 0x29 */ u"To save this file, you must select a visible sheet",
    /* 0x2A */ u"There are not visible sheets on the file",
    /* 0x2B */ u"Invalid number of rows. Verify you are not trying to insert more than {0} rows.",
    /* 0x2C */ u"Invalid number of columns. Verify you are not trying to insert more than {0} columns.",
    /* 0x2D */ u"Invalid arguments to call MoveRange",
    /* 0x2E */ u"Sheet",
    /* 0x2F */ u"Can't delete sheets on files containing macros.",
    /* 0x30 */ u"Can't rename a sheet code name on files containing macros.",
    /* 0x31 */ u"Too many rows ({0}): The maximum number of rows supported by this file format is {1}.",
    /* 0x32 */ u"Too many columns ({0}): The maximum number of columns supported by this file format is {1}.",
    /* 0x33 */ u"Too many sheets in the file ({0}): Maximum is {1}.",
    /* 0x34 */ u"Invalid password to open or create a file.",
    /* 0x35 */ u"Password is too long. It must be less than 16 characters.",
    /* 0x36 */ u"This encryption method is not currently supported by DazaDud.",
    /* 0x37 */ u"The name \"{0}\" is not valid for a named range. It should have no more than 255 characters, must no start with a number, and must not contain special characters.",
    /* 0x38 */ u"The name \"{0}\" already exists in the file at index \"{1}\" and you are trying to define it again at index \"{2}\".",
    /* 0x39 */ u"The name \"{0}\" references an existing table in Excel. Defined names can't have the same name as a table.",
    /* 0x3A */ u"Can't find the ObjectPath \"{0}\". ",
    /* 0x3B */ u"The array contains an invalid element: \"{0}\". ",
    /* 0x3C */ u"The Pocket Excel file (pxl) is not on a format DazaDud can understand. ",
    /* 0x3D */ u"The Pocket Excel file (pxl) is not on a format DazaDud can understand. Unknown Token: \"0x{0:X}\" ",
    /* 0x3E */ u"The string \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" ",
    /* 0x3F */ u"The string in method \"{0}\" can't be null or empty\" ",
    /* 0x40 */ u"The header or footer \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" ",
    /* 0x41 */ u"The file is not on any on the formats supported by DazaDud (Excel 2 or newer, pxl, text or xlsx).\" ",
    /* 0x42 */ u"Pocket Excel does not have support for formulas that reference external files.\" ",
    /* 0x43 */ u"DazaDud can't read the properties of this file.\" ",
    /* 0x44 */ u"The file contains a chart that is invalid.\" ",
    /* 0x45 */ u"When TDzdInsertMode is not NoneDown or NoneRight, dest row and dest col cannot be inside the original range.\" ",
    /* 0x46 */ u"Cannot change part of a table.\" ",
    /* 0x47 */ u"Cannot change part of an Array Formula.\" ",
    /* 0x48 */ u"Cannot move a range outside the spreadsheet.\" ",
    /* 0x49 */ u"There are too many rules for a conditional format. The maximum number of rules you can have on one cell for Excel 97-2000 is 4.\" ",
    /* 0x4A */ u"There are too many cell formats in this file. ",
    /* 0x4B */ u"The first formula in the data validation has more than 255 characters: \"{0}\".",
    /* 0x4C */ u"The second formula in the data validation has more than 255 characters: \"{0}\".",
    /* 0x4D */ u"The first formula in the data validation cannot be null with the stated conditions.",
    /* 0x4E */ u"The second formula in the data validation cannot be null with the stated conditions.",
    /* 0x4F */ u"There is an invalid hyperlink in the file.",
    /* 0x50 */ u"The type of Hyperlink is invalid: \"{0}\".",
    /* 0x51 */ u"The format string is longer than 255 characters: \"{0}\".",
    /* 0x52 */ u"There are too many custom numeric formats in this file.",
    /* 0x53 */ u"In order to save as xlsx, you need to specify a stream with FileAccess equal to FileAccess.ReadWrite.",
    /* 0x54 */ u"The file has zero bytes.",
    /* 0x55 */ u"The stream you are trying to open is at the end, with no bytes left to read. Try setting Stream.Position = 0 before opening the stream.",
    /* 0x56 */ u"If you specify a Gradient pattern style, then you need to ensure Pattern.Gradient property is not null.",
    /* 0x57 */ u"This object doesn't support ranges spanning more than one sheet. Sheets {0} and {1} must be the same.",
    /* 0x58 */ u"The file \"{0}\" doesn't contain the part \"{1}\".",
    /* 0x59 */ u"The file contains invalid XML. Excel can sometimes create those files (normally when there is a button or object with a carriage return in its text), and the XmlReader in .NET 3.5 can't read them. You should be able to read this file in .NET 4.0",
    /* 0x5A */ u"Sheet \"{0}\" has already been processed and can't be read again.",
    /* 0x5B */ u"The file has an invalid name.",
    /* 0x5C */ u"The file has an invalid formula.",
    /* 0x5D */ u"The file has an invalid format.",
    /* 0x5E */ u"There is more than one custom property with the same id \"{0}\". Every custom property must have an unique id.",
    /* 0x5F */ u"The id \"{0}\" for the custom property \"{1}\" is invalid. It must be bigger than 1.",
    /* 0x60 */ u"The value at cell \"{0}\" must be a string. Table headers can't have formulas or numbers or be empty.",
    /* 0x61 */ u"Cells used for table headers must be unique ignoring the case. The cells {0} and {1} have the same value.",
    /* 0x62 */ u"The name \"{0}\" is not valid for a table. Make sure the name starts with a letter or underscore, contains only valid characters, and it doesn't conflict with existing names or cell references.",
    /* 0x63 */ u"The number of columns for table \"{0}\" is different from the number of columns in the table range.",
    // Added by this program: a workbook that asks for more than it may
    // (see WorkbookLimits.h). {0} names what is counted.
    /* 0x64 */ u"Too many {0} ({1}): The maximum number of {0} this program handles for one workbook is {2}.",
};

// Texts of the core table. Ids without a text of their own serve parts of the
// library this program does not contain; they get a plain generic text.
const char16_t* const kDzdErr[204] = {
    /* 0x00 */ u"DazaDud: Internal Error.",
    /* 0x01 */ u"Invalid cell value: \"{0}\"",
    /* 0x02 */ u"There is no open file.",
    /* 0x03 */ u"Invalid row index: \"{0}\"",
    /* 0x04 */ u"Invalid column index: \"{0}\"",
    /* 0x05 */ u"Invalid value for parameter \"{0}\": {1} is not on the range {2} - {3}",
    /* 0x06 */ u"Workbook library error 6.",
    /* 0x07 */ u"Workbook library error 7.",
    /* 0x08 */ u"Workbook library error 8.",
    /* 0x09 */ u"Sheet does not exist: \"{0}\"",
    /* 0x0A */ u"Formula too long: \"{0}\"'",
    /* 0x0B */ u"Workbook library error 11.",
    /* 0x0C */ u"Workbook library error 12.",
    /* 0x0D */ u"Workbook library error 13.",
    /* 0x0E */ u"Workbook library error 14.",
    /* 0x0F */ u"Workbook library error 15.",
    /* 0x10 */ u"Workbook library error 16.",
    /* 0x11 */ u"Workbook library error 17.",
    /* 0x12 */ u"Workbook library error 18.",
    /* 0x13 */ u"Workbook library error 19.",
    /* 0x14 */ u"Workbook library error 20.",
    /* 0x15 */ u"Workbook library error 21.",
    /* 0x16 */ u"Workbook library error 22.",
    /* 0x17 */ u"Workbook library error 23.",
    /* 0x18 */ u"Workbook library error 24.",
    /* 0x19 */ u"Workbook library error 25.",
    /* 0x1A */ u"Invalid Cell: \"{0}\"",
    /* 0x1B */ u"Workbook library error 27.",
    /* 0x1C */ u"Invalid range: \"{0}\". A valid range is for example A1:A2",
    /* 0x1D */ u"Workbook library error 29.",
    /* 0x1E */ u"Workbook library error 30.",
    /* 0x1F */ u"Workbook library error 31.",
    /* 0x20 */ u"Workbook library error 32.",
    /* 0x21 */ u"Workbook library error 33.",
    /* 0x22 */ u"Workbook library error 34.",
    /* 0x23 */ u"Workbook library error 35.",
    /* 0x24 */ u"Workbook library error 36.",
    /* 0x25 */ u"Workbook library error 37.",
    /* 0x26 */ u"Workbook library error 38.",
    /* 0x27 */ u"Workbook library error 39.",
    /* 0x28 */ u"Workbook library error 40.",
    /* 0x29 */ u"Workbook library error 41.",
    /* 0x2A */ u"Workbook library error 42.",
    /* 0x2B */ u"Workbook library error 43.",
    /* 0x2C */ u"Workbook library error 44.",
    /* 0x2D */ u"Workbook library error 45.",
    /* 0x2E */ u"Workbook library error 46.",
    /* 0x2F */ u"Workbook library error 47.",
    /* 0x30 */ u"Workbook library error 48.",
    /* 0x31 */ u"Workbook library error 49.",
    /* 0x32 */ u"Workbook library error 50.",
    /* 0x33 */ u"Workbook library error 51.",
    /* 0x34 */ u"Workbook library error 52.",
    /* 0x35 */ u"Workbook library error 53.",
    /* 0x36 */ u"Workbook library error 54.",
    /* 0x37 */ u"Workbook library error 55.",
    /* 0x38 */ u"Workbook library error 56.",
    /* 0x39 */ u"Workbook library error 57.",
    /* 0x3A */ u"Workbook library error 58.",
    /* 0x3B */ u"Workbook library error 59.",
    /* 0x3C */ u"Workbook library error 60.",
    /* 0x3D */ u"Workbook library error 61.",
    /* 0x3E */ u"Workbook library error 62.",
    /* 0x3F */ u"Workbook library error 63.",
    /* 0x40 */ u"Workbook library error 64.",
    /* 0x41 */ u"Workbook library error 65.",
    /* 0x42 */ u"Workbook library error 66.",
    /* 0x43 */ u"Workbook library error 67.",
    /* 0x44 */ u"Workbook library error 68.",
    /* 0x45 */ u"Workbook library error 69.",
    /* 0x46 */ u"Workbook library error 70.",
    /* 0x47 */ u"Workbook library error 71.",
    /* 0x48 */ u"Workbook library error 72.",
    /* 0x49 */ u"Workbook library error 73.",
    /* 0x4A */ u"Workbook library error 74.",
    /* 0x4B */ u"Workbook library error 75.",
    /* 0x4C */ u"Workbook library error 76.",
    /* 0x4D */ u"Workbook library error 77.",
    /* 0x4E */ u"Workbook library error 78.",
    /* 0x4F */ u"Workbook library error 79.",
    /* 0x50 */ u"Workbook library error 80.",
    /* 0x51 */ u"Workbook library error 81.",
    /* 0x52 */ u"Workbook library error 82.",
    /* 0x53 */ u"Workbook library error 83.",
    /* 0x54 */ u"Workbook library error 84.",
    /* 0x55 */ u"Workbook library error 85.",
    /* 0x56 */ u"Workbook library error 86.",
    /* 0x57 */ u"Workbook library error 87.",
    /* 0x58 */ u"Workbook library error 88.",
    /* 0x59 */ u"Workbook library error 89.",
    /* 0x5A */ u"Workbook library error 90.",
    /* 0x5B */ u"Workbook library error 91.",
    /* 0x5C */ u"Workbook library error 92.",
    /* 0x5D */ u"Workbook library error 93.",
    /* 0x5E */ u"Workbook library error 94.",
    /* 0x5F */ u"Workbook library error 95.",
    /* 0x60 */ u"Workbook library error 96.",
    /* 0x61 */ u"Workbook library error 97.",
    /* 0x62 */ u"Workbook library error 98.",
    /* 0x63 */ u"Workbook library error 99.",
    /* 0x64 */ u"End of stream reached with {0} bytes left to read",
    /* 0x65 */ u"Workbook library error 101.",
    /* 0x66 */ u"Workbook library error 102.",
    /* 0x67 */ u"Workbook library error 103.",
    /* 0x68 */ u"Invalid error code: \"{0}\".",
    /* 0x69 */ u"Workbook library error 105.",
    /* 0x6A */ u"Workbook library error 106.",
    /* 0x6B */ u"Workbook library error 107.",
    /* 0x6C */ u"Workbook library error 108.",
    /* 0x6D */ u"Workbook library error 109.",
    /* 0x6E */ u"Workbook library error 110.",
    /* 0x6F */ u"Workbook library error 111.",
    /* 0x70 */ u"Workbook library error 112.",
    /* 0x71 */ u"Workbook library error 113.",
    /* 0x72 */ u"Workbook library error 114.",
    /* 0x73 */ u"Workbook library error 115.",
    /* 0x74 */ u"Workbook library error 116.",
    /* 0x75 */ u"Workbook library error 117.",
    /* 0x76 */ u"Workbook library error 118.",
    /* 0x77 */ u"Workbook library error 119.",
    /* 0x78 */ u"Workbook library error 120.",
    /* 0x79 */ u"Workbook library error 121.",
    /* 0x7A */ u"Workbook library error 122.",
    /* 0x7B */ u"Workbook library error 123.",
    /* 0x7C */ u"Workbook library error 124.",
    /* 0x7D */ u"Workbook library error 125.",
    /* 0x7E */ u"Workbook library error 126.",
    /* 0x7F */ u"Workbook library error 127.",
    /* 0x80 */ u"Workbook library error 128.",
    /* 0x81 */ u"Workbook library error 129.",
    /* 0x82 */ u"Workbook library error 130.",
    /* 0x83 */ u"Workbook library error 131.",
    /* 0x84 */ u"Workbook library error 132.",
    /* 0x85 */ u"Workbook library error 133.",
    /* 0x86 */ u"Workbook library error 134.",
    /* 0x87 */ u"Workbook library error 135.",
    /* 0x88 */ u"Workbook library error 136.",
    /* 0x89 */ u"Workbook library error 137.",
    /* 0x8A */ u"Workbook library error 138.",
    /* 0x8B */ u"Workbook library error 139.",
    /* 0x8C */ u"Workbook library error 140.",
    /* 0x8D */ u"Workbook library error 141.",
    /* 0x8E */ u"Workbook library error 142.",
    /* 0x8F */ u"Workbook library error 143.",
    /* 0x90 */ u"Workbook library error 144.",
    /* 0x91 */ u"Workbook library error 145.",
    /* 0x92 */ u"Workbook library error 146.",
    /* 0x93 */ u"Workbook library error 147.",
    /* 0x94 */ u"Workbook library error 148.",
    /* 0x95 */ u"Workbook library error 149.",
    /* 0x96 */ u"Workbook library error 150.",
    /* 0x97 */ u"Workbook library error 151.",
    /* 0x98 */ u"Workbook library error 152.",
    /* 0x99 */ u"Workbook library error 153.",
    /* 0x9A */ u"Workbook library error 154.",
    /* 0x9B */ u"Workbook library error 155.",
    /* 0x9C */ u"Workbook library error 156.",
    /* 0x9D */ u"Workbook library error 157.",
    /* 0x9E */ u"Workbook library error 158.",
    /* 0x9F */ u"Workbook library error 159.",
    /* 0xA0 */ u"Workbook library error 160.",
    /* 0xA1 */ u"Workbook library error 161.",
    /* 0xA2 */ u"Workbook library error 162.",
    /* 0xA3 */ u"Workbook library error 163.",
    /* 0xA4 */ u"Workbook library error 164.",
    /* 0xA5 */ u"Workbook library error 165.",
    /* 0xA6 */ u"Workbook library error 166.",
    /* 0xA7 */ u"Workbook library error 167.",
    /* 0xA8 */ u"Workbook library error 168.",
    /* 0xA9 */ u"Workbook library error 169.",
    /* 0xAA */ u"Workbook library error 170.",
    /* 0xAB */ u"Workbook library error 171.",
    /* 0xAC */ u"Workbook library error 172.",
    /* 0xAD */ u"Workbook library error 173.",
    /* 0xAE */ u"Workbook library error 174.",
    /* 0xAF */ u"Workbook library error 175.",
    /* 0xB0 */ u"Workbook library error 176.",
    /* 0xB1 */ u"Workbook library error 177.",
    /* 0xB2 */ u"Workbook library error 178.",
    /* 0xB3 */ u"Workbook library error 179.",
    /* 0xB4 */ u"Workbook library error 180.",
    /* 0xB5 */ u"Workbook library error 181.",
    /* 0xB6 */ u"Workbook library error 182.",
    /* 0xB7 */ u"Workbook library error 183.",
    /* 0xB8 */ u"Workbook library error 184.",
    /* 0xB9 */ u"Workbook library error 185.",
    /* 0xBA */ u"Workbook library error 186.",
    /* 0xBB */ u"Workbook library error 187.",
    /* 0xBC */ u"Workbook library error 188.",
    /* 0xBD */ u"Workbook library error 189.",
    /* 0xBE */ u"Workbook library error 190.",
    /* 0xBF */ u"Workbook library error 191.",
    /* 0xC0 */ u"Workbook library error 192.",
    /* 0xC1 */ u"Workbook library error 193.",
    /* 0xC2 */ u"Workbook library error 194.",
    /* 0xC3 */ u"Workbook library error 195.",
    /* 0xC4 */ u"Workbook library error 196.",
    /* 0xC5 */ u"Workbook library error 197.",
    /* 0xC6 */ u"Workbook library error 198.",
    /* 0xC7 */ u"Workbook library error 199.",
    /* 0xC8 */ u"Workbook library error 200.",
    /* 0xC9 */ u"Workbook library error 201.",
    /* 0xCA */ u"Strict xlsx files don't support macros. You must save the file as xlsx (not xlsm), or set ExcelFile.StrictXml = false.",
    /* 0xCB */ u"Workbook library error 203.",
};

const char16_t* const kDzdMessage[4] = {
    u"Custom",
    u"Series",
    u"AM",
    u"PM",
};

const char16_t* const kCondFmtError[14] = {
    u"No error was found.",
    u"There are no ranges.",
    u"There are no rules.",
    u"One range has a Top less than 0;",
    u"One range has bottom bigger than the maximum rows allowed in a sheet.",
    u"One range has the top bigger than the bottom.",
    u"One range has a Left less than 0;",
    u"One range has right bigger than the maximum columns allowed in a sheet.",
    u"One range has the left bigger than the right.",
    u"Priority must be bigger than 0.",
    u"An iconset must have a list of values with a count of the number of icons -1. So if the iconset has 3 icons, the values must be 2.",
    u"You can't specify an iconset of none. An iconset of none can only be used in custom icons.",
    u"A color scale must have at least 2 values.",
    u"The number of colors in the color scale must be the same as the number of values.",
};

UString HexText(uint32_t value, int minDigits, bool lower) {
  const char16_t* digits = lower ? u"0123456789abcdef" : u"0123456789ABCDEF";
  UString out;
  do {
    out.insert(out.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(out.size()) < minDigits) out.insert(0, static_cast<size_t>(minDigits) - out.size(), u'0');
  return out;
}

// The runtime's currency text: the exact amount with up to four decimals,
// trailing zeros dropped.
UString CurrencyText(int64_t value, const FormatSettings& fs) {
  bool negative = value < 0;
  // Work on the magnitude as unsigned so the most negative amount fits.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t whole = magnitude / 10000;
  uint64_t fraction = magnitude % 10000;
  UString out = negative ? u"-" : u"";
  out += FromUtf8(std::to_string(whole));
  if (fraction != 0) {
    UString digits = FromUtf8(std::to_string(fraction));
    digits.insert(0, 4 - digits.size(), u'0');
    while (!digits.empty() && digits.back() == u'0') digits.pop_back();
    out += fs.DecimalSeparator;
    out += digits;
  }
  return out;
}

UString ArgText(const TFormatArg& arg, UStringView format, const FormatSettings& fs) {
  struct Visitor {
    UStringView format;
    const FormatSettings& fs;
    UString operator()(std::monostate) const { return {}; }
    UString operator()(int32_t v) const {
      if (!format.empty() && (format[0] == u'X' || format[0] == u'x')) {
        int minDigits = 1;
        int32_t parsed = 0;
        if (format.size() > 1 && TryStrToInt(format.substr(1), parsed) && parsed > 0) minDigits = std::min(parsed, 32);
        return HexText(static_cast<uint32_t>(v), minDigits, format[0] == u'x');
      }
      return IntToStr(v);
    }
    UString operator()(int64_t v) const { return IntToStr(v); }
    UString operator()(TCurrency v) const { return CurrencyText(v.Value, fs); }
    UString operator()(double v) const {
      if (format.empty()) return FloatToStr(v, fs);
      return FormatFloat(format, v, fs);
    }
    UString operator()(bool v) const { return v ? u"TRUE" : u"FALSE"; }
    UString operator()(char16_t v) const { return UString(1, v); }
    UString operator()(const UString& v) const { return v; }
    UString operator()(const TClassNameArg& v) const { return v.Name; }
  };
  return std::visit(Visitor{format, fs}, arg);
}

}  // namespace

UString StringFormat(UStringView text, const TFormatArgs& args, const TDazaDudFormatSettings& settings) {
  const FormatSettings& fs = settings.Format();
  const size_t n = text.size();
  UString out;
  out.reserve(n + 16);
  size_t i = 0;
  while (i < n) {
    char16_t c = text[i];
    if (c != u'{') {
      out.push_back(c);
      ++i;
      continue;
    }
    // A placeholder that does not parse drops its "{" and the rest is copied
    // as plain text.
    size_t j = i + 1;
    int index = 0;
    bool abandoned = false;
    while (j + 1 < n && IsAsciiDigit(text[j])) {
      if (index > 100) {
        abandoned = true;
        break;
      }
      index = index * 10 + (text[j] - u'0');
      ++j;
    }
    UStringView format;
    if (!abandoned && (index < 0 || index >= static_cast<int>(args.size()))) abandoned = true;
    if (!abandoned && j < n && text[j] == u':') {
      size_t close = text.find(u'}', j + 1);
      if (close == UStringView::npos) {
        abandoned = true;
      } else {
        format = text.substr(j + 1, close - j - 1);
        j = close;
      }
    }
    if (!abandoned && (j >= n || text[j] != u'}')) abandoned = true;
    if (abandoned) {
      ++i;
      continue;
    }
    out += ArgText(args[static_cast<size_t>(index)], format, fs);
    i = j + 1;
  }
  return out;
}

UString StringFormat(UStringView format, const TFormatArgs& args) {
  return StringFormat(format, args, TDazaDudFormatSettings::Current());
}

UString StringFormatInvariant(UStringView format, const TFormatArgs& args) {
  return StringFormat(format, args, TDazaDudFormatSettings::Invariant());
}

namespace {

template <size_t N>
UStringView TableText(const char16_t* const (&table)[N], int32_t id) {
  // Ids come from code, never from files; an id outside the table is a
  // programming error, answered with the internal-error text rather than a
  // read past the table.
  if (id < 0 || static_cast<size_t>(id) >= N) return table[0];
  return table[id];
}

UString Filled(UStringView stored, const TFormatArgs& args) {
  if (args.empty()) return UString(stored);
  return StringFormat(stored, args);
}

}  // namespace

UString TDzdMessages::GetString(DzdErr id, const TFormatArgs& args) {
  return Filled(TableText(kDzdErr, static_cast<int32_t>(id)), args);
}

UString TDzdMessages::GetString(DzdMessage id) { return UString(TableText(kDzdMessage, static_cast<int32_t>(id))); }

UString TDzdMessages::GetString(CondFmtError id) {
  return UString(TableText(kCondFmtError, static_cast<int32_t>(id)));
}

namespace {

// Texts a raised error quotes mostly come from the file (a cell reference,
// a part or sheet name); a hostile file could make one megabytes long. The
// message keeps their start, enough to find the place.
constexpr size_t kMaxQuotedText = 1024;

const TFormatArgs& BoundedArgs(const TFormatArgs& args, TFormatArgs& bounded) {
  bool tooLong = false;
  for (const TFormatArg& arg : args)
    if (const UString* text = std::get_if<UString>(&arg); text != nullptr && text->size() > kMaxQuotedText)
      tooLong = true;
  if (!tooLong) return args;
  // Each long text is cut as it is copied, never copied whole first.
  bounded.reserve(args.size());
  for (const TFormatArg& arg : args) {
    const UString* text = std::get_if<UString>(&arg);
    if (text != nullptr && text->size() > kMaxQuotedText) bounded.emplace_back(QuotedStart(*text, kMaxQuotedText));
    else bounded.push_back(arg);
  }
  return bounded;
}

}  // namespace

// What BoundedArgs makes of the text; a text cut once is left as it is.
UString QuotedArg(UStringView text) { return QuotedStart(text, kMaxQuotedText); }

void TDzdMessages::ThrowException(DzdErr id, const TFormatArgs& args) {
  TFormatArgs bounded;
  throw EDazaDudCoreException(GetString(id, BoundedArgs(args, bounded)), static_cast<int32_t>(id));
}

void TDzdMessages::ThrowException(CondFmtError id) { throw EDazaDudException(GetString(id)); }

UString XlsMessages::GetString(XlsErr id, const TFormatArgs& args) {
  return Filled(TableText(kXlsErr, static_cast<int32_t>(id)), args);
}

void XlsMessages::ThrowException(XlsErr id, const TFormatArgs& args) {
  TFormatArgs bounded;
  throw EDazaDudXlsAdapterException(GetString(id, BoundedArgs(args, bounded)), static_cast<int32_t>(id));
}

bool TDazaDudTrace::Enabled = true;
DazaDudErrorEventHandler TDazaDudTrace::OnError;

void TDazaDudTrace::Write(std::unique_ptr<TDazaDudErrorInfo> info) {
  if (!info) return;
  if (Enabled && OnError) OnError(*info);
}

}  // namespace kestrow
