#include "engine/edge_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tilefuse {
namespace {

constexpr std::size_t min_slots = 16;

// Edges a cell holds on average when the edges are spread evenly over the region.
constexpr std::size_t edges_per_cell = 4;

// Sized exactly rather than to a power of two: the table is the engine's largest record, and
// every page of it costs its first touch.
std::size_t slots_for(std::size_t edges) {
  return std::max(min_slots, edges + edges / 2);
}

// Steps over a length, as a fraction of 2^32 per unit of length, rounded down: an offset in
// [0, length) times the scale, shifted down by 32, is its step in [0, steps). Needs steps no more
// than half the length, or 1, so that an offset below 2^33 times the scale fits in 64 bits.
std::uint64_t scale_of(std::uint64_t steps, std::int64_t length) {
  if (steps == 1)
    return 0;
  return (steps << 32) / static_cast<std::uint64_t>(length);
}

}  // namespace

edge_index::edge_index(std::size_t edges) : slots_(slots_for(edges)), n_slots_(slots_.size()) {}

// The cells are about as wide as high, so that a cell holds the edges of a small patch of the
// plane whatever the region's shape.
edge_index::edge_index(std::size_t edges, const region& where) : edge_index(edges) {
  const std::size_t wanted = std::min<std::size_t>(edges / edges_per_cell, std::size_t{1} << 30);
  if (wanted < 2)
    return;
  x0_ = where.x_min;
  y0_ = where.y_min;
  width2_ = std::max<std::int64_t>(1, 2 * (where.x_max - where.x_min));
  height2_ = std::max<std::int64_t>(1, 2 * (where.y_max - where.y_min));
  const double cells = static_cast<double>(wanted);
  const double aspect = static_cast<double>(width2_) / static_cast<double>(height2_);
  const double columns = std::clamp(std::round(std::sqrt(cells * aspect)), 1.0, cells);
  auto at_most_half = [](std::uint64_t steps, std::int64_t length) {
    return std::clamp<std::uint64_t>(
        steps, 1, static_cast<std::uint64_t>(std::max<std::int64_t>(1, length / 2)));
  };
  columns_ = at_most_half(static_cast<std::uint64_t>(columns), width2_);
  rows_ = at_most_half(wanted / columns_, height2_);
  cells_ = columns_ * rows_;
  stretch_ = (std::uint64_t{1} << 32) / cells_;
  column_scale_ = scale_of(columns_, width2_);
  row_scale_ = scale_of(rows_, height2_);
}

// Rehashes every entry over the whole table, for good.
void edge_index::spread_out() {
  cells_ = 0;
  std::vector<entry, huge_page_allocator<entry>> old(slots_.size());
  old.swap(slots_);
  for (entry& e : old) {
    if (e.point == nullptr)
      continue;
    e.hash = edge_hash(*e.point, *e.point->next);
    std::size_t i = home(e.hash);
    while (slots_[i].point != nullptr)
      i = after(i);
    slots_[i] = e;
  }
}

void edge_index::grow() {
  std::vector<entry, huge_page_allocator<entry>> old(slots_.size() * 2);
  old.swap(slots_);
  n_slots_ = slots_.size();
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
  const std::size_t n = n_slots_;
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
