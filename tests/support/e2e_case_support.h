// How the end-to-end case folders under tests/e2e/ are read, shared by the tests that run the
// program on them: each folder holds at least `args`, the arguments one a line, and may hold
// `no_file_argument` and `expected_status` (see e2e_test.cpp for the whole layout).
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_test_support.h"

namespace tilefuse::testing {

inline const fs::path cases_root = fs::path(TILEFUSE_SOURCE_DIR) / "tests" / "e2e";

// The lines of `args`; fig.eps is added at the end unless a line already names a file (does not
// begin with "-") or the folder holds `no_file_argument`.
inline std::vector<std::string> arguments_of(const fs::path& case_folder) {
  std::vector<std::string> args;
  std::istringstream lines(read_bytes(case_folder / "args"));
  for (std::string line; std::getline(lines, line);)
    args.push_back(line);
  const bool names_a_file = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg.empty() || arg[0] != '-';
  });
  if (!names_a_file && !fs::exists(case_folder / "no_file_argument"))
    args.push_back("fig.eps");
  return args;
}

// The status in `expected_status`, 0 without one.
inline int expected_status(const fs::path& case_folder) {
  const fs::path name = case_folder / "expected_status";
  return fs::exists(name) ? std::stoi(read_bytes(name)) : 0;
}

}  // namespace tilefuse::testing
