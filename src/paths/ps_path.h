// A polygon as a closed, doubly linked ring of points with a cursor and a bounding box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paths/pool.h"
#include "paths/ps_point.h"

namespace tilefuse {

// Ring invariant: the n_points points form one closed ring in drawing order; following `next`
// from `current` visits each once and comes back after n_points steps. `current` is null exactly
// when the path holds no points. The path owns its points; the record itself belongs to whoever
// holds it (a queue, or the merge engine while it works on it).
//
// The bounding box is set when the path is built and only ever widened (by merging), so it always
// contains the points but may be larger than their true box.
// Paths come from a pool, like their points; the box is of point keys, narrow as they are.
struct ps_path : pooled<ps_path> {
  std::int32_t x_min = 0;
  std::int32_t x_max = 0;
  std::int32_t y_min = 0;
  std::int32_t y_max = 0;
  ps_point* current = nullptr;
  ps_path* next = nullptr;  // the following path of a queue; null when in none
  std::int32_t n_points = 0;
  // Which polygon of its group the path was read from, as long as it has merged with none; -1
  // once it has, and for paths whose source does not matter.
  std::int32_t source = -1;
};

// Moves `current` to its previous point. Needs a non-null `current`.
void step_back(ps_path& path);

// Reverses the ring's direction; `current`, n_points and the box stay.
void reverse(ps_path& path);

// Releases every point; n_points becomes 0 and `current` null. The record, its `next` and its box
// are left alone. A path without points is left as it is.
void destroy(ps_path& path);

}  // namespace tilefuse
