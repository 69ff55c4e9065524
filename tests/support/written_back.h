// How the program writes its input back: without a carriage return before a line end and
// without trailing spaces.
#pragma once

#include <string>
#include <string_view>

namespace tilefuse::testing {

inline std::string line_as_written_back(std::string line) {
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Each line of `text` as written back, with a line feed alone as its line end. The last stretch
// of `text` has no line end: at the end of the file it gets one (and is lost when blank); before
// a group it runs on into the group, whose leading spaces are not kept.
inline std::string as_written_back(std::string_view text, bool ends_file) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    result += line_as_written_back(std::string(text.substr(start, end - start))) + '\n';
  }
  std::string rest(text.substr(start));
  rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
  if (ends_file && !rest.empty())
    rest += '\n';
  return result + rest;
}

}  // namespace tilefuse::testing
