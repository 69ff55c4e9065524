#include "engine/edge_index.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tilefuse {
namespace {

constexpr std::size_t min_slots = 16;

// Sized exactly rather than to a power of two: the table is the engine's largest record, and
// every page of it costs its first touch.
std::size_t slots_for(std::size_t edges) {
  return std::max(min_slots, edges + edges / 2);
}

std::uint64_t packed(const ps_point& p) {
  return (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
}

}  // namespace

edge_index::edge_index(std::size_t edges) : slots_(slots_for(edges)) {}

// The two end points in a fixed order, so that both directions give the same value; the product
// of the halves spreads every key bit over the result.
std::uint32_t edge_index::edge_hash(const ps_point& p1, const ps_point& p2) {
  std::uint64_t a = packed(p1);
  std::uint64_t b = packed(p2);
  if (a > b)
    std::swap(a, b);
  const unsigned __int128 product =
      static_cast<unsigned __int128>(a ^ 0x9e3779b97f4a7c15u) * (b ^ 0xd6e8feb86659fd93u);
  const std::uint64_t folded =
      static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  return static_cast<std::uint32_t>(folded ^ (folded >> 32));
}

bool edge_index::coincides(const ps_point& start, const ps_point& p1, const ps_point& p2) {
  const ps_point& end = *start.next;
  return (start.x == p1.x && start.y == p1.y && end.x == p2.x && end.y == p2.y) ||
         (start.x == p2.x && start.y == p2.y && end.x == p1.x && end.y == p1.y);
}

void edge_index::check_address(const ps_point* point) {
  const auto address = reinterpret_cast<std::uintptr_t>(point);
  if ((address & 7) != 0 || (address >> 48) != 0)
    throw std::length_error("edge index: a point's address does not fit in 48 bits");
}

std::size_t edge_index::distance_from_home(std::size_t i) const {
  const slot& s = slots_[i];
  if (s.distance() < far)
    return s.distance();
  const ps_point& start = *s.point();
  return distance(home(edge_hash(start, *start.next)), i);
}

// Each entry goes to the first free slot from its home, which it finds by its edge's hash.
void edge_index::grow() {
  std::vector<slot> old(slots_.size() * 2);
  old.swap(slots_);
  for (const slot& e : old) {
    if (e.free())
      continue;
    const ps_point& start = *e.point();
    const std::uint32_t h = edge_hash(start, *start.next);
    const std::size_t first = home(h);
    std::size_t i = first;
    while (!slots_[i].free())
      i = after(i);
    slots_[i] = slot::of(e.point(), e.path, distance(first, i), tag_of(h));
  }
}

// Backward-shift deletion: each later entry of the probe run moves into the gap unless the gap
// lies before its home slot, so that no lookup ever meets a free slot inside its run.
void edge_index::shift_back_into(std::size_t gap) {
  for (std::size_t i = after(gap); !slots_[i].free(); i = after(i)) {
    const std::size_t from_home = distance_from_home(i);
    const std::size_t shift = distance(gap, i);
    if (from_home >= shift) {
      slots_[gap] = slots_[i];
      slots_[gap].set_distance(from_home - shift);
      gap = i;
    }
  }
  slots_[gap] = slot{};
}

}  // namespace tilefuse
