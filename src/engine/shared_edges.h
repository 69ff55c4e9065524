// A quick test of whether a group's paths share any edge at all, before the engine indexes them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "paths/ps_point.h"
#include "queues/ps_path_queue.h"

namespace tilefuse {

// The same for an edge and its reverse: the two end points' keys, the lesser first, mixed into
// 64 bits. Two edges on one edge always have the same fingerprint; two others rarely do.
std::uint64_t edge_fingerprint(const ps_point& p1, const ps_point& p2);

// Calls visit(fingerprint) for each edge of the ring, from its cursor on.
template <typename Visit>
void for_each_fingerprint(const ps_path& path, Visit visit) {
  const ps_point* point = path.current;
  for (std::int32_t i = 0; i < path.n_points; ++i, point = point->next)
    visit(edge_fingerprint(*point, *point->next));
}

// Fingerprints by open addressing, for at most `most` of them, so that the table is at most half
// full; a fingerprint of 0 counts as 1, which can only make a repeat of two that differ.
class fingerprint_set {
 public:
  explicit fingerprint_set(std::size_t most)
      : slots_(std::bit_ceil(2 * most < 16 ? 16 : 2 * most)), mask_(slots_.size() - 1) {}
  // False when it was there already.
  bool insert(std::uint64_t fingerprint) {
    const std::uint64_t f = fingerprint != 0 ? fingerprint : 1;
    for (std::size_t i = f & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == f)
        return false;
      if (slots_[i] == 0) {
        slots_[i] = f;
        ++size_;
        return true;
      }
    }
  }
  std::size_t size() const { return size_; }

 private:
  std::vector<std::uint64_t> slots_;
  std::size_t mask_;
  std::size_t size_ = 0;
};

// Whether two of the fingerprints, each list sorted, are the same, in one list or two.
bool sorted_lists_share_a_value(std::span<const std::span<const std::uint64_t>> lists);

// Whether two edges of the paths in the first `strata` queues of the chain from `first` may lie
// on one edge, in either direction (of two paths, or twice in one ring). False only when no two
// do: then no path of those strata can ever have a partner, for a merge needs a shared edge, and
// only a merge changes a ring. An edge index of a group of scattered markers costs more memory
// than all its points; this test costs about 2 bytes an edge for as long as it runs, and a group
// of neighbours, which share edges from their first paths on, ends it after a few thousand edges.
// `edges` is the number of edges of those paths, which the test makes room for.
bool may_share_an_edge(const ps_path_queue* first, std::int64_t strata, std::size_t edges);

}  // namespace tilefuse
