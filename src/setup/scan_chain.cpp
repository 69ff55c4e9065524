#include "setup/scan_chain.h"

namespace tilefuse {
namespace {

bool same_position(token_position a, token_position b) {
  return a.offset == b.offset && a.line_number == b.line_number;
}

// Which scans a walk from `s` serves.
enum class served { one_word, asked, both };

served walk_serves(const scan_state& s) {
  const token_position from = s.from();
  if (from < s.start)
    return served::one_word;
  if (!s.one_word || from < s.one_word_start)
    return served::asked;
  return served::both;
}

// After the run the walk found, or after its leading numbers (see run_walk_result).
token_position next_start(const run_walk_result& walk) {
  return walk.n_polygons < 2 ? walk.after_leading_numbers : walk.after_run_end;
}

}  // namespace

bool same_state(const scan_state& a, const scan_state& b) {
  return a.one_word == b.one_word && same_position(a.start, b.start) &&
         (!a.one_word || same_position(a.one_word_start, b.one_word_start));
}

bool scan_chain::ended(const scan_state& s) const {
  return list_.is_end(s.start) && (!s.one_word || list_.is_end(s.one_word_start));
}

// A walk that serves both scans asks for one end word, as it differs from the other only in
// going on past a first polygon with fewer end words than `min_sep_toks`, where the other stops
// before any run is counted.
std::int32_t scan_chain::min_sep_toks_at(const scan_state& s) const {
  return walk_serves(s) == served::asked ? min_sep_toks_ : 1;
}

run_walk_result scan_chain::walk(const scan_state& s, drawing_token_set& candidate) const {
  return run_walk(list_, s.from(), min_sep_toks_at(s), data_, candidate);
}

std::optional<run_walk_result> scan_chain::walk_within(const scan_state& s,
                                                       drawing_token_set& candidate,
                                                       std::size_t reach) const {
  return run_walk_within(list_, s.from(), min_sep_toks_at(s), data_, candidate, reach);
}

run_walk_result scan_chain::as_asked(run_walk_result walk) const {
  if (walk.first_end_words < min_sep_toks_)
    walk.n_polygons = 0;
  return walk;
}

void scan_chain::advance(scan_state& s, const run_walk_result& walk) const {
  switch (walk_serves(s)) {
    case served::one_word:
      s.one_word_start = next_start(walk);
      return;
    case served::asked:
      s.start = next_start(walk);
      return;
    case served::both:
      s.one_word_start = next_start(walk);
      s.start = next_start(as_asked(walk));
      return;
  }
}

void scan_tallies::take(const scan_chain& chain, const scan_state& before,
                        const run_walk_result& walk, const drawing_token_set& candidate) {
  switch (walk_serves(before)) {
    case served::one_word:
      one_word_tally->take(walk, candidate, check);
      return;
    case served::asked:
      tally.take(walk, candidate, check);
      return;
    case served::both:
      one_word_tally->take(walk, candidate, check);
      tally.take(chain.as_asked(walk), candidate, check);
      return;
  }
}

void scan_step(const scan_chain& chain, scan_state& s, scan_tallies& tallies,
               drawing_token_set& candidate) {
  chain.list().passed(s.from().offset);
  const run_walk_result walk = chain.walk(s, candidate);
  tallies.take(chain, s, walk, candidate);
  chain.advance(s, walk);
}

void scan_alone(const scan_chain& chain, scan_state& s, scan_tallies& tallies) {
  drawing_token_set candidate;  // reused by every walk
  while (!chain.ended(s))
    scan_step(chain, s, tallies, candidate);
}

}  // namespace tilefuse
