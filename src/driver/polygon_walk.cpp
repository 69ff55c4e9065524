#include "driver/polygon_walk.h"

#include <ostream>
#include <vector>

#include "queues/ps_path_queue.h"
#include "queues/queue_from_tokens.h"
#include "tokens/cleanup.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

bool is_number(const token& t) {
  return t.kind == number_token;
}

// Recognises consecutive polygons "x y M (x y L)* E1 ... Ek" token by token.
class polygon_recogniser {
 public:
  explicit polygon_recogniser(const drawing_tokens& dt) : dt_(dt) {}

  // Looks at the token `t`, which starts at `at` and is followed by `after`; false on a break.
  bool accept(const token& t, token_position after);

  std::int32_t polygons() const { return polygons_; }
  token_position after_last_fill() const { return after_last_fill_; }

 private:
  bool end_word(token_position after);
  const std::vector<token>& further() const { return dt_.further_end_words; }
  bool is_optional(std::size_t i) const { return further()[i].kind == optional_end_token; }

  const drawing_tokens& dt_;
  int scan_mode_ = 0;
  std::size_t p_ = 0;  // the further end word expected next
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
        return end_word(after);
      if (!is_number(t))
        return false;
      scan_mode_ = 4;
      return true;
    case 5:
      if (!tok_eq_tok(t, dt_.lineto))
        return false;
      scan_mode_ = 6;
      return true;
    case 7:
      if (!tok_eq_tok(t, further()[p_]))
        return false;
      ++p_;
      if (p_ + 1 == further().size()) {
        scan_mode_ = 8;
        if (is_optional(p_))
          after_last_fill_ = after;
      }
      return true;
    default:  // 8: the last further end word, which an optional end token lets a polygon omit
      if (same_text(t, further()[p_])) {
        ++polygons_;
        after_last_fill_ = after;
        scan_mode_ = 0;
        return true;
      }
      if (is_optional(p_))
        ++polygons_;
      return false;
  }
}

bool polygon_recogniser::end_word(token_position after) {
  if (further().empty()) {
    after_last_fill_ = after;
    ++polygons_;
    scan_mode_ = 0;
    return true;
  }
  p_ = 0;
  if (further().size() > 1) {
    scan_mode_ = 7;
  } else {
    scan_mode_ = 8;
    if (is_optional(0))
      after_last_fill_ = after;
  }
  return true;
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
  walk(token_list& list, const drawing_tokens& dt, const drawing_tokens& out_dt, output_unit& unit,
       std::ostream& console)
      : list_(list), dt_(dt), out_dt_(out_dt), unit_(unit), console_(console) {}

  void run();

 private:
  void copy_front_token();
  void process_group(token_position end);

  token_list& list_;
  const drawing_tokens& dt_;
  const drawing_tokens& out_dt_;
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
      purge(list_, list_.front(), after, unit_);
      list_.set_front(after);
    } else if (is_drawing_word(t, dt_)) {
      copy_front_token();
    } else {
      purge(list_, list_.front(), after, unit_);
      list_.set_front(after);
    }
  }
}

// Only the front moves on, so every token passed since the front is looked at again.
void walk::copy_front_token() {
  token_position at = list_.front();
  token t;
  list_.next_token(at, t);
  write_token(t, unit_);
  list_.set_front(at);
}

void walk::process_group(token_position end) {
  ++group_number_;
  console_ << "Group " << right_aligned(group_number_, 3) << ":";
  ps_path_queue ppq;
  std::optional<unusable_coordinate> unusable =
      tokens_to_ps_path_queue(list_, list_.front(), end, dt_.end, ppq, true, console_);
  if (unusable) {
    purge(list_, list_.front(), end, unit_);
  } else {
    unit_.put(' ');
    output(ppq, out_dt_, unit_);
  }
  destroy(ppq);
  list_.set_front(end);
}

}  // namespace

void walk_token_list(token_list& list, const drawing_tokens& dt, const drawing_tokens& out_dt,
                     output_unit& unit, std::ostream& console) {
  walk(list, dt, out_dt, unit, console).run();
}

}  // namespace tilefuse
