#include "setup/frame_effect.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "setup/postscript_operators.h"
#include "tokens/string_utils.h"
#include "tokens/token_text.h"

namespace tilefuse {
namespace {

// Bounds on the work of one check: procedures and blocks open at once, operators run, and the
// choices of definitions tried.
constexpr std::size_t max_nesting = 24;
constexpr std::size_t max_steps = 20000;
constexpr std::size_t max_choices = 64;

std::string_view text_of(const token& t) {
  return without_trailing_spaces(t.text);
}

// The position just after the "}" that closes the procedure whose body starts at `at`; false
// when the list ends first. `close` is the position of that "}".
bool find_close(const token_list& list, token_position at, token_position& close,
                token_position& after) {
  std::size_t depth = 1;
  token t;
  for (token_position here = at; list.next_token(here, t); at = here) {
    if (t.kind != brace_token)
      continue;
    depth += t.text.starts_with('{') ? 1 : -1;
    if (depth == 0) {
      close = at;
      after = here;
      return true;
    }
  }
  return false;
}

// The arities of the operators the machine runs that only take numbers and give numbers back.
struct numeric_operator {
  std::string_view name;
  std::size_t takes;
  std::size_t gives;
};
constexpr numeric_operator numeric_operators[] = {
    {"add", 2, 1},      {"sub", 2, 1}, {"mul", 2, 1},   {"div", 2, 1},     {"idiv", 2, 1},
    {"mod", 2, 1},      {"exp", 2, 1}, {"atan", 2, 1},  {"eq", 2, 1},      {"ne", 2, 1},
    {"gt", 2, 1},       {"ge", 2, 1},  {"lt", 2, 1},    {"le", 2, 1},      {"and", 2, 1},
    {"or", 2, 1},       {"xor", 2, 1}, {"neg", 1, 1},   {"abs", 1, 1},     {"sqrt", 1, 1},
    {"sin", 1, 1},      {"cos", 1, 1}, {"floor", 1, 1}, {"ceiling", 1, 1}, {"round", 1, 1},
    {"truncate", 1, 1}, {"cvi", 1, 1}, {"cvr", 1, 1},   {"not", 1, 1},     {"ln", 1, 1},
    {"log", 1, 1},
};

struct colour_operator {
  std::string_view name;
  std::size_t components;
  bool sets;  // else reads
};
constexpr colour_operator colour_operators[] = {
    {"setgray", 1, true},          {"setrgbcolor", 3, true},       {"sethsbcolor", 3, true},
    {"setcmykcolor", 4, true},     {"currentgray", 1, false},      {"currentrgbcolor", 3, false},
    {"currenthsbcolor", 3, false}, {"currentcmykcolor", 4, false},
};

// A number, a string or a boolean: what a name given one is when read.
bool is_plain_value(std::string_view text, bool number) {
  return number || string_is_num(text) || text.starts_with('(') || text == "true" ||
         text == "false";
}

enum class path_state { before_run, empty, polygon };

struct graphics_state {
  path_state path = path_state::before_run;
  bool colour_set = false;  // by this frame
};

struct value {
  enum kind_t { unknown, integer, name, procedure } kind = unknown;
  std::int64_t n = 0;
  std::string_view text;
  token_position from;
  token_position to;
};

enum class outcome { ok, refused, undefined };

using choice_map = std::unordered_map<std::string_view, std::size_t>;

// One run of a frame. Blocks of if and ifelse run on copies; what the copies define stays in
// their own scope.
struct machine {
  std::vector<value> stack;
  std::size_t low = 0;  // the lowest the stack has been since the block began
  graphics_state graphics;
  std::vector<graphics_state> saved;
  std::vector<std::unordered_set<std::string_view>> scopes{1};
  int fills = 0;
  int polygons = 0;  // calls of the polygon word
  bool second_run = false;
};

class frame_runner {
 public:
  frame_runner(const token_list& list,
               const std::unordered_map<std::string_view, std::vector<frame_word_definition>>& defs,
               const std::unordered_map<std::string_view, bool>& literals,
               const choice_map& choices, std::string_view polygon_word)
      : list_(list),
        definitions_(defs),
        literals_(literals),
        choices_(choices),
        polygon_word_(polygon_word) {}

