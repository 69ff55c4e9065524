// Dropping the points that add nothing to a polygon's outline.
#pragma once

#include <cstdint>

#include "paths/ps_path.h"

namespace tilefuse {

// Drops every point that coincides with a neighbour or lies on the straight line through its two
// neighbours (which includes the tip of a spike). One pass from `current` round to the point
// before it; after a removal the walk steps back and tests the preceding point again.
//
// `current` ends on the first point that passes the test once the walk has come round, which is
// the point before the entry `current` when nothing near the end was removed; output starts
// there. A ring that lies on one line, and any ring of one or two points, loses every point
// (n_points 0, `current` null). The box and `next` are left alone. Needs a non-null `current`.
void remove_superfluous_points_v2(ps_path& path);

// The same walk, calling before_removal(p, c) before the point c after p is released and p's
// `next` moves past it.
template <typename BeforeRemoval>
void remove_superfluous_points(ps_path& path, BeforeRemoval&& before_removal);

// c, between p and n, coincides with one of them or lies on the line through them. Inline: the
// merge engine tests every point of every joined ring. Differences of 32-bit keys need 33 bits, so
// their products need up to 66: the collinearity test runs in 128 bits to stay exact.
inline bool is_superfluous(const ps_point& p, const ps_point& c, const ps_point& n) {
  auto same = [](const ps_point& a, const ps_point& b) { return a.x == b.x && a.y == b.y; };
  if (same(p, n) || same(c, n) || same(p, c))
    return true;
  const std::int64_t ax = std::int64_t{c.x} - p.x;
  const std::int64_t ay = std::int64_t{c.y} - p.y;
  const std::int64_t bx = std::int64_t{n.x} - c.x;
  const std::int64_t by = std::int64_t{n.y} - c.y;
  if (ax == 0)
    return bx == 0;
  return static_cast<__int128>(ay) * bx == static_cast<__int128>(by) * ax;
}

// The cursor is kept in a local between removals: a store to path.current could alias a point's
// links, so the walk would load every link again.
template <typename BeforeRemoval>
void remove_superfluous_points(ps_path& path, BeforeRemoval&& before_removal) {
  ps_point* current = path.current;
  ps_point* stop = current->previous;
  bool reached = false;
  for (;;) {
    ps_point* c = current;
    ps_point* p = c->previous;
    ps_point* n = c->next;
    if (is_superfluous(*p, *c, *n)) {
      path.current = c;
      before_removal(p, c);
      p->next = n;
      n->previous = p;
      current = p;
      if (current == stop)
        stop = stop->previous;
      if (c == stop)
        stop = nullptr;  // the walk has come round already; keep no pointer to a released point
      delete c;
      if (--path.n_points == 0) {
        path.current = nullptr;
        return;
      }
    } else {
      if (reached) {
        path.current = current;
        return;
      }
      current = n;
    }
    if (current == stop)
      reached = true;
  }
}

}  // namespace tilefuse
