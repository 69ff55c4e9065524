#include "driver/polygon_walk.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

}  // namespace
}  // namespace tilefuse
