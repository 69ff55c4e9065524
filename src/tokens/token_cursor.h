// Reading a token list from one position on, token after token, faster than position by position.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokens/token.h"
#include "tokens/token_list.h"
#include "tokens/token_text.h"

namespace tilefuse {

// Reads the tokens of `list` from `at` on exactly as list.next_token does, for a walk that reads
// many tokens in order. The cursor holds where the spaces and the delimiters lie in a window of
// 64 bytes, found at once, so that finding where a token begins and ends costs a few bit
// operations instead of a chain of loads and compares per token. Whatever the window cannot
// settle (a token or the spaces after it running past the window, a blank line, a carriage
// return, the last 64 bytes of the text) is read by read_token itself.
class token_cursor {
 public:
  token_cursor(const token_list& list, token_position at)
      : text_(list.text()), condensed_(list.condensed()), at_(at) {}

  // Reads the token at the cursor into `t` and moves on to its successor; false at the end.
  bool next(token& t) {
    if (read_in_window(t))
      return true;
    if (load_window() && read_in_window(t))
      return true;
    return read_token(text_, condensed_, at_, t);
  }

  // The position of the token that next() reads next.
  token_position position() const { return at_; }

 private:
  static constexpr std::size_t window_size = 64;

  // The masks of the 64 bytes from the cursor on; false when fewer are left.
  bool load_window();
  bool read_in_window(token& t);

  std::string_view text_;
  bool condensed_;
  token_position at_;
  std::size_t window_ = 0;        // offset of the window's first byte
  std::uint64_t spaces_ = ~0;     // bit i: the window's byte i is a space (no window: all spaces)
  std::uint64_t delimiters_ = 0;  // bit i: it is one of " {}\n\r"
};

inline bool token_cursor::read_in_window(token& t) {
  const std::size_t i = at_.offset - window_;
  if (i >= window_size)  // also when the cursor lies before the window
    return false;
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const char* const from = begin + at_.offset;
  const std::uint64_t not_spaces = ~spaces_ >> i;
  if (not_spaces == 0)
    return false;
  const unsigned leading = static_cast<unsigned>(__builtin_ctzll(not_spaces));
  const char* const start = from + leading;
  const char first = *start;
  if (first == '\n' || first == '\r')
    return false;
  unsigned length = 1;
  if (first == '{' || first == '}') {
    t.kind = brace_token;
  } else {
    // The token's first byte is no delimiter, so the next one ends its text.
    const std::uint64_t ahead = delimiters_ >> (i + leading);
    if (ahead == 0)
      return false;
    length = static_cast<unsigned>(__builtin_ctzll(ahead));
    if (start[length] == '\r')
      return false;
    bool is_number;
#if defined(__SSE2__)
    if (length <= token_text_blocks::block && end - start >= token_text_blocks::block)
      is_number = token_text_blocks::is_number_in_block(start, length);
    else
#endif
      is_number = is_number_text(start, start + length);
    t.kind = is_number ? number_token : word_token;
  }
  const char* const stop = start + length;
  // The spaces after the text, and what follows them, must lie in the window.
  const std::size_t past = i + leading + length;
  if (past >= window_size)
    return false;
  const std::uint64_t after = ~spaces_ >> past;
  if (after == 0)
    return false;
  const char* const next = stop + __builtin_ctzll(after);
  if (*next == '\r')
    return false;
  t.text = std::string_view(start, length);
  t.leading_spaces = static_cast<std::int32_t>(leading);
  t.line_number = at_.line_number;
  t.line_ends = 0;
  const char* successor = stop;
  if (*next == '\n')
    successor = pass_line_end(next, end, 1, condensed_, at_.line_number, t.line_ends);
  at_.offset = static_cast<std::size_t>(successor - begin);
  return true;
}

}  // namespace tilefuse
