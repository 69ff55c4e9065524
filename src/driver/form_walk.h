// The walk over the token list for the polygon forms learnt from the file's definitions.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "driver/polygon_walk.h"
#include "setup/polygon_forms.h"
#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Walks `list` once from its front. Each run of at least two consecutive polygons of one form
// is a group: it is merged (no path of more than `m` points taking part; 0: no limit) and
// written in its place after one space, each merged polygon with the form's `out` words, each
// polygon that merged with nothing as it came. With `fill_macro` (mesh removal) every polygon
// of a group is written with the words, the macro's name in place of the closepath word. Every
// other token is written unchanged. Prints one "Group" line per group.
// Whether two polygons of one of the forms follow each other somewhere from list.front() on.
bool has_form_run(const token_list& list, const polygon_forms& forms);

// Returns the polygons of its groups, as read and as written.
polygon_counts walk_forms(token_list& list, const polygon_forms& forms,
                          std::optional<std::string_view> fill_macro, std::int32_t m,
                          output_unit& unit, std::ostream& console);

}  // namespace tilefuse
