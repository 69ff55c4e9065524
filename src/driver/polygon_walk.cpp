#include "driver/polygon_walk.h"

#include <ostream>
#include <vector>

#include "engine/v3_engine.h"
#include "queues/postscript_path_queue.h"
#include "tokens/tokens.h"

namespace tilefuse {
namespace {

bool is_number(const token& t) {
  return t.kind == number_token;
}

// Recognises consecutive polygons "x y M (x y L)* E1 ... Ek" token by token. A polygon is
// complete only with its whole end sequence: PostScript goes on building one path until it is
// painted, so a polygon whose sequence stops early belongs to a larger path.
class polygon_recogniser {
 public:
  explicit polygon_recogniser(const drawing_tokens& dt) : dt_(dt) {}

  // Looks at the token `t`, which is followed by `after`; false on a break.
  bool accept(const token& t, token_position after);

  std::int32_t polygons() const { return polygons_; }
  token_position after_last_fill() const { return after_last_fill_; }

  // After a break at `t`: the current polygon has a lineto and goes on into a further subpath,
  // so it is part of a compound path.
  bool goes_on_as_compound_path(const token& t) const {
    return lineto_seen_ && (is_number(t) || tok_eq_tok(t, dt_.moveto));
  }

 private:
  bool end_word();
  bool complete(token_position after);
  const std::vector<token>& further() const { return dt_.further_end_words; }

  const drawing_tokens& dt_;
  int scan_mode_ = 0;
  std::size_t p_ = 0;  // the further end word expected next
  bool lineto_seen_ = false;
  std::int32_t polygons_ = 0;
  token_position after_last_fill_;
};

bool polygon_recogniser::accept(const token& t, token_position after) {
  switch (scan_mode_) {
    case 0:
    case 1:
    case 4:
      if (!is_number(t))
        return false;
      ++scan_mode_;
      return true;
    case 2:
      if (!tok_eq_tok(t, dt_.moveto))
        return false;
      scan_mode_ = 3;
      return true;
    case 3:
    case 6:
      if (tok_eq_tok(t, dt_.end))
        return further().empty() ? complete(after) : end_word();
      if (!is_number(t))
        return false;
      scan_mode_ = 4;
      return true;
    case 5:
      if (!tok_eq_tok(t, dt_.lineto))
        return false;
      lineto_seen_ = true;
      scan_mode_ = 6;
      return true;
    case 7:
      if (!tok_eq_tok(t, further()[p_]))
        return false;
      ++p_;
      if (p_ + 1 == further().size())
        scan_mode_ = 8;
      return true;
    default:  // 8: the last end word, compared by text since it may be an optional end token
      if (!same_text(t, further()[p_]))
        return false;
      return complete(after);
  }
}

bool polygon_recogniser::end_word() {
  p_ = 0;
  scan_mode_ = further().size() > 1 ? 7 : 8;
  return true;
}

bool polygon_recogniser::complete(token_position after) {
  ++polygons_;
  after_last_fill_ = after;
  lineto_seen_ = false;
  scan_mode_ = 0;
  return true;
}

const token& last_end_word(const drawing_tokens& dt) {
  return dt.further_end_words.empty() ? dt.end : dt.further_end_words.back();
}

bool is_drawing_word(const token& t, const drawing_tokens& dt) {
  if (tok_eq_tok(t, dt.moveto) || tok_eq_tok(t, dt.lineto) || tok_eq_tok(t, dt.end))
    return true;
  for (const token& word : dt.further_end_words) {
    if (tok_eq_tok(t, word))
      return true;
  }
  return false;
}

class walk {
 public:
  walk(token_list& list, const drawing_tokens& dt, const drawing_tokens& out_dt, std::int32_t m,
       output_unit& unit, std::ostream& console)
      : list_(list), dt_(dt), out_dt_(out_dt), m_(m), unit_(unit), console_(console) {}

  void run();

 private:
  void copy_front_token();
  void copy_front_through(token_position end);
  token_position after_next_text(token_position at, const token& word) const;
  void process_group(token_position end);
  void merge_group(ps_path_queue& ppq);

  token_list& list_;
  const drawing_tokens& dt_;
  const drawing_tokens& out_dt_;
  std::int32_t m_;
  output_unit& unit_;
  std::ostream& console_;
  std::int32_t group_number_ = 0;
};

void walk::run() {
  token t;
  while (!list_.empty()) {
    polygon_recogniser recogniser(dt_);
    token_position after = list_.front();
    bool broke = false;
    while (!broke && list_.next_token(after, t))
      broke = !recogniser.accept(t, after);
    if (recogniser.polygons() >= 2) {
      process_group(recogniser.after_last_fill());
    } else if (!broke) {  // the list ended inside a run too short to be a group
      copy_front_through(after);
    } else if (recogniser.goes_on_as_compound_path(t)) {
      copy_front_through(after_next_text(after, last_end_word(dt_)));
    } else if (is_drawing_word(t, dt_)) {
      copy_front_token();
    } else {
      copy_front_through(after);
    }
  }
}

// Writes the front of the list up to `end` unchanged.
void walk::copy_front_through(token_position end) {
  purge(list_, list_.front(), end, unit_);
  list_.set_front(end);
}

// The position after the next token from `at` on whose text is that of `word`, or the end.
token_position walk::after_next_text(token_position at, const token& word) const {
  token t;
  while (list_.next_token(at, t)) {
    if (same_text(t, word))
      break;
  }
  return at;
}

// Only the front moves on, so every token passed since the front is looked at again.
void walk::copy_front_token() {
  token_position at = list_.front();
  token t;
  list_.next_token(at, t);
  write_token(t, unit_);
  list_.set_front(at);
}

// Splits the queue into strata by point count, merges neighbours stratum by stratum and joins
// the strata back, ordered by point count.
void walk::merge_group(ps_path_queue& ppq) {
  stratify(ppq, false, console_);
  v3_process(ppq, m_, console_);
  gather(ppq, true, console_);
}

void walk::process_group(token_position end) {
  ++group_number_;
  console_ << "Group " << right_aligned(group_number_, 3) << ":";
  ps_path_queue ppq;
  queue_owner owner(ppq);  // released on every exit, a fatal stop in the merge included
  std::optional<unusable_coordinate> unusable =
      tokens_to_ps_path_queue(list_, list_.front(), end, dt_.end, ppq, true, console_);
  if (unusable) {
    purge(list_, list_.front(), end, unit_);
  } else {
    if (ppq.n_paths >= 2)
      merge_group(ppq);
    unit_.put(' ');
    output(ppq, out_dt_, unit_);
  }
  list_.set_front(end);
}

}  // namespace

void walk_token_list(token_list& list, const drawing_tokens& dt, const drawing_tokens& out_dt,
                     std::int32_t m, output_unit& unit, std::ostream& console) {
  walk(list, dt, out_dt, m, unit, console).run();
}

}  // namespace tilefuse
