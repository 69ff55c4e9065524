#include "engine/shared_edges.h"

#include <algorithm>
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

}  // namespace

std::uint64_t edge_fingerprint(const ps_point& p1, const ps_point& p2) {
  const std::uint64_t a = packed(p1);
  const std::uint64_t b = packed(p2);
  return mixed(std::min(a, b) ^ mixed(std::max(a, b)));
}

bool may_share_an_edge(const ps_path_queue* first, std::int64_t strata, std::size_t edges) {
  std::vector<std::uint64_t> fingerprints;
  fingerprints.reserve(edges);
  bool looked_first = false;
  for (const ps_path_queue* s = first; s != nullptr && strata > 0; s = s->next_queue, --strata) {
    for (const ps_path* p = s->head->next; p != nullptr; p = p->next) {
      const ps_point* point = p->current;
      for (std::int32_t i = 0; i < p->n_points; ++i, point = point->next)
        fingerprints.push_back(edge_fingerprint(*point, *point->next));
      if (!looked_first && fingerprints.size() >= first_look) {
        looked_first = true;
        if (has_repeat(fingerprints))
          return true;
      }
    }
  }
  return has_repeat(fingerprints);
}

}  // namespace tilefuse
