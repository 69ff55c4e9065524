#include "paths/ps_point.h"

#include <gtest/gtest.h>

#include <string>

namespace tilefuse {
namespace {

// A text is kept to its first 8 characters and written back without its trailing blanks; every
// character a coordinate with a key can hold comes back as it was.
TEST(CoordinateText, WritesBackTheFirstEightCharactersWithoutTrailingBlanks) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"0", "0"},
      {"-12.5", "-12.5"},
      {".5", ".5"},
      {"-.5", "-.5"},
      {"7.", "7."},
      {"0123456789", "01234567"},
      {"-1234.56789", "-1234.56"},
      {"98.76543", "98.76543"},
      {"12  ", "12"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written_coordinate(to_coordinate_text(c.text)).view(), c.written) << c.text;
    EXPECT_EQ(std::string_view(written_coordinate(to_coordinate_text(c.text))), c.written);
  }
  EXPECT_EQ(written_coordinate(blank_coordinate_text).view(), "");
}

}  // namespace
}  // namespace tilefuse
