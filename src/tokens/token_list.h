// The token list: the whole file held once, read as tokens in order.
//
// The list does not keep a record per token. It holds the file's text and reads tokens from a
// position on demand, so a list of ten million tokens costs no more than the file itself. A
// position designates a token (the place where its leading spaces begin); reading the token at
// a position yields the record and the position of its successor. Stretches of the list are
// half-open ranges of positions. Tokens leave the list at its front, which only moves forward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/token.h"

namespace tilefuse {

struct token_position {
  std::size_t offset = 0;
  std::int32_t line_number = 1;

  friend bool operator==(token_position a, token_position b) { return a.offset == b.offset; }
  friend auto operator<=>(token_position a, token_position b) { return a.offset <=> b.offset; }
};

// Reads the token of `text` at `at` (see token_list::next_token). With `condensed`, the blank
// lines after a token are read as further line ends of that token instead of null tokens.
bool read_token(std::string_view text, bool condensed, token_position& at, token& t);

// Passes the line end of `length` bytes at `q` after a token's text, and with `condensed` the
// blank lines after it, counting them in `line` and `line_ends` (which it sets to 1 first);
// returns where the next line begins. For readers of the list that find the line end themselves.
const char* pass_line_end(const char* q, const char* end, int length, bool condensed,
                          std::int32_t& line, std::int32_t& line_ends);

class token_list {
 public:
  token_list() = default;
  explicit token_list(std::string text, std::int32_t first_line_number = 1);
  token_list(const token_list&) = delete;
  token_list& operator=(const token_list&) = delete;
  token_list(token_list&&) = default;
  token_list& operator=(token_list&&) = default;

  // Reads the token at `at` into `t` and moves `at` to its successor; false at the end.
  bool next_token(token_position& at, token& t) const {
    return read_token(*text_, condensed_, at, t);
  }
  bool is_end(token_position at) const;

  token_position front() const { return front_; }
  void set_front(token_position at) { front_ = at; }
  bool empty() const { return is_end(front_); }

  // From now on blank lines are read as line ends of the token before them.
  void condense_null_tokens() { condensed_ = true; }
  bool condensed() const { return condensed_; }

  std::string_view text() const { return *text_; }

 private:
  // Held on the heap so that moving the list never moves the characters that tokens view.
  std::unique_ptr<const std::string> text_ = std::make_unique<const std::string>();
  token_position front_;
  bool condensed_ = false;
};

// Splits one text (a line without its line end) into tokens, as the file reader does.
// The texts view `text`, which must outlive them. Every token gets `line_number`.
std::vector<token> tokenize(std::string_view text, std::int32_t line_number = -1);

}  // namespace tilefuse
