// The signed area of a ring, exactly, on the integer keys.
#pragma once

#include "paths/ps_path.h"

namespace tilefuse {

// Twice the signed area of the ring (the shoelace sum over its edges): positive when the ring
// runs anticlockwise, negative when clockwise, zero for a ring that encloses as much one way as
// the other. Each term of two 32-bit keys needs 64 bits and the sum may need more, so it is
// exact in 128 bits for any ring that fits in memory. A path without points gives 0.
__int128 twice_signed_area(const ps_path& path);

}  // namespace tilefuse
