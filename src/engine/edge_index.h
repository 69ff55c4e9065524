// The edges of a group's paths, found by the keys of their two end points in either direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "paths/ps_point.h"

namespace tilefuse {

// Each entry is the edge from a point to its `next`, with the number of the path that holds it.
// Entries are keyed by the two points' keys without regard to direction, so an edge and its
// reverse share a key; several entries may share one. A point starts exactly one edge, so the
// point names its entry.
//
// The index keeps pointers to points: an edge must be erased before its point is released or its
// point's `next` changes. Open addressing with linear probing; a lookup, an insertion and an
// erasure take constant time on average.
class edge_index {
 public:
  struct entry {
    ps_point* point = nullptr;  // the edge runs from here to point->next; null for a free slot
    std::uint32_t path = 0;
    std::uint32_t hash = 0;
  };

  // Room for `edges` entries without growing.
  explicit edge_index(std::size_t edges = 0);

  void insert(ps_point* point, std::uint32_t path);

  // Needs the entry of `point` to be present, with point->next as it was at insertion.
  void erase(const ps_point* point);

  // The path of the edge that starts at `point`, which must be present.
  std::uint32_t path_of(const ps_point* point) const;

  // Calls visit(entry) for every edge that coincides with the edge from p1 to p2, in either
  // direction.
  template <typename Visit>
  void for_each_coinciding(const ps_point& p1, const ps_point& p2, Visit&& visit) const {
    const std::uint32_t h = edge_hash(p1, p2);
    for (std::size_t i = home(h); slots_[i].point != nullptr; i = (i + 1) & mask_) {
      const entry& e = slots_[i];
      if (e.hash == h && coincides(*e.point, p1, p2))
        visit(e);
    }
  }

  std::size_t size() const { return count_; }

 private:
  static std::uint32_t edge_hash(const ps_point& p1, const ps_point& p2);
  static bool coincides(const ps_point& start, const ps_point& p1, const ps_point& p2);
  std::size_t home(std::uint32_t hash) const { return hash >> shift_; }
  std::size_t slot_of(const ps_point* point) const;
  void place(const entry& e);
  void grow();

  std::vector<entry> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 32;
  std::size_t count_ = 0;
};

}  // namespace tilefuse
