// Writing a path back as PostScript text.
#pragma once

#include "paths/ps_path.h"
#include "setup/drawing_tokens.h"
#include "tokens/output_unit.h"

namespace tilefuse {

// Writes the path from its `current` on: "x y moveto" and a line end; then each further point as
// "x y lineto", `per_line` of them to a line, a full line ending straight after its last group
// and a shorter last line ending with a blank; then the end-polygon words on one line, separated
// by blanks. Coordinates are written as read (at most 8 characters). Nothing is written before
// the first coordinate: the text continues the line the unit stands on.
//
// Only `current` moves: it rests on the last point written, the one before where it started.
// Needs a non-null `current` and `per_line` of at least 1.
void output(ps_path& path, const drawing_tokens& dt, output_unit& unit, int per_line = 5);

}  // namespace tilefuse
