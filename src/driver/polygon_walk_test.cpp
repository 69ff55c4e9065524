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

}  // namespace
}  // namespace tilefuse
