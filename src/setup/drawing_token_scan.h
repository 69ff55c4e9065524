// Learning from the file which words draw its polygons.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "param/fatal.h"
#include "setup/counted_data.h"
#include "setup/drawing_tokens.h"
#include "setup/scan_in_chunks.h"
#include "setup/word_definitions.h"
#include "tokens/token_list.h"

namespace tilefuse {

// The scan's own stops: no set of words was found, or every set was refused.
struct no_drawing_operators : fatal_error {
  explicit no_drawing_operators(const std::string& reason) : fatal_error(fatal(reason)) {}
};

// Walks every run of at least two consecutive polygons from list.front() on, pools the runs
// drawn with the same words, and returns the words whose runs cover the most tokens (the first
// to reach that total on a tie), after printing them; sets that absolute_fill_check refuses are
// never returned. `min_sep_toks` is the least number of words that end a polygon. With
// `verbose`, every run is listed as it is found, refused or not. Throws
// no_drawing_operators("no drawing operators detected.") when there is no such run, and
// no_drawing_operators("no drawing operators detected that fill absolute polygons.") when every
// set is refused.
drawing_tokens drawing_token_scan(const token_list& list, std::int32_t min_sep_toks, bool verbose,
                                  std::ostream& console);

// The same with the list's counted data and definitions found already, as a run that needs them
// again later finds them once. The walks ahead are made on `threads`: the result, the console
// text and the stops are those of a scan on one thread.
drawing_tokens drawing_token_scan(const token_list& list, const counted_data& data,
                                  const word_definitions& definitions, std::int32_t min_sep_toks,
                                  bool verbose, std::ostream& console,
                                  const scan_threads& threads = default_scan_threads());

// What the scan with min_sep_toks 1 writes on the console and returns, or the stop it makes.
struct one_end_word_scan {
  std::string console;
  std::optional<drawing_tokens> dt;
  std::optional<no_drawing_operators> stop;
};

// The scan with `min_sep_toks`, which learns beside it, in the same pass, what the scan with
// min_sep_toks 1 would write and find, for when this one stops. A walk from a start both scans
// reach is walked once, and a first polygon with too few end words for this scan ends its walk
// there.
drawing_tokens drawing_token_scan(const token_list& list, const counted_data& data,
                                  const word_definitions& definitions, std::int32_t min_sep_toks,
                                  bool verbose, std::ostream& console,
                                  one_end_word_scan& one_end_word,
                                  const scan_threads& threads = default_scan_threads());

}  // namespace tilefuse
