#include "engine/v3_engine.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "param/fatal.h"
#include "paths/path_test_support.h"
#include "paths/superfluous_points.h"
#include "queues/strata.h"

namespace tilefuse {
namespace {

using testing::path_from_text;
using testing::ring_text;

// The unit square with its lower left corner at (x, y), drawn anticlockwise.
std::string square(int x, int y) {
  std::ostringstream text;
  text << x << ' ' << y << " m " << x + 1 << ' ' << y << " l " << x + 1 << ' ' << y + 1 << " l "
       << x << ' ' << y + 1 << " l";
  return text.str();
}

std::vector<std::string> row_of_squares(int n) {
  std::vector<std::string> row;
  for (int x = 0; x < n; ++x)
    row.push_back(square(x, 0));
  return row;
}

// What the console shows: the opening line, then one progress line per merger count given.
std::string progress(const std::vector<int>& counts) {
  std::ostringstream text;
  text << "  Processing \n";
  for (int n : counts)
    text << "\x1b[1A  Processing ... mergers :" << std::setw(7) << n << '\n';
  return text.str();
}

struct merged_group {
  std::vector<std::string> rings;  // after gathering, each from its `current`
  std::string console;
  std::size_t strata = 0;  // the chain's length as the engine leaves it
};

// Checks the chain as the engine must leave it: q's list empty, the links agreeing both ways,
// every path in the stratum of its point count. Returns the number of strata.
std::size_t checked_chain_length(const ps_path_queue& q) {
  EXPECT_EQ(q.head->next, nullptr);
  std::size_t strata = 0;
  const ps_path_queue* before = &q;
  for (const ps_path_queue* s = q.next_queue; s != nullptr; before = s, s = s->next_queue) {
    ++strata;
    EXPECT_EQ(s->previous_queue, before);
    std::int32_t paths = 0;
    std::int32_t points = 0;
    for (const ps_path* p = s->head->next; p != nullptr; p = p->next) {
      EXPECT_EQ(p->n_points, static_cast<std::int32_t>(strata + 2));
      EXPECT_TRUE(testing::ring_is_closed(*p));
      ++paths;
      points += p->n_points;
    }
    EXPECT_EQ(s->n_paths, paths);
    EXPECT_EQ(s->n_points, points);
  }
  return strata;
}

// The group's paths as the path queue builds them (cleaned, in file order).
void fill(ps_path_queue& q, const std::vector<std::string>& polygons) {
  init(q);
  for (const std::string& text : polygons) {
    ps_path* path = path_from_text(text);
    remove_superfluous_points_v2(*path);
    ASSERT_GE(path->n_points, 3) << text;
    add_after_last(q, path);
  }
}

// Runs a group through stratify, the engine and gather, as the driver does, and checks that no
// point or path is left behind.
merged_group merge_group(const std::vector<std::string>& polygons, std::int32_t m) {
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  merged_group result;
  {
    ps_path_queue q;
    fill(q, polygons);
    std::ostringstream console;
    stratify(q, false, console);
    v3_process(q, m, console);
    result.console = console.str();
    result.strata = checked_chain_length(q);
    gather(q, false, console);
    for (const ps_path* p = q.head->next; p != nullptr; p = p->next)
      result.rings.push_back(ring_text(*p));
    destroy(q);
  }
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
  return result;
}

struct engine_case {
  const char* name;
  std::vector<std::string> polygons;
  std::int32_t m;
  std::vector<std::string> rings;
  int mergers;
  std::vector<int> progress;
  std::size_t strata;
};

const std::string triangle_low = "0 0 m 1 0 l 1 1 l";
const std::string triangle_high = "0 0 m 1 1 l 0 1 l";

const engine_case cases[] = {
    {"three squares in a row", row_of_squares(3), 0, {"3 0, 3 1, 0 1, 0 0"}, 2, {0}, 2},
    {"a 2 by 2 block",
     {square(0, 0), square(1, 0), square(0, 1), square(1, 1)},
     0,
     {"0 0, 2 0, 2 2, 0 2"},
     3,
     {0},
     2},
    // Once the bottom row is one rectangle its top side is a single edge, which the squares above
    // meet only in part.
    {"a 3 by 3 block without its centre",
     {square(0, 0), square(1, 0), square(2, 0), square(0, 1), square(2, 1), square(0, 2),
      square(1, 2), square(2, 2)},
     0,
     {"3 0, 3 1, 0 1, 0 0", "1 3, 0 3, 0 1, 1 1", "3 3, 2 3, 2 1, 3 1", "2 3, 1 3, 1 2, 2 2"},
     4,
     {0},
     2},
    {"squares drawn opposite ways: the same rectangle",
     {square(0, 0), "1 0 m 1 1 l 2 1 l 2 0 l"},
     0,
     {"2 0, 2 1, 0 1, 0 0"},
     1,
     {0},
     2},
    // Every path waits in its stratum's unmatched queue, and every pass shows the count 0.
    {"no common edges",
     {square(0, 0), "5 5 m 6 5 l 6 6 l", square(10, 0)},
     0,
     {"6 5, 6 6, 5 5", "1 1, 0 1, 0 0, 1 0", "11 1, 10 1, 10 0, 11 0"},
     0,
     {0, 0, 0, 0},
     2},
    {"triangles into a square that moves up and is merged there",
     {triangle_low, triangle_high, square(1, 0)},
     0,
     {"0 1, 0 0, 2 0, 2 1"},
     2,
     {0},
     2},
    {"m 2 works the triangles only",
     {triangle_low, triangle_high, square(1, 0)},
     2,
     {"2 1, 1 1, 1 0, 2 0", "0 1, 0 0, 1 0, 1 1"},
     1,
     {0},
     2},
    {"m 1 acts as 3",
     {triangle_low, triangle_high, square(1, 0)},
     1,
     {"2 1, 1 1, 1 0, 2 0", "0 1, 0 0, 1 0, 1 1"},
     1,
     {0},
     2},
    {"m below 0 is no limit",
     {triangle_low, triangle_high, square(1, 0)},
     -7,
     {"0 1, 0 0, 2 0, 2 1"},
     2,
     {0},
     2},
    {"triangles alone: the stratum of squares is made at the end",
     {triangle_low, triangle_high},
     0,
     {"0 1, 0 0, 1 0, 1 1"},
     1,
     {0},
     2},
    {"m 3 leaves larger paths untouched",
     row_of_squares(3),
     3,
     {"1 1, 0 1, 0 0, 1 0", "2 1, 1 1, 1 0, 2 0", "3 1, 2 1, 2 0, 3 0"},
     0,
     {0},
     2},
    // Strata above the one being worked are never searched.
    {"m 4: the square never looks among the pentagons",
     {square(0, 0), "1 0 m 3 0 l 3 1 l 2 2 l 1 1 l"},
     4,
     {"1 1, 0 1, 0 0, 1 0", "2 2, 1 1, 1 0, 3 0, 3 1"},
     0,
     {0, 0},
     3},
    {"m 5: the pentagon finds the square",
     {square(0, 0), "1 0 m 3 0 l 3 1 l 2 2 l 1 1 l"},
     5,
     {"0 1, 0 0, 3 0, 3 1, 2 2, 1 1"},
     1,
     {0, 0},
     4},
    // Two common edges in a row: the clean-up takes the spike, and the square goes back to 4.
    {"an L and the square in its notch: the result goes back down",
     {"0 0 m 2 0 l 2 1 l 1 1 l 1 2 l 0 2 l", square(1, 1)},
     0,
     {"2 0, 2 2, 0 2, 0 0"},
     1,
     {0, 0},
     4},
    // Two polygons on the same side of their common edge overlap: they stay apart.
    {"a square and its copy drawn the other way",
     {square(0, 0), "0 0 m 0 1 l 1 1 l 1 0 l"},
     0,
     {"1 1, 0 1, 0 0, 1 0", "1 1, 1 0, 0 0, 0 1"},
     0,
     {0, 0, 0},
     2},
    {"two triangles on one base, on the same side (an arrowhead)",
     {"0 0 m 4 0 l 2 3 l", "0 0 m 4 0 l 2 1 l"},
     0,
     {"4 0, 2 3, 0 0", "4 0, 2 1, 0 0"},
     0,
     {0, 0, 0},
     1},
    // Twice the rectangle's area needs more than 64 bits; its side must still be right for it to
    // take the strips, and after taking the first.
    {"a rectangle across most of the key range takes two strips",
     {"-2100000 -2100000 m 0 -2100000 l 0 2100000 l -2100000 2100000 l",
      "0 -2100000 m 1 -2100000 l 1 2100000 l 0 2100000 l",
      "1 -2100000 m 2 -2100000 l 2 2100000 l 1 2100000 l"},
     0,
     {"2 -2100000, 2 2100000, -2100000 2100000, -2100000 -2100000"},
     2,
     {0},
     2},
    {"two triangles on opposite sides of one base",
     {"0 0 m 4 0 l 2 3 l", "0 0 m 2 -1 l 4 0 l"},
     0,
     {"2 -1, 4 0, 2 3, 0 0"},
     1,
     {0},
     2},
};

TEST(V3Process, MergesEachGroupIntoTheExpectedRingsInOrder) {
  for (const engine_case& c : cases) {
    merged_group g = merge_group(c.polygons, c.m);
    EXPECT_EQ(g.rings, c.rings) << c.name;
    EXPECT_EQ(static_cast<int>(c.polygons.size() - g.rings.size()), c.mergers) << c.name;
    EXPECT_EQ(g.console, progress(c.progress)) << c.name;
    EXPECT_EQ(g.strata, c.strata) << c.name;
  }
}

TEST(V3Process, WritesTheOpeningLineAndOverwritesItWithTheProgressLine) {
  merged_group g = merge_group(row_of_squares(3), 0);
  EXPECT_EQ(g.console, "  Processing \n\x1b[1A  Processing ... mergers :      0\n");
}

TEST(V3Process, ARowOf260SquaresShowsTheCounts0_100And200) {
  merged_group g = merge_group(row_of_squares(260), 0);
  EXPECT_EQ(g.rings, (std::vector<std::string>{"260 0, 260 1, 0 1, 0 0"}));
  EXPECT_EQ(g.console, progress({0, 100, 200}));
}

// After the 100th merger the row is put away; each later pass, with the count still at 100,
// writes the line again.
TEST(V3Process, EveryPassWritesTheLineWhileTheCountStaysAtAMultipleOf100) {
  std::vector<std::string> polygons = row_of_squares(101);
  polygons.push_back(square(200, 5));
  polygons.push_back(square(300, 5));
  merged_group g = merge_group(polygons, 0);
  EXPECT_EQ(g.rings,
            (std::vector<std::string>{"101 0, 101 1, 0 1, 0 0", "201 6, 200 6, 200 5, 201 5",
                                      "301 6, 300 6, 300 5, 301 5"}));
  EXPECT_EQ(g.console, progress({0, 100, 100, 100, 100}));
}

// A ring that encloses as much one way as the other has no side, so it is merged with its copy
// drawn the other way, and the join of two rings with every edge in common leaves nothing.
TEST(V3Process, AMergerThatCollapsesIsFatal) {
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  ps_path_queue q;
  fill(q, {"0 0 m 2 2 l 2 0 l 0 2 l", "0 0 m 0 2 l 2 0 l 2 2 l", "9 9 m 10 9 l 10 10 l"});
  std::ostringstream console;
  stratify(q, false, console);
  try {
    v3_process(q, 0, console);
    ADD_FAILURE() << "no stop";
  } catch (const fatal_error& e) {
    EXPECT_STREQ(e.what(), "tilefuse: fatal error --- collapsed path!\n");
  }
  EXPECT_EQ(console.str(), progress({0, 0}));
  gather(q, false, console);  // the chain keeps the triangle; the engine released its own
  EXPECT_EQ(q.n_paths, 1);
  destroy(q);
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
}

}  // namespace
}  // namespace tilefuse
