#include "driver/polygon_walk.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "driver/walk_in_chunks.h"
#include "param/fatal.h"

namespace tilefuse {
namespace {

token word(std::string_view text, std::int32_t kind = word_token) {
  return token{text, 0, 0, -1, kind};
}

TEST(PolygonWalk, GroupNumbersBeyond999PrintAsAsterisks) {
  std::string text;
  for (int i = 0; i < 1001; ++i)
    text += "0 0 m 1 0 l 1 1 l h f 5 5 m 6 5 l 6 6 l h f x\n";
  token_list list(text);
  list.condense_null_tokens();
  const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};
  output_unit unit;
  std::ostringstream console;
  walk_token_list(list, dt, dt, 0, unit, console);

  std::istringstream lines(console.str());
  int groups = 0;
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Group ")) {
      ++groups;
      last = line;
      if (groups == 999) {
        EXPECT_TRUE(line.starts_with("Group 999: lines      999 ...")) << line;
      }
    }
  }
  EXPECT_EQ(groups, 1001);
  EXPECT_TRUE(last.starts_with("Group ***: lines     1001 ...")) << last;
  EXPECT_TRUE(list.empty());
  // Each group is written after one space, and the word that ends each line is copied.
  EXPECT_TRUE(
      unit.buffered().starts_with(" 1 0 m\n1 1 l 0 0 l \nh f\n6 5 m\n6 6 l 5 5 l \nh f\n x\n"))
      << unit.buffered().substr(0, 80);
}

struct counted_data_case {
  const char* what;
  std::string text;
  std::string written;
};

const std::string two_squares = "0 0 m 1 0 l 1 1 l h f 5 5 m 6 5 l 6 6 l h f";
const std::string two_squares_rewritten = " 1 0 m\n1 1 l 0 0 l \nh f\n6 5 m\n6 6 l 5 5 l \nh f\n";

const counted_data_case counted_data_cases[] = {
    {"copied byte for byte after a group",
     two_squares + " <</Length 9>>stream\r\n1 1 m  \r\n\n  \nendstream  \n\n x\n",
     two_squares_rewritten + " <</Length 9>>stream\r\n1 1 m  \r\n\n  \nendstream  \n\n x\n"},
    {"polygons inside are no group", "a <<>>stream\n" + two_squares + "\nendstream\nb\n",
     "a <<>>stream\n" + two_squares + "\nendstream\nb\n"},
    {"the word stream after >>", ">>\n  stream " + two_squares + " endstream",
     ">>\n  stream " + two_squares + " endstream"},
    {"to the end when no endstream follows", "<<>>stream\n" + two_squares + "  ",
     "<<>>stream\n" + two_squares + "  "},
    {"a compound path is copied up to the stretch, not into it",
     "0 0 m 1 0 l 1 1 l 2 2 m <<>>stream\nh f " + two_squares + "\nendstream\n",
     "0 0 m 1 0 l 1 1 l 2 2 m <<>>stream\nh f " + two_squares + "\nendstream\n"},
};

TEST(PolygonWalk, CountedDataIsCopiedAsItStands) {
  for (const counted_data_case& c : counted_data_cases) {
    SCOPED_TRACE(c.what);
    token_list list(c.text);
    list.condense_null_tokens();
    const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};
    output_unit unit;
    std::ostringstream console;
    walk_token_list(list, dt, dt, 0, unit, console);
    EXPECT_EQ(unit.buffered(), c.written);
  }
}

