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
// point's `next` changes. Open addressing with linear probing, at most 70% full; a lookup, an
// insertion and an erasure take constant time on average. Insertion and erasure tell the caller
// which entries of other paths coincide with the edge, so that it can keep count of shared edges.
class edge_index {
 public:
  struct entry {
    ps_point* point = nullptr;  // the edge runs from here to point->next; null for a free slot
    std::uint32_t path = 0;
    std::uint32_t hash = 0;
  };

  // Room for `edges` entries without growing.
  explicit edge_index(std::size_t edges = 0);

  // A hint that the edge from `point` is about to be inserted, erased or looked up: the table is
  // larger than any cache, and loading its slots ahead lets the misses overlap.
  void prefetch(const ps_point* point) const {
    __builtin_prefetch(&slots_[home(edge_hash(*point, *point->next))]);
  }

  // Calls coinciding(the new entry, other) for each entry of another path on the same edge, in
  // either direction.
  template <typename Coinciding>
  void insert(ps_point* point, std::uint32_t path, Coinciding&& coinciding) {
    if (10 * (count_ + 1) > 7 * slots_.size())
      grow();
    place(entry_of(point, path), coinciding);
    ++count_;
  }

  // Needs the entry of `point` to be present, with point->next as it was at insertion; calls
  // coinciding(the erased entry, other) for each entry of another path on the same edge.
  template <typename Coinciding>
  void erase(const ps_point* point, Coinciding&& coinciding);

  // Calls visit(entry) for every entry on the edge from p1 to p2, in either direction.
  template <typename Visit>
  void for_each_coinciding(const ps_point& p1, const ps_point& p2, Visit&& visit) const {
    const std::uint32_t h = edge_hash(p1, p2);
    for (std::size_t i = home(h); slots_[i].point != nullptr; i = after(i)) {
      const entry& e = slots_[i];
      if (e.hash == h && coincides(*e.point, p1, p2))
        visit(e);
    }
  }

  std::size_t size() const { return count_; }

 private:
  static entry entry_of(ps_point* point, std::uint32_t path) {
    return entry{point, path, edge_hash(*point, *point->next)};
  }
  static std::uint32_t edge_hash(const ps_point& p1, const ps_point& p2);
  static bool coincides(const ps_point& start, const ps_point& p1, const ps_point& p2);
  static bool on_one_edge(const entry& a, const entry& b) {
    return a.hash == b.hash && coincides(*a.point, *b.point, *b.point->next);
  }
  // The slot where the run of a hash begins: the hash scaled to the table's size.
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
  }
  std::size_t after(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
  void shift_back_into(std::size_t gap);
  void grow();

  // Puts `e` in the first free slot of its run, telling `coinciding` about the entries of other
  // paths that it passes on the same edge.
  template <typename Coinciding>
  void place(const entry& e, Coinciding&& coinciding) {
    std::size_t i = home(e.hash);
    for (; slots_[i].point != nullptr; i = after(i)) {
      const entry& other = slots_[i];
      if (other.path != e.path && on_one_edge(other, e))
        coinciding(e, other);
    }
    slots_[i] = e;
  }

  std::vector<entry> slots_;
  std::size_t count_ = 0;
};

template <typename Coinciding>
void edge_index::erase(const ps_point* point, Coinciding&& coinciding) {
  const std::size_t first = home(edge_hash(*point, *point->next));
  std::size_t gap = first;
  while (slots_[gap].point != point)
    gap = after(gap);
  // Every entry on the edge lies in the run from its home to the next free slot.
  const entry& erased = slots_[gap];
  for (std::size_t i = first; slots_[i].point != nullptr; i = after(i)) {
    const entry& other = slots_[i];
    if (other.path != erased.path && on_one_edge(other, erased))
      coinciding(erased, other);
  }
  shift_back_into(gap);
  --count_;
}

}  // namespace tilefuse
