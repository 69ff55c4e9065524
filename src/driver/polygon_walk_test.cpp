#include "driver/polygon_walk.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

walk_result walk_with(const std::string& text, int workers) {
  token_list list(text);
  list.condense_null_tokens();
  const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};
  output_unit unit;
  std::ostringstream console;
  walk_result result;
  try {
    result.counts = walk_token_list(list, dt, dt, 0, unit, console, nullptr, workers);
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
      const walk_result run = walk_with(text, workers);
      EXPECT_EQ(run.stop, alone.stop);
      EXPECT_EQ(run.console, alone.console);
      EXPECT_TRUE(run.output == alone.output);
      EXPECT_EQ(run.counts.before, alone.counts.before);
      EXPECT_EQ(run.counts.after, alone.counts.after);
    }
    EXPECT_EQ(ps_path::in_use(), paths_before);
    EXPECT_EQ(ps_point::in_use(), points_before);
  }
}

}  // namespace
}  // namespace tilefuse
