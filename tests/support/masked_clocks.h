// The clock fields of what the program writes, masked so that runs at different times compare
// equal while the rest of each line, the field widths included, must still match.
#pragma once

#include <regex>
#include <string>

namespace tilefuse::testing {

// The clock fields of every processing comment.
inline std::string mask_processing_time(const std::string& text) {
  static const std::regex clock(
      R"((%%Processed by [^\n]* at )\d\d:\d\d on \d\d/\d\d/\d\d\d\d(?=\n|$))");
  return std::regex_replace(text, clock, "$1HH:MM on DD/MM/YYYY");
}

// The elapsed time in its 8-column field with four decimals.
inline std::string mask_elapsed_time(const std::string& text) {
  static const std::regex elapsed(R"(Processing completed in [ 0-9]{2}[0-9]\.[0-9]{4} seconds\.)");
  return std::regex_replace(text, elapsed, "Processing completed in   X.XXXX seconds.");
}

}  // namespace tilefuse::testing
