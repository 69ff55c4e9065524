/*
 * Checks the exact text that output() writes for a path: line breaks, end words, long words and
 * where `current` ends up. Paths are built from text, written to a fresh output unit, and compared
 * with what the unit has buffered.
 */
#include "paths/path_output.h"

#include <gtest/gtest.h>

#include <string>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_text;
using testing::release;

// output() reads only a token's text, so the kind and the other fields do not affect what is
// written.
token word(std::string_view text, std::int32_t kind = word_token) {
  return token{text, 0, 0, -1, kind};
}

drawing_tokens mle() {
  return drawing_tokens{word("M"), word("L"), word("E"), {}};
}

// A path whose `current` is the first of the given points, as the output reads it.
ps_path* path_starting_at_first(const std::string& points) {
  ps_path* path = path_from_text(points);
  // path_from_text leaves `current` on the last point, so one step reaches the first.
  path->current = path->current->next;
  return path;
}

struct layout_case {
  const char* points;
  int per_line;
  const char* text;
};

TEST(PathOutput, WritesMovetoLinetoLinesAndEndWords) {
  // The first point takes the moveto, so 6 points make 5 linetos and exactly fill a line, while 7
  // leave one on a short line ending in a blank. A single point has no lineto and no empty line.
  const layout_case cases[] = {
      {"10 20 30 20 30 40", 5, "10 20 M\n30 20 L 30 40 L \nE\n"},
      {"0 0 1 0 2 0 3 0 4 0 5 0", 5, "0 0 M\n1 0 L 2 0 L 3 0 L 4 0 L 5 0 L\nE\n"},
      {"0 0 1 0 2 0 3 0 4 0 5 0 6 0", 5, "0 0 M\n1 0 L 2 0 L 3 0 L 4 0 L 5 0 L\n6 0 L \nE\n"},
      {"0 0 1 0 2 0", 1, "0 0 M\n1 0 L\n2 0 L\nE\n"},
      {"0 0 1 0 2 0 3 0 4 0", 2, "0 0 M\n1 0 L 2 0 L\n3 0 L 4 0 L\nE\n"},
      {"7 8", 5, "7 8 M\nE\n"},
      {"10.000000 -1234.5678 1 1", 5, "10.00000 -1234.56 M\n1 1 L \nE\n"},
  };
  for (const layout_case& c : cases) {
    ps_path* path = path_starting_at_first(c.points);
    output_unit unit;
    unit.put("x ");  // the path continues the line the unit stands on
    output(*path, mle(), unit, c.per_line);
    EXPECT_EQ(unit.buffered(), std::string("x ") + c.text)
        << c.points << " per line " << c.per_line;
    release(path);
  }
}

TEST(PathOutput, WritesEveryEndWordOnOneLineTheOptionalOneToo) {
  ps_path* path = path_starting_at_first("0 0 1 0 1 1");
  drawing_tokens dt{word("M"), word("L"), word("E1"), {word("E2"), word("E3", optional_end_token)}};
  output_unit unit;
  output(*path, dt, unit);
  EXPECT_EQ(unit.buffered(), "0 0 M\n1 0 L 1 1 L \nE1 E2 E3\n");
  release(path);
}

TEST(PathOutput, TextsLongerThanTheWritersBlockComeOutWhole) {
  // 3000 points of up to 17 characters each, and words far longer than any block of text.
  std::string points;
  std::string expected;
  const std::string long_word(10000, 'W');
  for (int i = 0; i < 3000; ++i) {
    // At most 6 characters for x and 5 for y, so no coordinate is cut to 8 and the expected text
    // can use them whole.
    const std::string x = std::to_string(i * 7 % 1000) + "." + std::to_string(i % 97);
    const std::string y = std::to_string(-i);
    points += x + " " + y + " ";
    expected += x + " " + y + " " + (i == 0 ? "M\n" : long_word + (i % 5 == 0 ? "\n" : " "));
  }
  // The 2999 linetos leave 4 on the last line, which therefore still needs its line end.
  expected += '\n';
  expected += long_word;
  expected += " E\n";
  ps_path* path = path_starting_at_first(points);
  output_unit unit;
  output(*path, drawing_tokens{word("M"), word(long_word), word(long_word), {word("E")}}, unit);
  EXPECT_EQ(unit.buffered(), expected);
  release(path);
}

TEST(PathOutput, StartsAtCurrentAndLeavesItOnTheLastPointWritten) {
  ps_path* path = path_from_text("0 0 m 1 0 l 1 1 l 0 1 l h\n");  // current on 0 1
  ps_point* start = path->current;
  output_unit unit;
  output(*path, mle(), unit);
  EXPECT_EQ(unit.buffered(), "0 1 M\n0 0 L 1 0 L 1 1 L \nE\n");
  // Three linetos move `current` three steps round the four points, from 0 1 to 1 1.
  EXPECT_EQ(path->current, start->previous);
  EXPECT_EQ(path->n_points, 4);
  release(path);
}

}  // namespace
}  // namespace tilefuse
