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

}  // namespace
}  // namespace tilefuse
