/*
 * Finds the words that draw the file's polygons by setting up one scan and asking its tally for
 * the winner. The order matters: the tallies and the check come first, the chain then gives the
 * state at the list's front, scan_in_chunks fills the tallies from there, and chosen() is asked
 * last, as it either returns the winning words or throws.
 */
#include "setup/drawing_token_scan.h"

#include <sstream>
#include <utility>

#include "setup/absolute_fill_check.h"
#include "setup/counted_data.h"
#include "setup/scan_chain.h"
#include "setup/scan_tally.h"

namespace tilefuse {

drawing_tokens drawing_token_scan(const token_list& list, std::int32_t min_sep_toks, bool verbose,
                                  std::ostream& console) {
  const counted_data data(list);
  return drawing_token_scan(list, data, find_word_definitions(list, data), min_sep_toks, verbose,
                            console);
}

drawing_tokens drawing_token_scan(const token_list& list, const counted_data& data,
                                  const word_definitions& definitions, std::int32_t min_sep_toks,
                                  bool verbose, std::ostream& console,
                                  const scan_threads& threads) {
  scan_tally tally(verbose, console);
  absolute_fill_check check(list, definitions);
  scan_tallies tallies{tally, nullptr, check};
  const scan_chain chain(list, data, min_sep_toks);
  scan_state s = chain.state_at(list.front(), false);
  scan_in_chunks(chain, s, tallies, threads);
  return tally.chosen();
}

drawing_tokens drawing_token_scan(const token_list& list, const counted_data& data,
                                  const word_definitions& definitions, std::int32_t min_sep_toks,
                                  bool verbose, std::ostream& console,
                                  one_end_word_scan& one_end_word, const scan_threads& threads) {
  scan_tally tally(verbose, console);
  // The second tally writes to its own stream, so its lines stay out of the caller's console.
  std::ostringstream one_word_console;
  scan_tally one_word_tally(verbose, one_word_console);
  absolute_fill_check check(list, definitions);
  scan_tallies tallies{tally, &one_word_tally, check};
  const scan_chain chain(list, data, min_sep_toks);
  scan_state s = chain.state_at(list.front(), true);
  scan_in_chunks(chain, s, tallies, threads);
  // A stop of the one-word tally is kept, not thrown, since the scan asked for may still succeed.
  try {
    one_end_word.dt = one_word_tally.chosen();
  } catch (const no_drawing_operators& stop) {
    one_end_word.stop = stop;
  }
  one_end_word.console = std::move(one_word_console).str();
  // Called last because it may throw: one_end_word is complete by then for a caller that catches
  // the stop.
  return tally.chosen();
}

}  // namespace tilefuse