// The walk builds each group's paths while it reads the group: the first unusable coordinate of
// the group's polygons in file order decides, one in a polygon the group does not take never
// counts, and no path or point is left over however the run ends.
TEST(PolygonWalk, BuildsTheGroupAsItReadsItAndReportsItsFirstUnusableCoordinate) {
  struct run_case {
    const char* text;
    const char* group_line;  // the console's first line, or nothing without a group
  };
  const run_case cases[] = {
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m . 0 l 3 1 l h f\n",
       "Group   1: lines        1 ... copied unchanged (unusable coordinate '.' on line 2)\n"},
      {"0 0 m 99999999 0 l 1 1 l h f\n. 0 m 3 0 l 3 1 l h f\n",
       "Group   1: lines        1 ... copied unchanged (unusable coordinate '99999999' on line "
       "1)\n"},
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m 3 0 l 3 1 l h f\n4 0 m 5 0 l -. 1 l h f\n",
       "Group   1: lines        1 ... copied unchanged (unusable coordinate '-.' on line 3)\n"},
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m 3 0 l 3 1 l h f\n. 5 m 6 5 l x\n",
       "Group   1: lines        1 ...        2 ;            6 points in       2 paths.\n"},
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m 3 0 l 3 1 l h f\n. 5 m 6 5 l 6 6 l h x\n",
       "Group   1: lines        1 ...        2 ;            6 points in       2 paths.\n"},
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m 3 0 l 3 1 l h f\n5 5 m 6 5 l 6 6 l h x\n",
       "Group   1: lines        1 ...        2 ;            6 points in       2 paths.\n"},
      {"0 0 m . 0 l 1 1 l h f x\n5 5 m 6 5 l 6 6 l h f\n", ""},
      {"0 0 m 1 0 l 1 1 l h f 5 5 m 6 5 l 6 6 l h x\n", ""},
      {"0 0 m 1 0 l 1 1 l h f 5 5 m . 5 l x\n", ""},
      {"1 setgray\n0 0 m 1 0 l 1 1 l h\nf 5 5 m 6 5 l 6 6 l h f 7 7 m 8 7 l 8 8 l h f\n",
       "Group   1: lines        2 ...        3 ;            9 points in       3 paths.\n"},
  };
  const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t paths_before = ps_path::in_use();
    const std::size_t points_before = ps_point::in_use();
    token_list list{std::string(c.text)};
    list.condense_null_tokens();
    output_unit unit;
    std::ostringstream console;
    walk_token_list(list, dt, dt, 0, unit, console);
    const std::string text = console.str();
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.group_line);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ps_path::in_use(), paths_before);
    EXPECT_EQ(ps_point::in_use(), points_before);
  }
}

// A figure of many groups that merge, with what the walk copies between them: other words,
// counted data, groups with an unusable coordinate, a long stretch of other text after a group,
// and a run long enough to be built and merged on the walk's own thread; with `collapsing`, a
// group in the middle whose merger collapses, which stops the run.
std::string many_groups(bool collapsing) {
  std::string text = "1 setgray\n";
  for (int g = 0; g < 120; ++g) {
    const std::string y = std::to_string(g);
    const std::string y1 = std::to_string(g + 1);
    for (int i = 0; i < 2 + g % 5; ++i) {
      const std::string x = std::to_string(i);
      const std::string x1 = std::to_string(i + 1);
      const std::string x0 = g % 10 == 3 && i == 1 ? "." : x;
      text += x0 + " " + y + " m " + x1 + " " + y + " l " + x1 + " " + y1 + " l " + x + " " + y1 +
              " l h f\n";
    }
    if (collapsing && g == 70)
      text += "0 0 m 2 2 l 2 0 l 0 2 l h f 0 0 m 0 2 l 2 0 l 2 2 l h f 9 9 m 10 9 l 10 10 l h f\n";
    text += g % 2 == 0 ? "x\n" : "0.5 setgray\n";
    if (g % 17 == 5)
      text += "<</Length 5>>stream\n1 1 m\nendstream\n";
    if (g == 40) {
      for (int i = 0; i < 500000; ++i)
        text += "0 0 1 rg\n";
    }
    if (g == 90) {
      for (int i = 0; i < 70000; ++i) {
        const std::string x = std::to_string(2 * i);
        const std::string x1 = std::to_string(2 * i + 1);
        text += x + " 0 m " + x1 + " 0 l " + x1 + " 1 l " + x + " 1 l h f\n";
      }
      text += "x\n";
    }
  }
  return text;
}

struct walk_result {
  std::string output;
  std::string console;
  std::string stop;
  polygon_counts counts;
};

// The output is compared whole rather than with EXPECT_EQ, whose report of a difference in MBs of
// text would drown the rest.
void expect_same_walk(const walk_result& run, const walk_result& alone) {
  EXPECT_EQ(run.stop, alone.stop);
  EXPECT_EQ(run.console, alone.console);
  EXPECT_TRUE(run.output == alone.output);
  EXPECT_EQ(run.counts.before, alone.counts.before);
  EXPECT_EQ(run.counts.after, alone.counts.after);
}

