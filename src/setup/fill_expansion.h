// What a word that fills the polygon comes down to with the definitions in force where it
// stands, so that a macro of the program may do the same in its place with an outline added to
// each fill (GMT's "FO": "fs os", fs being "V fc F U").
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "setup/definitions_in_force.h"
#include "tokens/token_list.h"

namespace tilefuse {

// The words of a procedure that does what `word` (in a procedure bound with `bound`) does here:
// each procedure whose running fills, through the procedures it calls or itself, is written out;
// each word of one that means an operator is written as that operator's name; the word of any
// other procedure is kept, to be looked up when the macro runs, as the file's own procedures look
// it up (the colour procedure "fc" that the page redefines for each colour); numbers are kept.
// None when a procedure written out holds anything but numbers and plain words, procedures
// are written out inside each other too deep, nothing fills, or an operator written, or one of
// `added` (those the macro adds), does not mean that operator here. Texts view the list's buffer
// or `added`'s.
std::optional<std::vector<std::string_view>> fill_expansion(
    const token_list& list, const definitions_in_force& words, std::string_view word,
    const bound_operators* bound, std::span<const std::string_view> added);

}  // namespace tilefuse
