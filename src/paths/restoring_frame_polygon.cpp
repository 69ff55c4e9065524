#include "paths/restoring_frame_polygon.h"

#include <algorithm>

namespace tilefuse {

restoring_frame_search::restoring_frame_search(const token_list& list,
                                               const restoring_frame_form& form)
    : list_(list),
      form_(form),
      starts_(form.procedures.size() + 1),
      no_polygon_(form.procedures.size() + 1, 0) {}

std::size_t restoring_frame_search::variant(const framed_procedure* procedure) const {
  return procedure ? static_cast<std::size_t>(procedure - form_.procedures.data()) + 1 : 0;
}

bool restoring_frame_search::no_polygon_at(token_position at,
                                           const framed_procedure* procedure) const {
  return no_polygon_[variant(procedure)] == at.offset + 1;
}

void restoring_frame_search::note_no_polygon_at(token_position at,
                                                const framed_procedure* procedure) {
  no_polygon_[variant(procedure)] = at.offset + 1;
}

// The tokens kept are those from `at` on, when `at` is one of them; else the reading starts anew.
void restoring_frame_search::look_from(token_position at) {
  while (!ahead_.empty() && ahead_.front().at.offset < at.offset) {
    ahead_.pop_front();
    ++first_;
  }
  if (ahead_.empty() || ahead_.front().at.offset != at.offset) {
    first_ += ahead_.size();
    ahead_.clear();
    next_ = at;
    at_end_ = false;
  }
  while (!braces_.empty() && braces_.front() < first_)
    braces_.pop_front();
  for (std::deque<std::size_t>& starts : starts_) {
    while (!starts.empty() && starts.front() < first_)
      starts.pop_front();
  }
}

// Points begin at a token when the n tokens from it are numbers and the next is the word that
// takes them, as the readers of the points test it token by token: each token read is looked at
// as that word.
void restoring_frame_search::read_ahead(std::size_t tokens) {
  while (ahead_.size() < tokens && !at_end_) {
    ahead a;
    a.at = next_;
    if (!list_.next_token(next_, a.t)) {
      at_end_ = true;
      break;
    }
    a.numbers = is_number(a.t) ? (ahead_.empty() ? 0 : ahead_.back().numbers) + 1 : 0;
    const std::size_t index = first_ + ahead_.size();
    if (a.t.kind == brace_token)
      braces_.push_back(index);
    for (std::size_t v = 0; v < starts_.size(); ++v) {
      const std::size_t n = v == 0 ? 2 : form_.procedures[v - 1].procedure.n_operands;
      const token& word = v == 0 ? form_.fresh_moveto : form_.procedures[v - 1].word;
      // The numbers before it must have been read since the reading began.
      if (n <= ahead_.size() && tok_eq_tok(a.t, word) &&
          (n == 0 || ahead_[ahead_.size() - 1].numbers >= n))
        starts_[v].push_back(index - n);
    }
    ahead_.push_back(a);
  }
}

// The first start of the points from `at` on, if it comes before any brace and within the
// tokens allowed: all tokens up to the limit and the points' own are read by then.
std::optional<token_position> restoring_frame_search::points_start(
    token_position at, const framed_procedure* procedure, int max_tokens) {
  const std::size_t v = variant(procedure);
  const std::size_t n = v == 0 ? 2 : procedure->procedure.n_operands;
  const auto most = static_cast<std::size_t>(max_tokens);
  look_from(at);
  read_ahead(most + n + 1);
  const std::deque<std::size_t>& starts = starts_[v];
  if (starts.empty() || starts.front() - first_ > most ||
      (!braces_.empty() && braces_.front() < starts.front()))
    return std::nullopt;
  return ahead_[starts.front() - first_].at;
}

namespace {

// The most tokens a frame may have on either side of its points.
constexpr int max_frame_tokens = 24;

bool points_begin(const token_list& list, token_position at, const restoring_frame_form& form,
                  const framed_procedure* procedure) {
  if (procedure) {
    form_polygon polygon;
    return read_procedure_points(list, at, procedure->word, procedure->procedure, polygon);
  }
  token x;
  token y;
  token t;
  return read_point(list, at, form.fresh_moveto, x, y, t);
}

// "x y N (dx dy V)+" with at least three points, `at` moved past the last V.
bool read_points(const token_list& list, token_position& at, const restoring_frame_form& form,
                 form_polygon& polygon) {
  token_position here = at;
  token x;
  token y;
  token t;
  if (!read_point(list, here, form.fresh_moveto, x, y, t) ||
      !read_relative_points(list, here, form.rlineto, x, y, polygon))
    return false;
  at = here;
  return true;
}

// The points of the polygon, its own or a procedure's operands and the word that draws them.
bool read_points(const token_list& list, token_position& at, const restoring_frame_form& form,
                 const framed_procedure* procedure, form_polygon& polygon) {
  if (procedure)
    return read_procedure_points(list, at, procedure->word, procedure->procedure, polygon);
  return read_points(list, at, form, polygon);
}

// The end of the frame after a polygon that no next polygon repeats: the fewest tokens after
// which the frame may be drawn as it stands (it fills, and restores what it saved).
std::optional<token_position> lone_frame_end(const token_list& list, const polygon_frame& frame,
                                             const restoring_frame_form& form,
                                             token_position check_from) {
  token_position here = frame.after_from;
  token t;
  const std::string_view polygon_word =
      frame.procedure ? frame.procedure->polygon_word : std::string_view();
  for (int n = 0;; ++n) {
    if (form.effect->repeatable(frame.before_from, frame.before_to, check_from, here, polygon_word))
      return here;
    if (n == max_frame_tokens || !list.next_token(here, t) || t.kind == brace_token)
      return std::nullopt;
  }
}

std::optional<polygon_frame> find_frame(restoring_frame_search& search, token_position at,
                                        const framed_procedure* procedure, bool lone) {
  const token_list& list = search.list();
  const restoring_frame_form& form = search.form();
  polygon_frame frame;
  frame.procedure = procedure;
  frame.before_from = at;
  const std::optional<token_position> points = search.points_start(at, procedure, max_frame_tokens);
  if (!points || search.no_polygon_at(*points, procedure))
    return std::nullopt;
  token_position here = *points;
  token t;
  frame.before_to = here;
  form_polygon polygon;
  // The frame that the check runs holds the word that draws the polygon.
  token_position check_from = here;
  if (procedure) {
    for (std::size_t i = 0; i < procedure->procedure.n_operands; ++i)
      list.next_token(check_from, t);
  }
  if (!read_points(list, here, form, procedure, polygon)) {
    // Whichever token the frame before starts at, these points stay no polygon.
    search.note_no_polygon_at(frame.before_to, procedure);
    return std::nullopt;
  }
  frame.after_from = here;
  if (!procedure)
    check_from = here;
  if (lone) {
    const std::optional<token_position> end = lone_frame_end(list, frame, form, check_from);
    if (!end)
      return std::nullopt;
    frame.after_to = *end;
    return frame;
  }
  for (int n = 0;; ++n) {
    token_position next = here;
    std::int32_t line = 0;
    if (repeats(list, next, frame.before_from, frame.before_to, line) &&
        points_begin(list, next, form, procedure))
      break;
    if (n == max_frame_tokens || !list.next_token(here, t) || t.kind == brace_token)
      return std::nullopt;
  }
  frame.after_to = here;
  if (!form.effect->repeatable(frame.before_from, frame.before_to, check_from, frame.after_to,
                               procedure ? procedure->polygon_word : std::string_view()))
    return std::nullopt;
  return frame;
}

}  // namespace

std::optional<polygon_frame> find_restoring_frame(const token_list& list, token_position at,
                                                  const restoring_frame_form& form, bool lone) {
  restoring_frame_search search(list, form);
  return find_restoring_frame(search, at, lone);
}

std::optional<polygon_frame> find_restoring_frame(restoring_frame_search& search, token_position at,
                                                  bool lone) {
  if (std::optional<polygon_frame> frame = find_frame(search, at, nullptr, lone))
    return frame;
  for (const framed_procedure& procedure : search.form().procedures) {
    if (std::optional<polygon_frame> frame = find_frame(search, at, &procedure, lone))
      return frame;
  }
  return std::nullopt;
}

bool read_form_polygon(const token_list& list, token_position& at, const restoring_frame_form& form,
                       const polygon_frame& frame, form_polygon& polygon) {
  polygon.coordinates.clear();
  polygon.computed.clear();
  polygon.fits = true;
  polygon.from = at;
  token_position here = at;
  std::int32_t line = 0;
  if (!repeats(list, here, frame.before_from, frame.before_to, line) ||
      !read_points(list, here, form, frame.procedure, polygon) ||
      !repeats(list, here, frame.after_from, frame.after_to, polygon.last_line))
    return false;
  polygon.to = at = here;
  return true;
}

}  // namespace tilefuse
