// Texts shaped like real bank exports, for the benchmarks: mostly distinct
// memos (card purchases with store numbers and cities, ACH and transfer
// references with long ids, ATM addresses, check numbers), amounts of every
// size from cents to tens of thousands. Deterministic: the same seed gives
// the same texts. The benchmarks' repetitive shapes repeat a few texts far
// more than real statements do, which hides the cost of every new text.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrow::bench {

class TRealisticTexts {
 public:
  explicit TRealisticTexts(uint64_t seed = 20240614) : state_(seed) {}

  // splitmix64: small, fast and the same everywhere.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + Below(10));
    return s;
  }
  std::string Ident(int n) {
    static const char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < n; ++i) s += kAlnum[Below(36)];
    return s;
  }
  // Log-uniform between low and high, in cents.
  double Amount(double low, double high) { return std::round(low * std::pow(high / low, Unit()) * 100) / 100; }

  std::string City() {
    static const char* const kCities[] = {"SPRINGFIELD IL", "AUSTIN TX",  "SEATTLE WA",  "PORTLAND OR",
                                          "DENVER CO",      "BROOKLYN NY", "OAKLAND CA", "SAN JOSE CA",
                                          "MIAMI FL",       "ATLANTA GA", "PHOENIX AZ",  "COLUMBUS OH",
                                          "CHARLOTTE NC",   "BOSTON MA",  "MADISON WI",  "TUCSON AZ"};
    return kCities[Below(16)];
  }

  // A store of one of 30 chains with its number, as card purchases name them.
  std::string Merchant() {
    static const char* const kChains[] = {
        "STARBUCKS STORE ", "TARGET T-",    "WALGREENS #",  "SHELL OIL ",    "KROGER #",       "COSTCO WHSE #",
        "HOME DEPOT #",     "CVS/PHARMACY #", "CHEVRON ",   "SAFEWAY #",     "TRADER JOE S #", "CHIPOTLE ",
        "BEST BUY ",        "LOWE'S #",     "DOLLAR TREE ", "WHOLEFDS MKT ", "MCDONALD'S F",   "EXXONMOBIL ",
        "AMAZON MKTPL*",    "UBER *TRIP ",  "LYFT *RIDE ",  "DOORDASH*",     "PANERA BREAD #", "SUBWAY ",
        "WENDYS #",         "ALDI ",        "PUBLIX #",     "MEIJER #",      "7-ELEVEN ",      "ACE HARDWARE "};
    const int chain = Below(30);
    return kChains[chain] + (chain == 18 || chain == 21 ? Ident(10) : std::to_string(1 + Below(99999)));
  }

  struct TRow {
    std::string Memo;
    double Amount = 0;  // negative for money out
    std::string Check;  // a check's number, or empty
  };

  // One statement row's memo and amount; mmdd is the row's "MM/DD".
  TRow Row(const std::string& mmdd) {
    static const char* const kBillers[] = {"GEICO", "COMCAST", "VERIZON WIRELESS", "PG&E", "CITY WATER",
                                           "STATE FARM", "SALLIE MAE", "AMEX EPAYMENT"};
    static const char* const kPeople[] = {"JOHN SMITH", "MARIA GARCIA", "WEI CHEN", "AISHA KHAN", "OLIVIA BROWN",
                                          "LIAM JOHNSON"};
    static const char* const kPayers[] = {"ACME CORP", "GLOBEX INC", "INITECH", "UMBRELLA LLC", "HOOLI"};
    const int kind = Below(100);
    TRow r;
    if (kind < 50) {
      static const char* const kPrefixes[] = {"DEBIT CARD PURCHASE - ", "POS PURCHASE ", "CHECKCARD ", ""};
      const int prefix = Below(5);
      r.Memo = prefix == 4 ? "PURCHASE AUTHORIZED ON " + mmdd + " " : kPrefixes[prefix];
      r.Memo += Merchant() + " " + City();
      if (Below(2) == 0) r.Memo += " CARD " + Digits(4);
      r.Amount = -Amount(0.5, 900);
    } else if (kind < 62) {
      r.Memo = std::string("ACH DEBIT ") + kBillers[Below(8)] + " AUTOPAY " + Digits(6) + " ID:" + Ident(12) +
               " INDN:" + kPeople[Below(6)] + " CO ID:" + Digits(10) + " PPD";
      r.Amount = -Amount(15, 3500);
    } else if (kind < 70) {
      r.Memo = std::string(kPayers[Below(5)]) + " DIRECT DEP " + Digits(6) + " PPD ID: " + Digits(10) + " TRACE " +
               Digits(15);
      r.Amount = Amount(400, 12000);
    } else if (kind < 78) {
      const bool out = Below(2) == 0;
      r.Memo = std::string("ONLINE TRANSFER ") + (out ? "TO" : "FROM") + " SAV XXXXXX" + Digits(4) + " REF #IB" +
               Ident(8) + " ON " + mmdd;
      r.Amount = (out ? -1 : 1) * Amount(5, 20000);
    } else if (kind < 84) {
      r.Memo = "ATM WITHDRAWAL " + Digits(6) + " " + Digits(4) + " MAIN ST " + City();
      r.Amount = -20.0 * (1 + Below(25));
    } else if (kind < 90) {
      r.Check = std::to_string(100 + Below(99900));
      r.Memo = "CHECK " + r.Check;
      r.Amount = -Amount(10, 8000);
    } else if (kind < 95) {
      const bool out = Below(2) == 0;
      r.Memo = std::string("Zelle payment ") + (out ? "to " : "from ") + kPeople[Below(6)] + " JPM" + Ident(9);
      r.Amount = (out ? -1 : 1) * Amount(1, 3000);
    } else if (kind < 98) {
      r.Memo = "DEPOSIT ID NUMBER " + Digits(6);
      r.Amount = Amount(10, 50000);
    } else {
      r.Memo = Below(2) == 0 ? "MONTHLY SERVICE FEE" : "FOREIGN TRANSACTION FEE";
      r.Amount = -Amount(0.01, 40);
    }
    return r;
  }

 private:
  uint64_t state_;
};

// Day i of n rows spread over six years from 2019, newest first, as
// (year, month, day); months are taken as 28 days long, which keeps every
// date valid and still spreads them over the years.
struct TRowDate {
  int Year, Month, Day;
  static TRowDate Of(int i, int n) {
    const int days = 6 * 12 * 28;
    const int d = days - 1 - static_cast<int>(static_cast<int64_t>(i) * days / n);
    return {2019 + d / (12 * 28), 1 + d / 28 % 12, 1 + d % 28};
  }
  std::string MonthDay() const {
    char text[8];
    std::snprintf(text, sizeof text, "%02d/%02d", Month, Day);
    return text;
  }
  // The date's serial in the 1900 date system (1 January 2019 is 43466).
  int Serial() const {
    static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int serial = 43466;
    for (int y = 2019; y < Year; ++y) serial += y % 4 == 0 ? 366 : 365;
    return serial + kBefore[Month - 1] + (Month > 2 && Year % 4 == 0 ? 1 : 0) + Day - 1;
  }
};

// The text as XML character data.
inline std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace kestrow::bench
