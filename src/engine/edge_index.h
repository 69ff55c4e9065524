// The edges of a group's paths, found by the keys of their two end points in either direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/huge_pages.h"
#include "paths/ps_point.h"

namespace tilefuse {

// Each entry is the edge from a point to its `next`, with the number of the path that holds it.
// Entries are keyed by the two points' keys without regard to direction, so an edge and its
// reverse share a key; several entries may share one. A point starts exactly one edge, so the
// point names its entry.
//
// The index keeps pointers to points: an edge must be erased before its point is released or its
// point's `next` changes. Open addressing with linear probing, at most 70% full; a lookup, an
// insertion and an erasure take constant time on average. Insertion and erasure can tell the
// caller which entries of other paths coincide with the edge, so that it can keep count of shared
// edges; that costs loading those entries' points, so each also comes without it.
//
// The table is far larger than any cache, and a merge works on edges that lie close together in
// the plane. Given the region the edges lie in, the index lays the table out like the plane: the
// region is cut into cells of a few edges each, taken row by row, and each cell's edges have
// their slots in its own stretch of the table, so that neighbouring edges share cache lines and
// pages. Where the edges crowd into a few cells and the probe runs grow long, the index falls
// back to spreading every edge over the whole table.
class edge_index {
 public:
  struct entry {
    ps_point* point = nullptr;  // the edge runs from here to point->next; null for a free slot
    std::uint32_t path = 0;
    std::uint32_t hash = 0;
  };

  // The box of the plane that holds every point; points outside it are still found.
  struct region {
    std::int64_t x_min = 0;
    std::int64_t y_min = 0;
    std::int64_t x_max = 0;
    std::int64_t y_max = 0;
  };

  // Room for `edges` entries without growing, spread over the whole table.
  explicit edge_index(std::size_t edges = 0);
  // The same, laid out like the plane over `where`.
  edge_index(std::size_t edges, const region& where);

  // A hint that the edge from `point` is about to be inserted, erased or looked up: the table is
  // larger than any cache, and loading its slots ahead lets the misses overlap.
  void prefetch(const ps_point* point) const { prefetch_hashed(hash_of(point)); }
  void prefetch_hashed(std::uint32_t hash) const { __builtin_prefetch(&slots_[home(hash)]); }

  // What the index files the edge from `point` to its `next` under. The calls below that take it
  // spare working it out again from the two points; it holds until the next insertion, which may
  // lay the table out anew.
  std::uint32_t hash_of(const ps_point* point) const { return edge_hash(*point, *point->next); }

  // Calls coinciding(the new entry, other) for each entry of another path on the same edge, in
  // either direction.
  template <typename Coinciding>
  void insert(ps_point* point, std::uint32_t path, Coinciding&& coinciding) {
    insert_placing<false>(point, path, coinciding);
  }

  // The same, but calls alike(the new entry, other) for each entry of another path filed under
  // the same hash: every coinciding entry and, rarely, one that is not. It loads none of their
  // points, which lie anywhere in memory.
  template <typename Alike>
  void insert_telling_alike(ps_point* point, std::uint32_t path, Alike&& alike) {
    insert_placing<true>(point, path, alike);
  }

  // Needs the entry of `point` to be present, with point->next as it was at insertion; calls
  // coinciding(the erased entry, other) for each entry of another path on the same edge.
  template <typename Coinciding>
  void erase(const ps_point* point, Coinciding&& coinciding);

  // The slot of the entry of `point`, with point->next as it was at insertion.
  std::size_t slot_of(const ps_point* point) const { return slot_of(point, hash_of(point)); }
  std::size_t slot_of(const ps_point* point, std::uint32_t hash) const {
    std::size_t i = home(hash);
    while (slots_[i].point != point)
      i = after(i);
    return i;
  }

  // Gives the entry in `slot` to `path`, named by `start`: for a ring about to be turned round,
  // the entry's point->next, whose `next` will be that point. Another entry can come to be named
  // by a point that still names its own, so the slots of a ring are all found before any is
  // handed over.
  void hand_over(std::size_t slot, std::uint32_t path, ps_point* start) {
    slots_[slot].path = path;
    slots_[slot].point = start;
  }

