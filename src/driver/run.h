// One whole run of the program, from the banner to the run report.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/polygon_walk.h"
#include "driver/settings.h"
#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Printed where mesh removal cannot keep the fill colour, so the polygons keep the file's end
// words.
inline constexpr std::string_view mesh_left_line =
    "The end words fill inside a graphics state of their own; the mesh is left as it is.";

// Runs the program on `args` (the program name excluded) and returns the exit status. Prompts
// read `replies`; all messages go to `console`.
int run(const std::vector<std::string>& args, std::istream& replies, std::ostream& console);

// Repairs `input`, held in memory, into `unit` as a run repairs its input file with the settings
// `s` (their file names are not used): from the leading comments to the end of the walk, whose
// groups `watch` may look on. Returns exit_success, or exit_fatal after printing the fatal stop.
int repair_in_memory(const run_settings& s, std::string input, output_unit& unit,
                     std::ostream& console, group_watch* watch = nullptr);
// The same for text held as a mapped file holds it, giving back what the readers have passed.
int repair_in_memory(const run_settings& s, std::unique_ptr<const list_text> input,
                     output_unit& unit, std::ostream& console, group_watch* watch = nullptr);

}  // namespace tilefuse
