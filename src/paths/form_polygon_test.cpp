#include "paths/form_polygon.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tilefuse {
namespace {

// Whether the tokens from `at` repeat [from, to), compared token by token.
bool repeats_token_by_token(const token_list& list, token_position& at, token_position from,
                            token_position to, std::int32_t& last_line) {
  token expected;
  token t;
  token_position here = at;
  while (from < to && list.next_token(from, expected)) {
    if (!list.next_token(here, t) || tok_neq_tok(t, expected))
      return false;
    last_line = t.line_number;
  }
  at = here;
  return true;
}

// A stretch of tokens, then a copy of it written alike to the byte, with other blanks, or with a
// token changed, and blanks and tokens after each: whether the copy repeats the stretch, where it
// ends and the line of its last token are found as reading the tokens finds them.
TEST(FormPolygon, RepeatsAStretchAsItsTokensDo) {
  const std::vector<std::string> words = {"gsave", "1", "-2.5", "fill", "{", "}"};
  const std::vector<std::string> blanks = {" ", "  ", "\n", "\n\n", "\r\n", " \n \n"};
  std::mt19937 random(11);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 4000; ++round) {
    // Read from after "start", the stretch ends where its last token does.
    std::string stretch = " ";
    for (int i = 1 + static_cast<int>(random() % 6); i > 0; --i)
      stretch.append(pick(words)).append(i > 1 ? pick(blanks) : "");
    if (random() % 2 == 0)
      stretch.append("\n");
    std::string copy = stretch;
    if (round % 3 == 1) {
      const std::size_t place = 1 + random() % copy.size();
      copy.insert(place, 1, random() % 2 ? ' ' : '\n');
    }
    if (round % 5 == 2)
      copy[1 + random() % (copy.size() - 1)] = 'x';
    std::string text = "start";
    text.append(stretch).append(copy);
    for (int i = static_cast<int>(random() % 3); i > 0; --i)
      text.append(pick(blanks)).append(pick(words));
    token_list list(text);
    if (round % 2 == 0)
      list.condense_null_tokens();
    token_position from = list.front();
    token t;
    list.next_token(from, t);
    token_position to = from;
    while (to.offset < 5 + stretch.size() && list.next_token(to, t)) {
    }
    if (to.offset != 5 + stretch.size())
      continue;  // its last blank lines taken into the copy
    token_position expected_at = to;
    token_position found_at = to;
    std::int32_t expected_line = 0;
    std::int32_t found_line = 0;
    const bool expected = repeats_token_by_token(list, expected_at, from, to, expected_line);
    const bool found = repeats(list, found_at, from, to, found_line);
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_EQ(found, expected);
    if (found) {
      EXPECT_EQ(found_at.offset, expected_at.offset);
      EXPECT_EQ(found_at.line_number, expected_at.line_number);
      EXPECT_EQ(found_line, expected_line);
    }
  }
}

// A copy whose bytes begin as the stretch's do but whose last token runs on is no repeat; one
// whose last byte is a token of its own is.
TEST(FormPolygon, RepeatsNoStretchWhoseLastTokenRunsOnInTheCopy) {
  struct repeat_case {
    std::string stretch;
    std::string copy;
    bool repeated;
  };
  const std::vector<repeat_case> cases = {
      {" 1", " 1x", false},
      {" gsave fill", " gsave fillx", false},
      {" 1 -2.5", " 1 -2.55 fill", false},
      {" 1 {", " 1 {x", true},
      {" fill }", " fill }}", true},
      {" 1 fill", " 1 fill 2", true},
  };
  for (const repeat_case& c : cases) {
    SCOPED_TRACE(c.stretch + " |" + c.copy);
    token_list list("start" + c.stretch + c.copy);
    token_position from = list.front();
    token t;
    list.next_token(from, t);
    token_position to = from;
    while (to.offset < 5 + c.stretch.size() && list.next_token(to, t)) {
    }
    ASSERT_EQ(to.offset, 5 + c.stretch.size());
    token_position at = to;
    std::int32_t last_line = 0;
    EXPECT_EQ(repeats(list, at, from, to, last_line), c.repeated);
    if (c.repeated) {
      EXPECT_EQ(at.offset, 5 + 2 * c.stretch.size());
    }
  }
}

}  // namespace
}  // namespace tilefuse
