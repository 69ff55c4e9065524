#include "setup/scan_tally.h"

#include <ostream>
#include <utility>

#include "param/param.h"
#include "setup/drawing_token_scan.h"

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

scan_tally::scan_tally(bool verbose, std::ostream& console) : verbose_(verbose), console_(console) {
  console << "Looking for polygon drawing operators..." << nl;
  if (verbose)
    console << "Possible drawing token sets:" << nl;
}

void scan_tally::take(const run_walk_result& walk, const drawing_token_set& candidate,
                      absolute_fill_check& check) {
  if (walk.n_polygons < 2)
    return;
  if (verbose_)
    display_dts(candidate, true, console_);
  std::size_t grown = pool(sets_, candidate);
  if (grown == refused_.size())
    refused_.push_back(check.refuses(sets_[grown].dt));
  if (!refused_[grown] && sets_[grown].n_associated > best_count_) {
    best_ = grown;
    best_count_ = sets_[grown].n_associated;
  }
}

drawing_tokens scan_tally::chosen() {
  if (sets_.empty())
    throw no_drawing_operators("no drawing operators detected.");
  if (!best_)
    throw no_drawing_operators("no drawing operators detected that fill absolute polygons.");
  display_dts(sets_[*best_], false, console_);
  return std::move(sets_[*best_].dt);
}

}  // namespace tilefuse
