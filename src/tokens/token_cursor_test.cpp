#include "tokens/token_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/cursor_test_support.h"
#include "tokens/token_list.h"

namespace tilefuse {
namespace {

using testing::expect_same_step;
using testing::read_step;

// The cursor reads every token as read_token does, from the start and from later tokens, in
// random texts of runs of spaces, line ends (plain and with carriage returns), lone carriage
// returns, braces, numbers and words (and texts near the number rule's edges), with texts and
// spaces that cross the 64-byte windows.
TEST(TokenCursor, ReadsEveryTokenAsReadTokenDoes) {
  std::mt19937_64 random(20261218);
  std::int64_t tokens = 0;
  for (int round = 0; round < 10000; ++round) {
    const std::string text = testing::random_token_text(random);
    const bool condensed = round % 2 == 1;
    token_list list(text, 3);
    if (condensed)
      list.condense_null_tokens();
    const std::vector<read_step> expected = testing::read_steps(list);
    token t;
    tokens += static_cast<std::int64_t>(expected.size());
    for (std::size_t first = 0; first <= expected.size(); first += 1 + random() % 5) {
      token_cursor cursor(list, first == 0 ? list.front() : expected[first - 1].after);
      for (std::size_t i = first; i < expected.size(); ++i) {
        ASSERT_TRUE(cursor.next(t)) << text;
        expect_same_step({t, cursor.position()}, expected[i], text);
      }
      ASSERT_FALSE(cursor.next(t)) << text;
    }
  }
  EXPECT_GT(tokens, 100000);
}

}  // namespace
}  // namespace tilefuse
