// Reading the whole input file into one token list.
#pragma once

#include <iosfwd>
#include <memory>

#include "tokens/token_list.h"

namespace tilefuse {

// Reads everything from the open descriptor `fd` in large blocks and returns it as one token
// list. Prints one progress line on `console`. A failed read raises the read-error report.
token_list tokenize_file(int fd, std::ostream& console);

// The same for a text held already (a mapping of the file): prints the same progress line.
token_list tokenize_file(std::unique_ptr<const list_text> text, std::ostream& console);

}  // namespace tilefuse
