// Reading one polygon of the redefining form (setup/polygon_forms.h) with the definitions in
// force where it stands.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "paths/form_polygon.h"
#include "setup/definitions_in_force.h"
#include "setup/polygon_forms.h"
#include "tokens/token_list.h"

namespace tilefuse {

// What stands around one polygon's points, for comparing it with its neighbours and writing
// merged polygons in its place: [from, statements_to) the statements before the points,
// [points_to, to) the end words after them; for the procedure form the procedure's word and its
// words after the repeat, [tail_from, tail_to).
struct polygon_surround {
  token_position statements_to;
  token_position points_to;
  token procedure;  // absent for "x y M dx dy D ..."
  token_position tail_from;
  token_position tail_to;
  std::vector<std::string_view> effect;  // what the words after the points do
  token moveto;                          // the words merged polygons are written with here
  token lineto;
  // The one word after the points that fills (all fills run inside it), where it stands: in the
  // procedure's words after the repeat, or among the end words, and how many tokens there come
  // before it. What it does, for the outlining macro that may stand in its place
  // (setup/fill_expansion.h); none when that cannot be written out.
  token fill_word;
  bool fill_word_in_tail = false;
  std::size_t fill_word_index = 0;
  std::optional<std::vector<std::string_view>> fill_body;
};

// Reads one polygon at `at` in the trial that `words` holds (its definitions carried on from the
// polygons read before in it) and moves `at` past it; false when the tokens there are not one.
// Without `with_fill_body` the surround gets no fill_body, which takes the most time to find.
bool read_form_polygon(const token_list& list, token_position& at, const redefining_form& form,
                       definitions_in_force& words, form_polygon& polygon,
                       polygon_surround& surround, bool with_fill_body = true);

// The numbers before the procedure that a polygon "a1 ... a2k k x y W" takes, 2k+3, where
// `count`, the third from the end, is a count of offsets that one may have; none where not.
std::optional<std::size_t> procedure_numbers(const token& count);

// Whether `b` stands in what stands around `a`: the same statements and end words token for
// token, the same procedure, the same effect and the same words to write with.
bool same_surround(const token_list& list, const form_polygon& a, const polygon_surround& sa,
                   const form_polygon& b, const polygon_surround& sb);

}  // namespace tilefuse
