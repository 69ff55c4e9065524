// Building a path from the tokens of one polygon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "paths/ps_path.h"
#include "tokens/token_list.h"

namespace tilefuse {

// A coordinate that has no key (see coordinate_key): its whole token text, which views the
// list's buffer, and the line it stood on.
struct unusable_coordinate {
  std::string_view text;
  std::int32_t line_number = -1;
};

// Fills `path` with one point per coordinate pair of the stretch [from, to) of `list`, in file
// order: every number token starts a pair, and the token after it is the pair's y whatever its
// kind; all other tokens are passed over. The ring's `current` ends on the last point read and
// the box is the points' box.
//
// On entry n_points is set to 0 and `current` and `next` to null; points held before are not
// released, so pass an empty path. The stretch is the polygon's coordinates and operator words,
// possibly preceded by the previous polygon's end word, with each pair whole inside it.
//
// When a coordinate is unusable the first one met (x before y) is returned and the path is left
// empty, the points read so far released.
std::optional<unusable_coordinate> tokens_to_ps_path(const token_list& list, token_position from,
                                                     token_position to, ps_path& path);

// The same from tokens already read, in list order: for a caller that has read the stretch once
// already and need not have it read again. A number that is the last of `tokens` makes no point.
std::optional<unusable_coordinate> tokens_to_ps_path(std::span<const token> tokens, ps_path& path);

}  // namespace tilefuse