  outcome run_range(token_position from, token_position to, machine& m, std::size_t conditional,
                    std::size_t nesting) {
    if (nesting > max_nesting)
      return outcome::refused;
    token t;
    for (token_position at = from; at < to && list_.next_token(at, t);) {
      if (++steps_ > max_steps)
        return outcome::refused;
      const std::string_view w = text_of(t);
      if (t.kind == brace_token) {
        token_position close;
        token_position after;
        if (!w.starts_with('{') || !find_close(list_, at, close, after) || to < after)
          return outcome::refused;
        value v;
        v.kind = value::procedure;
        v.from = at;
        v.to = close;
        m.stack.push_back(v);
        at = after;
        continue;
      }
      if (is_number(t)) {
        push_number(w, m);
        continue;
      }
      if (t.kind != word_token)
        return outcome::refused;
      // The token reader parts words at blanks only: a tab inside one parts it too.
      bool comment = false;
      for (std::string_view piece : word_pieces(w)) {
        if (!piece.starts_with('(') && piece.find('%') != piece.npos) {
          piece = piece.substr(0, piece.find('%'));
          comment = true;
        }
        if (!piece.empty()) {
          if (outcome o = take_word(piece, m, conditional, nesting); o != outcome::ok)
            return o;
        }
        if (comment)
          break;
      }
      if (comment) {
        while (t.line_ends == 0 && at < to && list_.next_token(at, t)) {
        }
      }
    }
    return outcome::ok;
  }

  std::unordered_set<std::string_view> written;        // every name the frame defines
  std::unordered_set<std::string_view> read_unscoped;  // names read before this run defined them

 private:
  void push_number(std::string_view w, machine& m) {
    value v;
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), n);
    if (error == std::errc() && end == w.data() + w.size()) {
      v.kind = value::integer;
      v.n = n;
    }
    m.stack.push_back(v);
  }

  outcome take_word(std::string_view w, machine& m, std::size_t conditional, std::size_t nesting) {
    if (string_is_num(w)) {
      push_number(w, m);
      return outcome::ok;
    }
    if (w.starts_with('/')) {
      value v;
      v.kind = value::name;
      v.text = w.substr(1);
      m.stack.push_back(v);
      return outcome::ok;
    }
    if (w.starts_with('(')) {
      if (w.size() < 2 || !w.ends_with(')') || w.find_first_of("()\\", 1) != w.size() - 1)
        return outcome::refused;
      m.stack.push_back(value{});
      return outcome::ok;
    }
    return execute(w, m, conditional, nesting);
  }

  outcome execute(std::string_view w, machine& m, std::size_t conditional, std::size_t nesting) {
    if (nesting > max_nesting)
      return outcome::refused;  // aliases of each other, say
    if (polygon_word_.data() && w == polygon_word_) {
      if (conditional > 0)
        return outcome::refused;
      m.graphics.path = path_state::polygon;
      ++m.polygons;
      return outcome::ok;
    }
    auto found = definitions_.find(w);
    if (found != definitions_.end()) {
      auto choice = choices_.find(w);
      const frame_word_definition& d = found->second[choice == choices_.end() ? 0 : choice->second];
      if (d.alias.data())
        return execute(d.alias, m, conditional, nesting + 1);
      if (!d.closed)
        return outcome::refused;
      return run_range(d.body_from, d.body_to, m, conditional, nesting + 1);
    }
    if (std::optional<outcome> o = operate(w, m, conditional, nesting))
      return *o;
    if (is_postscript_operator(w))
      return outcome::refused;
    // A value this run of the frame defined, or one the file only ever gives a number, a string
    // or a boolean; a name the file makes something else of in other ways (a "put" of an
    // operator, say) is not read.
    if (std::ranges::none_of(m.scopes, [&](const auto& s) { return s.contains(w); })) {
      auto literal = literals_.find(w);
      if (literal == literals_.end())
        return outcome::undefined;
      if (!literal->second)
        return outcome::refused;
      read_unscoped.insert(w);
    }
    m.stack.push_back(value{});
    return outcome::ok;
  }