  // The same without looking for coinciding entries, which would load their points.
  void insert(ps_point* point, std::uint32_t path) { insert(point, path, untold{}); }
  // Erases the entry of `point`, as erase does without telling of coinciding entries, `hash`
  // being what hash_of(point) gives.
  void erase_hashed(const ps_point* point, std::uint32_t hash) { erase_slot(slot_of(point, hash)); }

  // Erases the entry of `point` if the index holds it, with one look for it; whether it did. An
  // indexed point's `next` is as it was at insertion, so its entry lies in the run of the edge it
  // now starts.
  bool erase_if_present(const ps_point* point) {
    for (std::size_t i = home(hash_of(point)); slots_[i].point != nullptr; i = after(i)) {
      if (slots_[i].point == point) {
        erase_slot(i);
        return true;
      }
    }
    return false;
  }

  // Calls visit(entry) for every entry on the edge from p1 to p2, in either direction.
  template <typename Visit>
  void for_each_coinciding(const ps_point& p1, const ps_point& p2, Visit&& visit) const {
    for_each_hashed_alike(p1, p2, [&](const entry& e) {
      if (lies_on(e, p1, p2))
        visit(e);
    });
  }

  // Calls visit(entry) for every entry whose hash is that of the edge from p1 to p2: every entry
  // on the edge, and rarely one that is not, which lies_on tells apart. Telling them apart loads
  // the entry's points, which a caller can spare for the entries it has no use for.
  template <typename Visit>
  void for_each_hashed_alike(const ps_point& p1, const ps_point& p2, Visit&& visit) const {
    for_each_hashed(edge_hash(p1, p2), visit);
  }
  template <typename Visit>
  void for_each_hashed(std::uint32_t h, Visit&& visit) const {
    for (std::size_t i = home(h); slots_[i].point != nullptr; i = after(i)) {
      if (slots_[i].hash == h)
        visit(slots_[i]);
    }
  }

  static bool lies_on(const entry& e, const ps_point& p1, const ps_point& p2) {
    return keys_of(*e.point, *e.point->next) == keys_of(p1, p2);
  }

  std::size_t size() const { return count_; }

  // False once crowded edges have made the index spread them over the whole table.
  bool laid_out_like_the_plane() const { return cells_ != 0; }

 private:
  struct untold {
    void operator()(const entry&, const entry&) const {}
  };
  template <typename Coinciding>
  static constexpr bool told = !std::is_same_v<std::remove_cvref_t<Coinciding>, untold>;

  // The edge's end points' keys, the lesser first: the same for both directions.
  struct edge_keys {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const edge_keys&) const = default;
  };

  // Probe steps per insertion, on average, beyond which the cells are too crowded.
  static constexpr std::uint64_t crowded_probes = 12;
  static constexpr std::uint64_t slack_probes = 4096;

