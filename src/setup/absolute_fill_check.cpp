/*
 * Decides whether a set of drawing words has to be turned down because its polygons cannot be
 * redrawn as filled outlines of absolute points. The refuses method expands the moveto, lineto and
 * end words through the file's definitions, keeps the expansions in meanings_, and searches the
 * resulting word lists for operators. Whatever would spoil the drawing is looked for first; a set
 * that passes is then asked whether one of its end words fills.
 */
#include "setup/absolute_fill_check.h"

#include <algorithm>
#include <array>

#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

constexpr std::array<std::string_view, 3> relative_operators = {"rmoveto", "rlineto", "rcurveto"};
constexpr std::array<std::string_view, 4> fill_operators = {"fill", "eofill", "ufill", "ueofill"};
// Words that, undefined, are the operators themselves, which never fill.
constexpr std::array<std::string_view, 4> non_filling_operators = {"closepath", "newpath", "gsave",
                                                                   "grestore"};
constexpr std::array<std::string_view, 11> path_and_clip_operators = {
    "moveto",  "lineto",  "curveto",  "arc",  "arcn",  "arct",
    "rmoveto", "rlineto", "rcurveto", "clip", "eoclip"};

template <std::size_t n>
bool holds_any(const word_meaning& m, const std::array<std::string_view, n>& operators) {
  return std::ranges::any_of(m.words, [&](std::string_view word) {
    return std::ranges::find(operators, word) != operators.end();
  });
}

// Searching for the substring catches ustroke as well as stroke.
bool strokes(const word_meaning& m) {
  return std::ranges::any_of(
      m.words, [](std::string_view word) { return word.find("stroke") != std::string_view::npos; });
}

bool places_relative_points(const word_meaning& m) {
  return !m.known || holds_any(m, relative_operators);
}

}  // namespace

bool spoils_the_fill(const word_meaning& m) {
  return !m.known || strokes(m) || holds_any(m, path_and_clip_operators);
}

// found_ is declared before definitions_, so it is filled by the time the reference binds to its
// content. Swapping the two members would bind the reference to an optional not yet constructed.
absolute_fill_check::absolute_fill_check(const token_list& list)
    : list_(list), found_(find_word_definitions(list)), definitions_(*found_) {}

absolute_fill_check::absolute_fill_check(const token_list& list,
                                         const word_definitions& definitions)
    : list_(list), definitions_(definitions) {}

const word_meaning& absolute_fill_check::meaning(const token& word) {
  std::string_view text = without_trailing_spaces(word.text);
  // The key views the token's own text, so that text must outlive the check and not just this
  // call.
  auto found = meanings_.find(text);
  if (found == meanings_.end())
    found = meanings_.emplace(text, expand_word(text, definitions_, list_)).first;
  return found->second;
}

// A word the file does not define is taken at its role, unless it is an operator that does
// something else.
bool absolute_fill_check::fills(const token& word) {
  std::string_view text = without_trailing_spaces(word.text);
  // Undefined f gives true and undefined closepath gives false. An undefined stroke gives true as
  // well, but refuses has rejected it through spoils_the_fill before it asks here.
  if (!definitions_.contains(text))
    return std::ranges::find(non_filling_operators, text) == non_filling_operators.end();
  const word_meaning& m = meaning(word);
  return m.known && holds_any(m, fill_operators);
}

bool absolute_fill_check::refuses(const drawing_tokens& dt) {
  if (places_relative_points(meaning(dt.moveto)) || places_relative_points(meaning(dt.lineto)) ||
      spoils_the_fill(meaning(dt.end)))
    return true;
  if (std::ranges::any_of(dt.further_end_words,
                          [&](const token& word) { return spoils_the_fill(meaning(word)); }))
    return true;
  return !fills(dt.end) &&
         std::ranges::none_of(dt.further_end_words, [&](const token& word) { return fills(word); });
}

}  // namespace tilefuse
