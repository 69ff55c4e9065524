/*
 * Reads one filled polygon by following its words with the definitions in force, and decides
 * whether two such polygons stand in the same surroundings. read_form_polygon passes the leading
 * statements and the numbers, then takes the points either from a moveto with its offsets or from
 * a procedure that repeats over the stack, adding the offsets up exactly. What follows the points
 * is run on trial, word by word through fill_word_watch, until something has filled. The
 * coordinates go to the form_polygon, and what stands around them to the polygon_surround that
 * same_surround compares.
 */
#include "paths/redefining_polygon.h"

#include <charconv>

#include "setup/colour_fill_macro.h"
#include "setup/fill_expansion.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// The most statements before the points, and tokens after them.
constexpr int max_statements = 4;
constexpr int max_end_tokens = 12;
// The most offsets of one procedure's polygon.
constexpr std::int64_t max_offsets = 100000;

std::string_view text_of(const token& t) {
  return without_trailing_spaces(t.text);
}

bool means_operator(const std::optional<word_value>& m, std::string_view op) {
  return m && m->kind == word_value::operator_name && m->op == op;
}

// A word without a meaning matches nothing, not even another such word. Procedures must be the
// same stretch of tokens with the same bound operators; equal bodies at two places do not count.
bool same_meaning(const std::optional<word_value>& a, const std::optional<word_value>& b) {
  if (!a || !b || a->kind != b->kind)
    return false;
  if (a->kind == word_value::operator_name)
    return a->op == b->op;
  return a->kind == word_value::procedure && a->from == b->from && a->to == b->to &&
         a->bound == b->bound;
}

// The file's word for `op` where it means `op` here, else `op` itself where that still does.
std::optional<token> writing_word(const token& file_word, std::string_view op,
                                  const definitions_in_force& words) {
  if (means_operator(words.meaning(text_of(file_word)), op))
    return file_word;
  if (!means_operator(words.meaning(op), op))
    return std::nullopt;
  token t;
  t.text = op;
  t.kind = word_token;
  return t;
}

struct point_sum {
  std::optional<exact_decimal> x;
  std::optional<exact_decimal> y;

  // A sum once lost stays lost: when an offset cannot be read exactly or the addition gives
  // nothing, that coordinate is empty for the later points too, as each is built on the one
  // before.
  void add(const token& dx, const token& dy) {
    std::optional<exact_decimal> a = read_exact_decimal(dx.text);
    std::optional<exact_decimal> b = read_exact_decimal(dy.text);
    x = x && a ? add_times(*x, 1, *a) : std::nullopt;
    y = y && b ? add_times(*y, 1, *b) : std::nullopt;
  }
};

void start_at(const token& x, const token& y, point_sum& p, form_polygon& polygon) {
  polygon.coordinates.push_back(x);
  polygon.coordinates.push_back(y);
  p.x = read_exact_decimal(x.text);
  p.y = read_exact_decimal(y.text);
}

void add_offset(const token& dx, const token& dy, point_sum& p, form_polygon& polygon) {
  p.add(dx, dy);
  polygon.coordinates.push_back(computed_coordinate(p.x, dx.line_number, polygon));
  polygon.coordinates.push_back(computed_coordinate(p.y, dx.line_number, polygon));
}

// "x y M (dx dy D)+" from the two numbers on; `here` is past M.
bool read_offsets(const token_list& list, token_position& here, const std::vector<token>& start,
                  const definitions_in_force& words, form_polygon& polygon) {
  point_sum p;
  start_at(start[0], start[1], p, polygon);
  token_position end = here;
  token dx;
  token dy;
  token w;
  // The end moves on only after a whole "dx dy D", so a triple that breaks off is handed back and
  // its tokens are read as what follows the points.
  while (list.next_token(here, dx) && is_number(dx) && list.next_token(here, dy) && is_number(dy) &&
         list.next_token(here, w) && w.kind == word_token &&
         means_operator(words.meaning(text_of(w)), "rlineto")) {
    add_offset(dx, dy, p, polygon);
    end = here;
  }
  here = end;
  // Six coordinates are the start and two offsets, the fewest points that make a triangle.
  return polygon.coordinates.size() >= 6;
}