  entry entry_of(ps_point* point, std::uint32_t path) const {
    return entry{point, path, edge_hash(*point, *point->next)};
  }
  // Orders the slots: the edge's cell picks its stretch of the table, a hash of its end points the
  // place within it.
  std::uint32_t edge_hash(const ps_point& p1, const ps_point& p2) const {
    const edge_keys keys = keys_of(p1, p2);
    const std::uint32_t mixed = mixed_hash(keys);
    if (cells_ == 0)
      return mixed;
    const std::uint64_t cell = cell_of(std::int64_t{p1.x} + p2.x, std::int64_t{p1.y} + p2.y);
    return static_cast<std::uint32_t>(cell * stretch_ + ((mixed * stretch_) >> 32));
  }
  // The two end points in a fixed order, so that both directions give the same value; the
  // product of the halves spreads every key bit over the result.
  static std::uint32_t mixed_hash(const edge_keys& keys) {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(keys.low ^ 0x9e3779b97f4a7c15u) *
        (keys.high ^ 0xd6e8feb86659fd93u);
    const std::uint64_t folded =
        static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    return static_cast<std::uint32_t>(folded ^ (folded >> 32));
  }
  // By the edge's middle, so that both directions fall in one cell; a point outside the region
  // counts as on its border.
  std::uint64_t cell_of(std::int64_t x_sum, std::int64_t y_sum) const {
    auto step = [](std::int64_t twice_offset, std::int64_t twice_size, std::uint64_t scale) {
      const std::int64_t at = twice_offset < 0             ? 0
                              : twice_offset >= twice_size ? twice_size - 1
                                                           : twice_offset;
      return (static_cast<std::uint64_t>(at) * scale) >> 32;
    };
    const std::uint64_t column = step(x_sum - 2 * x0_, width2_, column_scale_);
    const std::uint64_t row = step(y_sum - 2 * y0_, height2_, row_scale_);
    return row * columns_ + column;
  }
  void spread_out();
  static std::uint64_t packed(const ps_point& p) {
    return (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
  }
  static edge_keys keys_of(const ps_point& p1, const ps_point& p2) {
    const std::uint64_t a = packed(p1);
    const std::uint64_t b = packed(p2);
    return a < b ? edge_keys{a, b} : edge_keys{b, a};
  }
  static bool on_one_edge(const entry& a, const entry& b) {
    return a.hash == b.hash &&
           keys_of(*a.point, *a.point->next) == keys_of(*b.point, *b.point->next);
  }
  // The slot where the run of a hash begins: the hash scaled to the table's size.
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * n_slots_) >> 32);
  }
  std::size_t after(std::size_t i) const { return i + 1 == n_slots_ ? 0 : i + 1; }

  void shift_back_into(std::size_t gap);
  void erase_slot(std::size_t gap) {
    shift_back_into(gap);
    --count_;
  }
  void grow();

  template <bool by_hash, typename Coinciding>
  void insert_placing(ps_point* point, std::uint32_t path, Coinciding& coinciding) {
    if (10 * (count_ + 1) > 7 * n_slots_)
      grow();
    place<by_hash>(entry_of(point, path), coinciding);
    ++count_;
    if (cells_ != 0 && probes_ > crowded_probes * inserted_ + slack_probes)
      spread_out();
  }

  // Puts `e` in the first free slot of its run, telling `coinciding` about the entries of other
  // paths that it passes on the same edge, or with `by_hash` under the same hash.
  template <bool by_hash, typename Coinciding>
  void place(const entry& e, Coinciding& coinciding) {
    std::size_t i = home(e.hash);
    for (; slots_[i].point != nullptr; i = after(i)) {
      ++probes_;
      if constexpr (by_hash) {
        const entry& other = slots_[i];
        if (other.path != e.path && other.hash == e.hash)
          coinciding(e, other);
      } else if constexpr (told<Coinciding>) {
        const entry& other = slots_[i];
        if (other.path != e.path && on_one_edge(other, e))
          coinciding(e, other);
      }
    }
    slots_[i] = e;
    ++inserted_;
  }

  std::vector<entry, huge_page_allocator<entry>> slots_;
  std::size_t n_slots_ = 0;  // slots_.size(), kept at hand for every probe step
  std::size_t count_ = 0;
  // The plane's layout: none while cells_ is 0. Cell (column, row) is number row * columns_ +
  // column, and its hashes run from its number times stretch_.
  std::int64_t x0_ = 0;
  std::int64_t y0_ = 0;
  std::int64_t width2_ = 1;  // twice the region's width and height, at least 1
  std::int64_t height2_ = 1;
  std::uint64_t columns_ = 1;
  std::uint64_t rows_ = 1;
  std::uint64_t cells_ = 0;
  std::uint64_t stretch_ = 0;
  std::uint64_t column_scale_ = 0;  // see cell_of
  std::uint64_t row_scale_ = 0;
  // Probe steps of insertions, and insertions, while laid out like the plane.
  std::uint64_t probes_ = 0;
  std::uint64_t inserted_ = 0;
};

template <typename Coinciding>
void edge_index::erase(const ps_point* point, Coinciding&& coinciding) {
  const std::size_t first = home(edge_hash(*point, *point->next));
  std::size_t gap = first;
  while (slots_[gap].point != point)
    gap = after(gap);
  // Every entry on the edge lies in the run from its home to the next free slot.
  if constexpr (told<Coinciding>) {
    const entry& erased = slots_[gap];
    for (std::size_t i = first; slots_[i].point != nullptr; i = after(i)) {
      const entry& other = slots_[i];
      if (other.path != erased.path && on_one_edge(other, erased))
        coinciding(erased, other);
    }
  }
  erase_slot(gap);
}

}  // namespace tilefuse