  bool pop(machine& m, std::size_t n) {
    if (m.stack.size() < n)
      return false;
    m.stack.resize(m.stack.size() - n);
    m.low = std::min(m.low, m.stack.size());
    return true;
  }

  std::optional<std::int64_t> pop_integer(machine& m) {
    if (m.stack.empty() || m.stack.back().kind != value::integer || m.stack.back().n < 0 ||
        m.stack.back().n > static_cast<std::int64_t>(max_steps))
      return std::nullopt;
    const std::int64_t n = m.stack.back().n;
    pop(m, 1);
    return n;
  }

  // The operators the machine knows; none for any other name.
  std::optional<outcome> operate(std::string_view w, machine& m, std::size_t conditional,
                                 std::size_t nesting) {
    const outcome ok = outcome::ok;
    const outcome refused = outcome::refused;
    for (const numeric_operator& op : numeric_operators) {
      if (op.name == w) {
        if (!pop(m, op.takes))
          return refused;
        for (std::size_t i = 0; i < op.gives; ++i)
          m.stack.push_back(value{});
        return ok;
      }
    }
    if (w == "true" || w == "false")
      return m.stack.push_back(value{}), ok;
    if (w == "pop")
      return pop(m, 1) ? ok : refused;
    if (w == "dup") {
      if (m.stack.empty())
        return refused;
      m.stack.push_back(m.stack.back());
      return ok;
    }
    if (w == "exch") {
      if (m.stack.size() < 2)
        return refused;
      std::swap(m.stack[m.stack.size() - 1], m.stack[m.stack.size() - 2]);
      m.low = std::min(m.low, m.stack.size() - 2);
      return ok;
    }
    if (w == "copy" || w == "index") {
      std::optional<std::int64_t> n = pop_integer(m);
      const auto k = static_cast<std::size_t>(n.value_or(0));
      if (!n || m.stack.size() < k + (w == "index" ? 1 : 0))
        return refused;
      if (w == "index") {
        m.stack.push_back(m.stack[m.stack.size() - 1 - k]);
      } else {
        for (std::size_t i = m.stack.size() - k, end = m.stack.size(); i < end; ++i)
          m.stack.push_back(m.stack[i]);
      }
      return ok;
    }
    if (w == "roll")
      return roll(m) ? ok : refused;
    if (w == "def")
      return define(m) ? ok : refused;
    if (w == "if" || w == "ifelse")
      return branch(w == "ifelse", m, conditional, nesting);
    for (const colour_operator& op : colour_operators) {
      if (op.name == w) {
        if (conditional > 0)
          return refused;
        if (op.sets) {
          if (!pop(m, op.components))
            return refused;
          m.graphics.colour_set = true;
          return ok;
        }
        if (!m.graphics.colour_set)
          return refused;  // the colour an earlier frame left
        for (std::size_t i = 0; i < op.components; ++i)
          m.stack.push_back(value{});
        return ok;
      }
    }
    if (w == "gsave" || w == "grestore" || w == "newpath" || w == "closepath" || w == "fill" ||
        w == "eofill" || w == "stroke")
      return conditional == 0 && paint(w, m) ? ok : refused;
    return std::nullopt;
  }