// The procedure's body "M {D} repeat W...": where its words after the repeat begin, when it is
// one.
std::optional<token_position> repeat_tail(const token_list& list, const word_value& procedure,
                                          const definitions_in_force& words) {
  const bound_operators* bound = procedure.bound.get();
  token_position at = procedure.from;
  token t[5];
  for (token& each : t) {
    if (!(at < procedure.to) || !list.next_token(at, each))
      return std::nullopt;
  }
  auto means = [&](const token& w, std::string_view op) {
    return w.kind == word_token && means_operator(words.meaning(text_of(w), bound), op);
  };
  if (!means(t[0], "moveto") || t[1].kind != brace_token || !t[1].text.starts_with('{') ||
      !means(t[2], "rlineto") || t[3].kind != brace_token || !t[3].text.starts_with('}') ||
      !means(t[4], "repeat"))
    return std::nullopt;
  // This is just past the repeat; it may equal procedure.to, which means an empty tail.
  return at;
}

// Whether every word after the repeat means on the page what it means in the procedure, so that
// merged polygons may be written with them.
bool tail_means_the_same(const token_list& list, const word_value& procedure, token_position from,
                         const definitions_in_force& words) {
  token t;
  while (from < procedure.to && list.next_token(from, t)) {
    if (t.kind != word_token || t.text.starts_with('/'))
      return false;
    if (!same_meaning(words.meaning(text_of(t), procedure.bound.get()), words.meaning(text_of(t))))
      return false;
  }
  return true;
}

// "a1 ... a2k k x y W": the offsets are taken from the top of the stack, so the pair written
// last is the first offset.
bool read_procedure_points(const std::vector<token>& numbers, form_polygon& polygon) {
  // The caller makes sure of at least 7 numbers, so the index n - 3 is valid. The count k stands
  // there and must account for all of them: 2k offsets, k, x and y.
  const std::size_t n = numbers.size();
  if (procedure_numbers(numbers[n - 3]) != n)
    return false;
  point_sum p;
  start_at(numbers[n - 2], numbers[n - 1], p, polygon);
  // For "5 6 3 4 2 10 20" n is 7: the pair 3 4 comes first and gives 13 24, then 5 6 gives 18 30.
  // As n is odd, i stays even and stops at 0 without wrapping.
  for (std::size_t i = n - 3; i >= 2; i -= 2)
    add_offset(numbers[i - 2], numbers[i - 1], p, polygon);
  return true;
}

// Follows which word after the points fills, and what it does where it stands.
class fill_word_watch {
 public:
  fill_word_watch(const token_list& list, definitions_in_force& words, polygon_surround& surround,
                  bool with_fill_body)
      : list_(list), words_(words), surround_(surround), with_fill_body_(with_fill_body) {}

  // Runs one word (of the procedure's tail, bound with `bound`, or at the top; a procedure's
  // braces with all they hold) of the part that begins at `part_from`.
  bool run(token_position& at, const std::shared_ptr<const bound_operators>& bound, bool in_tail,
           token_position part_from) {
    const token_position word_at = at;
    const int fills_before = words_.trial_fills();
    token t;
    token_position next = at;
    list_.next_token(next, t);
    // The expansion is taken before the word runs, because running it may change what words mean.
    // Once a word has filled, no later one is expanded.
    std::optional<std::vector<std::string_view>> body;
    if (with_fill_body_ && fills_before == 0 && t.kind == word_token)
      body = fill_expansion(list_, words_, text_of(t), bound.get(), in_force_outline_operators());
    // At the top trial_token moves the position itself, past a whole procedure where one stands;
    // in the tail it is set to the next token afterwards.
    const bool ran = in_tail ? words_.trial_words_of(at, next, bound) : words_.trial_token(at);
    if (in_tail)
      at = next;
    if (!ran)
      return false;
    // The first word to fill is kept with its place, counted in tokens from the start of its part:
    // in a tail "A B" where B fills, the index is 1.
    if (fills_before == 0 && words_.trial_fills() > 0) {
      surround_.fill_word = t;
      surround_.fill_word_in_tail = in_tail;
      surround_.fill_word_index = 0;
      for (token skipped; part_from < word_at && list_.next_token(part_from, skipped);)
        ++surround_.fill_word_index;
      surround_.fill_body = std::move(body);
      fills_ = words_.trial_fills();
    } else if (words_.trial_fills() != fills_) {
      surround_.fill_body.reset();  // another word fills too
    }
    return true;
  }

 private:
  const token_list& list_;
  definitions_in_force& words_;
  polygon_surround& surround_;
  bool with_fill_body_;
  int fills_ = 0;
};

}  // namespace

// The whole text must be an integer, so "2.0" is refused. A count from 2 to max_offsets gives two
// numbers for each offset plus k, x and y: 4 gives 11.
std::optional<std::size_t> procedure_numbers(const token& count) {
  std::int64_t k = 0;
  const std::string_view text = text_of(count);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), k);
  if (error != std::errc() || end != text.data() + text.size() || k < 2 || k > max_offsets)
    return std::nullopt;
  return static_cast<std::size_t>(2 * k + 3);
}

