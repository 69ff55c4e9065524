#include "setup/drawing_token_scan.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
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

// One scan's sets, in the order their first run was found, and the best of them so far.
class scan_tally {
 public:
  scan_tally(bool verbose, std::ostream& console) : verbose_(verbose), console_(console) {
    console << "Looking for polygon drawing operators..." << nl;
    if (verbose)
      console << "Possible drawing token sets:" << nl;
  }

  // Takes the walk from `start` and returns where the scan's next walk starts: after the run the
  // walk found, or after its leading numbers.
  token_position take(const run_walk_result& walk, const drawing_token_set& candidate,
                      absolute_fill_check& check) {
    if (walk.n_polygons < 2) {
      // A walk from a later start that still sees two of the leading numbers reaches the token
      // after them in the same state as this one did, so it repeats this walk from there and
      // fails alike; the walks from the last number and from that token fail at once. Skipping
      // them all keeps long stretches of numbers from making the scan quadratic.
      return walk.after_leading_numbers;
    }
    if (verbose_)
      display_dts(candidate, true, console_);
    std::size_t grown = pool(sets_, candidate);
    if (grown == refused_.size())
      refused_.push_back(check.refuses(sets_[grown].dt));
    if (!refused_[grown] && sets_[grown].n_associated > best_count_) {
      best_ = grown;
      best_count_ = sets_[grown].n_associated;
    }
    return walk.after_run_end;
  }

  drawing_tokens chosen() {
    if (sets_.empty())
      throw no_drawing_operators("no drawing operators detected.");
    if (!best_)
      throw no_drawing_operators("no drawing operators detected that fill absolute polygons.");
    display_dts(sets_[*best_], false, console_);
    return std::move(sets_[*best_].dt);
  }

 private:
  const bool verbose_;
  std::ostream& console_;
  std::vector<drawing_token_set> sets_;
  std::vector<bool> refused_;        // beside `sets_`, decided when a set is first found
  std::optional<std::size_t> best_;  // never a refused set
  std::int64_t best_count_ = 0;      // only a strictly greater total replaces the best
};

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
  scan_tally tally(verbose, console);
  absolute_fill_check check(list, definitions);
  drawing_token_set candidate;  // reused by every walk
  for (token_position start = list.front(); !list.is_end(start);) {
    list.passed(start.offset);
    start = tally.take(run_walk(list, start, min_sep_toks, data, candidate), candidate, check);
  }
  return tally.chosen();
}

drawing_tokens drawing_token_scan(const token_list& list, const counted_data& data,
                                  const word_definitions& definitions, std::int32_t min_sep_toks,
                                  bool verbose, std::ostream& console,
                                  one_end_word_scan& one_end_word) {
  scan_tally tally(verbose, console);
  std::ostringstream one_word_console;
  scan_tally one_word_tally(verbose, one_word_console);
  absolute_fill_check check(list, definitions);
  drawing_token_set candidate;
  token_position start = list.front();
  token_position one_word_start = start;
  // The scan that is behind walks next; where both are, the walk asking for one end word serves
  // both, as it differs from the other only in going on past a first polygon with fewer end
  // words than `min_sep_toks`, where the other stops before any run is counted.
  while (!list.is_end(start) || !list.is_end(one_word_start)) {
    const token_position from = std::min(start, one_word_start);
    list.passed(from.offset);
    if (from < start) {
      one_word_start =
          one_word_tally.take(run_walk(list, from, 1, data, candidate), candidate, check);
    } else if (from < one_word_start) {
      start = tally.take(run_walk(list, from, min_sep_toks, data, candidate), candidate, check);
    } else {
      run_walk_result walk = run_walk(list, from, 1, data, candidate);
      one_word_start = one_word_tally.take(walk, candidate, check);
      if (walk.first_end_words < min_sep_toks)
        walk.n_polygons = 0;
      start = tally.take(walk, candidate, check);
    }
  }
  try {
    one_end_word.dt = one_word_tally.chosen();
  } catch (const no_drawing_operators& stop) {
    one_end_word.stop = stop;
  }
  one_end_word.console = std::move(one_word_console).str();
  return tally.chosen();
}

}  // namespace tilefuse
