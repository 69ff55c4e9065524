// Start-up: the run settings from the command line or from prompts, and the file names.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilefuse {

inline constexpr std::string_view version_string = "tilefuse version 3 (November 2011)";

struct run_settings {
  std::string filename;             // the input, after completion
  std::string repaired_filename;    // the file the run writes (beside the input unless -o or
                                    // --output-dir say where)
  std::int32_t m = 0;               // largest point count eligible for merging; 0 = no limit
  std::int32_t min_sep_toks = 2;    // least number of end-polygon words
  bool min_sep_toks_given = false;  // by -s or a reply; else the scan may fall back to 1
  bool remove_mesh = false;
  bool verbose = false;
};

// How start-up ended: with the settings of each file to repair, in the order given (one from
// the prompts), or with none and the exit status of the stop.
struct start_up {
  std::vector<run_settings> runs;
  bool quiet = false;  // -q: only fatal messages and the summary lines
  int exit_status = 0;
};

void print_banner(std::ostream& console);
void print_usage(std::ostream& console);

// Everything from the banner to the checked file names and options. `args` excludes the
// program name. Prompts read `replies` when there are no arguments. Every argument that does
// not begin with "-", and every one after "--", names a file. With one file a missing file is
// a fatal stop here, reported before the options are examined; with several each file is
// checked when its turn comes (check_file_exists). A fatal stop on the way (missing file, end
// of replies) is thrown as fatal_error.
start_up take_settings(const std::vector<std::string>& args, std::istream& replies,
                       std::ostream& console);

// The fatal stop for a file that does not exist.
void check_file_exists(const run_settings& s);

// A free-form integer: an optional sign and decimal digits, ended by a blank, a comma, a slash
// or the end of the text, after leading blanks. Nothing when unreadable or outside 32 bits.
std::optional<std::int32_t> read_free_form_integer(std::string_view text);

// The input name completed with ".eps" when its last path component has no "."; the repaired
// name with "_r" before that component's last ".".
std::string complete_filename(const std::string& filename);
std::string repaired_name(const std::string& completed_filename);

}  // namespace tilefuse
