#include "engine/edge_index.h"

#include <utility>

namespace tilefuse {
namespace {

constexpr std::size_t min_slots = 16;

// The table is at most half full, which keeps the probe runs short for lookups that must run to
// a free slot to see every coinciding edge.
std::size_t slots_for(std::size_t edges) {
  std::size_t slots = min_slots;
  while (slots < 2 * edges)
    slots *= 2;
  return slots;
}

unsigned log2_of(std::size_t power_of_two) {
  unsigned bits = 0;
  while ((std::size_t{1} << bits) < power_of_two)
    ++bits;
  return bits;
}

std::uint64_t packed(const ps_point& p) {
  return (std::uint64_t{static_cast<std::uint32_t>(p.x)} << 32) | static_cast<std::uint32_t>(p.y);
}

}  // namespace

edge_index::edge_index(std::size_t edges) {
  slots_.resize(slots_for(edges));
  mask_ = slots_.size() - 1;
  shift_ = 32 - log2_of(slots_.size());
}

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

void edge_index::place(const entry& e) {
  std::size_t i = home(e.hash);
  while (slots_[i].point != nullptr)
    i = (i + 1) & mask_;
  slots_[i] = e;
}

void edge_index::grow() {
  std::vector<entry> old(slots_.size() * 2);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  --shift_;
  for (const entry& e : old) {
    if (e.point != nullptr)
      place(e);
  }
}

void edge_index::insert(ps_point* point, std::uint32_t path) {
  if (2 * (count_ + 1) > slots_.size())
    grow();
  place(entry{point, path, edge_hash(*point, *point->next)});
  ++count_;
}

std::size_t edge_index::slot_of(const ps_point* point) const {
  std::size_t i = home(edge_hash(*point, *point->next));
  while (slots_[i].point != point)
    i = (i + 1) & mask_;
  return i;
}

std::uint32_t edge_index::path_of(const ps_point* point) const {
  return slots_[slot_of(point)].path;
}

// Backward-shift deletion: each later entry of the probe run moves into the gap unless the gap
// lies before its home slot, so that no lookup ever meets a free slot inside its run.
void edge_index::erase(const ps_point* point) {
  std::size_t gap = slot_of(point);
  for (std::size_t i = (gap + 1) & mask_; slots_[i].point != nullptr; i = (i + 1) & mask_) {
    const std::size_t h = home(slots_[i].hash);
    const bool home_after_gap = ((i - h) & mask_) < ((i - gap) & mask_);
    if (!home_after_gap) {
      slots_[gap] = slots_[i];
      gap = i;
    }
  }
  slots_[gap] = entry{};
  --count_;
}

}  // namespace tilefuse
