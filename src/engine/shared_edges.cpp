#include "engine/shared_edges.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace tilefuse {
namespace {

// Edges looked at before the first test for a repeat: the paths of a group of neighbours share
// edges with the paths drawn just before them.
constexpr std::size_t first_look = std::size_t{1} << 14;

std::uint64_t packed(const ps_point& p) {
  return (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
}

// A finaliser that spreads every bit of its argument over the whole result.
std::uint64_t mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

// Sorts the fingerprints as it looks.
bool has_repeat(std::vector<std::uint64_t>& fingerprints) {
  std::sort(fingerprints.begin(), fingerprints.end());
  return std::adjacent_find(fingerprints.begin(), fingerprints.end()) != fingerprints.end();
}

template <typename Visit>
void for_each_path(const ps_path_queue* first, std::int64_t strata, Visit visit) {
  for (const ps_path_queue* s = first; s != nullptr && strata > 0; s = s->next_queue, --strata) {
    for (const ps_path* p = s->head->next; p != nullptr; p = p->next) {
      if (!visit(*p))
        return;
    }
  }
}

// One bit for each value of the fingerprints' low bits, eight or more for each edge.
class bit_table {
 public:
  explicit bit_table(std::size_t edges)
      : words_(std::bit_ceil(std::max<std::size_t>(edges, 8)) / 8), mask_(words_.size() * 64 - 1) {}
  bool test(std::uint64_t fingerprint) const {
    const std::uint64_t bit = fingerprint & mask_;
    return (words_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  void set(std::uint64_t fingerprint) {
    const std::uint64_t bit = fingerprint & mask_;
    words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }

 private:
  std::vector<std::uint64_t> words_;
  std::uint64_t mask_;
};

}  // namespace

std::uint64_t edge_fingerprint(const ps_point& p1, const ps_point& p2) {
  const std::uint64_t a = packed(p1);
  const std::uint64_t b = packed(p2);
  return mixed(std::min(a, b) ^ mixed(std::max(a, b)));
}

// The first edges go into a small set, which a group of neighbours stops at its first repeat.
// Sorting every fingerprint would take 8 bytes an edge and most of the test's time, so for the
// rest a first walk marks the low bits of the fingerprints met more than once, and a second keeps
// only the fingerprints on marked bits, about one edge in ten, to be sorted: 2 bytes an edge in
// all.
bool may_share_an_edge(const ps_path_queue* first, std::int64_t strata, std::size_t edges) {
  const std::size_t first_edges = std::min(edges, first_look);
  fingerprint_set looked(first_edges);
  bool repeat = false;
  bool whole_group = true;
  for_each_path(first, strata, [&](const ps_path& p) {
    for_each_fingerprint(p, [&](std::uint64_t f) {
      if (looked.size() == first_edges)
        whole_group = false;
      else if (!looked.insert(f))
        repeat = true;
    });
    return whole_group && !repeat;
  });
  if (repeat || whole_group)
    return repeat;

  bit_table once(edges);
  bit_table again(edges);
  for_each_path(first, strata, [&](const ps_path& p) {
    for_each_fingerprint(p, [&](std::uint64_t f) {
      if (once.test(f))
        again.set(f);
      else
        once.set(f);
    });
    return true;
  });
  std::vector<std::uint64_t> suspects;
  for_each_path(first, strata, [&](const ps_path& p) {
    for_each_fingerprint(p, [&](std::uint64_t f) {
      if (again.test(f))
        suspects.push_back(f);
    });
    return true;
  });
  return has_repeat(suspects);
}

// A merge of the lists, the least head first, that stops at the first value met twice.
bool sorted_lists_share_a_value(std::span<const std::span<const std::uint64_t>> lists) {
  using head = std::pair<std::uint64_t, std::size_t>;  // a value and its list
  std::priority_queue<head, std::vector<head>, std::greater<>> heads;
  std::vector<std::size_t> next(lists.size(), 0);
  for (std::size_t k = 0; k < lists.size(); ++k) {
    if (!lists[k].empty())
      heads.emplace(lists[k][0], k);
  }
  bool any = false;
  std::uint64_t last = 0;
  while (!heads.empty()) {
    const auto [value, k] = heads.top();
    heads.pop();
    if (any && value == last)
      return true;
    any = true;
    last = value;
    if (++next[k] < lists[k].size())
      heads.emplace(lists[k][next[k]], k);
  }
  return false;
}

}  // namespace tilefuse
