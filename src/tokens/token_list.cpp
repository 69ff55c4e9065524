#include "tokens/token_list.h"

#include <algorithm>
#include <cstddef>

#include "tokens/token_text.h"

namespace tilefuse {
namespace {

const char* skip_spaces(const char* p, const char* end) {
  while (p < end && *p == ' ')
    ++p;
  return p;
}

// The length of the line end at `p` (1 for "\n", 2 for "\r\n"), or 0 when there is none.
int line_end_at(const char* p, const char* end) {
  if (*p == '\n')
    return 1;
  return *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 0;
}

// Moves `p` (at the start of a line) past the blank lines that follow, adding one line end for
// each. A last line of spaces without a line end is passed over and adds none: it is lost.
const char* fold_blank_lines(const char* p, const char* end, std::int32_t& line_number,
                             std::int32_t& line_ends) {
  for (;;) {
    const char* q = skip_spaces(p, end);
    if (q == end)
      return q;
    int length = line_end_at(q, end);
    if (length == 0)
      return p;
    p = q + length;
    ++line_number;
    ++line_ends;
  }
}

}  // namespace

bool read_token(std::string_view s, bool condensed, token_position& at, token& t) {
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  const char* const from = begin + at.offset;
  const char* p = skip_spaces(from, end);
  if (p == end)
    return false;
  std::int32_t line = at.line_number;
  t.line_number = line;

  if (int length = line_end_at(p, end)) {  // a blank line: only ever met at the start of a line
    t.text = std::string_view(p, 0);
    t.kind = null_token;
    t.leading_spaces = 0;
    t.line_ends = 1;
    p += length;
    ++line;
    if (condensed)
      p = fold_blank_lines(p, end, line, t.line_ends);
    at = {static_cast<std::size_t>(p - begin), line};
    return true;
  }

  const char* const start = p;
  if (*p == '{' || *p == '}') {
    ++p;
    t.kind = brace_token;
  } else {
    bool is_number;
    p = token_text_end(p, end, is_number);
    t.kind = is_number ? number_token : word_token;
  }
  t.text = std::string_view(start, static_cast<std::size_t>(p - start));
  t.leading_spaces = static_cast<std::int32_t>(start - from);
  t.line_ends = 0;

  // Spaces that end the line are dropped with it; spaces before a further token on the same
  // line are that token's leading spaces.
  const char* q = skip_spaces(p, end);
  if (q == end) {  // a last line without a line end gets one
    t.line_ends = 1;
    p = end;
  } else if (int length = line_end_at(q, end)) {
    p = pass_line_end(q, end, length, condensed, line, t.line_ends);
  }
  at = {static_cast<std::size_t>(p - begin), line};
  return true;
}

const char* pass_line_end(const char* q, const char* end, int length, bool condensed,
                          std::int32_t& line, std::int32_t& line_ends) {
  line_ends = 1;
  const char* p = q + length;
  ++line;
  if (condensed)
    p = fold_blank_lines(p, end, line, line_ends);
  return p;
}

namespace {

class string_text : public list_text {
 public:
  explicit string_text(std::string text) : text_(std::move(text)) {}
  std::string_view characters() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace

token_list::token_list(std::string text, std::int32_t first_line_number)
    : token_list(std::make_unique<const string_text>(std::move(text))) {
  front_.line_number = first_line_number;
}

token_list::token_list(std::unique_ptr<const list_text> text)
    : holder_(std::move(text)),
      text_(holder_->characters()),
      give_back_step_(holder_->give_back_step()) {}

// An offset before the text kept is a reader that has started again: the one before it has
// finished, and what it left is given back too. Held text stays, and so does what follows it.
void token_list::give_back_before(std::size_t offset) const {
  if (offset > held_from_) {
    if (held_from_ <= kept_from_)
      return;
    offset = held_from_;
  }
  if (offset > kept_from_)
    holder_->give_back(kept_from_, offset);
  else
    holder_->give_back(kept_from_, text_.size());
  kept_from_ = offset;
}

std::size_t token_list::find(std::string_view word, std::size_t from) const {
  const std::size_t window = std::min(give_back_step_, text_.size());
  passed(from);
  while (from < text_.size()) {
    const std::size_t window_end = text_.size() - from <= window ? text_.size() : from + window;
    // A word that begins in the window is found in it, also where it ends after it.
    const std::size_t reach = std::min(text_.size(), window_end + word.size());
    const std::size_t at = text_.substr(0, reach).find(word, from);
    if (at != std::string_view::npos)
      return at;
    from = window_end;
    passed(from);
  }
  return word.empty() && from == text_.size() ? from : std::string_view::npos;
}

std::int64_t token_list::count_line_ends(std::size_t from, std::size_t to) const {
  const std::size_t window = std::min(give_back_step_, text_.size());
  std::int64_t count = 0;
  passed(from);
  while (from < to) {
    const std::size_t window_end = to - from <= window ? to : from + window;
    count += std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                        text_.begin() + static_cast<std::ptrdiff_t>(window_end), '\n');
    from = window_end;
    passed(from);
  }
  return count;
}

bool token_list::is_end(token_position at) const {
  std::string_view s = text_;
  return skip_spaces(s.data() + at.offset, s.data() + s.size()) == s.data() + s.size();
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
