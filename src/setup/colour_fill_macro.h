// The fill procedure for end words that do more than close and fill, such as setting the fill
// colour: it keeps a copy of the path, runs the file's own end words, and outlines the copy at
// line width 0, undashed, in the colour they left, so that each rewritten polygon keeps its
// colour.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "setup/drawing_tokens.h"
#include "setup/word_definitions.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Whether, by the file's own definitions, every end word comes down to closepath, fill and
// eofill alone (the fill procedure's body counts as closepath and fill). A word the file does not
// define is taken at its role, except newpath, gsave and grestore.
bool end_words_only_close_and_fill(const token_list& list, const drawing_tokens& dt);
bool end_words_only_close_and_fill(const token_list& list, const word_definitions& definitions,
                                   const drawing_tokens& dt);

// Whether an end word may fill inside a graphics state of its own (its meaning holds gsave or
// save, or is unknown): a colour it sets there is gone when it returns, so no outline drawn after
// it can take the fill's colour.
bool end_words_may_save_the_graphics_state(const token_list& list, const drawing_tokens& dt);
bool end_words_may_save_the_graphics_state(const token_list& list,
                                           const word_definitions& definitions,
                                           const drawing_tokens& dt);

// The tokens after the name in the definition
//   {closepath false upath E1 ... Ek gsave 0 setlinewidth [] 0 setdash ustroke grestore} bind def
// with the end words E1 ... Ek of `dt`, whose texts they view; written with write_token it is one
// line. The other texts view static storage.
std::vector<token> colour_fill_definition_chain(const drawing_tokens& dt);

// What the outlining fill procedure writes for a fill or eofill ("gsave fill grestore gsave 0
// setlinewidth [] 0 setdash stroke grestore newpath"), for reading it back as that fill.
std::span<const token> outlining_fill(std::string_view fill_word);

// The procedure body around the end words: "closepath false upath" and
// "gsave 0 setlinewidth [] 0 setdash ustroke grestore".
std::span<const token> colour_fill_body_head();
std::span<const token> colour_fill_body_tail();

// The tokens after the name in the definition
//   {closepath B1 ... Bk} bind def
// where each Bi is the body of end word Ei by the file's definition (a word the file does not
// define stands for itself) with every fill or eofill in it written as a fill that also outlines
// the path with a 0-width line in the colour it fills with and then clears the path:
//   gsave fill grestore gsave 0 setlinewidth [] 0 setdash stroke grestore newpath
// Whatever the end words do with the graphics state, the outline is drawn where and how they
// fill. None unless that definition is known exactly: each end word the file defines is defined
// once, as a procedure of plain words and numbers (or as another word's alias), no operator the
// procedure or the outline uses is the file's own, each word of the file in it is only ever
// defined as a procedure (looked up when it runs, by the end word and the macro alike), and the
// end words fill at least once. Texts view the list's buffer or static storage.
std::optional<std::vector<token>> outlining_fill_definition_chain(const token_list& list,
                                                                  std::span<const token> end_words);
// The same with the list's definitions found already (find_word_definitions).
std::optional<std::vector<token>> outlining_fill_definition_chain(
    const token_list& list, const word_definitions& definitions, std::span<const token> end_words);

// The tokens after the name in the definition
//   {B1 ... Bk} def
// where B1 ... Bk is `body`, what a word that fills does where the file's polygons stand
// (setup/fill_expansion.h), with each fill or eofill written as "closepath" and the outlining
// fill above: the path is closed for its outline as the fill closes it. Without bind, every
// word in it is looked up where the macro runs, as it was where the body was found. Texts view
// `body`'s or static storage.
std::vector<token> in_force_outlining_chain(std::span<const std::string_view> body);

// The operators that chain adds to the body: each must mean itself where the macro stands.
std::span<const std::string_view> in_force_outline_operators();

}  // namespace tilefuse
