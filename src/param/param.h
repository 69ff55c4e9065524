// The param component, below every other: what every component may use.
//
//   nl (the line end written inside text)                         param/param.h
//   exit_status, fatal_error, fatal                               param/fatal.h
//   show_now, mark_as_terminal, is_terminal                       param/console.h
//
// Only nl is defined here: the others are included where they are used.
#pragma once

namespace tilefuse {

// The line end written wherever a component puts a line end inside text it writes.
inline constexpr char nl = '\n';

}  // namespace tilefuse
