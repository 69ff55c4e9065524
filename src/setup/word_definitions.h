// The file's own definitions of words, as far as telling what a drawing word does needs them.
#pragma once

#include <string_view>
#include <unordered_map>

#include "setup/counted_data.h"
#include "tokens/token_list.h"

namespace tilefuse {

// What a literal name "/W" is first followed by: another literal name "/X" (W means X, as in
// "/m /moveto load def") or a procedure "{ ... }" (W means its words). The defining words after
// it do not matter.
struct word_definition {
  std::string_view alias;  // X, without its "/"; an absent text for a procedure
  // The procedure's tokens between its outer braces, [body_from, body_to).
  token_position body_from;
  token_position body_to;
  bool closed = false;  // false for a procedure that the list ends inside
};

// Keyed by W without its "/"; keys and aliases view the list's buffer.
using word_definitions = std::unordered_map<std::string_view, word_definition>;

// One pass from list.front() on; only the first definition of each word is kept, and definitions
// inside procedures count like the others. Counted data defines nothing.
word_definitions find_word_definitions(const token_list& list);
word_definitions find_word_definitions(const token_list& list, const counted_data& data);

}  // namespace tilefuse