// With `run_slices`, a long run's queue is built in that many slices at most; otherwise as the
// program builds it.
walk_result walk_with(const std::string& text, int workers, bool condensed = true,
                      unsigned run_slices = 0) {
  token_list list(text);
  if (condensed)
    list.condense_null_tokens();
  const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};
  output_unit unit;
  std::ostringstream console;
  walk_result result;
  try {
    if (run_slices == 0) {
      result.counts = walk_token_list(list, dt, dt, 0, unit, console, nullptr, workers);
    } else {
      walk_threads threads = default_walk_threads();
      threads.run_slices = run_slices;
      const counted_data data(list);
      result.counts =
          walk_token_list(list, data, dt, dt, 0, unit, console, nullptr, workers, threads);
    }
  } catch (const fatal_error& e) {
    result.stop = e.what();
  }
  result.output = unit.buffered();
  result.console = console.str();
  return result;
}

// Merging groups on worker threads changes nothing that is written: the output, the console and
// the counts are those of working each group in turn on the walk's thread (no workers), and a
// stop in a group leaves the same console text before it.
TEST(PolygonWalk, WritesTheSameForAnyNumberOfMergeWorkers) {
  for (const bool collapsing : {false, true}) {
    SCOPED_TRACE(collapsing ? "a group collapses" : "every group merges");
    const std::size_t paths_before = ps_path::in_use();
    const std::size_t points_before = ps_point::in_use();
    const std::string text = many_groups(collapsing);
    const walk_result alone = walk_with(text, 0);
    if (collapsing) {
      EXPECT_EQ(alone.stop, "tilefuse: fatal error --- collapsed path!\n");
      EXPECT_NE(alone.console.find("Group  71:"), std::string::npos);
      EXPECT_EQ(alone.console.find("Group  72:"), std::string::npos);
    } else {
      EXPECT_EQ(alone.stop, "");
      EXPECT_EQ(alone.counts.before, 120 * 4 + 70000);
      EXPECT_LT(alone.counts.after, alone.counts.before - 50);
      EXPECT_NE(alone.console.find("copied unchanged"), std::string::npos);
    }
    for (int workers : {1, 3}) {
      SCOPED_TRACE(workers);
      expect_same_walk(walk_with(text, workers), alone);
    }
    EXPECT_EQ(ps_path::in_use(), paths_before);
    EXPECT_EQ(ps_point::in_use(), points_before);
  }
}

constexpr int none = 1 << 30;

// How a long run ends, and what it holds besides polygons that merge.
struct long_run_case {
  const char* name;
  std::string after;   // the text after the run's last polygon
  int unusable_at;     // the polygon with an unusable coordinate, counted from the end when < 0
  bool collapses;      // a pair of polygons near its end collapses when merged
  std::size_t groups;  // "Group" lines on the console
  bool condensed = true;
  int rows_of_250 = 248;  // of polygons, about
  // The polygons lie apart, sharing no edge, as a scatter plot's markers; with `touching`, the
  // last one lies on an edge of the first.
  bool scattered = false;
  bool touching = false;
  // Scattered polygons of 3 to 6 corners instead.
  bool many_counts = false;
};

// The first `n` corners of a hexagon in a box of 4 by 4 from (x, y): no three on a line.
std::string hexagon_part(int x, int y, int n) {
  static const int corners[6][2] = {{0, 0}, {4, 0}, {4, 2}, {3, 4}, {1, 4}, {0, 2}};
  std::string text;
  for (int k = 0; k < n; ++k) {
    text += std::to_string(x + corners[k][0]) + " " + std::to_string(y + corners[k][1]);
    text += k == 0 ? " m " : " l ";
  }
  return text;
}

