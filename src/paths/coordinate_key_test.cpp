#include "paths/coordinate_key.h"

#include <gtest/gtest.h>

#include <optional>

namespace tilefuse {
namespace {

struct key_case {
  const char* text;
  std::optional<std::int32_t> key;
};

TEST(CoordinateKey, ReadsTheFirstEightCharactersRoundedHalfAwayFromZero) {
  const key_case cases[] = {
      {"10", 10000},
      {"-1234.5678", -1234560},  // cut to -1234.56
      {"10.000000", 10000},
      {"0.0005", 1},
      {"-0.0005", -1},
      {"0.0004", 0},
      {"-0.0004", 0},
      {"0.0015", 2},
      {"-0.0015", -2},
      {".5", 500},
      {"-.5", -500},
      {"5.", 5000},
      {"0", 0},
      {"-0", 0},
      {"0.123456789", 123},    // cut to 0.123456
      {"1234.5675", 1234567},  // cut to 1234.567 before rounding
      {"-.000000001", 0},      // cut to -.000000
      {"2147483", 2147483000},
      {"-2147483", -2147483000},
      {"2147483.648", 2147483000},  // cut to 2147483.
      {"2147484", std::nullopt},
      {"-2147484", std::nullopt},
      {"99999999", std::nullopt},
      {"12345678999999", std::nullopt},  // its field 12345678 is out of range
      {"-9999999", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
  };
  for (const key_case& c : cases)
    EXPECT_EQ(coordinate_key(c.text), c.key) << c.text;
}

TEST(CoordinateKey, RoundedKeyKeepsToTheSigned32BitRange) {
  struct value_case {
    double value;
    std::optional<std::int32_t> key;
  };
  const value_case cases[] = {
      {2147483.647, 2147483647},
      {2147483.648, std::nullopt},
      {-2147483.648, -2147483648},
      {-2147483.649, std::nullopt},
      {0.0005, 1},
      {-0.0005, -1},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
  };
  for (const value_case& c : cases)
    EXPECT_EQ(rounded_key(c.value), c.key) << c.value;
}

}  // namespace
}  // namespace tilefuse
