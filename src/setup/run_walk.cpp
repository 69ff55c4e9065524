#include "setup/run_walk.h"

#include <cstddef>
#include <cstdint>

#include "tokens/token_cursor.h"

namespace tilefuse {
namespace {

// Named after the token the walk waits for. The first polygon teaches the words; a later one
// ("next") must repeat them.
enum class walk_state {
  lead_x,
  lead_y,
  lead_numbers,  // further numbers, or the moveto word
  first_point_x,
  first_point_y,
  first_lineto,  // differs from the moveto word
  first_point_x_or_end,
  first_point_y_again,
  first_lineto_again,
  first_end_words,  // further end words, or the x that begins the next polygon
  next_x,
  next_y,
  next_moveto,
  next_point_x,
  next_point_y,
  next_lineto,
  next_point_x_or_end,
  next_further_end,  // the expected end word, not the last
  next_last_end,     // which the polygon may leave out
};

bool is_word(const token& t) {
  return t.kind == word_token;
}

class run_walker {
 public:
  run_walker(token_position start, std::int32_t min_sep_toks, drawing_token_set& candidate)
      : min_sep_toks_(min_sep_toks), set_(candidate), dt_(candidate.dt) {
    set_.n_associated = 0;
    dt_.moveto = dt_.lineto = dt_.end = token{};
    dt_.further_end_words.clear();  // keeps its capacity: walks allocate nothing once warmed up
    result_.after_run_end = result_.after_leading_numbers = start;
  }

  // Takes the next token, whose successor is at `after`; false when the walk stops here.
  bool take(const token& t, token_position after) {
    ++examined_;
    if (state_ <= walk_state::lead_numbers)
      result_.after_leading_numbers = after;
    switch (state_) {
      case walk_state::lead_x:
        return expect_number(t, walk_state::lead_y);
      case walk_state::lead_y:
        return expect_number(t, walk_state::lead_numbers);
      case walk_state::lead_numbers:
        return take_lead_number_or_moveto(t);
      case walk_state::first_point_x:
        return expect_number(t, walk_state::first_point_y);
      case walk_state::first_point_y:
        return expect_number(t, walk_state::first_lineto);
      case walk_state::first_lineto:
        return take_first_lineto(t);
      case walk_state::first_point_x_or_end:
        return take_first_point_or_end(t);
      case walk_state::first_point_y_again:
        return expect_number(t, walk_state::first_lineto_again);
      case walk_state::first_lineto_again:
        return expect_equal(t, dt_.lineto, walk_state::first_point_x_or_end);
      case walk_state::first_end_words:
        return take_first_end_word(t);
      case walk_state::next_x:
        return expect_number(t, walk_state::next_y);
      case walk_state::next_y:
        return expect_number(t, walk_state::next_moveto);
      case walk_state::next_moveto:
        return expect_equal(t, dt_.moveto, walk_state::next_point_x);
      case walk_state::next_point_x:
        return expect_number(t, walk_state::next_point_y);
      case walk_state::next_point_y:
        return expect_number(t, walk_state::next_lineto);
      case walk_state::next_lineto:
        return expect_equal(t, dt_.lineto, walk_state::next_point_x_or_end);
      case walk_state::next_point_x_or_end:
        return take_next_point_or_end(t, after);
      case walk_state::next_further_end:
        return take_further_end(t, after);
      case walk_state::next_last_end:
        return take_last_end(t, after);
    }
    return false;
  }

  // The walk stops before a stretch of counted data; the walks from the leading numbers before
  // it stop there too, so the next one may start at `resume`.
  void stop_before_counted_data(token_position resume) {
    if (state_ <= walk_state::lead_numbers)
      result_.after_leading_numbers = resume;
  }

  const run_walk_result& result() {
    result_.n_polygons = n_polygons_;
    return result_;
  }

 private:
  bool expect_number(const token& t, walk_state then) { return is_number(t) && go(then); }
  bool expect_equal(const token& t, const token& word, walk_state then) {
    return tok_eq_tok(t, word) && go(then);
  }
  bool go(walk_state then) {
    state_ = then;
    return true;
  }

  bool take_lead_number_or_moveto(const token& t) {
    if (is_number(t))
      return true;
    if (!is_word(t))
      return false;
    dt_.moveto = t;
    return go(walk_state::first_point_x);
  }

  bool take_first_lineto(const token& t) {
    if (!is_word(t) || same_text(t, dt_.moveto))
      return false;
    dt_.lineto = t;
    return go(walk_state::first_point_x_or_end);
  }

