// Choosing a name for the program's fill procedure that the file does not use otherwise.
#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "tokens/token_list.h"

namespace tilefuse {

struct sfm_result {
  // The chosen name "/sfm", "/sfmx", ... followed by the 11 tokens of its definition; written with
  // write_token it is the name, " {closepath gsave 0 setlinewidth stroke grestore fill} bind def"
  // and one line end. The texts view static storage.
  std::vector<token> sfm_macro;
  // The name token of the file's first own copy of that very definition, if it has one.
  std::optional<token_position> sfm_start_locator;
  std::size_t candidate = 0;  // the number of "x" after "/sfm"
};

// The 11 tokens that follow the name in the fill procedure's definition, made from the text
// " {closepath gsave 0 setlinewidth stroke grestore fill} bind def"; they view static storage.
const std::vector<token>& sfm_definition_chain();

// Tries "/sfm" with 0 to 99 "x" appended, from list.front() on, and takes the first name whose
// every occurrence in the list is followed by exactly this definition (layout aside). With
// `verbose`, every occurrence looked at is reported. Throws the fatal stop when all 100 names
// are used otherwise.
sfm_result sfm_setup(const token_list& list, bool verbose, std::ostream& console);

// The same for another definition `chain` (tokens after the name), such as
// colour_fill_definition_chain. No candidate name may stand in it. Names with fewer than
// `first_candidate` "x" are passed over (they are taken by other procedures of the run).
sfm_result sfm_setup(const token_list& list, const std::vector<token>& chain, bool verbose,
                     std::ostream& console, std::size_t first_candidate = 0);

}  // namespace tilefuse
