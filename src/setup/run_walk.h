// One walk over a run of consecutive polygons, learning the words that draw them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "setup/counted_data.h"
#include "setup/drawing_token_set.h"
#include "tokens/token_list.h"

namespace tilefuse {

struct run_walk_result {
  std::int64_t n_polygons = 0;
  // The successor of the run's last token; meaningful when n_polygons >= 2.
  token_position after_run_end;
  // The successor of the first token from `start` on that is not a number (or the list's end when
  // only numbers follow). No walk from a token before it can find a run when this one did not.
  token_position after_leading_numbers;
  // The number of words that end the first polygon, once the number after them is read (0 before
  // that). A walk that asks for more stops there; one that asks for fewer goes on like this one.
  std::int64_t first_end_words = 0;
};

// Walks from `start` as long as the tokens keep the shape
//   x y M x y L ... x y L E1 ... Ek   x y M x y L ... E1 ... Ek   ...
// learning M, L and E1 ... Ek from the first polygon (which may be preceded by further numbers)
// and requiring the later ones to repeat them. `candidate` is reset and receives the words and,
// in n_associated, the number of tokens from `start` to the run's last token. A stretch of
// counted data ends the walk before its first token; when `start` is that token,
// after_leading_numbers is the position after the stretch, so that no walk starts inside it.
run_walk_result run_walk(const token_list& list, token_position start, std::int32_t min_sep_toks,
                         const counted_data& data, drawing_token_set& candidate);

// The same walk, given up (nullopt) when it would read a token that ends after `reach`, for a
// walk made ahead of time that is worth little when it runs long.
std::optional<run_walk_result> run_walk_within(const token_list& list, token_position start,
                                               std::int32_t min_sep_toks, const counted_data& data,
                                               drawing_token_set& candidate, std::size_t reach);

}  // namespace tilefuse
