#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FormatSettings.h"

namespace kestrow {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(AnsiCodePage, FollowsTheLanguageOfTheLocaleName) {
  const std::pair<const char*, int> cases[] = {
      // English, unset, C and unknown: Western.
      {"en_US.UTF-8", 1252}, {"en_GB", 1252}, {"", 1252}, {"C", 1252}, {"C.UTF-8", 1252}, {"POSIX", 1252},
      {"xx_YY", 1252}, {"de_DE@euro", 1252}, {"fr_CA.ISO-8859-1", 1252}, {"/usr/lib/locale/x", 1252},
      {"hi_IN", 1252}, {"ka_GE.UTF-8", 1252}, {"_PL", 1252}, {".UTF-8", 1252}, {"@latin", 1252},
      // Central European.
      {"pl_PL.UTF-8", 1250}, {"pl_PL@euro", 1250}, {"pl", 1250}, {"PL_pl", 1250}, {"cs_CZ", 1250},
      {"sk_SK", 1250}, {"hu_HU", 1250}, {"sl_SI", 1250}, {"hr_HR", 1250}, {"ro_RO", 1250}, {"sq_AL", 1250},
      {"bs_BA", 1250}, {"tk_TM", 1250},
      // Cyrillic.
      {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251}, {"be_BY", 1251}, {"bg_BG", 1251}, {"mk_MK", 1251},
      {"kk_KZ", 1251}, {"ky_KG", 1251}, {"mn_MN", 1251}, {"tt_RU", 1251}, {"tg_TJ", 1251}, {"bs_BA@cyrillic", 1251},
      // Serbian by script: Cyrillic unless written in Latin letters.
      {"sr_RS", 1251}, {"sr_RS.UTF-8", 1251}, {"sr_RS@latin", 1250}, {"sr_RS.UTF-8@latin", 1250},
      {"sr_Latn_RS", 1250}, {"sr-Latn-RS", 1250}, {"sr_Cyrl_RS", 1251}, {"sr_ME", 1251},
      // Greek, Turkish (and Azerbaijani and Uzbek in Latin letters), Hebrew.
      {"el_GR.UTF-8", 1253}, {"tr_TR", 1254}, {"az_AZ", 1254}, {"az_Cyrl_AZ", 1251}, {"uz_UZ", 1254},
      {"uz_UZ@cyrillic", 1251}, {"he_IL", 1255}, {"iw_IL", 1255}, {"yi_US", 1255},
      // Arabic script, Baltic, Vietnamese, Thai.
      {"ar_EG", 1256}, {"fa_IR", 1256}, {"ur_PK", 1256}, {"et_EE", 1257}, {"lv_LV", 1257}, {"lt_LT", 1257},
      {"vi_VN", 1258}, {"th_TH.UTF-8", 874},
      // East Asia; Chinese by script, else by region.
      {"ja_JP.eucJP", 932}, {"ja", 932}, {"ko_KR.UTF-8", 949}, {"zh_CN.UTF-8", 936}, {"zh_SG", 936}, {"zh", 936},
      {"zh_TW.Big5", 950}, {"zh_HK", 950}, {"zh_MO", 950}, {"zh-Hant", 950}, {"zh_Hant_CN", 950},
      {"zh_Hans_HK", 936}, {"zh-Hans", 936},
  };
  for (const auto& [name, codePage] : cases) EXPECT_EQ(AnsiCodePageOfLocale(name), codePage) << name;
}

TEST(AnsiCodePage, TakesLcAllThenLcCtypeThenLang) {
  using Env = std::map<std::string, std::string>;
  const std::pair<Env, int> cases[] = {
      {{}, 1252},
      {{{"LANG", "pl_PL.UTF-8"}}, 1250},
      {{{"LANG", "pl_PL.UTF-8"}, {"LC_CTYPE", "ru_RU.UTF-8"}}, 1251},
      {{{"LANG", "pl_PL.UTF-8"}, {"LC_CTYPE", "ru_RU.UTF-8"}, {"LC_ALL", "el_GR.UTF-8"}}, 1253},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, 1252},
      // An empty variable counts as unset; other categories do not count.
      {{{"LANG", "pl_PL.UTF-8"}, {"LC_ALL", ""}}, 1250},
      {{{"LC_MESSAGES", "ru_RU"}, {"LC_NUMERIC", "el_GR"}, {"LANGUAGE", "he"}}, 1252},
      // A locale that is not installed still names its language.
      {{{"LC_ALL", "tr_TR.NOT-INSTALLED"}}, 1254},
  };
  for (const auto& [variables, codePage] : cases) {
    const Env env = variables;
    const TEnvironment lookUp = [&env](const char* name) -> std::optional<std::string> {
      const auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(AnsiCodePageOfEnvironment(lookUp), codePage) << TextLocaleName(lookUp);
  }
}

TEST(AnsiCodePage, FormatSettingsCarryTheirLocalesPage) {
  EXPECT_EQ(FormatSettings::Invariant().AnsiCodePage, 1252);
  EXPECT_EQ(FormatSettings::FromLocale("en_US").AnsiCodePage, 1252);
  EXPECT_EQ(FormatSettings::FromLocale("de_DE").AnsiCodePage, 1252);
  EXPECT_EQ(FormatSettings::FromLocale("pl_PL").AnsiCodePage, 1250);
  EXPECT_EQ(FormatSettings::FromLocale("zh-TW").AnsiCodePage, 950);
}

// Every ANSI code page writes the letters of its languages and reads them
// back; a character it lacks is one "?" (a surrogate pair too); the
// two-byte pages give whole characters.
TEST(AnsiCodePage, EveryPageWritesAndReadsItsLetters) {
  struct Case {
    int codePage;
    const char16_t* text;
    Bytes bytes;
    const char16_t* read = nullptr;  // when not the text itself
  };
  const Case cases[] = {
      {874, u"สวัสดี", {0xCA, 0xC7, 0xD1, 0xCA, 0xB4, 0xD5}},
      {932, u"ｶﾅ日本", {0xB6, 0xC5, 0x93, 0xFA, 0x96, 0x7B}},
      {936, u"中文账户", {0xD6, 0xD0, 0xCE, 0xC4, 0xD5, 0xCB, 0xBB, 0xA7}},
      {949, u"한국은행", {0xC7, 0xD1, 0xB1, 0xB9, 0xC0, 0xBA, 0xC7, 0xE0}},
      {950, u"中華郵政", {0xA4, 0xA4, 0xB5, 0xD8, 0xB6, 0x6C, 0xAC, 0x46}},
      {1250, u"ŁÓDŹ", {0xA3, 0xD3, 0x44, 0x8F}},
      {1251, u"Жёлтый", {0xC6, 0xB8, 0xEB, 0xF2, 0xFB, 0xE9}},
      {1253, u"Ωμέγα", {0xD9, 0xEC, 0xDD, 0xE3, 0xE1}},
      {1254, u"İğşÇ", {0xDD, 0xF0, 0xFE, 0xC7}},
      {1255, u"שלום", {0xF9, 0xEC, 0xE5, 0xED}},
      {1256, u"مرحبا", {0xE3, 0xD1, 0xCD, 0xC8, 0xC7}},
      {1257, u"Ąžuolas", {0xC0, 0xFE, 'u', 'o', 'l', 'a', 's'}},
      // Letters with two accents: the one the page has, then a mark.
      {1258, u"Việt Nguyễn", {'V', 'i', 0xEA, 0xF2, 't', ' ', 'N', 'g', 'u', 'y', 0xEA, 0xDE, 'n'},
       u"Vi\u00EA\u0323t Nguy\u00EA\u0303n"},
      // A Hebrew letter with its point as one character.
      {1255, u"\uFB2A", {0xF9, 0xD1}, u"\u05E9\u05C1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    const Encoding e = Encoding::ANSI(c.codePage);
    ASSERT_EQ(e.CodePage(), c.codePage);
    EXPECT_TRUE(e.WritesAsciiAsIs());
    EXPECT_EQ(e.Encode(c.text), c.bytes);
    EXPECT_EQ(e.Decode(c.bytes), c.read ? c.read : c.text);
    // Characters it lacks, then the letters again.
    Bytes expected = {'?', '?', '?'};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(e.Encode(u"\u0F00\U0001F600\xD800" + UString(c.text)), expected);
    // A two-byte character cut off at the end is one replacement, never half a letter.
    Bytes cut = c.bytes;
    if (c.codePage == 932 || c.codePage == 936 || c.codePage == 949 || c.codePage == 950) {
      cut.pop_back();
      const UString read = e.Decode(cut);
      ASSERT_FALSE(read.empty());
      EXPECT_EQ(read.back(), u'\uFFFD');
      EXPECT_EQ(read.substr(0, read.size() - 1), UStringView(c.text).substr(0, UStringView(c.text).size() - 1));
    }
  }
  // Pages without combining marks keep writing "?" for such letters, and a
  // letter whose marks the page lacks is "?" too.
  EXPECT_EQ(Encoding::ANSI(1252).Encode(u"Việt"), (Bytes{'V', 'i', '?', 't'}));
  EXPECT_EQ(Encoding::ANSI(1250).Encode(u"ễ"), (Bytes{'?'}));
  EXPECT_EQ(Encoding::ANSI(1258).Encode(u"ǖ"), (Bytes{'?'}));
}

TEST(AnsiCodePage, OnlyAnsiPagesAreAnsi) {
  for (int page : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    EXPECT_TRUE(IsAnsiCodePage(page)) << page;
    EXPECT_EQ(Encoding::ANSI(page).CodePage(), page);
  }
  // A number that names no page writing ASCII as it is gives Windows-1252.
  for (int page : {0, -1, 12345, 1200, 1201, 37, 65000, 12000}) {
    EXPECT_FALSE(IsAnsiCodePage(page)) << page;
    EXPECT_EQ(Encoding::ANSI(page).CodePage(), 1252) << page;
  }
}

}  // namespace
}  // namespace kestrow
