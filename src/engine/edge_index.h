// The edges of a group's paths, found by the keys of their two end points in either direction.
#pragma once

#include <algorithm>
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
//
// A slot is 12 bytes, since the table holds one for every point of the group and half as many
// free ones again: the point's address (points are 8-byte aligned, and user addresses take at
// most 48 bits) shares one word with the entry's distance from its home slot and 12 bits of its
// hash, which spare most key comparisons a look at the points.
class edge_index {
 public:
  struct entry {
    ps_point* point = nullptr;  // the edge runs from here to point->next
    std::uint32_t path = 0;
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
    place(point, path, coinciding);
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
    for (std::size_t i = home(h); !slots_[i].free(); i = after(i)) {
      const slot& s = slots_[i];
      if (s.tag() == tag_of(h) && coincides(*s.point(), p1, p2))
        visit(s.as_entry());
    }
  }

  std::size_t size() const { return count_; }

 private:
  static constexpr int distance_bits = 7;
  static constexpr std::uint64_t far = (std::uint64_t{1} << distance_bits) - 1;  // or further
  static constexpr int tag_bits = 64 - 45 - distance_bits;

  struct [[gnu::packed]] slot {
    std::uint64_t word = 0;  // point address / 8, distance, tag; 0 for a free slot
    std::uint32_t path = 0;

    static slot of(const ps_point* point, std::uint32_t path, std::uint64_t distance,
                   std::uint32_t tag) {
      const auto address = reinterpret_cast<std::uintptr_t>(point);
      return slot{(address >> 3) | (std::min(distance, far) << 45) |
                      (std::uint64_t{tag} << (45 + distance_bits)),
                  path};
    }
    bool free() const { return word == 0; }
    ps_point* point() const {
      return reinterpret_cast<ps_point*>(static_cast<std::uintptr_t>(word << 19 >> 16));
    }
    // The distance from the home slot; `far` when it may be further.
    std::uint64_t distance() const { return (word >> 45) & far; }
    std::uint32_t tag() const { return static_cast<std::uint32_t>(word >> (45 + distance_bits)); }
    void set_distance(std::uint64_t d) { word = (word & ~(far << 45)) | (std::min(d, far) << 45); }
    entry as_entry() const { return entry{point(), path}; }
  };
  static_assert(sizeof(slot) == 12);

  static std::uint32_t edge_hash(const ps_point& p1, const ps_point& p2);
  // The low bits: the high ones place the entry, so neighbouring entries share them.
  static std::uint32_t tag_of(std::uint32_t hash) { return hash & ((1u << tag_bits) - 1); }
  static bool coincides(const ps_point& start, const ps_point& p1, const ps_point& p2);
  static bool on_one_edge(const slot& a, const slot& b) {
    const ps_point& start = *b.point();
    return a.tag() == b.tag() && coincides(*a.point(), start, *start.next);
  }
  // The slot where the run of a hash begins: the hash scaled to the table's size.
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
  }
  std::size_t after(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
  std::size_t distance(std::size_t from, std::size_t to) const {
    return to >= from ? to - from : to + slots_.size() - from;
  }
  // How far the slot at `i` lies from its home, from its own field or, when that says far,
  // from the hash of its edge.
  std::size_t distance_from_home(std::size_t i) const;
  void shift_back_into(std::size_t gap);
  void grow();
  static void check_address(const ps_point* point);

  // Puts the entry in the first free slot of its run, telling `coinciding` about the entries of
  // other paths that it passes on the same edge.
  template <typename Coinciding>
  void place(ps_point* point, std::uint32_t path, Coinciding&& coinciding) {
    check_address(point);
    const std::uint32_t h = edge_hash(*point, *point->next);
    const std::size_t first = home(h);
    const slot e = slot::of(point, path, 0, tag_of(h));
    std::size_t i = first;
    for (; !slots_[i].free(); i = after(i)) {
      const slot& other = slots_[i];
      if (other.path != path && on_one_edge(other, e))
        coinciding(e.as_entry(), other.as_entry());
    }
    slots_[i] = slot::of(point, path, distance(first, i), tag_of(h));
  }

  std::vector<slot> slots_;
  std::size_t count_ = 0;
};

template <typename Coinciding>
void edge_index::erase(const ps_point* point, Coinciding&& coinciding) {
  const std::size_t first = home(edge_hash(*point, *point->next));
  std::size_t gap = first;
  while (slots_[gap].point() != point)
    gap = after(gap);
  // Every entry on the edge lies in the run from its home to the next free slot.
  const slot erased = slots_[gap];
  for (std::size_t i = first; !slots_[i].free(); i = after(i)) {
    const slot& other = slots_[i];
    if (other.path != erased.path && on_one_edge(other, erased))
      coinciding(erased.as_entry(), other.as_entry());
  }
  shift_back_into(gap);
  --count_;
}

}  // namespace tilefuse
