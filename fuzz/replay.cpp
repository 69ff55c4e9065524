// Runs the fuzz checks on every file of the folders (or files) given, without libFuzzer.
// Fails when a check fails; with --expect-merges also when no input reached a merge, since the
// area checks then saw nothing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline_check.h"

namespace fs = std::filesystem;

namespace {

// A folder is searched to any depth for regular files. An argument that is not a folder is kept
// unchecked, so a name that does not exist reaches main and is counted there as a failure.
std::vector<fs::path> inputs_of(const std::vector<std::string>& args) {
  std::vector<fs::path> files;
  for (const std::string& arg : args) {
    if (!fs::is_directory(arg)) {
      files.emplace_back(arg);
      continue;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(arg)) {
      if (entry.is_regular_file())
        files.push_back(entry.path());
    }
  }
  // Folders are walked in no fixed order; sorting makes the reports come in the same order on each
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Recognized only as the first argument; anywhere else it is taken for a file name.
  const bool expect_merges = !args.empty() && args.front() == "--expect-merges";
  if (expect_merges)
    args.erase(args.begin());
  const std::vector<fs::path> files = inputs_of(args);
  // Folders without a regular file end here too, with status 2, apart from the 1 of a failed
  // check.
  if (files.empty()) {
    std::cerr << "usage: tilefuse_fuzz_replay [--expect-merges] FOLDER_OR_FILE...\n";
    return 2;
  }
  tilefuse::fuzz::check_tally tally;
  int failures = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The buffer iterators leave the stream's state alone, so what shows here is a failed open,
    // which sets failbit without eofbit.
    if (!in.good() && !in.eof()) {
      std::cerr << file.string() << ": cannot read\n";
      ++failures;
      continue;
    }
    const std::string fault = tilefuse::fuzz::check_input(input, tally);
    if (!fault.empty()) {
      std::cerr << file.string() << ": " << fault << "\n";
      ++failures;
    }
  }
  std::cout << tilefuse::fuzz::describe(tally) << "; " << failures << " failed\n";
  if (expect_merges && tally.with_merges == 0) {
    std::cerr << "no input reached a merge: the area checks saw nothing\n";
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
