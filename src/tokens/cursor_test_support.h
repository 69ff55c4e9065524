// Helpers for the tests of the list's cursors: random texts that cross their windows, and the
// tokens read_token reads in them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tokens/token_list.h"

namespace tilefuse::testing {

// A token as read_token reads it, and the position after it.
struct read_step {
  token t;
  token_position after;
};

// Runs of spaces, line ends (plain and with carriage returns), lone carriage returns, braces,
// numbers and words (and texts near the number rule's edges), with texts and spaces that cross
// the 64-byte windows; up to 400 bytes.
inline std::string random_token_text(std::mt19937_64& random) {
  static const std::vector<std::string_view> pieces = {" ",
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
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  const int length = percent(random) * 4;
  const int long_share = percent(random) / 5;
  while (static_cast<int>(text.size()) < length) {
    if (percent(random) < long_share)
      text += std::string(1 + percent(random), percent(random) < 50 ? ' ' : 'w');
    else
      text += pieces[random() % pieces.size()];
  }
  return text;
}

// Every token of `list` from its front, as read_token reads them.
inline std::vector<read_step> read_steps(const token_list& list) {
  std::vector<read_step> steps;
  token t;
  for (token_position at = list.front(); read_token(list.text(), list.condensed(), at, t);)
    steps.push_back({t, at});
  return steps;
}

// The same token, read from the same place, and the same position after it.
inline void expect_same_step(const read_step& a, const read_step& b, std::string_view text) {
  ASSERT_EQ(a.t.kind, b.t.kind) << text;
  ASSERT_EQ(a.t.text.data(), b.t.text.data()) << text;
  ASSERT_EQ(a.t.text.size(), b.t.text.size()) << text;
  ASSERT_EQ(a.t.leading_spaces, b.t.leading_spaces) << text;
  ASSERT_EQ(a.t.line_ends, b.t.line_ends) << text;
  ASSERT_EQ(a.t.line_number, b.t.line_number) << text;
  ASSERT_EQ(a.after.offset, b.after.offset) << text;
  ASSERT_EQ(a.after.line_number, b.after.line_number) << text;
}

}  // namespace tilefuse::testing
