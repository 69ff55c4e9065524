/*
 * Checks the recogniser against a table of token sequences. Each case builds its drawing words and
 * a token list from plain strings, then feeds a fresh recogniser until a token breaks the run or
 * the input ends. The position of the last completing token, the position of the break, the
 * polygon count, the final state and the compound answer must all match the table.
 */
#include "driver/polygon_recogniser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/token_list.h"

namespace tilefuse {
namespace {

// The drawing words from "M L E1 E2 ...", separated by single spaces; a "?" after the last one
// makes it an optional end token.
drawing_tokens words(std::string_view text) {
  std::vector<token> w;
  while (!text.empty()) {
    // Without a further space, find gives npos, which min turns into the length of the rest, so
    // the last word is taken whole.
    std::size_t n = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, n);
    std::int32_t kind = word_token;
    if (word.ends_with('?')) {
      // The mark goes, so "f?" gives the text "f" and only the kind tells it from a plain word.
      word.remove_suffix(1);
      kind = optional_end_token;
    }
    w.push_back(token{word, 0, 0, -1, kind});
    // Drops the word and its space. The last word has no space after it, so n + 1 would pass the
    // end and is capped.
    text.remove_prefix(std::min(n + 1, text.size()));
  }
  // The text needs at least three words. With exactly three, as in "m l h", the further end words
  // are empty and h alone completes a polygon.
  return drawing_tokens{w[0], w[1], w[2], std::vector<token>(w.begin() + 3, w.end())};
}

struct recogniser_case {
  const char* name;
  const char* words;
  const char* input;
  std::int32_t polygons;
  // Indices count from 0: in the first case the polygons take tokens 0 to 10 and 11 to 21, and
  // showpage breaks at 22.
  int last_fill;  // index of the token that completed the last polygon; -1: none
  int break_at;   // index of the token that broke the run; -1: the input ended
  // A token that breaks the run leaves the state at what was expected in its place.
  scan_mode state;
  bool compound;  // the polygon broken off goes on as a compound path
};

const recogniser_case cases[] = {
    {"two polygons then another word", "m l h f",
     "0 0 m 1 0 l 1 1 l h f 1 0 m 2 0 l 2 1 l h f showpage", 2, 21, 22, scan_mode::first_x, false},
    {"polygons of one point", "m l h f", "0 0 m h f 5 5 m h f", 2, 9, -1, scan_mode::first_x,
     false},
    {"a colour change between polygons", "m l h f", "0 0 m 1 0 l 1 1 l h f 0.5 setgray 3 0 m", 1,
     10, 12, scan_mode::first_y, false},
    {"two movetos in a row", "m l h f", "0 0 m 5 5 m 6 5 l", 0, -1, 5, scan_mode::lineto, false},
    {"a lineto where the moveto belongs", "m l h f", "0 0 l", 0, -1, 2, scan_mode::moveto, false},
    {"a word where the x belongs", "m l h f", "x 0 0 m", 0, -1, 0, scan_mode::first_x, false},
    {"a word where a point belongs", "m l h f", "0 0 m 1 0 l 1 1 l showpage", 0, -1, 9,
     scan_mode::after_point, false},
    {"a second subpath after the first end word", "m l h f", "0 0 m 1 0 l 1 1 l h 2 2 m 3 2 l h f",
     0, -1, 10, scan_mode::last_end_word, true},
    {"a moveto inside a polygon", "m l h f", "0 0 m 1 0 l 5 5 m", 0, -1, 8, scan_mode::lineto,
     true},
    {"a complete polygon leaves no lineto behind", "m l h f", "0 0 m 1 0 l h f 2 2 m 3 3 m", 1, 7,
     13, scan_mode::lineto, false},
    {"the input ends inside a polygon", "m l h f", "0 0 m 1 0 l h f 1 1 m 2", 1, 7, -1,
     scan_mode::point_y, false},
    {"empty input", "m l h f", "", 0, -1, -1, scan_mode::first_x, false},
    {"one end word", "m l h", "0 0 m 1 0 l h 1 1 m 2 2 l h", 2, 13, -1, scan_mode::first_x, false},
    {"three end words", "m l h s f", "0 0 m 1 0 l h s f 1 1 m 2 1 l h s f", 2, 17, -1,
     scan_mode::first_x, false},
    {"a further end word left out", "m l h s f", "0 0 m 1 0 l h f", 0, -1, 7,
     scan_mode::further_end_word, false},
    // The optional "f" is matched by text by the word "f"; a polygon without it is not complete.
    {"an optional last end word", "m l h f?", "0 0 m 1 0 l 1 1 l h f 4 0 m 5 0 l 5 1 l h 7 0 m", 1,
     10, 21, scan_mode::last_end_word, true},
};

TEST(PolygonRecogniser, ReadsRunsOfPolygons) {
  for (const recogniser_case& c : cases) {
    SCOPED_TRACE(c.name);
    const drawing_tokens dt = words(c.words);
    token_list list{std::string(c.input)};
    list.condense_null_tokens();
    polygon_recogniser recogniser(dt);
    int last_fill = -1;
    int break_at = -1;
    bool compound = false;
    token_position at = list.front();
    token t;
    // The break statements below leave only the switch; setting break_at is what ends the loop, so
    // no token is fed after a break.
    for (int i = 0; break_at < 0 && list.next_token(at, t); ++i) {
      switch (recogniser.accept(t)) {
        case recognised::goes_on:
          break;
        case recognised::completes_polygon:
          last_fill = i;
          break;
        case recognised::breaks:
          break_at = i;
          // Asked with the token that broke the run. If the input ends first, compound stays
          // false.
          compound = recogniser.goes_on_as_compound_path(t);
          break;
      }
    }
    EXPECT_EQ(recogniser.polygons(), c.polygons);
    EXPECT_EQ(last_fill, c.last_fill);
    EXPECT_EQ(break_at, c.break_at);
    EXPECT_EQ(recogniser.state(), c.state);
    EXPECT_EQ(compound, c.compound);
  }
}

}  // namespace
}  // namespace tilefuse
