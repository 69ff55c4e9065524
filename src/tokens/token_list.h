// The token list: the whole file held once, read as tokens in order.
//
// The list does not keep a record per token. It holds the file's text and reads tokens from a
// position on demand, so a list of ten million tokens costs no more than the file itself. A
// position designates a token (the place where its leading spaces begin); reading the token at
// a position yields the record and the position of its successor. Stretches of the list are
// half-open ranges of positions. Tokens leave the list at its front, which only moves forward.
//
// The text may be held by something other than a string (a mapping of the file); readers that
// pass over it in order say so with `passed`, so that its holder may give the memory behind them
// back. Text given back stays readable: it is read in again when it is looked at.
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

// The characters a token list reads, and the place they are kept.
class list_text {
 public:
  virtual ~list_text() = default;
  // The characters, which stay where they are while this lives.
  virtual std::string_view characters() const = 0;
  // How far a reader goes past the text it last gave back before `give_back` is called again;
  // the largest size for text whose memory cannot be given back.
  virtual std::size_t give_back_step() const { return SIZE_MAX; }
  // No reader needs [from, to) soon: its memory may be given back.
  virtual void give_back(std::size_t /*from*/, std::size_t /*to*/) const {}
};

class token_list {
 public:
  token_list() = default;
  explicit token_list(std::string text, std::int32_t first_line_number = 1);
  explicit token_list(std::unique_ptr<const list_text> text);
  token_list(const token_list&) = delete;
  token_list& operator=(const token_list&) = delete;
  token_list(token_list&&) = default;
  token_list& operator=(token_list&&) = default;

  // Reads the token at `at` into `t` and moves `at` to its successor; false at the end.
  bool next_token(token_position& at, token& t) const {
    return read_token(text_, condensed_, at, t);
  }
  bool is_end(token_position at) const;

  token_position front() const { return front_; }
  // The tokens before the front are behind the walk: their text may be given back.
  void set_front(token_position at) {
    front_ = at;
    passed(at.offset);
  }
  bool empty() const { return is_end(front_); }

  // From now on blank lines are read as line ends of the token before them.
  void condense_null_tokens() { condensed_ = true; }
  bool condensed() const { return condensed_; }

  std::string_view text() const { return text_; }

  // Where `word` first begins in the text from `from` on, or npos. A long search gives back the
  // text it has passed, as a reader that goes on in order.
  std::size_t find(std::string_view word, std::size_t from) const;
  // The line ends ("\n") in [from, to), counted in the same way.
  std::int64_t count_line_ends(std::size_t from, std::size_t to) const;

  // A reader that goes through the text in order is at `offset`: the text before it may be given
  // back. A reader that begins again further back starts a pass of its own. Costs a comparison.
  void passed(std::size_t offset) const {
    if (offset - kept_from_ >= give_back_step_)
      give_back_before(offset);
  }
  // A reader that has read [from, to) and reads none of it again soon, on any thread: its memory
  // may be given back at once, whatever the other readers' places. Whoever reads it later finds
  // it as it was, read in again.
  void give_back_range(std::size_t from, std::size_t to) const {
    if (holder_ != nullptr && to > from)
      holder_->give_back(from, to);
  }
  // A reader on another thread will read the text from `offset` on: it is not given back until
  // this is called again (SIZE_MAX: nothing held).
  void hold_text_from(std::size_t offset) { held_from_ = offset; }

 private:
  void give_back_before(std::size_t offset) const;

  // Held on the heap so that moving the list never moves the characters that tokens view.
  std::unique_ptr<const list_text> holder_;
  std::string_view text_;
  std::size_t give_back_step_ = SIZE_MAX;
  mutable std::size_t kept_from_ = 0;  // where the text that has not been given back begins
  std::size_t held_from_ = SIZE_MAX;
  token_position front_;
  bool condensed_ = false;
};

// Splits one text (a line without its line end) into tokens, as the file reader does.
// The texts view `text`, which must outlive them. Every token gets `line_number`.
std::vector<token> tokenize(std::string_view text, std::int32_t line_number = -1);

}  // namespace tilefuse
