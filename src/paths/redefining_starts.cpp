/*
 * Narrows a run of numbers to the at most two positions where a polygon may begin. One walk counts
 * the run and keeps its last three numbers, the indices follow from these, and a second walk turns
 * them into the positions that may_begin compares against until run_to_ is passed.
 */
#include "paths/redefining_starts.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "paths/redefining_polygon.h"
#include "tokens/token_cursor.h"

namespace tilefuse {

void redefining_starts::find_places(token_position at) {
  token_cursor numbers(list_, at);
  std::array<token, 3> last;  // the last three numbers read, by their count modulo 3
  std::size_t n = 0;
  token t;
  run_to_ = at;
  while (numbers.next(t) && is_number(t)) {
    last[n % 3] = t;
    ++n;
    run_to_ = numbers.position();
  }
  std::optional<std::size_t> moveto_index;
  std::optional<std::size_t> procedure_index;
  if (n >= 2)
    moveto_index = n - 2;
  if (n >= 3) {
    // With n = 8 the third number from the end has index 5, kept in last[2]; if it is 2, the
    // procedure takes 7 numbers and may begin at index 1, the moveto at index 6.
    const std::optional<std::size_t> taken = procedure_numbers(last[(n - 3) % 3]);
    if (taken && *taken <= n)
      procedure_index = n - *taken;
  }
  moveto_from_.reset();
  procedure_from_.reset();
  if (!moveto_index && !procedure_index)
    return;
  const std::size_t last_place = std::max(moveto_index.value_or(0), procedure_index.value_or(0));
  token_cursor places(list_, at);
  for (std::size_t i = 0;; ++i) {
    if (i == moveto_index)
      moveto_from_ = places.position();
    if (i == procedure_index)
      procedure_from_ = places.position();
    if (i == last_place)
      break;
    places.next(t);
  }
}

}  // namespace tilefuse