// The position moves only on success; on false it stays, but polygon and surround may be partly
// filled.
bool read_form_polygon(const token_list& list, token_position& at, const redefining_form& form,
                       definitions_in_force& words, form_polygon& polygon,
                       polygon_surround& surround, bool with_fill_body) {
  polygon.coordinates.clear();
  polygon.computed.clear();
  polygon.fits = true;
  polygon.from = at;
  surround = polygon_surround{};
  if (words.lost_track() || !words.path_empty())
    return false;
  words.start_polygon();
  fill_word_watch watch(list, words, surround, with_fill_body);
  token_position here = at;
  token t;
  for (int n = 0;; ++n) {
    token_position next = here;
    if (!list.next_token(next, t))
      return false;
    if (t.kind != word_token || !t.text.starts_with('/'))
      break;
    if (n == max_statements || !words.trial_statement(here))
      return false;
  }
  surround.statements_to = here;
  // Looked up after the statements, since those may have defined these words.
  std::optional<token> moveto = writing_word(form.moveto, "moveto", words);
  std::optional<token> lineto = writing_word(form.lineto, "lineto", words);
  if (!moveto || !lineto)
    return false;
  surround.moveto = *moveto;
  surround.lineto = *lineto;
  std::vector<token> numbers;
  while (list.next_token(here, t) && is_number(t))
    numbers.push_back(t);
  if (numbers.size() < 2 || t.kind != word_token)
    return false;
  const std::optional<word_value> m = words.meaning(text_of(t));
  if (means_operator(m, "moveto")) {
    if (numbers.size() != 2 || !read_offsets(list, here, numbers, words, polygon))
      return false;
    words.mark_points_drawn();
  } else if (m && m->kind == word_value::procedure) {
    std::optional<token_position> tail = repeat_tail(list, *m, words);
    // The order of the tests matters: seven numbers (k = 2) are needed before
    // read_procedure_points may index them, and the tail must exist before it is used.
    if (numbers.size() < 7 || !tail || !tail_means_the_same(list, *m, *tail, words) ||
        !read_procedure_points(numbers, polygon))
      return false;
    surround.procedure = t;
    surround.tail_from = *tail;
    surround.tail_to = m->to;
    // The points were worked out from the numbers and not run, so the trial is told of them before
    // the tail's words run.
    words.mark_points_drawn();
    token_position word_at = *tail;
    while (word_at < m->to) {
      if (!watch.run(word_at, m->bound, true, *tail))
        return false;
    }
  } else {
    return false;
  }
  surround.points_to = here;
  polygon.last_line = t.line_number;
  // Does nothing when the tail has filled already. Otherwise tokens run at the top until one
  // fills, twelve at most.
  for (int n = 0; !words.trial_effect().filled; ++n) {
    token_position before = here;
    if (n == max_end_tokens || !watch.run(here, nullptr, false, surround.points_to))
      return false;
    token last;
    list.next_token(before, last);
    polygon.last_line = last.line_number;
  }
  if (!words.trial_stack_empty())
    return false;  // what it leaves there, fewer polygons would leave fewer times
  surround.effect = words.trial_effect().operations;
  polygon.to = at = here;
  return true;
}

namespace {

bool same_tokens(const token_list& list, token_position a_from, token_position a_to,
                 token_position b_from, token_position b_to) {
  token a;
  token b;
  while (a_from < a_to && b_from < b_to) {
    list.next_token(a_from, a);
    list.next_token(b_from, b);
    if (tok_neq_tok(a, b))
      return false;
  }
  // Both stretches must end together; one that merely begins like the other differs from it.
  return !(a_from < a_to) && !(b_from < b_to);
}

}  // namespace

// The coordinates play no part. An equal tail_from means both tails begin at the same place in the
// same procedure body, so their tokens need no comparison; the statements before the points and
// the words after them stand at different places and are compared token by token.
bool same_surround(const token_list& list, const form_polygon& a, const polygon_surround& sa,
                   const form_polygon& b, const polygon_surround& sb) {
  return sa.procedure.has_text() == sb.procedure.has_text() &&
         (!sa.procedure.has_text() || tok_eq_tok(sa.procedure, sb.procedure)) &&
         sa.tail_from == sb.tail_from && sa.effect == sb.effect &&
         tok_eq_tok(sa.moveto, sb.moveto) && tok_eq_tok(sa.lineto, sb.lineto) &&
         same_tokens(list, a.from, sa.statements_to, b.from, sb.statements_to) &&
         same_tokens(list, sa.points_to, a.to, sb.points_to, b.to);
}

}  // namespace tilefuse
