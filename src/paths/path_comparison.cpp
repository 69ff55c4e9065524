#include "paths/path_comparison.h"

#include <algorithm>
#include <cstdint>

#include "paths/signed_area.h"

namespace tilefuse {
namespace {

bool boxes_are_disjoint(const ps_path& a, const ps_path& b) {
  return std::max(a.x_min, b.x_min) > std::min(a.x_max, b.x_max) ||
         std::max(a.y_min, b.y_min) > std::min(a.y_max, b.y_max);
}

bool same_point(const ps_point& p, const ps_point& q) {
  return p.x == q.x && p.y == q.y;
}

int sign(__int128 value) {
  return (value > 0) - (value < 0);
}

// Along an edge that runs opposite ways the two polygons lie on different sides exactly when
// their rings turn the same way; along one that runs the same way, when they turn opposite ways.
// A ring that encloses nothing has no side, and does not stop the merge.
bool on_the_same_side(const ps_path& a, const ps_path& b, bool opposite) {
  const int sa = sign(twice_signed_area(a));
  const int sb = opposite ? sign(twice_signed_area(b)) : -sign(twice_signed_area(b));
  return sa != 0 && sb != 0 && sa != sb;
}

// The edge search proper; on no match each cursor has made whole turns and is back where it was.
void find_common_edge(ps_path& a, ps_path& b, bool& matched, bool& opposite) {
  for (std::int32_t i = 0; i < a.n_points; ++i) {
    for (std::int32_t j = 0; j < b.n_points; ++j) {
      const ps_point& p1 = *a.current;
      const ps_point& p2 = *a.current->next;
      const ps_point& q1 = *b.current;
      const ps_point& q2 = *b.current->next;
      if (same_point(p1, q1) && same_point(p2, q2)) {
        matched = true;
        return;
      }
      if (same_point(p1, q2) && same_point(p2, q1)) {
        matched = true;
        opposite = true;
        return;
      }
      b.current = b.current->next;
    }
    a.current = a.current->next;
  }
}

}  // namespace

void compare_postscript_paths(ps_path& a, ps_path& b, bool& matched, bool& opposite) {
  matched = false;
  opposite = false;
  if (boxes_are_disjoint(a, b))
    return;
  ps_point* const a_entry = a.current;
  ps_point* const b_entry = b.current;
  find_common_edge(a, b, matched, opposite);
  if (matched && on_the_same_side(a, b, opposite)) {
    matched = false;
    opposite = false;
    a.current = a_entry;
    b.current = b_entry;
  }
}

}  // namespace tilefuse