  bool roll(machine& m) {
    if (m.stack.empty() || m.stack.back().kind != value::integer)
      return false;
    const std::int64_t j = m.stack.back().n;
    pop(m, 1);
    std::optional<std::int64_t> n = pop_integer(m);
    if (!n || *n == 0 || m.stack.size() < static_cast<std::size_t>(*n))
      return false;
    const std::int64_t shift = ((j % *n) + *n) % *n;
    std::rotate(m.stack.end() - *n, m.stack.end() - shift, m.stack.end());
    m.low = std::min(m.low, m.stack.size() - static_cast<std::size_t>(*n));
    return true;
  }

  // "/X value def" of a name that is no word of the file's definitions and no operator; the value
  // is no procedure (which would make X a word).
  bool define(machine& m) {
    if (m.stack.size() < 2)
      return false;
    const value& name = m.stack[m.stack.size() - 2];
    const value& v = m.stack.back();
    if (name.kind != value::name || v.kind == value::procedure ||
        definitions_.contains(name.text) || is_postscript_operator(name.text))
      return false;
    m.scopes.back().insert(name.text);
    written.insert(name.text);
    return pop(m, 2);
  }

  // if and ifelse: each block runs on a copy of the machine, in a scope of its own; with two
  // blocks both must leave the stack as deep. What a block may have changed is unknown after.
  outcome branch(bool two, machine& m, std::size_t conditional, std::size_t nesting) {
    const std::size_t blocks = two ? 2 : 1;
    if (m.stack.size() < blocks + 1)
      return outcome::refused;
    std::vector<value> procedures(m.stack.end() - static_cast<std::ptrdiff_t>(blocks),
                                  m.stack.end());
    if (std::ranges::any_of(procedures, [](const value& v) { return v.kind != value::procedure; }))
      return outcome::refused;
    pop(m, blocks + 1);
    std::optional<std::size_t> depth;
    std::size_t low = m.stack.size();
    machine result;
    for (const value& p : procedures) {
      machine copy = m;
      copy.low = copy.stack.size();
      copy.scopes.emplace_back();
      const outcome o = run_range(p.from, p.to, copy, conditional + 1, nesting + 1);
      if (o != outcome::ok)
        return o;
      if (depth && *depth != copy.stack.size())
        return outcome::refused;
      depth = copy.stack.size();
      low = std::min(low, copy.low);
      result = std::move(copy);
    }
    if (!two && *depth != m.stack.size())
      return outcome::refused;
    result.scopes.pop_back();
    for (std::size_t i = low; i < result.stack.size(); ++i)
      result.stack[i] = value{};
    result.low = std::min(m.low, low);
    m = std::move(result);
    return outcome::ok;
  }

  bool paint(std::string_view w, machine& m) {
    graphics_state& g = m.graphics;
    if (w == "gsave") {
      m.saved.push_back(g);
      return true;
    }
    if (w == "grestore") {
      if (m.saved.empty())
        return false;  // a state saved before the frame
      g = m.saved.back();
      m.saved.pop_back();
      return true;
    }
    if (w == "newpath") {
      g.path = path_state::empty;
      return true;
    }
    if (w == "closepath")
      return g.path != path_state::before_run;
    if (w == "stroke") {
      if (g.path == path_state::polygon || (g.path == path_state::before_run && m.second_run))
        return false;
      g.path = path_state::empty;
      return true;
    }
    // fill, eofill
    if (g.path != path_state::polygon)
      return false;
    ++m.fills;
    g.path = path_state::empty;
    return true;
  }

  const token_list& list_;
  const std::unordered_map<std::string_view, std::vector<frame_word_definition>>& definitions_;
  const std::unordered_map<std::string_view, bool>& literals_;
  const choice_map& choices_;
  std::string_view polygon_word_;
  std::size_t steps_ = 0;
};

}  // namespace

std::vector<std::string_view> word_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find_first_of("\t\f", from);
    if (end == text.npos)
      end = text.size();
    if (end > from)
      pieces.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return pieces;
}

