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
                                     FoldUnit unit, const void* fold) {
  if (words.size() != tags.size()) throw std::logic_error("a keyword without its tag");
  // Classes: 0 for units of no word, then one for each unit the words use,
  // numbered as first met.
  size_t units = 0;
  for (const UString& w : words) {
    units += w.size();
    for (const char16_t c : w)
      if (ClassOfFolded(c) == 0) {
        foldedClass_.insert(std::upper_bound(foldedClass_.begin(), foldedClass_.end(), std::pair(c, uint16_t{0xFFFF})),
                            {c, static_cast<uint16_t>(foldedClass_.size() + 1)});
        surrogates_ = surrogates_ || (c >= 0xD800 && c <= 0xDFFF);
      }
  }
  const size_t wordClasses = foldedClass_.size() + 1;
  const size_t stayClass = wordClasses;
  if (wordClasses + 1 > 0xFFFF) throw std::logic_error("too many keyword characters");
  // The folded units the words use: the class of any other is 0, found
  // without a search while the pages are made.
  std::vector<bool> used(0x10000);
  for (const auto& [c, cls] : foldedClass_) used[c] = true;
  // Page 0 is the units below 256, page 1 the page of no word's units;
  // every other page is kept only when a unit of it folds to a word's. The
  // pages hold classes until the states are known.
  pages_.assign(2 * 256, 0);
  std::vector<uint32_t> page(256);
  for (uint32_t high = 0; high < 256; ++high) {
    bool any = false;
    for (uint32_t low = 0; low < 256; ++low) {
      const int32_t to = unit(fold, static_cast<char16_t>(high << 8 | low));
      page[low] = to == kStays                         ? static_cast<uint32_t>(stayClass)
                  : used[static_cast<char16_t>(to)] ? static_cast<uint32_t>(ClassOfFolded(static_cast<char16_t>(to)))
                                                       : 0;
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
  pages_.shrink_to_fit();

  // The trie, as each state's first child and next sibling (0 for none)
  // and the class of the unit that leads to it: only its edges are held,
  // not a row of every class.
  const size_t most = std::min(units + 1, kMaxStates);
  std::vector<uint32_t> child(1, 0), sibling(1, 0);
  std::vector<uint16_t> unitClass(1, 0), depth(1, 0);
  std::vector<TKeywordSet> own(1);
  child.reserve(most);
  sibling.reserve(most);
  unitClass.reserve(most);
  depth.reserve(most);
  own.reserve(most);
  for (size_t k = 0; k < words.size(); ++k) {
    if (tags[k] >= kMaxTags) throw std::logic_error("a keyword tag out of range");
    if (words[k].empty()) continue;
    longest_ = std::max(longest_, words[k].size());
    uint32_t state = 0;
    for (const char16_t c : words[k]) {
      const auto cls = static_cast<uint16_t>(ClassOfFolded(c));
      uint32_t to = child[state];
      while (to != 0 && unitClass[to] != cls) to = sibling[to];
      if (to == 0) {
        if (own.size() == kMaxStates) throw std::length_error("too many keywords");
        to = static_cast<uint32_t>(own.size());
        child.push_back(0);
        sibling.push_back(child[state]);
        child[state] = to;
        unitClass.push_back(cls);
        depth.push_back(static_cast<uint16_t>(std::min<size_t>(0xFFFF, depth[state] + 1u)));
        own.emplace_back();
      }
      state = to;
    }
    own[state].Set(tags[k]);
  }
  const size_t states = own.size();
  states_ = states;

  // The table, a column of states_ rows per class, then the columns of
  // what a row tells.
  stayColumn_ = stayClass * states;
  holdsColumn_ = stayColumn_ + states;
  ownsColumn_ = holdsColumn_ + states;
  depthColumn_ = ownsColumn_ + states;
  next_.assign(depthColumn_ + states, 0);
  Row* const table = next_.data();

  // Breadth first, with states numbered as in the trie: a missing edge
  // follows the longest proper suffix that is a state of the trie, whose
  // row is made before, and a state holds the tags of that suffix too.
  std::vector<TKeywordSet> holds = own;
  std::vector<uint32_t> queue(1, 0);
  queue.reserve(states);
  std::vector<Row> fail(states, 0);
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t state = queue[head];
    if (state != 0)
      for (size_t c = 0; c < wordClasses; ++c) table[c * states + state] = table[c * states + fail[state]];
    for (uint32_t to = child[state]; to != 0; to = sibling[to]) {
      Row& at = table[unitClass[to] * states + state];
      // The start's own row holds only edges, read before they are set.
      const Row viaFail = state == 0 ? 0 : at;
      at = static_cast<Row>(to);
      fail[to] = viaFail;
      holds[to].Add(holds[viaFail]);
      queue.push_back(to);
    }
  }
  std::vector<uint32_t>().swap(queue);
  std::vector<Row>().swap(fail);
  std::vector<uint32_t>().swap(child);
  std::vector<uint32_t>().swap(sibling);
  std::vector<uint16_t>().swap(unitClass);

  // The states that report a tag take the last numbers, each column
  // renumbered in turn. The start never reports (empty words are left
  // out): a table of no word reports at none of its rows.
  std::vector<Row> rank(states);
  size_t placed = 0;
  for (int reporting = 0; reporting < 2; ++reporting) {
    if (reporting == 1) firstReporting_ = static_cast<Row>(std::min<size_t>(placed, 0xFFFF));
    for (size_t state = 0; state < states; ++state)
      if (holds[state].Any() == (reporting == 1)) rank[state] = static_cast<Row>(placed++);
  }
  std::vector<Row> column(states);
  for (size_t c = 0; c < wordClasses; ++c) {
    Row* const at = table + c * states;
    std::copy(at, at + states, column.begin());
    for (size_t state = 0; state < states; ++state) at[rank[state]] = rank[column[state]];
  }
  masks_.assign(1, TKeywordSet());
  std::map<std::pair<uint64_t, uint64_t>, Row> numbers{{{0, 0}, 0}};
  auto maskNumber = [&](const TKeywordSet& set) {
    const auto [at, added] = numbers.emplace(std::pair(set.bits[0], set.bits[1]), static_cast<Row>(masks_.size()));
    if (added) {
      if (masks_.size() > 0xFFFF) throw std::length_error("too many sets of keywords");
      masks_.push_back(set);
    }
    return at->second;
  };
  for (size_t state = 0; state < states; ++state) {
    const Row r = rank[state];
    table[stayColumn_ + r] = r;
    table[holdsColumn_ + r] = maskNumber(holds[state]);
    table[ownsColumn_ + r] = maskNumber(own[state]);
    table[depthColumn_ + r] = depth[state];
  }
  masks_.shrink_to_fit();
  for (uint32_t& at : pages_) at *= static_cast<uint32_t>(states);
}

}  // namespace kestrow
