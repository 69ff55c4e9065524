// The walk over the token list for the polygon forms learnt from the file's definitions.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/polygon_walk.h"
#include "setup/counted_data.h"
#include "setup/polygon_forms.h"
#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

// For the polygons read with the words in force, `in_force`: the outlining macro that stands for
// the word that fills them where that word does what `body` says (setup/fill_expansion.h).
struct in_force_macro {
  std::string_view name;
  std::vector<std::string_view> body;
};

// The fill macros of a run with mesh removal: `plain` for the forms whose end words only fill,
// and for end words that do more, the outlining macro of each that has one
// (setup/colour_fill_macro.h), keyed by end_words_key; each only where the walk draws it.
struct form_fill_macros {
  bool remove_mesh = false;
  std::optional<std::string_view> plain;
  std::map<std::string, std::string_view, std::less<>> outlining;
  std::optional<in_force_macro> in_force = std::nullopt;
};

// The word that fills the first run of polygons read with the words in force, and what it does
// there, if it can be written out.
struct in_force_fill_word {
  token word;
  std::optional<std::vector<std::string_view>> body;
};

// The fill word of the first run of the redefining form from list.front() on; none without one.
std::optional<in_force_fill_word> first_in_force_fill_word(const token_list& list,
                                                           const polygon_forms& forms);

// The end words' texts without their trailing spaces, joined by single spaces.
std::string end_words_key(std::span<const token> words);

// The end words after the closepath word that would need an outlining macro, each list once: the
// further end words of each form whose end words do more than fill, and the fill word of each
// frame that the framed form finds from list.front() on. Not those of the redefining form, which
// has its own (first_in_force_fill_word). With `wanted`, the lists are looked for only until
// each of those keys (end_words_key) has one: the lists after it would repeat a key or hold
// none wanted.
std::vector<std::vector<token>> end_words_to_outline(
    const token_list& list, const polygon_forms& forms,
    const std::set<std::string, std::less<>>* wanted = nullptr);

// The keys (end_words_key; "" for the plain macro) of the fill macros that a walk with mesh
// removal from list.front() on would draw its groups with, where the macros exist: it looks for
// groups as the walk does. The key of a gnuplot frame is its first word after the points that
// an outlining macro can be built for. Without frames the search ends once each form's key is
// found.
std::set<std::string, std::less<>> fill_macros_in_use(const token_list& list,
                                                      const polygon_forms& forms);
// The same with the list's definitions found already (find_word_definitions).
std::set<std::string, std::less<>> fill_macros_in_use(const token_list& list,
                                                      const word_definitions& definitions,
                                                      const polygon_forms& forms);

// Whether two polygons of one of the forms follow each other somewhere from list.front() on.
bool has_form_run(const token_list& list, const polygon_forms& forms);

// Walks `list` once from its front. Each run of at least two consecutive polygons of one form
// is a group: it is merged (no path of more than `m` points taking part; 0: no limit) and
// written in its place after one space, each merged polygon with the form's `out` words, each
// polygon that merged with nothing as it came. With mesh removal, every polygon of a group whose
// end words have a macro is written with the words, the macro's name in place of the closepath
// word and, for an outlining macro, of the further end words (in a frame: in place of its fill
// word); for the redefining form, `in_force` in place of the word that fills, in groups whose
// every polygon's fill word does what its body says, a polygon alone being such a group too.
// Every other token is written unchanged. Prints one "Group" line per group. Returns the
// polygons of its groups, as read and as written.
polygon_counts walk_forms(token_list& list, const polygon_forms& forms,
                          const form_fill_macros& macros, std::int32_t m, output_unit& unit,
                          std::ostream& console);
// The same with the list's counted data found already from its front on.
polygon_counts walk_forms(token_list& list, const counted_data& data, const polygon_forms& forms,
                          const form_fill_macros& macros, std::int32_t m, output_unit& unit,
                          std::ostream& console);

}  // namespace tilefuse
