#include "paths/path_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_keys;
using testing::release;

using keys = std::vector<std::pair<std::int32_t, std::int32_t>>;
using key = std::pair<std::int32_t, std::int32_t>;

key at(const ps_point* p) {
  return {p->x, p->y};
}

// A ring of the keys with the box of its points, as the path builder sets it.
ps_path* boxed_path(const keys& ring) {
  ps_path* path = path_from_keys(ring);
  path->x_min = path->x_max = ring.front().first;
  path->y_min = path->y_max = ring.front().second;
  for (auto [x, y] : ring) {
    path->x_min = std::min<std::int64_t>(path->x_min, x);
    path->x_max = std::max<std::int64_t>(path->x_max, x);
    path->y_min = std::min<std::int64_t>(path->y_min, y);
    path->y_max = std::max<std::int64_t>(path->y_max, y);
  }
  return path;
}

// Rings are given from the point after `current` on: path_from_keys leaves `current` on the
// last key listed, so each ring's edges are tried from that last point.
struct compare_case {
  const char* name;
  keys a;
  keys b;
  bool matched;
  bool opposite;
  key a_at;  // where the cursors rest on a match (no match: where they were)
  key b_at;
};

const keys unit_square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

const compare_case cases[] = {
    {"disjoint boxes", unit_square, {{5, 5}, {6, 5}, {6, 6}}, false, false, {}, {}},
    {"squares side by side, drawn the same way: the common side runs opposite ways",
     unit_square,
     {{1, 0}, {2, 0}, {2, 1}, {1, 1}},
     true,
     true,
     {1, 0},
     {1, 1}},
    {"squares side by side, drawn opposite ways: the common side runs the same way",
     unit_square,
     {{1, 0}, {1, 1}, {2, 1}, {2, 0}},
     true,
     false,
     {1, 0},
     {1, 0}},
    {"boxes that only touch along a line are still compared",
     unit_square,
     {{0, 1}, {1, 1}, {1, 2}, {0, 2}},
     true,
     true,
     {1, 1},
     {0, 1}},
    {"boxes that touch at a corner share no edge",
     unit_square,
     {{1, 1}, {2, 1}, {2, 2}},
     false,
     false,
     {},
     {}},
    {"triangles sharing a diagonal",
     {{0, 0}, {1, 0}, {1, 1}},
     {{0, 0}, {1, 1}, {0, 1}},
     true,
     true,
     {1, 1},
     {0, 0}},
    {"a side along part of the other's side, one end in common",
     {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
     {{2, 0}, {3, 0}, {3, 1}, {2, 1}},
     false,
     false,
     {},
     {}},
    {"a side along part of the other's side, no end in common",
     {{0, 0}, {3, 0}, {3, 3}, {0, 3}},
     {{3, 1}, {4, 1}, {4, 2}, {3, 2}},
     false,
     false,
     {},
     {}},
    // Two common edges, (0,0)-(1,0) and (1,0)-(2,0): a's order decides which is reported.
    {"of two common edges the first from a's cursor: the left one",
     {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}},
     {{1, 0}, {0, 0}, {1, -1}, {2, 0}},
     true,
     true,
     {0, 0},
     {1, 0}},
    {"of two common edges the first from a's cursor: the right one",
     {{2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 0}},
     {{1, 0}, {0, 0}, {1, -1}, {2, 0}},
     true,
     true,
     {1, 0},
     {2, 0}},
    // Same side of the common edge: the pair overlaps, and is no match.
    {"two triangles on one base, on the same side",
     {{0, 0}, {4, 0}, {2, 3}},
     {{0, 0}, {4, 0}, {2, 1}},
     false,
     false,
     {},
     {}},
    {"on the same side, the second drawn the other way",
     {{0, 0}, {4, 0}, {2, 3}},
     {{0, 0}, {2, 1}, {4, 0}},
     false,
     false,
     {},
     {}},
    {"a square and its copy drawn the other way",
     unit_square,
     {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
     false,
     false,
     {},
     {}},
    {"a square and its copy drawn the same way", unit_square, unit_square, false, false, {}, {}},
    {"triangles on opposite sides of one base",
     {{0, 0}, {4, 0}, {2, 3}},
     {{0, 0}, {2, -1}, {4, 0}},
     true,
     true,
     {0, 0},
     {4, 0}},
    // A ring that encloses nothing has no side: the rule lets the pair through.
    {"a figure eight and its copy drawn the other way",
     {{0, 0}, {2, 2}, {2, 0}, {0, 2}},
     {{0, 0}, {0, 2}, {2, 0}, {2, 2}},
     true,
     true,
     {0, 2},
     {0, 0}},
};

TEST(ComparePostscriptPaths, FindsTheFirstCommonEdgeAndLeavesTheCursorsOnIt) {
  for (const compare_case& c : cases) {
    ps_path* a = boxed_path(c.a);
    ps_path* b = boxed_path(c.b);
    ps_point* const a_entry = a->current;
    ps_point* const b_entry = b->current;
    bool matched = !c.matched;
    bool opposite = !c.opposite;
    compare_postscript_paths(*a, *b, matched, opposite);
    EXPECT_EQ(matched, c.matched) << c.name;
    EXPECT_EQ(opposite, c.opposite) << c.name;
    if (c.matched) {
      EXPECT_EQ(at(a->current), c.a_at) << c.name;
      EXPECT_EQ(at(b->current), c.b_at) << c.name;
    } else {
      EXPECT_EQ(a->current, a_entry) << c.name;
      EXPECT_EQ(b->current, b_entry) << c.name;
    }
    release(a);
    release(b);
  }
}

}  // namespace
}  // namespace tilefuse
