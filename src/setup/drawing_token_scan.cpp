#include "setup/drawing_token_scan.h"

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "param/fatal.h"
#include "param/param.h"
#include "setup/absolute_fill_check.h"
#include "setup/counted_data.h"
#include "setup/run_walk.h"

namespace tilefuse {
namespace {

// Kinds count, so a set whose last end word is optional differs from one where it is not.
bool same_words(const drawing_tokens& a, const drawing_tokens& b) {
  if (!tok_eq_tok(a.moveto, b.moveto) || !tok_eq_tok(a.lineto, b.lineto) ||
      !tok_eq_tok(a.end, b.end) || a.further_end_words.size() != b.further_end_words.size())
    return false;
  for (std::size_t i = 0; i < a.further_end_words.size(); ++i) {
    if (!tok_eq_tok(a.further_end_words[i], b.further_end_words[i]))
      return false;
  }
  return true;
}

// Adds the candidate's count to the set with the same words, or appends it as a new set; returns
// the index of the set that grew.
std::size_t pool(std::vector<drawing_token_set>& sets, const drawing_token_set& candidate) {
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (same_words(sets[i].dt, candidate.dt)) {
      sets[i].n_associated += candidate.n_associated;
      return i;
    }
  }
  sets.push_back(candidate);
  return sets.size() - 1;
}

}  // namespace

drawing_tokens drawing_token_scan(const token_list& list, std::int32_t min_sep_toks, bool verbose,
                                  std::ostream& console) {
  const counted_data data(list);
  return drawing_token_scan(list, data, find_word_definitions(list, data), min_sep_toks, verbose,
                            console);
}

drawing_tokens drawing_token_scan(const token_list& list, const counted_data& data,
                                  const word_definitions& definitions, std::int32_t min_sep_toks,
                                  bool verbose, std::ostream& console) {
  console << "Looking for polygon drawing operators..." << nl;
  if (verbose)
    console << "Possible drawing token sets:" << nl;

  absolute_fill_check check(list, definitions);
  std::vector<drawing_token_set> sets;  // in the order their first run was found
  std::vector<bool> refused;            // beside `sets`, decided when a set is first found
  std::optional<std::size_t> best;      // never a refused set
  std::int64_t best_count = 0;          // only a strictly greater total replaces the best
  drawing_token_set candidate;          // reused by every walk
  token_position start = list.front();
  while (!list.is_end(start)) {
    list.passed(start.offset);
    run_walk_result walk = run_walk(list, start, min_sep_toks, data, candidate);
    if (walk.n_polygons < 2) {
      // A walk from a later start that still sees two of the leading numbers reaches the token
      // after them in the same state as this one did, so it repeats this walk from there and
      // fails alike; the walks from the last number and from that token fail at once. Skipping
      // them all keeps long stretches of numbers from making the scan quadratic.
      start = walk.after_leading_numbers;
      continue;
    }
    if (verbose)
      display_dts(candidate, true, console);
    std::size_t grown = pool(sets, candidate);
    if (grown == refused.size())
      refused.push_back(check.refuses(sets[grown].dt));
    if (!refused[grown] && sets[grown].n_associated > best_count) {
      best = grown;
      best_count = sets[grown].n_associated;
    }
    start = walk.after_run_end;
  }

  if (sets.empty())
    throw no_drawing_operators("no drawing operators detected.");
  if (!best)
    throw no_drawing_operators("no drawing operators detected that fill absolute polygons.");
  display_dts(sets[*best], false, console);
  return std::move(sets[*best].dt);
}

}  // namespace tilefuse
