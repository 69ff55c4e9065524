/*
 * Splices two rings into one by dropping a point from each and cross-linking the loose ends.
 */
#include "paths/path_merge.h"

#include <algorithm>

namespace tilefuse {

void merge_postscript_paths(ps_path*& a, ps_path*& b) {
  // The neighbours are read first, since P1 and Q1 are about to be deleted.
  ps_point* const p1 = a->current;
  ps_point* const p2 = p1->next;
  ps_point* const before_p1 = p1->previous;
  ps_point* const q1 = b->current;
  ps_point* const q2 = q1->next;
  ps_point* const before_q1 = q1->previous;

  delete p1;
  delete q1;
  a->current = nullptr;
  b->current = nullptr;

  before_p1->next = q2;
  q2->previous = before_p1;
  before_q1->next = p2;
  p2->previous = before_q1;

  // Two squares of 4 points give 3 + 3 = 6.
  a->n_points = (a->n_points - 1) + (b->n_points - 1);
  a->current = p2;
  a->source = -1;
  a->x_min = std::min(a->x_min, b->x_min);
  a->y_min = std::min(a->y_min, b->y_min);
  a->x_max = std::max(a->x_max, b->x_max);
  a->y_max = std::max(a->y_max, b->y_max);

  delete b;
  b = nullptr;
}

}  // namespace tilefuse
