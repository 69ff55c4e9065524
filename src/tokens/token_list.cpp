#include "tokens/token_list.h"

#include <array>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// Characters that end the text of a word or number token ("\r" only before "\n").
constexpr std::array<bool, 256> make_delimiters() {
  std::array<bool, 256> d{};
  d[' '] = d['{'] = d['}'] = d['\n'] = d['\r'] = true;
  return d;
}
constexpr std::array<bool, 256> delimiters = make_delimiters();

bool is_delimiter(std::string_view s, std::size_t i) {
  if (!delimiters[static_cast<unsigned char>(s[i])])
    return false;
  return s[i] != '\r' || (i + 1 < s.size() && s[i + 1] == '\n');
}

bool is_line_end(std::string_view s, std::size_t i) {
  return s[i] == '\n' || (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n');
}

std::size_t past_line_end(std::string_view s, std::size_t i) {
  return s[i] == '\n' ? i + 1 : i + 2;
}

std::size_t spaces_from(std::string_view s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && s[j] == ' ')
    ++j;
  return j - i;
}

// Moves `at` (at the start of a line) past the blank lines that follow, adding one line end for
// each. A last line of spaces without a line end is passed over and adds none: it is lost.
void fold_blank_lines(std::string_view s, token_position& at, std::int32_t& line_ends) {
  while (at.offset < s.size()) {
    std::size_t p = at.offset + spaces_from(s, at.offset);
    if (p == s.size()) {
      at.offset = p;
      return;
    }
    if (!is_line_end(s, p))
      return;
    at.offset = past_line_end(s, p);
    ++at.line_number;
    ++line_ends;
  }
}

}  // namespace

bool read_token(std::string_view s, bool condensed, token_position& at, token& t) {
  const std::size_t n = s.size();
  std::size_t p = at.offset + spaces_from(s, at.offset);
  if (p >= n)
    return false;

  if (is_line_end(s, p)) {  // a blank line: only ever met at the start of a line
    t = token{s.substr(p, 0), 1, 0, at.line_number, null_token};
    at = {past_line_end(s, p), at.line_number + 1};
    if (condensed)
      fold_blank_lines(s, at, t.line_ends);
    return true;
  }

  const std::size_t start = p;
  const bool brace = s[p] == '{' || s[p] == '}';
  if (brace) {
    ++p;
  } else {
    while (p < n && !is_delimiter(s, p))
      ++p;
  }
  t.text = s.substr(start, p - start);
  t.kind = brace ? brace_token : string_is_num(t.text) ? number_token : word_token;
  t.leading_spaces = static_cast<std::int32_t>(start - at.offset);
  t.line_number = at.line_number;
  t.line_ends = 0;

  // Spaces that end the line are dropped with it; spaces before a further token on the same
  // line are that token's leading spaces.
  std::size_t q = p + spaces_from(s, p);
  if (q == n) {  // a last line without a line end gets one
    t.line_ends = 1;
    at = {n, at.line_number};
  } else if (is_line_end(s, q)) {
    t.line_ends = 1;
    at = {past_line_end(s, q), at.line_number + 1};
    if (condensed)
      fold_blank_lines(s, at, t.line_ends);
  } else {
    at.offset = p;
  }
  return true;
}

token_list::token_list(std::string text, std::int32_t first_line_number)
    : text_(std::make_unique<const std::string>(std::move(text))), front_{0, first_line_number} {}

bool token_list::next_token(token_position& at, token& t) const {
  return read_token(*text_, condensed_, at, t);
}

bool token_list::is_end(token_position at) const {
  std::string_view s = *text_;
  return at.offset + spaces_from(s, at.offset) >= s.size();
}

std::vector<token> tokenize(std::string_view text, std::int32_t line_number) {
  std::vector<token> chain;
  token_position at{0, line_number};
  token t;
  while (read_token(text, false, at, t)) {
    t.line_number = line_number;
    chain.push_back(t);
  }
  if (chain.empty())
    chain.push_back(token{std::string_view(""), 1, 0, line_number, null_token});
  return chain;
}

}  // namespace tilefuse