namespace {

// Whether `c` parts the pieces of a word token (word_pieces).
bool parts_pieces(char c) {
  return c == '\t' || c == '\f';
}

// Whether a token begins at `offset`, past the list's front: the byte before it ends a text.
bool after_delimiter(std::string_view text, std::size_t offset) {
  const char c = text[offset - 1];
  return c == ' ' || c == '\n' || c == '{' || c == '}';
}

// The next "/", "{" or "}" in `text` at or after `from`; its size when there is none.
std::size_t next_mark_in(std::string_view text, std::size_t from) {
  const char* p = text.data() + from;
  const char* const end = text.data() + text.size();
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i braces =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), braces);
    if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(hit)); found != 0)
      return static_cast<std::size_t>(p - text.data()) +
             static_cast<std::size_t>(__builtin_ctz(found));
  }
#endif
  for (; p < end; ++p) {
    if (*p == '/' || *p == '{' || *p == '}')
      break;
  }
  return static_cast<std::size_t>(p - text.data());
}

// Goes through the text from mark to mark, counting the line ends on the way, in steps that give
// back the text passed.
class mark_walk {
 public:
  mark_walk(const token_list& list, token_position start) : list_(list), at_(start) {}

  // Moves to the first mark at or after `from`, which is not before the last; false at the end.
  bool next(std::size_t from) {
    constexpr std::size_t step = 1 << 16;
    const std::string_view text = list_.text();
    count_to(from);
    while (from < text.size()) {
      list_.passed(from);
      const std::size_t window_end = std::min(text.size(), from + step);
      const std::size_t found = next_mark_in(text.substr(0, window_end), from);
      count_to(found);
      if (found < window_end)
        return true;
      from = window_end;
    }
    return false;
  }

  std::size_t offset() const { return at_.offset; }

  // The position at `offset`, which lies before the mark but not before the last one.
  token_position position_before(std::size_t offset) const {
    const char* const text = list_.text().data();
    return {offset, at_.line_number - static_cast<std::int32_t>(
                                          std::count(text + offset, text + at_.offset, '\n'))};
  }

 private:
  void count_to(std::size_t offset) {
    const char* const text = list_.text().data();
    at_.line_number +=
        static_cast<std::int32_t>(std::count(text + at_.offset, text + offset, '\n'));
    at_.offset = offset;
  }

  const token_list& list_;
  token_position at_;
};

}  // namespace

