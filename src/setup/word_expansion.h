// What a word stands for once the file's own definitions are applied.
#pragma once

#include <string_view>
#include <vector>

#include "setup/word_definitions.h"
#include "tokens/token_list.h"

namespace tilefuse {

// The longest chain of definitions that is followed; a longer one makes the meaning unknown.
constexpr std::size_t max_definition_depth = 8;

struct word_meaning {
  bool known = false;
  // The words it comes down to, each once, in the order first met; the word itself when the file
  // does not define it. Empty when unknown.
  std::vector<std::string_view> words;
};

// Follows the definitions from `word` down to words the file does not define. Every word token of
// a procedure counts, those in nested braces too; a literal name never has a definition of its
// own, so it stays as it stands. A procedure that holds just the body of the fill procedure,
// token for token, comes down to "closepath" and "fill", and one that holds the body of the
// colour-keeping fill procedure to "closepath" and the end words inside it; the outlining fill
// ("gsave fill grestore gsave 0 setlinewidth [] 0 setdash stroke grestore newpath", or eofill)
// counts as the fill it outlines. So a repaired file is read as it was meant. Unknown when a chain
// is longer than max_definition_depth, loops, or passes a procedure that the list ends inside.
// `list` is the one the definitions were found in.
word_meaning expand_word(std::string_view word, const word_definitions& definitions,
                         const token_list& list);

}  // namespace tilefuse
