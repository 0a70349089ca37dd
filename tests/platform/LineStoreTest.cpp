#include "platform/LineStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/Latin1.h"

namespace kestrow {
namespace {

// What a reader asks of line i, as the lines themselves answer it.
void ExpectLine(const TLineStore& store, size_t i, const UString& line) {
  UString scratch;
  ASSERT_EQ(store.View(i, scratch), line) << i;
  ASSERT_EQ(store.Length(i), line.size()) << i;
  ASSERT_EQ(store.IsNarrow(i), FitsLatin1(line)) << i;
  if (store.IsNarrow(i)) {
    ASSERT_EQ(store.Latin1(i).size(), line.size()) << i;
  }
  ASSERT_EQ(store.Holds(i, u','), line.find(u',') != UString::npos) << i;
  ASSERT_EQ(store.IsBlank(i), std::all_of(line.begin(), line.end(), [](char16_t c) { return c <= u' '; })) << i;
}

// Every line; where the next line holding a character, and a given one
// (in 8-bit and wide lines), is from every line on; how many lines hold
// one, and how many characters they hold, up to every line, and after how
// many of them from a line on the count is reached.
void ExpectLines(const TLineStore& store, const std::vector<UString>& lines, size_t from = 0) {
  ASSERT_EQ(store.size(), lines.size());
  size_t next = lines.size(), nextComma = lines.size(), nextWide = lines.size(), nextByte = lines.size();
  for (size_t i = lines.size(); i-- > from;) {
    if (!lines[i].empty()) next = i;
    if (lines[i].find(u',') != UString::npos) nextComma = i;
    if (lines[i].find(u'\u65E5') != UString::npos) nextWide = i;
    if (lines[i].find(u'\u00E9') != UString::npos) nextByte = i;
    ExpectLine(store, i, lines[i]);
    ASSERT_EQ(store.NextHolding(i), next) << i;
    ASSERT_EQ(store.NextHolding(i, i + 70), std::min(next, i + 70)) << i;
    ASSERT_EQ(store.FindHolding(i, u','), nextComma) << i;
    ASSERT_EQ(store.FindHolding(i, u'\u65E5'), nextWide) << i;
    ASSERT_EQ(store.FindHolding(i, u'\u00E9'), nextByte) << i;
  }
  ASSERT_EQ(store.NextHolding(lines.size()), lines.size());
  std::vector<size_t> holding{0};  // lines holding a character before each line
  std::vector<size_t> chars{0};    // characters before each line
  for (const UString& line : lines) {
    holding.push_back(holding.back() + (line.empty() ? 0 : 1));
    chars.push_back(chars.back() + line.size());
  }
  for (size_t i = from; i <= lines.size(); i += 1 + i % 7) {
    ASSERT_EQ(store.Holding(from, i), holding[i] - holding[from]) << i;
    ASSERT_EQ(store.Chars(from, i), chars[i] - chars[from]) << i;
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{70}, size_t{200}}) {
      const size_t want = holding[i] + count;
      size_t after = lines.size();
      if (i < lines.size() && count == 0)
        after = i;
      else if (i < lines.size() && want <= holding.back())
        after = static_cast<size_t>(std::lower_bound(holding.begin(), holding.end(), want) - holding.begin());
      ASSERT_EQ(store.PassHolding(i, count), after) << i << " " << count;
    }
  }
}

// The store gives back the lines it was given however they were added:
// runs of empty lines of every length (across the store's blocks of lines
// and whole blocks of them), 8-bit and wide lines among them, lines written
// a run at a time that turn wide, lines dropped at either end and added
// again after the last kept one, and lines read after those before them
// were given back.
TEST(LineStore, GivesBackTheLinesOfEveryWayOfAddingThem) {
  std::mt19937 random(41);
  auto pick = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
  auto makeLine = [&]() -> UString {
    switch (pick(6)) {
      case 0: return u"";
      case 1: return UString(1 + pick(3), u' ') + u"\t";
      case 2: return u"01/02/2024,caf\u00E9," + UString(pick(40), u'x');
      case 3: return u"\u65E5\u4ED8," + UString(pick(20), u'y');
      default: return u"a" + UString(pick(90), u'b');
    }
  };
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    TLineStore store;
    std::vector<UString> lines;
    for (int step = 0; step < 40; ++step) {
      switch (pick(7)) {
        case 0: {
          const size_t count = pick(4) == 0 ? 64 * (1 + pick(3)) + pick(3) : pick(70);
          store.PushEmpty(count);
          lines.insert(lines.end(), count, UString());
          break;
        }
        case 1: {
          // Written in runs; a run beyond 8 bits moves the line's
          // characters so far to the UTF-16 buffer.
          UString line;
          for (uint32_t k = pick(4); k > 0; --k) {
            const UString run = pick(3) == 0 ? UString(u"\u0100z") : UString(1 + pick(30), u'q');
            store.AppendToLine(run.data(), run.size());
            line += run;
          }
          store.EndLine();
          lines.push_back(line);
          break;
        }
        case 2: {
          const std::string bytes(pick(50), '\xE9');
          store.PushNarrow(bytes);
          UString line;
          AssignWidened(line, bytes);
          lines.push_back(line);
          break;
        }
        case 3: {
          if (lines.empty()) break;
          const size_t keep = pick(static_cast<uint32_t>(lines.size()));
          store.Truncate(keep);
          lines.resize(keep);
          break;
        }
        case 4: {
          if (lines.empty() || pick(4) != 0) break;
          const size_t n = pick(static_cast<uint32_t>(std::min<size_t>(lines.size(), 70)));
          store.EraseFront(n);
          lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
          break;
        }
        default:
          for (uint32_t k = 1 + pick(90); k > 0; --k) {
            lines.push_back(makeLine());
            store.push_back(lines.back());
          }
      }
      ExpectLines(store, lines);
    }
    EXPECT_TRUE(store == TLineStore(lines));
    EXPECT_EQ(store.ToVector(), lines);
    TLineStore copy = store;
    const size_t from = lines.size() / 2;
    copy.ReleaseBefore(from);
    ExpectLines(copy, lines, from);
  }
}

// Millions of empty lines between two rows, added at once or one at a
// time, are passed at once, and the rows after them read as they were.
TEST(LineStore, ARunOfEmptyLinesIsPassedAtOnce) {
  TLineStore store;
  store.push_back(u"Date,Amount");
  store.PushEmpty(3'000'000);
  store.push_back(u"01/02/2024,\u20AC1");
  for (int k = 0; k < 1000; ++k) store.EndLine();
  store.PushNarrow("01/03/2024,2");
  ASSERT_EQ(store.size(), 3'001'003u);
  EXPECT_EQ(store.NextHolding(1), 3'000'001u);
  EXPECT_EQ(store.NextHolding(3'000'002), 3'001'002u);
  EXPECT_EQ(store[3'000'001], u"01/02/2024,\u20AC1");
  EXPECT_EQ(store[3'001'002], u"01/03/2024,2");
  EXPECT_EQ(store.Length(2'999'999), 0u);
  EXPECT_EQ(store.Chars(), 11u + 13u + 12u);
}

}  // namespace
}  // namespace kestrow