// Only literal names and braces matter here, and every "{" and "}" of the text is a brace token,
// so the text is searched for "/", "{" and "}" instead of being read token by token. A "/" that
// begins a piece of a word token (the token's start, or after a tab or form feed in it) is a
// literal name; only its token and the ones after it are read. The braces are matched on one
// stack as they come, which closes each procedure without reading it again.
frame_effect::frame_effect(const token_list& list) : list_(&list) {
  const std::string_view text = list.text();
  const char* const text_end = text.data() + text.size();
  const std::size_t first = list.front().offset;
  // One entry per "{" not closed yet: the definition whose procedure it opens, if any.
  struct opened {
    std::string_view name;
    std::size_t index;  // in definitions_[name]
  };
  std::vector<std::optional<opened>> open;
  std::optional<opened> opens_next;  // the definition whose "{" is the next brace
  token t;
  token next;
  mark_walk marks(list, list.front());
  for (std::size_t from = first; marks.next(from); from = marks.offset() + 1) {
    const std::size_t at = marks.offset();
    if (text[at] == '{') {
      open.push_back(std::exchange(opens_next, std::nullopt));
      continue;
    }
    if (text[at] == '}') {
      if (open.empty())
        continue;
      if (const std::optional<opened> o = open.back()) {
        frame_word_definition& d = definitions_[o->name][o->index];
        // The brace token's position: where the token before it ended, its spaces left to it.
        std::size_t close = at;
        while (close > first && text[close - 1] == ' ')
          --close;
        d.body_to = marks.position_before(close);
        token_position after = d.body_to;
        list.next_token(after, t);
        d.closed = true;
        d.after = after.offset;
      }
      open.pop_back();
      continue;
    }
    if (at > first && !after_delimiter(text, at) && !parts_pieces(text[at - 1]))
      continue;
    const char* const piece = text.data() + at;
    const char* const token_text_ends = plain_text_end(piece, text_end);
    const char* const piece_ends = std::find_if(piece, token_text_ends, parts_pieces);
    const char* const next_piece = std::find_if_not(piece_ends, token_text_ends, parts_pieces);
    if (piece_ends - piece < 2)
      continue;
    const std::string_view name(piece + 1, static_cast<std::size_t>(piece_ends - piece - 1));
    token_position after_next;
    bool has_next = false;
    bool value = false;
    if (next_piece != token_text_ends) {
      const char* const next_ends = std::find_if(next_piece, token_text_ends, parts_pieces);
      value = is_plain_value(
          std::string_view(next_piece, static_cast<std::size_t>(next_ends - next_piece)), false);
    } else {
      std::size_t token_from = at;
      while (token_from > first && !after_delimiter(text, token_from))
        --token_from;
      after_next = marks.position_before(token_from);
      list.next_token(after_next, t);
      has_next = list.next_token(after_next, next);
      value = has_next && is_plain_value(text_of(next), is_number(next));
    }
    auto [literal, inserted] = literals_.emplace(name, value);
    literal->second = literal->second && value;
    ++literal_counts_[name];
    // Only a name that ends its token may be followed by a procedure.
    if (!has_next)
      continue;
    frame_word_definition d;
    d.top_level = open.empty();
    if (next.kind == brace_token && text_of(next).starts_with('{')) {
      d.body_from = after_next;
      d.body_to = token_position{text.size(), 0};  // until its brace closes, if ever
      d.after = text.size();
      std::vector<frame_word_definition>& defs = definitions_[name];
      opens_next = opened{name, defs.size()};
      defs.push_back(d);
    } else if (next.kind == word_token && text_of(next).starts_with('/')) {
      token load;
      if (list.next_token(after_next, load) && text_of(load) == "load") {
        d.alias = text_of(next).substr(1);
        d.closed = true;
        d.after = after_next.offset;
        definitions_[name].push_back(d);
      }
    }
  }
}

bool frame_effect::repeatable(token_position before_from, token_position before_to,
                              token_position after_from, token_position after_to,
                              std::string_view polygon_word) const {
  std::string key(polygon_word);
  token t;
  for (auto [at, to] : {std::pair{before_from, before_to}, std::pair{after_from, after_to}}) {
    key.push_back('|');
    while (at < to && list_->next_token(at, t)) {
      key.append(std::to_string(text_of(t).size())).push_back(t.line_ends > 0 ? ';' : ':');
      key.append(text_of(t));
    }
  }
  auto found = answers_.find(key);
  if (found == answers_.end())
    found = answers_
                .emplace(std::move(key),
                         check(before_from, before_to, after_from, after_to, polygon_word))
                .first;
  return found->second;
}

const std::vector<std::string_view>& frame_effect::several_reached_from(
    std::string_view word) const {
  if (auto known = several_from_.find(word); known != several_from_.end())
    return known->second;
  std::vector<std::string_view> several;
  std::unordered_set<std::string_view> seen;
  std::vector<std::pair<token_position, token_position>> pending;
  std::vector<std::string_view> words = {word};
  token t;
  while (!pending.empty() || !words.empty()) {
    if (!words.empty()) {
      const std::string_view w = words.back();
      words.pop_back();
      auto found = definitions_.find(w);
      if (found == definitions_.end() || !seen.insert(w).second)
        continue;
      if (found->second.size() > 1)
        several.push_back(w);
      for (const frame_word_definition& d : found->second) {
        if (d.alias.data())
          words.push_back(d.alias);
        else
          pending.push_back({d.body_from, d.body_to});
      }
      continue;
    }
    auto [at, to] = pending.back();
    pending.pop_back();
    while (at < to && list_->next_token(at, t)) {
      if (t.kind == word_token) {
        for (std::string_view piece : word_pieces(text_of(t)))
          words.push_back(piece);
      }
    }
  }
  return several_from_.emplace(word, std::move(several)).first->second;
}

