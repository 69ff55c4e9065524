// One corner of a polygon: integer keys for every comparison, the input text for output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "paths/pool.h"

namespace tilefuse {

// A coordinate as it stood in the file, cut to 8 characters: four bits a character, the first
// character in the lowest bits, a blank where the text is shorter. Only the characters of a
// coordinate that has a key occur (digits, "." and "-"), so a text costs 4 bytes instead of 8.
struct coordinate_text {
  std::uint32_t codes = 0;  // all blank
};

inline constexpr coordinate_text blank_coordinate_text = {};

// The first 8 characters of `text`, which may hold only digits, ".", "-" and blanks: the
// characters of every coordinate that has a key.
coordinate_text to_coordinate_text(std::string_view text);

// The 8 characters of the field, the first `size` of them the coordinate as written back.
struct written_text {
  std::array<char, 8> chars;
  std::size_t size;
  std::string_view view() const { return std::string_view(chars.data(), size); }
  operator std::string_view() const { return view(); }
};

// The coordinate as written back: its field without the trailing blanks.
written_text written_coordinate(coordinate_text text);

// Keys are the coordinate times 1000, rounded; every key fits in 32 bits by construction, so
// they are stored narrow (a point is 32 bytes) and widened wherever they take part in arithmetic.
// Two points are the same point when both keys are equal; the texts are never compared.
// Points come from a pool (pooled): `new ps_point` and `delete p` cost no trip to the general heap.
struct ps_point : pooled<ps_point> {
  std::int32_t x = 0;
  std::int32_t y = 0;
  ps_point* next = nullptr;
  ps_point* previous = nullptr;
  coordinate_text x_text = blank_coordinate_text;
  coordinate_text y_text = blank_coordinate_text;
};

}  // namespace tilefuse
