// The order of the drawing-word scan's walks: each starts where the one before it says, so the
// walks that follow a start are the same whoever makes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "setup/absolute_fill_check.h"
#include "setup/counted_data.h"
#include "setup/drawing_token_set.h"
#include "setup/run_walk.h"
#include "setup/scan_tally.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Where the scan's next walks begin. With `one_word`, the scan for one end word is learnt beside
// the scan asked for, and the one that is behind walks next.
struct scan_state {
  token_position start;           // of the scan asked for
  token_position one_word_start;  // of the scan for one end word; meaningful with `one_word`
  bool one_word = false;

  token_position from() const { return one_word ? std::min(start, one_word_start) : start; }
};

// The same starts, line numbers included: the walks from them are the same.
bool same_state(const scan_state& a, const scan_state& b);

// The walks of the scan with `min_sep_toks` end words over one list.
class scan_chain {
 public:
  scan_chain(const token_list& list, const counted_data& data, std::int32_t min_sep_toks)
      : list_(list), data_(data), min_sep_toks_(min_sep_toks) {}

  // The scans begin at `at`.
  scan_state state_at(token_position at, bool one_word) const { return {at, at, one_word}; }
  bool ended(const scan_state& s) const;

  // The walk from s.from(), with the end words the scan that walks there asks for; `candidate`
  // receives its words.
  run_walk_result walk(const scan_state& s, drawing_token_set& candidate) const;
  // The same, given up (nullopt) when it runs past `reach`.
  std::optional<run_walk_result> walk_within(const scan_state& s, drawing_token_set& candidate,
                                             std::size_t reach) const;
  // Moves the scans that `walk`, made from `s`, served on to their next starts.
  void advance(scan_state& s, const run_walk_result& walk) const;
  // The walk as the scan asked for sees it, when both scans were served by it.
  run_walk_result as_asked(run_walk_result walk) const;

  const token_list& list() const { return list_; }
  const counted_data& data() const { return data_; }

 private:
  std::int32_t min_sep_toks_at(const scan_state& s) const;

  const token_list& list_;
  const counted_data& data_;
  const std::int32_t min_sep_toks_;
};

// The tallies of the scans, which take the walks in the order the scan makes them.
struct scan_tallies {
  scan_tally& tally;
  scan_tally* one_word_tally;  // with scan_state::one_word
  absolute_fill_check& check;

  // Takes the walk made from `before`, with the words it learnt in `candidate`.
  void take(const scan_chain& chain, const scan_state& before, const run_walk_result& walk,
            const drawing_token_set& candidate);
};

// Makes the walks from `s` to the list's end one after the other, each taken by the tallies.
void scan_alone(const scan_chain& chain, scan_state& s, scan_tallies& tallies);

// One walk from `s`, taken by the tallies; `s` moves on.
void scan_step(const scan_chain& chain, scan_state& s, scan_tallies& tallies,
               drawing_token_set& candidate);

}  // namespace tilefuse
