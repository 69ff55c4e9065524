/*
 * Flattens a word into operator names, numbers and the names of procedures kept as they are,
 * following definitions recursively. A scan first tells whether a procedure may fill: if so its
 * tokens are written out in turn, otherwise its name alone goes into the body. With "FO" as "fs
 * os" and "fs" as "V fc F U", the body becomes gsave fc fill grestore os.
 */
#include "setup/fill_expansion.h"

#include <algorithm>
#include <cctype>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// The most procedures written out, or scanned for a fill, inside each other.
constexpr int max_depth = 8;

// A word that runs what it names: no literal, string, array, procedure or comment.
bool is_plain_word(const token& t) {
  if (t.kind != word_token || t.text.empty())
    return false;
  const auto first = static_cast<unsigned char>(t.text.front());
  return std::isalpha(first) || first == '_';
}

bool is_fill(const word_value& v) {
  return v.kind == word_value::operator_name && (v.op == "fill" || v.op == "eofill");
}

class expansion {
 public:
  expansion(const token_list& list, const definitions_in_force& words)
      : list_(list), words_(words) {}

  // Whether running the procedure may fill, as far as its tokens tell (inner procedures too).
  bool fills(const word_value& v, int depth) const {
    // Too deep to tell, which also ends the scan of a procedure that calls itself. True is the
    // cautious answer: false would let a hidden fill be kept by name.
    if (depth > max_depth)
      return true;
    token_position at = v.from;
    token t;
    while (at < v.to && list_.next_token(at, t)) {
      // Braces are skipped but not what they enclose, so the N in "{N} exec" is looked up as if it
      // ran.
      if (t.kind != word_token || t.text.starts_with('/'))
        continue;
      const std::optional<word_value> m =
          words_.meaning(without_trailing_spaces(t.text), v.bound.get());
      if (!m || is_fill(*m) || (m->kind == word_value::procedure && fills(*m, depth + 1)))
        return true;
    }
    return false;
  }

  // Adds what the word means to the body; false where it cannot be written out.
  bool add(std::string_view word, const bound_operators* bound, int depth) {
    const std::optional<word_value> m = words_.meaning(word, bound);
    if (!m)
      return false;
    if (m->kind == word_value::operator_name) {
      body_.push_back(m->op);
      operators_.push_back(m->op);
      return true;
    }
    if (m->kind != word_value::procedure)
      return false;
    if (!fills(*m, 0)) {
      // The kept name will be looked up without the bound operators, so that lookup must lead to
      // the same procedure body.
      const std::optional<word_value> looked_up = words_.meaning(word);
      if (!looked_up || looked_up->kind != word_value::procedure || looked_up->from != m->from)
        return false;
      body_.push_back(word);
      return true;
    }
    if (depth == max_depth)
      return false;
    token_position at = m->from;
    token t;
    while (at < m->to && list_.next_token(at, t)) {
      const std::string_view text = without_trailing_spaces(t.text);
      if (is_number(t)) {
        body_.push_back(text);
      } else if (!is_plain_word(t) || !add(text, m->bound.get(), depth + 1)) {
        return false;
      }
    }
    return true;
  }

  // The body calls operators by name, so after "/stroke {N} def" an added stroke would run N
  // instead.
  bool operators_mean_themselves(std::span<const std::string_view> more) const {
    auto means_itself = [&](std::string_view op) {
      const std::optional<word_value> m = words_.meaning(op);
      return m && m->kind == word_value::operator_name && m->op == op;
    };
    return std::ranges::all_of(operators_, means_itself) && std::ranges::all_of(more, means_itself);
  }

  // Needed because add also succeeds for a word found not to fill, such as "fc", leaving just its
  // name in the body.
  bool has_fill() const {
    return std::ranges::any_of(body_,
                               [](std::string_view w) { return w == "fill" || w == "eofill"; });
  }

  std::vector<std::string_view> body_;

 private:
  const token_list& list_;
  const definitions_in_force& words_;
  std::vector<std::string_view> operators_;
};

}  // namespace

std::optional<std::vector<std::string_view>> fill_expansion(
    const token_list& list, const definitions_in_force& words, std::string_view word,
    const bound_operators* bound, std::span<const std::string_view> added) {
  expansion e(list, words);
  // The checks read what add collected, so add runs first; when it fails, the body may be half
  // written and is dropped.
  if (!e.add(word, bound, 0) || !e.has_fill() || !e.operators_mean_themselves(added))
    return std::nullopt;
  return std::move(e.body_);
}

}  // namespace tilefuse
