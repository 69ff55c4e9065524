#include "tokens/text_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tokens/cursor_test_support.h"
#include "tokens/token_list.h"

namespace tilefuse {
namespace {

using testing::expect_same_step;
using testing::read_step;

// The cursor reads every token's kind and text as read_token does, and whatever else is asked of
// a token, in any order and for any of them, is what read_token gives too: in the random texts
// of the cursor tests, from the start and from later tokens, condensed or not.
TEST(TextCursor, ReadsEveryTokenAsReadTokenDoes) {
  std::mt19937_64 random(20261219);
  std::int64_t tokens = 0;
  for (int round = 0; round < 10000; ++round) {
    const std::string text = testing::random_token_text(random);
    const bool condensed = round % 2 == 1;
    token_list list(text, 3);
    if (condensed)
      list.condense_null_tokens();
    const std::vector<read_step> expected = testing::read_steps(list);
    tokens += static_cast<std::int64_t>(expected.size());
    for (std::size_t first = 0; first <= expected.size(); first += 1 + random() % 5) {
      text_cursor cursor(list, first == 0 ? list.front() : expected[first - 1].after);
      for (std::size_t i = first; i < expected.size(); ++i) {
        token t;
        ASSERT_TRUE(cursor.next(t)) << text;
        ASSERT_EQ(t.kind, expected[i].t.kind) << text;
        ASSERT_EQ(t.text.data(), expected[i].t.text.data()) << text;
        ASSERT_EQ(t.text.size(), expected[i].t.text.size()) << text;
        switch (random() % 4) {
          case 0:  // nothing more of this token
            break;
          case 1:
            ASSERT_EQ(cursor.line_number(), expected[i].t.line_number) << text;
            break;
          case 2:  // the position first, and the line before it after it
            ASSERT_EQ(cursor.position().offset, expected[i].after.offset) << text;
            cursor.complete(t);
            expect_same_step({t, cursor.position()}, expected[i], text);
            break;
          case 3:
            cursor.complete(t);
            expect_same_step({t, cursor.position()}, expected[i], text);
            break;
        }
      }
      token t;
      ASSERT_FALSE(cursor.next(t)) << text;
      const token_position end = expected.empty() ? list.front() : expected.back().after;
      ASSERT_EQ(cursor.position().offset, end.offset) << text;
      ASSERT_EQ(cursor.position().line_number, end.line_number) << text;
    }
  }
  EXPECT_GT(tokens, 100000);
}

}  // namespace
}  // namespace tilefuse
