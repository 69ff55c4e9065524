#include "engine/edge_index.h"

#include <algorithm>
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

void edge_index::grow() {
  std::vector<entry> old(slots_.size() * 2);
  old.swap(slots_);
  for (const entry& e : old) {
    if (e.point == nullptr)
      continue;
    std::size_t i = home(e.hash);
    while (slots_[i].point != nullptr)
      i = after(i);
    slots_[i] = e;
  }
}

// Backward-shift deletion: each later entry of the probe run moves into the gap unless the gap
// lies before its home slot, so that no lookup ever meets a free slot inside its run.
void edge_index::shift_back_into(std::size_t gap) {
  const std::size_t n = slots_.size();
  auto distance = [n](std::size_t from, std::size_t to) {
    return to >= from ? to - from : to + n - from;
  };
  for (std::size_t i = after(gap); slots_[i].point != nullptr; i = after(i)) {
    const bool home_after_gap = distance(home(slots_[i].hash), i) < distance(gap, i);
    if (!home_after_gap) {
      slots_[gap] = slots_[i];
      gap = i;
    }
  }
  slots_[gap] = entry{};
}

}  // namespace tilefuse