bool frame_effect::check(token_position before_from, token_position before_to,
                         token_position after_from, token_position after_to,
                         std::string_view polygon_word) const {
  // The words defined more than once that the frame may reach, through any definition.
  std::vector<std::string_view> several;
  std::unordered_set<std::string_view> listed;
  token t;
  for (auto [at, to] : {std::pair{before_from, before_to}, std::pair{after_from, after_to}}) {
    while (at < to && list_->next_token(at, t)) {
      if (t.kind != word_token)
        continue;
      for (std::string_view piece : word_pieces(text_of(t))) {
        for (std::string_view w : several_reached_from(piece)) {
          if (listed.insert(w).second)
            several.push_back(w);
        }
      }
    }
  }
  std::size_t combinations = 1;
  for (std::string_view w : several) {
    combinations *= definitions_.at(w).size();
    if (combinations > max_choices)
      return false;
  }
  std::size_t in_force = 0;
  for (std::size_t c = 0; c < combinations; ++c) {
    choice_map choices;
    for (std::size_t rest = c; std::string_view w : several) {
      const std::size_t k = definitions_.at(w).size();
      choices[w] = rest % k;
      rest /= k;
    }
    frame_runner runner(*list_, definitions_, literals_, choices, polygon_word);
    machine m;
    std::optional<path_state> left;
    outcome o = outcome::ok;
    for (int pass = 0; pass < 2 && o == outcome::ok; ++pass) {
      m.stack.clear();
      m.saved.clear();
      m.scopes.assign(1, {});
      m.fills = 0;
      m.polygons = 0;
      m.second_run = pass == 1;
      m.graphics.colour_set = false;
      o = runner.run_range(before_from, before_to, m, 0, 0);
      if (o != outcome::ok)
        break;
      if (!polygon_word.data())
        m.graphics.path = path_state::polygon;  // the points begin by clearing the path
      o = runner.run_range(after_from, after_to, m, 0, 0);
      if (o != outcome::ok)
        break;
      if (!m.stack.empty() || !m.saved.empty() || m.fills != 1 ||
          m.polygons != (polygon_word.data() ? 1 : 0) || (left && *left != m.graphics.path))
        return false;
      left = m.graphics.path;
    }
    if (o == outcome::undefined)
      continue;
    if (o == outcome::refused)
      return false;
    for (std::string_view w : runner.read_unscoped) {
      if (runner.written.contains(w))
        return false;
    }
    ++in_force;
  }
  return in_force > 0;
}

std::optional<frame_effect::defined_word> frame_effect::word_defined_as(
    const std::vector<std::string_view>& body) const {
  std::optional<defined_word> best;
  for (const auto& [name, defs] : definitions_) {
    if (defs.size() != 1 || !defs[0].top_level || !defs[0].closed || literal_counts_.at(name) != 1)
      continue;
    const frame_word_definition& d = defs[0];
    bool same = false;
    if (d.alias.data()) {
      same = body.size() == 1 && body[0] == d.alias;
    } else {
      std::vector<std::string_view> words;
      token t;
      bool plain = true;
      for (token_position at = d.body_from; plain && at < d.body_to && list_->next_token(at, t);) {
        plain = t.kind == word_token;
        words.push_back(text_of(t));
      }
      same = plain && words == body;
    }
    if (same && (!best || name.size() < best->word.size() ||
                 (name.size() == best->word.size() && name < best->word)))
      best = defined_word{name, d.after};
  }
  return best;
}

}  // namespace tilefuse
