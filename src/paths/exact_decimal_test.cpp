#include "paths/exact_decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilefuse {
namespace {

struct sum_case {
  std::string a;
  std::int64_t factor;
  std::string b;
  std::string expected;  // "none" when there is no sum of 8 characters
};

// a + factor * b as written back, at most 8 characters.
std::string sum_text(const sum_case& c) {
  std::optional<exact_decimal> a = read_exact_decimal(c.a);
  std::optional<exact_decimal> b = read_exact_decimal(c.b);
  if (!a || !b)
    return "none";
  std::optional<exact_decimal> sum = add_times(*a, c.factor, *b);
  std::optional<std::string> text = sum ? decimal_text(*sum, 8) : std::nullopt;
  return text ? *text : "none";
}

TEST(ExactDecimal, SumsAreExactAndWrittenWithinEightCharacters) {
  const std::vector<sum_case> cases = {
      // 0.1 + 0.2 is 0.3 exactly, which doubles do not give.
      {"0.1", 1, "0.2", "0.3"},
      {"54.00", 1, "54.00", "108.00"},
      {"30.078", 1, "0.625", "30.703"},
      {"16.8", 1, "6.5", "23.3"},
      {"-1.5", 1, "1.5", "0.0"},
      {"0.25", -1, "0.5", "-0.25"},
      {".5", 1, "5.", "5.5"},
      {"10", -2, "7", "-4"},
      // Trailing zero decimals go when the text would be too long; other digits never do.
      {"1234.5000", 1, "0", "1234.500"},
      {"12345.678", 1, "1", "none"},
      {"123456789", 1, "1", "none"},
      {"1e5", 1, "1", "none"},
      {"--1", 1, "1", "none"},
      {"123456789012345678", 1, "1", "none"},
  };
  for (const sum_case& c : cases)
    EXPECT_EQ(sum_text(c), c.expected) << c.a << " + " << c.factor << " * " << c.b;
}

}  // namespace
}  // namespace tilefuse
