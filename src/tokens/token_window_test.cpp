#include "tokens/token_window.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tokens/cursor_test_support.h"

namespace tilefuse {
namespace {

// Both ways of classifying the bytes give the same masks (the cursors' tests check the masks
// against read_token, with whichever way the processor takes): at every offset of the random
// texts of the cursor tests.
TEST(TokenWindow, BothReadingsGiveTheSameMasks) {
  std::mt19937_64 random(20261220);
  int windows = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::string text = testing::random_token_text(random);
    for (std::size_t offset = 0; offset + token_window::size <= text.size(); ++offset) {
      token_window widest;
      token_window narrow;
      const bool read = classify_window(text, offset, widest);
      ASSERT_EQ(read, classify_window(text, offset, narrow, window_reading::in_16s)) << text;
      if (!read)
        continue;
      ++windows;
      EXPECT_EQ(widest.starts, narrow.starts) << text;
      EXPECT_EQ(widest.last_bytes, narrow.last_bytes) << text;
      EXPECT_EQ(widest.line_ends, narrow.line_ends) << text;
      EXPECT_EQ(widest.braces, narrow.braces) << text;
      EXPECT_EQ(widest.after_numbers, narrow.after_numbers) << text;
    }
  }
  EXPECT_GT(windows, 10000);
}

}  // namespace
}  // namespace tilefuse
