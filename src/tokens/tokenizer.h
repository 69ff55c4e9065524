// Reading the whole input file into one token list.
#pragma once

#include <iosfwd>

#include "tokens/token_list.h"

namespace tilefuse {

// Reads everything from the open descriptor `fd` in large blocks and returns it as one token
// list. Prints one progress line on `console`. A failed read raises the read-error report.
token_list tokenize_file(int fd, std::ostream& console);

}  // namespace tilefuse
