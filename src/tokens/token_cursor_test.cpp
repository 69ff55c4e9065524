#include "tokens/token_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/token_list.h"

namespace tilefuse {
namespace {

struct read_step {
  token t;
  token_position after;
};

void expect_same_step(const read_step& a, const read_step& b, std::string_view text) {
  ASSERT_EQ(a.t.kind, b.t.kind) << text;
  ASSERT_EQ(a.t.text.data(), b.t.text.data()) << text;
  ASSERT_EQ(a.t.text.size(), b.t.text.size()) << text;
  ASSERT_EQ(a.t.leading_spaces, b.t.leading_spaces) << text;
  ASSERT_EQ(a.t.line_ends, b.t.line_ends) << text;
  ASSERT_EQ(a.t.line_number, b.t.line_number) << text;
  ASSERT_EQ(a.after.offset, b.after.offset) << text;
  ASSERT_EQ(a.after.line_number, b.after.line_number) << text;
}

// The cursor reads every token as read_token does, from the start and from later tokens, in
// random texts of runs of spaces, line ends (plain and with carriage returns), lone carriage
// returns, braces, numbers and words (and texts near the number rule's edges), with texts and
// spaces that cross the 64-byte windows.
TEST(TokenCursor, ReadsEveryTokenAsReadTokenDoes) {
  std::mt19937_64 random(20261218);
  std::uniform_int_distribution<int> percent(0, 99);
  const std::vector<std::string_view> pieces = {" ",
                                                " ",
                                                " ",
                                                "  ",
                                                "        ",
                                                "\n",
                                                "\r\n",
                                                "\r",
                                                "\n\n",
                                                "  \n",
                                                "{",
                                                "}",
                                                "\t",
                                                "12.5",
                                                "-0.125",
                                                "36.000",
                                                "1234567890123456789",
                                                "m",
                                                "l",
                                                "h f",
                                                "moveto",
                                                "x-1",
                                                "0123456789.0123456789",
                                                "-",
                                                ".",
                                                "-.",
                                                "1.2.3",
                                                "--1",
                                                "5-",
                                                "..",
                                                "{-7}",
                                                "/9",  // the bytes either side of the digits
                                                "9:",
                                                "\x80",
                                                "\xb0",
                                                "\xff"};
  std::int64_t tokens = 0;
  for (int round = 0; round < 10000; ++round) {
    std::string text;
    const int length = percent(random) * 4;
    const int long_share = percent(random) / 5;
    while (static_cast<int>(text.size()) < length) {
      if (percent(random) < long_share)
        text += std::string(1 + percent(random), percent(random) < 50 ? ' ' : 'w');
      else
        text += pieces[random() % pieces.size()];
    }
    const bool condensed = round % 2 == 1;
    token_list list(text, 3);
    if (condensed)
      list.condense_null_tokens();
    std::vector<read_step> expected;
    token t;
    for (token_position at = list.front(); read_token(list.text(), condensed, at, t);)
      expected.push_back({t, at});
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
