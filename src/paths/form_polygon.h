// Reading one polygon of a learnt form (setup/polygon_forms.h) as its coordinate pairs.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "setup/polygon_forms.h"
#include "tokens/token_list.h"

namespace tilefuse {

// One polygon's points as number tokens x1 y1 x2 y2 ... in drawing order, ready for
// tokens_to_ps_path. A coordinate that the file writes is its own token; one that the form
// computes (x + w of a rectangle) views `computed`. `fits` is false when a computed coordinate is
// no plain decimal of at most 8 characters.
struct form_polygon {
  std::vector<token> coordinates;
  std::deque<std::string> computed;
  bool fits = true;
  token_position from;          // the polygon's first token
  token_position to;            // after its last
  std::int32_t last_line = -1;  // of its last token
};

// Each reads one polygon of the form at `at` and moves `at` past it; false, with `at` left as
// it was, when the tokens there are not one.
bool read_form_polygon(const token_list& list, token_position& at, const procedure_form& form,
                       form_polygon& polygon);
bool read_form_polygon(const token_list& list, token_position& at, const closing_moveto_form& form,
                       form_polygon& polygon);

}  // namespace tilefuse
