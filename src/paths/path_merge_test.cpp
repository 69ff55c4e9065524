#include "paths/path_merge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "paths/path_comparison.h"
#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_text;
using testing::release;
using testing::ring_is_closed;
using testing::ring_text;

struct merge_case {
  const char* name;
  const char* a;
  const char* b;
  bool opposite;
  const char* ring;     // the joined ring from a's `current`, not cleaned
  std::int64_t box[4];  // x_min, x_max, y_min, y_max
};

// path_from_text leaves `current` on the last point, so each ring's edges are tried from there.
const merge_case cases[] = {
    {"squares side by side, drawn the same way",
     "0 0 m 1 0 l 1 1 l 0 1 l",
     "1.0 0 m 2 0 l 2 1 l 1 1 l",
     true,
     "1 1, 0 1, 0 0, 1.0 0, 2 0, 2 1",
     {0, 2000, 0, 1000}},
    {"squares side by side, drawn opposite ways: the same rectangle",
     "0 0 m 1 0 l 1 1 l 0 1 l",
     "1.0 0 m 1 1 l 2 1 l 2 0 l",
     false,
     "1 1, 0 1, 0 0, 1.0 0, 2 0, 2 1",
     {0, 2000, 0, 1000}},
    {"triangles into four points",
     "0 0 m 1 0 l 1 1 l",
     "0 0 m 1 1 l 0 1 l",
     true,
     "0 0, 1 0, 1 1, 0 1",
     {0, 1000, 0, 1000}},
};

// Compares and merges as the merge engine does: a partner whose edge runs the same way is turned
// round first.
TEST(MergePostscriptPaths, JoinsAlongTheCommonEdgeAndReleasesThePartner) {
  for (const merge_case& c : cases) {
    const std::size_t paths_before = ps_path::in_use();
    const std::size_t points_before = ps_point::in_use();
    ps_path* a = path_from_text(c.a);
    ps_path* b = path_from_text(c.b);
    const std::int32_t total = a->n_points + b->n_points;
    bool matched = false;
    bool opposite = false;
    compare_postscript_paths(*a, *b, matched, opposite);
    ASSERT_TRUE(matched) << c.name;
    EXPECT_EQ(opposite, c.opposite) << c.name;
    if (!opposite) {
      reverse(*b);
      step_back(*b);
    }
    ps_point* const p2 = a->current->next;
    merge_postscript_paths(a, b);
    EXPECT_EQ(b, nullptr) << c.name;
    EXPECT_EQ(a->current, p2) << c.name;
    EXPECT_EQ(a->n_points, total - 2) << c.name;
    EXPECT_TRUE(ring_is_closed(*a)) << c.name;
    EXPECT_EQ(ring_text(*a), c.ring) << c.name;
    EXPECT_EQ(a->x_min, c.box[0]) << c.name;
    EXPECT_EQ(a->x_max, c.box[1]) << c.name;
    EXPECT_EQ(a->y_min, c.box[2]) << c.name;
    EXPECT_EQ(a->y_max, c.box[3]) << c.name;
    EXPECT_EQ(ps_path::in_use(), paths_before + 1) << c.name;
    EXPECT_EQ(ps_point::in_use(), points_before + total - 2) << c.name;
    release(a);
  }
}

// Clean-up never shrinks a box, so either box may reach beyond its points; the union keeps that.
TEST(MergePostscriptPaths, TheBoxIsTheUnionOfBothBoxes) {
  ps_path* a = path_from_text("0 0 m 4 0 l 4 4 l 0 4 l");
  ps_path* b = path_from_text("4 0 m 9 0 l 9 4 l 4 4 l");
  a->x_min = -5000;
  b->y_max = 7000;
  bool matched = false;
  bool opposite = false;
  compare_postscript_paths(*a, *b, matched, opposite);
  ASSERT_TRUE(matched && opposite);
  merge_postscript_paths(a, b);
  EXPECT_EQ(ring_text(*a), "4 4, 0 4, 0 0, 4 0, 9 0, 9 4");
  EXPECT_EQ(a->x_min, -5000);
  EXPECT_EQ(a->x_max, 9000);
  EXPECT_EQ(a->y_min, 0);
  EXPECT_EQ(a->y_max, 7000);
  release(a);
}

}  // namespace
}  // namespace tilefuse
