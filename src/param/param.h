// Constants shared by every component.
#pragma once

namespace tilefuse {

// The line end written wherever a component puts a line end inside text it writes.
inline constexpr char nl = '\n';

}  // namespace tilefuse
