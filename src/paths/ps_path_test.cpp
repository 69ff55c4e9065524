/*
 * Checks reverse, step_back and destroy on small rings read from PostScript text, and the keys and
 * texts of the points themselves. path_from_text leaves the cursor on the point read last, so
 * every expected ring text begins there. Each test frees its path at the end, with release or with
 * destroy and then delete, and the test of destroy compares the pool's count of live points before
 * and after.
 */
#include "paths/ps_path.h"

#include <gtest/gtest.h>

#include <string>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_text;
using testing::release;
using testing::ring_is_closed;
using testing::ring_text;

// Each point's text with its previous and next, from `current` on: "a<b>c" for point b.
std::string neighbours(const ps_path& path) {
  std::string text;
  const ps_point* p = path.current;
  // Counted by n_points, since a closed ring never reaches a null link.
  for (std::int32_t i = 0; i < path.n_points; ++i, p = p->next) {
    text += std::string(written_coordinate(p->previous->x_text)) + "<" +
            std::string(written_coordinate(p->x_text)) + ">" +
            std::string(written_coordinate(p->next->x_text)) + " ";
  }
  return text;
}

TEST(PsPath, ReverseTurnsTheRingRoundAndKeepsTheCursor) {
  ps_path* path = path_from_text("1 0 m 2 0 l 3 0 l 4 0 l\n");
  ps_point* start = path->current;
  ASSERT_EQ(ring_text(*path), "4 0, 1 0, 2 0, 3 0");
  reverse(*path);
  EXPECT_EQ(path->current, start);
  EXPECT_EQ(path->n_points, 4);
  EXPECT_TRUE(ring_is_closed(*path));
  EXPECT_EQ(ring_text(*path), "4 0, 3 0, 2 0, 1 0");
  reverse(*path);
  EXPECT_EQ(ring_text(*path), "4 0, 1 0, 2 0, 3 0");
  EXPECT_TRUE(ring_is_closed(*path));
  release(path);
}

TEST(PsPath, StepBackAfterReverseLandsOnTheFormerSuccessor) {
  ps_path* path = path_from_text("1 0 m 2 0 l 3 0 l\n");
  // From the cursor the ring reads 3, 1, 2, so this is point 1; after the reversal it is the
  // previous point, where step_back lands.
  ps_point* former_next = path->current->next;
  reverse(*path);
  step_back(*path);
  EXPECT_EQ(path->current, former_next);
  release(path);
}

// With two points each one's next and previous are the same point, and a single point links to
// itself, so swapping the links changes nothing.
TEST(PsPath, ReverseLeavesRingsOfOneAndTwoPointsAsTheyWere) {
  for (const char* text : {"1 0 m\n", "1 0 m 2 0 l\n"}) {
    ps_path* path = path_from_text(text);
    const std::string before = neighbours(*path);
    ps_point* start = path->current;
    reverse(*path);
    EXPECT_EQ(neighbours(*path), before) << text;
    EXPECT_EQ(path->current, start) << text;
    release(path);
  }
}

TEST(PsPath, DestroyReleasesEveryPointAndKeepsTheRecord) {
  const std::size_t points_before = ps_point::in_use();
  ps_path* path = path_from_text("0 0 m 4 0 l 4 3 l 0 3 l 2 9 l\n");
  ps_path other;
  // A non-null next shows that destroy leaves the queue link alone.
  path->next = &other;
  ASSERT_EQ(ps_point::in_use(), points_before + 5);
  destroy(*path);
  EXPECT_EQ(ps_point::in_use(), points_before);
  EXPECT_EQ(path->n_points, 0);
  EXPECT_EQ(path->current, nullptr);
  EXPECT_EQ(path->next, &other);
  EXPECT_EQ(path->x_min, 0);
  EXPECT_EQ(path->x_max, 4000);
  EXPECT_EQ(path->y_min, 0);
  EXPECT_EQ(path->y_max, 9000);
  destroy(*path);  // nothing left to release
  EXPECT_EQ(ps_point::in_use(), points_before);
  delete path;
}

TEST(PsPath, PointsWithEqualValuesHaveEqualKeysAndKeepTheirTexts) {
  ps_path* path = path_from_text("0.5 2 m .5 2 l\n");
  // The cursor is on the second point read, so in this ring of two its next is the first; both x
  // keys are 500.
  const ps_point& a = *path->current->next;
  const ps_point& b = *path->current;
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(written_coordinate(a.x_text).view(), "0.5");
  EXPECT_EQ(written_coordinate(b.x_text).view(), ".5");
  release(path);
}

}  // namespace
}  // namespace tilefuse
