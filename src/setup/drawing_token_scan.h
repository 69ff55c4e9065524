// Learning from the file which words draw its polygons.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "setup/drawing_tokens.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Walks every run of at least two consecutive polygons from list.front() on, pools the runs
// drawn with the same words, and returns the words whose runs cover the most tokens (the first
// to reach that total on a tie), after printing them; sets that absolute_fill_check refuses are
// never returned. `min_sep_toks` is the least number of words that end a polygon. With
// `verbose`, every run is listed as it is found, refused or not. Throws
// fatal("no drawing operators detected.") when there is no such run, and
// fatal("no drawing operators detected that fill absolute polygons.") when every set is refused.
drawing_tokens drawing_token_scan(const token_list& list, std::int32_t min_sep_toks, bool verbose,
                                  std::ostream& console);

}  // namespace tilefuse