// A run of well over 2 MB of squares and triangles in rows, with the layout varied at random:
// blank lines, runs of spaces, several polygons on a line.
std::string long_run(const long_run_case& c, std::mt19937& random) {
  const int polygons = c.rows_of_250 * 250 + static_cast<int>(random() % 700);
  const int unusable = c.unusable_at < 0 ? polygons + c.unusable_at : c.unusable_at;  // or none
  // A blank line in a list not condensed is a token of its own, which breaks the run.
  const char* const gaps[] = {" ", "  ", "\n", "\n\n", " \n  \n"};
  const unsigned kinds_of_gap = c.condensed ? 5 : 3;
  std::string text = "1 setgray\nx\n";
  const int spacing = c.many_counts ? 6 : c.scattered ? 3 : 1;
  for (int i = 0; i < polygons; ++i) {
    const int column = c.touching && i + 1 == polygons ? 1 : spacing * (i % 250);
    const int row = c.touching && i + 1 == polygons ? 0 : spacing * (i / 250);
    const std::string x = std::to_string(column);
    const std::string x1 = std::to_string(column + 1);
    const std::string y = std::to_string(row);
    const std::string y1 = std::to_string(row + 1);
    const std::string x0 = i == unusable ? "." : x;
    if (c.collapses && i == polygons - 40)
      text += "0 0 m 2 2 l 2 0 l 0 2 l h f 0 0 m 0 2 l 2 0 l 2 2 l h f\n";
    if (c.many_counts) {
      text += hexagon_part(column, row, 3 + static_cast<int>(random() % 4));
    } else {
      text += x0 + " " + y + " m " + x1 + " " + y + " l " + x1 + " " + y1 + " l ";
      if (random() % 3 != 0)
        text += x + " " + y1 + " l ";
    }
    text += "h f";
    text += random() % 4 == 0 ? gaps[random() % kinds_of_gap] : "\n";
  }
  return text + c.after;
}

// A run too long to be handed to a worker is built on the walk's thread once it is long, from
// the polygons read so far and then token by token, or, read whole first, in slices on several
// threads; it is built, reported, copied or stopped as it is where every run is built as it is
// read (no workers), however it ends.
TEST(PolygonWalk, BuildsALongRunOnTheWalksThreadAsWithoutWorkers) {
  const std::string group = "0 0 m 1 0 l 1 1 l h f 1 0 m 2 0 l 2 1 l h f\n";
  const long_run_case cases[] = {
      {"broken by a word", "x\n" + group, none, false, 2},
      {"broken by counted data", "<</Length 5>>stream\n1 1 m\nendstream\n" + group, none, false, 2},
      {"ends in a polygon left open", "7 7 m 8 7 l", none, false, 1},
      {"open polygon then a word", "7 7 m . 7 l 8 8 l h x\n" + group, none, false, 2},
      {"unusable early", "x\n", 7, false, 1},
      {"unusable late", "x\n", -3, false, 1},
      {"unusable in the last polygon", "", -1, false, 1},
      {"collapses", "x\n" + group, none, true, 1},
      {"not condensed", "x\n" + group, none, false, 2, false},
      {"not condensed, unusable late", "x\n", -300, false, 1, false},
      {"long enough to be read ahead in stretches", "x\n" + group, none, false, 2, true, 520},
      {"read ahead, unusable late", "", -5000, false, 1, true, 520},
      {"scattered", "x\n" + group, none, false, 2, true, 248, true},
      {"scattered, not condensed", "x\n" + group, none, false, 2, false, 248, true},
      {"scattered, unusable late", "", -3, false, 1, true, 248, true},
      {"scattered but the last on the first", "", none, false, 1, true, 248, true, true},
      {"scattered, of many corner counts", "x\n" + group, none, false, 2, true, 200, true, false,
       true},
  };
  std::mt19937 random(20261219);
  for (const long_run_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t paths_before = ps_path::in_use();
    const std::size_t points_before = ps_point::in_use();
    const std::string text = long_run(c, random);
    const walk_result alone = walk_with(text, 0, c.condensed);
    const bool unusable = c.unusable_at != none;
    EXPECT_EQ(alone.console.find("copied unchanged") != std::string::npos, unusable);
    EXPECT_EQ(alone.stop != "", c.collapses);
    ASSERT_GT(text.size(), run_read_here_bytes + run_read_here_bytes / 10);
    std::size_t groups = 0;
    for (std::size_t at = alone.console.find("Group "); at != std::string::npos;
         at = alone.console.find("Group ", at + 1))
      ++groups;
    EXPECT_EQ(groups, c.groups);  // the long run is one group
    expect_same_walk(walk_with(text, 3, c.condensed), alone);
    for (const unsigned slices : {1u, 2u, 7u}) {
      SCOPED_TRACE(slices);
      expect_same_walk(walk_with(text, 3, c.condensed, slices), alone);
    }
    EXPECT_EQ(ps_path::in_use(), paths_before);
    EXPECT_EQ(ps_point::in_use(), points_before);
  }
}

}  // namespace
}  // namespace tilefuse
