// One candidate set of drawing words and the number of tokens its runs cover.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "setup/drawing_tokens.h"

namespace tilefuse {

struct drawing_token_set {
  std::int64_t n_associated = 0;
  drawing_tokens dt;
};

// One line "  m l e1  e2 [n associated tokens]" in candidate form, else three labelled lines.
void display_dts(const drawing_token_set& set, bool candidate_form, std::ostream& console);

}  // namespace tilefuse