  bool take_first_point_or_end(const token& t) {
    if (is_number(t))
      return go(walk_state::first_point_y_again);
    if (!is_word(t) || same_text(t, dt_.moveto) || same_text(t, dt_.lineto))
      return false;
    dt_.end = t;
    return go(walk_state::first_end_words);
  }

  // The first polygon counts only once the next one begins, and only when its end sequence is
  // long enough.
  bool take_first_end_word(const token& t) {
    if (is_number(t)) {
      result_.first_end_words = n_end_words_;
      if (min_sep_toks_ > n_end_words_)
        return false;
      n_polygons_ = 1;
      return go(walk_state::next_y);
    }
    if (!is_word(t) || same_text(t, dt_.moveto) || same_text(t, dt_.lineto) ||
        same_text(t, dt_.end))
      return false;
    dt_.further_end_words.push_back(t);
    ++n_end_words_;
    return true;
  }

  bool take_next_point_or_end(const token& t, token_position after) {
    if (is_number(t))
      return go(walk_state::next_point_y);
    if (!tok_eq_tok(t, dt_.end))
      return false;
    if (dt_.further_end_words.empty()) {
      ++n_polygons_;
      record_run_end(after);
      return go(walk_state::next_x);
    }
    expected_ = 0;
    return expect_further_end(after);
  }

  bool take_further_end(const token& t, token_position after) {
    if (!tok_eq_tok(t, dt_.further_end_words[expected_]))
      return false;
    ++expected_;
    return expect_further_end(after);
  }

  // The run may end before the last end word: a polygon without it still counts, and the word
  // becomes optional.
  bool expect_further_end(token_position after) {
    if (expected_ + 1 < dt_.further_end_words.size())
      return go(walk_state::next_further_end);
    record_run_end(after);
    return go(walk_state::next_last_end);
  }

  bool take_last_end(const token& t, token_position after) {
    ++n_polygons_;
    token& last = dt_.further_end_words.back();
    if (!same_text(t, last)) {
      last.kind = optional_end_token;
      return false;
    }
    record_run_end(after);
    return go(walk_state::next_x);
  }

  void record_run_end(token_position after) {
    result_.after_run_end = after;
    set_.n_associated = examined_;
  }

  const std::int32_t min_sep_toks_;
  drawing_token_set& set_;
  drawing_tokens& dt_;
  walk_state state_ = walk_state::lead_x;
  std::int64_t examined_ = 0;
  std::int64_t n_polygons_ = 0;
  std::int64_t n_end_words_ = 1;
  std::size_t expected_ = 0;  // index of the expected further end word
  run_walk_result result_;
};

// Walks from `start`; with `bounded`, only as long as the token after the one taken lies within
// `reach`, and false when it does not. Inlined in both callers, so that the unbounded walk, the
// scan's inner loop, has no test of the reach at all.
template <bool bounded>
[[gnu::always_inline]] inline bool walk_from(const token_list& list, token_position start,
                                             const counted_data& data, run_walker& walker,
                                             std::size_t reach) {
  token_cursor cursor(list, start);
  token t;
  if (data.empty()) {  // the common case, kept as tight as the scan's inner loop can be
    if constexpr (!bounded) {
      while (cursor.next(t) && walker.take(t, cursor.position())) {
      }
      return true;
    }
    while (cursor.next(t)) {
      if (cursor.position().offset > reach)
        return false;
      if (!walker.take(t, cursor.position()))
        break;
    }
    return true;
  }
  for (token_position here = start; cursor.next(t); here = cursor.position()) {
    if (bounded && cursor.position().offset > reach)
      return false;
    if (data.begins_stretch(t)) {
      walker.stop_before_counted_data(here == start ? data.after_stretch(t) : here);
      break;
    }
    if (!walker.take(t, cursor.position()))
      break;
  }
  return true;
}

}  // namespace

run_walk_result run_walk(const token_list& list, token_position start, std::int32_t min_sep_toks,
                         const counted_data& data, drawing_token_set& candidate) {
  run_walker walker(start, min_sep_toks, candidate);
  walk_from<false>(list, start, data, walker, SIZE_MAX);
  return walker.result();
}

// Inlines the walker's steps, as run_walk's loop has them inlined.
[[gnu::flatten]] std::optional<run_walk_result> run_walk_within(
    const token_list& list, token_position start, std::int32_t min_sep_toks,
    const counted_data& data, drawing_token_set& candidate, std::size_t reach) {
  run_walker walker(start, min_sep_toks, candidate);
  if (!walk_from<true>(list, start, data, walker, reach))
    return std::nullopt;
  return walker.result();
}

}  // namespace tilefuse
