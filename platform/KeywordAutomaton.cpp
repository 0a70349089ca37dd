#include "platform/KeywordAutomaton.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kestrow {

size_t TKeywordAutomaton::ClassOfFolded(char16_t c) const {
  const auto it = std::lower_bound(foldedClass_.begin(), foldedClass_.end(), std::pair(c, uint16_t{0}));
  return it != foldedClass_.end() && it->first == c ? it->second : 0;
}

TKeywordAutomaton::TKeywordAutomaton(const std::vector<UString>& words, const std::vector<uint8_t>& tags,
                                     const Fold& fold) {
  if (words.size() != tags.size()) throw std::logic_error("a keyword without its tag");
  // Classes: 0 for units of no word, then one for each unit the words use,
  // numbered as first met.
  for (const UString& w : words)
    for (const char16_t c : w)
      if (ClassOfFolded(c) == 0) {
        foldedClass_.insert(std::upper_bound(foldedClass_.begin(), foldedClass_.end(), std::pair(c, uint16_t{0xFFFF})),
                            {c, static_cast<uint16_t>(foldedClass_.size() + 1)});
        surrogates_ = surrogates_ || (c >= 0xD800 && c <= 0xDFFF);
      }
  const size_t wordClasses = foldedClass_.size() + 1;
  stayClass_ = wordClasses;
  classes_ = wordClasses + 1;
  if (classes_ > 0xFFFF) throw std::logic_error("too many keyword characters");
  // Page 0 is the units below 256, page 1 the page of no word's units;
  // every other page is kept only when a unit of it folds to a word's.
  pages_.assign(2 * 256, 0);
  std::vector<uint16_t> page(256);
  for (uint32_t high = 0; high < 256; ++high) {
    bool any = false;
    for (uint32_t low = 0; low < 256; ++low) {
      const int32_t to = fold(static_cast<char16_t>(high << 8 | low));
      page[low] = static_cast<uint16_t>(to == kStays ? stayClass_ : ClassOfFolded(static_cast<char16_t>(to)));
      any = any || page[low] != 0;
    }
    if (high == 0) {
      std::copy(page.begin(), page.end(), pages_.begin());
      pageOf_[0] = 0;
    } else if (!any) {
      pageOf_[high] = 1;
    } else {
      pageOf_[high] = static_cast<uint16_t>(pages_.size() / 256);
      pages_.insert(pages_.end(), page.begin(), page.end());
    }
  }

  // The trie, -1 for a missing edge.
  std::vector<int32_t> edges(wordClasses, -1);
  std::vector<TKeywordSet> own(1);
  std::vector<uint16_t> depth(1, 0);
  for (size_t k = 0; k < words.size(); ++k) {
    if (tags[k] >= kMaxTags) throw std::logic_error("a keyword tag out of range");
    if (words[k].empty()) continue;
    longest_ = std::max(longest_, words[k].size());
    size_t state = 0;
    for (const char16_t c : words[k]) {
      const size_t at = state * wordClasses + ClassOfFolded(c);
      if (edges[at] < 0) {
        edges[at] = static_cast<int32_t>(own.size());
        own.emplace_back();
        depth.push_back(static_cast<uint16_t>(std::min<size_t>(0xFFFF, depth[state] + 1u)));
        edges.resize(edges.size() + wordClasses, -1);
      }
      state = static_cast<size_t>(edges[at]);
    }
    own[state].Set(tags[k]);
  }
  // Breadth first: a missing edge follows the longest proper suffix that is
  // a state of the trie, and a state holds the tags of that suffix too.
  const size_t states = own.size();
  std::vector<TKeywordSet> holds = own;
  std::vector<uint32_t> next(states * wordClasses, 0);
  std::vector<uint32_t> fail(states, 0);
  std::vector<uint32_t> queue;
  queue.reserve(states);
  for (size_t c = 0; c < wordClasses; ++c)
    if (edges[c] > 0) {
      next[c] = static_cast<uint32_t>(edges[c]);
      queue.push_back(next[c]);
    }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t state = queue[head];
    for (size_t c = 0; c < wordClasses; ++c) {
      const int32_t edge = edges[state * wordClasses + c];
      const uint32_t viaFail = next[fail[state] * wordClasses + c];
      if (edge < 0) {
        next[state * wordClasses + c] = viaFail;
        continue;
      }
      const auto to = static_cast<uint32_t>(edge);
      next[state * wordClasses + c] = to;
      fail[to] = viaFail;
      holds[to].Add(holds[viaFail]);
      queue.push_back(to);
    }
  }
  std::vector<int32_t>().swap(edges);

  // The table the reads step: a row per state, the states that report a
  // tag last, each row the next rows' places by class (the stay class the
  // row's own place), then what the row tells.
  stride_ = classes_ + 3;
  if (states * stride_ > 0xFFFFFFFFull) throw std::logic_error("too many keywords");
  std::vector<size_t> rank(states);
  size_t placed = 0;
  for (int reporting = 0; reporting < 2; ++reporting)
    for (size_t state = 0; state < states; ++state)
      if (holds[state].Any() == (reporting == 1)) {
        if (reporting == 1 && firstReporting_ == 0) firstReporting_ = static_cast<Row>(placed * stride_);
        rank[state] = placed++;
      }
  if (firstReporting_ == 0) firstReporting_ = static_cast<Row>(states * stride_);
  next_.assign(states * stride_, 0);
  masks_.assign(1, TKeywordSet());
  std::map<std::pair<uint64_t, uint64_t>, Row> numbers{{{0, 0}, 0}};
  auto maskNumber = [&](const TKeywordSet& set) {
    const auto [at, added] = numbers.emplace(std::pair(set.bits[0], set.bits[1]), static_cast<Row>(masks_.size()));
    if (added) masks_.push_back(set);
    return at->second;
  };
  for (size_t state = 0; state < states; ++state) {
    Row* row = next_.data() + rank[state] * stride_;
    for (size_t c = 0; c < wordClasses; ++c) row[c] = static_cast<Row>(rank[next[state * wordClasses + c]] * stride_);
    row[stayClass_] = static_cast<Row>(rank[state] * stride_);
    row[classes_] = maskNumber(holds[state]);
    row[classes_ + 1] = maskNumber(own[state]);
    row[classes_ + 2] = depth[state];
  }
}

}  // namespace kestrow
