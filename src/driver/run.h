// One whole run of the program, from the banner to the run report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tilefuse {

// Runs the program on `args` (the program name excluded) and returns the exit status. Prompts
// read `replies`; all messages go to `console`.
int run(const std::vector<std::string>& args, std::istream& replies, std::ostream& console);

}  // namespace tilefuse
