// The operator words that draw the file's polygons.
#pragma once

#include <vector>

#include "tokens/token.h"

namespace tilefuse {

// Copies of the words as they stand in the list; their texts view the list's buffer.
struct drawing_tokens {
  token moveto;  // starts a polygon at a point
  token lineto;  // adds a point
  token end;     // the first word of the end-polygon sequence
  // The rest of the end-polygon sequence in order; the last may be an optional_end_token, which a
  // polygon may leave out.
  std::vector<token> further_end_words;
};

}  // namespace tilefuse
