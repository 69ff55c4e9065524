/*
 * Packs the first 8 characters of a coordinate into 32 bits, four bits each, and unpacks them
 * through a table that must agree with code_of.
 */
#include "paths/ps_point.h"

#include <algorithm>

namespace tilefuse {
namespace {

// The character of each four-bit code; code 0 is the blank that pads a short text.
constexpr std::array<char, 16> characters = {' ', '0', '1', '2', '3', '4', '5', '6',
                                             '7', '8', '9', '.', '-', ' ', ' ', ' '};

constexpr std::uint32_t code_of(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<std::uint32_t>(c - '0') + 1;
  if (c == '.')
    return 11;
  if (c == '-')
    return 12;
  return 0;
}

}  // namespace

static_assert(sizeof(void*) != 8 || sizeof(ps_point) == 32,
              "a point should stay at 32 bytes: files hold millions of them");

coordinate_text to_coordinate_text(std::string_view text) {
  coordinate_text field;
  const std::size_t n = std::min<std::size_t>(text.size(), 8);
  // The first character goes lowest: "-.5" has the codes 12, 11 and 6 and gives 0x6bc.
  for (std::size_t i = 0; i < n; ++i)
    field.codes |= code_of(text[i]) << (4 * i);
  return field;
}

written_text written_coordinate(coordinate_text text) {
  written_text written{};
  for (std::size_t i = 0; i < written.chars.size(); ++i) {
    const std::uint32_t code = (text.codes >> (4 * i)) & 15;
    written.chars[i] = characters[code];
    // The last code that is not blank sets the size, so a blank between characters is kept and an
    // all-blank field has size 0.
    if (code != 0)
      written.size = i + 1;
  }
  return written;
}

}  // namespace tilefuse
