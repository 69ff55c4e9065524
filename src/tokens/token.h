// The token record: one PostScript token with the layout around it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "tokens/output_unit.h"

namespace tilefuse {

enum token_kind : std::int32_t {
  null_token = 0,          // a blank input line
  brace_token = 1,         // "{" or "}"
  number_token = 2,        // accepted by string_is_num
  word_token = 3,          // every other run of characters
  optional_end_token = 4,  // a last end-polygon word that a polygon may omit
};

// `text` views characters owned elsewhere (the buffer that holds the file, or a fixed text) that
// outlive the token. A default-constructed view (null data) is an absent text; a null token's
// text is present and empty.
struct token {
  std::string_view text;
  std::int32_t line_ends = 0;
  std::int32_t leading_spaces = 0;
  std::int32_t line_number = -1;
  std::int32_t kind = word_token;

  bool has_text() const { return text.data() != nullptr; }
};

// A number token: its text passed the number rule when it was read.
inline bool is_number(const token& t) {
  return t.kind == number_token;
}

// Texts compared as tok_eq_tok compares them, kinds not considered: the shorter text is padded
// with spaces, so trailing spaces never count.
bool same_padded_text(const token& a, const token& b);
inline bool same_text(const token& a, const token& b) {
  const std::size_t n = a.text.size();
  if (n != b.text.size() || a.has_text() != b.has_text())
    return same_padded_text(a, b);
  if (n == 0)
    return true;
  // The walks compare every word with the drawing words, mostly of one or two bytes: the first
  // byte settles most comparisons without a call.
  if (a.text[0] != b.text[0])
    return false;
  return n == 1 ||
         std::string_view(a.text.data() + 1, n - 1) == std::string_view(b.text.data() + 1, n - 1);
}

// Same kind and same text. Inline, since the walks compare every token with the drawing words.
inline bool tok_eq_tok(const token& a, const token& b) {
  return a.kind == b.kind && same_text(a, b);
}
inline bool tok_neq_tok(const token& a, const token& b) {
  return !tok_eq_tok(a, b);
}

// Leading spaces, the text, then the line ends: the only way input text reaches the file.
void write_token(const token& t, output_unit& unit);

// A one-line diagnostic description of the token.
void display_token(const token& t, std::ostream& unit);

}  // namespace tilefuse
