// Numbered messages of the workbook reader, the exceptions that carry them,
// the filling of their "{0}" placeholders, and the trace hook for problems
// that a loader survives.
#pragma once

#include "platform/Errors.h"
#include "platform/UString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace kestrow {

class TDazaDudFormatSettings;

// Base of the workbook reader's own exceptions; what callers catch.
class EDazaDudException : public Exception {
 public:
  explicit EDazaDudException(UString message) : Exception(std::move(message)) {}
};

// Raised with a message of the core table; ErrorCode is its id.
class EDazaDudCoreException : public EDazaDudException {
 public:
  explicit EDazaDudCoreException(UString message) : EDazaDudException(std::move(message)) {}
  EDazaDudCoreException(UString message, int32_t code) : EDazaDudException(std::move(message)), ErrorCode(code) {}
  int32_t ErrorCode = 0;
};

// Raised with a message of the file-format table; ErrorCode is its id.
class EDazaDudXlsAdapterException : public EDazaDudException {
 public:
  EDazaDudXlsAdapterException(UString message, int32_t code)
      : EDazaDudException(std::move(message)), ErrorCode(code) {}
  int32_t ErrorCode = 0;
};

// Ids of the message tables. The ids are the tables' indexes; the names given
// are those the reading road raises, any other id is written as DzdErr{n}.
enum class DzdErr : int32_t {
  InternalError = 0,
  InvalidCellValue = 1,
  NoOpenFile = 2,
  InvalidRowIndex = 3,
  InvalidColumnIndex = 4,
  InvalidParameterRange = 5,
  SheetDoesNotExist = 9,
  FormulaTooLong = 10,
  InvalidCell = 26,
  InvalidRange = 28,
  EndOfStream = 100,
  InvalidErrorCode = 104,
  StrictXlsxMacros = 202,
};
constexpr int32_t kDzdErrCount = 204;

enum class XlsErr : int32_t {
  InternalError = 0x0,
  ExcelInvalid = 0x4,
  FileIsPasswordProtected = 0x5,
  FileIsNotXls2OrUp = 0x7,
  InvalidOleStreamOperation = 0xC,
  EndOfStreamReached = 0xD,
  ErrorReadingRecord = 0xE,
  InvalidString = 0xF,
  OldExcelVersion = 0x10,
  InvalidConditionalFormat = 0x21,
  InvalidSheetNumber = 0x22,
  DuplicatedSheetName = 0x23,
  InvalidRow = 0x25,
  InvalidCol = 0x26,
  TooManyRows = 0x31,
  TooManyColumns = 0x32,
  InvalidPassword = 0x34,
  PasswordTooLong = 0x35,
  EncryptionNotSupported = 0x36,
  InvalidPxlFile = 0x3C,
  InvalidPxlToken = 0x3D,
  FileFormatNotSupported = 0x41,
  TooManyCellFormats = 0x4A,
  FormatStringTooLong = 0x51,
  TooManyNumberFormats = 0x52,
  ZeroBytesFile = 0x54,
  StreamAtEnd = 0x55,
  MissingPart = 0x58,
  SheetAlreadyProcessed = 0x5A,
  InvalidFileFormat = 0x5D,
  WorkbookTooLarge = 0x64,
};
constexpr int32_t kXlsErrCount = 101;

enum class DzdMessage : int32_t { Custom = 0, Series = 1, AM = 2, PM = 3 };
enum class CondFmtError : int32_t {};  // ids 0..13

// A currency amount as the runtime keeps it: the value times 10000.
struct TCurrency {
  int64_t Value = 0;
};
// An object or class given as an argument: written as its class name.
struct TClassNameArg {
  UString Name;
};
// One argument of a message. monostate stands for the kinds that are written
// as nothing (pointers, interfaces).
using TFormatArg = std::variant<std::monostate, int32_t, int64_t, TCurrency, double, bool, char16_t, UString, TClassNameArg>;
using TFormatArgs = std::vector<TFormatArg>;

// Fill the "{n}" and "{n:format}" placeholders of a text. StringFormat
// writes numbers with the current settings, StringFormatInvariant with the
// invariant ones.
UString StringFormat(UStringView format, const TFormatArgs& args);
UString StringFormatInvariant(UStringView format, const TFormatArgs& args);
UString StringFormat(UStringView format, const TFormatArgs& args, const TDazaDudFormatSettings& settings);

// A text of the file as a raised error quotes it: its start, as the
// message keeps it, made without a copy of the whole text (which a hostile
// file may make megabytes long). Give it in place of UString(text).
UString QuotedArg(UStringView text);

struct TDzdMessages {
  static UString GetString(DzdErr id, const TFormatArgs& args = {});
  static UString GetString(DzdMessage id);
  static UString GetString(CondFmtError id);
  [[noreturn]] static void ThrowException(DzdErr id, const TFormatArgs& args = {});
  [[noreturn]] static void ThrowException(CondFmtError id);
};

struct XlsMessages {
  static UString GetString(XlsErr id, const TFormatArgs& args = {});
  [[noreturn]] static void ThrowException(XlsErr id, const TFormatArgs& args = {});
};

// Kinds of survived problems; grouped numbers.
enum class DazaDudError : int32_t {
  XlsxMissingPart = 0x103,
  NumberFormatTooLong = 0x602,
};

// One problem a loader survived.
class TDazaDudErrorInfo {
 public:
  TDazaDudErrorInfo(DazaDudError kind, UString message) : ErrorKind(kind), Message(std::move(message)) {}
  virtual ~TDazaDudErrorInfo() = default;
  DazaDudError ErrorKind;
  UString Message;
};

using DazaDudErrorEventHandler = std::function<void(TDazaDudErrorInfo&)>;

// The process-wide hook for survived problems. Nothing in this program
// listens, so records handed to Write are discarded.
struct TDazaDudTrace {
  static bool Enabled;
  static DazaDudErrorEventHandler OnError;
  static bool HasListeners() { return Enabled && static_cast<bool>(OnError); }
  static bool Get_HasListeners() { return HasListeners(); }
  // Takes the record; it is released afterwards even when the handler throws.
  static void Write(std::unique_ptr<TDazaDudErrorInfo> info);
};

}  // namespace kestrow
