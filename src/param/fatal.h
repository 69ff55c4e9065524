// Exit statuses and the fatal stop that any component may raise.
#pragma once

#include <stdexcept>
#include <string>

namespace tilefuse {

enum exit_status : int {
  exit_success = 0,
  exit_fatal = 1,  // a reported fatal stop
  exit_usage = 2,  // the usage text after a faulty command line
};

// Thrown where the program cannot go on. `what()` is the console text, one or more lines,
// each ending with a line end. The driver prints it, removes the unfinished repaired file, and
// exits with `exit_fatal`.
struct fatal_error : std::runtime_error {
  explicit fatal_error(const std::string& console_text) : std::runtime_error(console_text) {}
};

// The common form: "tilefuse: fatal error --- " followed by the reason and a line end.
inline fatal_error fatal(const std::string& reason) {
  return fatal_error("tilefuse: fatal error --- " + reason + "\n");
}

}  // namespace tilefuse
