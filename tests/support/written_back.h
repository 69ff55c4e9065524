// How the program writes a line of its input back: without a carriage return before the line
// end and without trailing spaces.
#pragma once

#include <string>

namespace tilefuse::testing {

inline std::string line_as_written_back(std::string line) {
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

}  // namespace tilefuse::testing
