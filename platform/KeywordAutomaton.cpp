#include "platform/KeywordAutomaton.h"

#include <algorithm>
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
  unitClass_.resize(0x10000);
  for (uint32_t c = 0; c < 0x10000; ++c) {
    const int32_t to = fold(static_cast<char16_t>(c));
    unitClass_[c] = static_cast<uint16_t>(to == kStays ? stayClass_ : ClassOfFolded(static_cast<char16_t>(to)));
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
  // tag last, each row the next rows' places by class, and the stay class
  // the row's own place.
  stride_ = classes_;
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
  maskOf_.assign(states, 0);
  own_.resize(states);
  depth_.resize(states);
  masks_.assign(1, TKeywordSet());
  for (size_t state = 0; state < states; ++state) {
    const size_t r = rank[state];
    for (size_t c = 0; c < wordClasses; ++c) next_[r * stride_ + c] = static_cast<Row>(rank[next[state * wordClasses + c]] * stride_);
    next_[r * stride_ + stayClass_] = static_cast<Row>(r * stride_);
    own_[r] = own[state];
    depth_[r] = depth[state];
    if (holds[state].Any()) {
      const auto same = std::find(masks_.begin(), masks_.end(), holds[state]);
      maskOf_[r] = static_cast<uint16_t>(same - masks_.begin());
      if (same == masks_.end()) masks_.push_back(holds[state]);
      if (masks_.size() > 0xFFFF) throw std::logic_error("too many keyword sets");
    }
  }
}

}  // namespace kestrow
