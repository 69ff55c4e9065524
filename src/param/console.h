// Showing console text at once on a terminal, and collecting it into blocks everywhere else.
#pragma once

#include <ostream>

namespace tilefuse {

// The stream's slot that tells whether a person watches it.
inline int terminal_slot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}

// Marks `console` as a terminal. The driver decides once, at start-up.
inline void mark_as_terminal(std::ostream& console) {
  console.iword(terminal_slot()) = 1;
}

inline bool is_terminal(std::ostream& console) {
  return console.iword(terminal_slot()) != 0;
}

// `console << show_now` ends a stretch of text that should be seen before the work goes on (a
// progress line, a message that a step begins). It flushes a terminal and nothing else: into a
// file or a pipe the text is written in blocks, byte for byte the same, and costs no system call
// per line. Text that a reply must follow (a prompt) is flushed with std::flush instead.
inline std::ostream& show_now(std::ostream& console) {
  if (is_terminal(console))
    console.flush();
  return console;
}

}  // namespace tilefuse
