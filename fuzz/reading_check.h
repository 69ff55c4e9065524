// The fast readers of the token list checked against the plain ones on one text.
#pragma once

#include <string>
#include <string_view>

#include "held_text.h"

namespace tilefuse::fuzz {

// Reads `text`, held as held_text holds it, with the fast readers and the plain ones and returns
// the first difference (empty when there is none): the token cursor against read_token, from
// several tokens on, with and without blank lines condensed; find and count_line_ends, which go
// in windows of the give-back step, against one search and one count; and the word-wide reading
// of every number token's coordinate against the plain reading and the two separate ones; the
// cursor and the coordinates again on the text cut at each of its last 72 lengths.
std::string reading_fault(std::string_view text, give_back_record& record);

}  // namespace tilefuse::fuzz
