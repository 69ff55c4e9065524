// The built program, run as a user runs it, on the figures under tests/e2e/. Each case folder
// holds:
//   input.eps             copied to a fresh folder as fig.eps (absent: no such file exists)
//   args                  the arguments, one a line; fig.eps is added at the end unless a line
//                         already names a file (does not begin with "-")
//   no_file_argument      present: nothing is added to the arguments
//   expected_console.txt  standard output, with the run time masked
//   expected_r.eps        the repaired file, with the processing comment's clock masked
//                         (absent: no repaired file may be created)
//   expected_status       the exit status (absent: 0)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_case_support.h"
#include "support/masked_clocks.h"
#include "support/program_test_support.h"
#include "support/written_back.h"

namespace {

using namespace tilefuse::testing;

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(cases_root))
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, ConsoleRepairedFileAndStatusAreAsExpected) {
  const fs::path case_folder = cases_root / GetParam();
  ASSERT_TRUE(fs::exists(case_folder / "args")) << case_folder;
  scratch_folder folder;
  const bool has_input = fs::exists(case_folder / "input.eps");
  const std::string input = has_input ? read_bytes(case_folder / "input.eps") : "";
  if (has_input)
    write_bytes(folder.path() / "fig.eps", input);

  const program_outcome run = run_tilefuse(arguments_of(case_folder), folder.path());

  EXPECT_EQ(run.status, expected_status(case_folder));
  EXPECT_EQ(mask_elapsed_time(run.console), read_bytes(case_folder / "expected_console.txt"));
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> made;
  if (has_input)
    made.push_back("fig.eps");
  if (fs::exists(case_folder / "expected_r.eps")) {
    made.push_back("fig_r.eps");
    EXPECT_EQ(mask_processing_time(read_bytes(folder.path() / "fig_r.eps")),
              read_bytes(case_folder / "expected_r.eps"));
  }
  EXPECT_EQ(folder_listing(folder.path()), made);
  if (has_input) {
    EXPECT_EQ(read_bytes(folder.path() / "fig.eps"), input) << "input changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// Round trip: everything around a group comes back as it was read, except for what a line
// keeps of its layout. The expected text is made here line by line, without the program's
// tokenizer.

// Two triangles that share no edge, and what the program writes in their place: one space,
// then each triangle from its second-to-last point, as the clean-up leaves its cursor.
const std::string round_trip_group = "0 0 m 1 0 l 1 1 l h f\n1 0 m 2 0 l 2 1 l h f";
const std::string round_trip_group_rewritten =
    " 1 0 m\n1 1 l 0 0 l \nh f\n2 0 m\n2 1 l 1 0 l \nh f\n";

const std::string masked_processing_comment =
    "%%Processed by tilefuse version 3 (November 2011) with m =        0 at HH:MM on "
    "DD/MM/YYYY\n";

// The line ends of a group's last token, blank lines folded in, go with the group.
std::string without_leading_line_ends(const std::string& text) {
  return text.substr(std::min(text.find_first_not_of('\n'), text.size()));
}

struct round_trip_case {
  std::string name;
  std::string leading_comments;  // every leading comment and blank line
  std::string before;            // from the first code line up to the group
  std::string after;             // from the end of the group's last polygon
};

const std::vector<round_trip_case> round_trip_cases = {
    {"plain", "%!PS-Adobe-3.0 EPSF-3.0\n", "", "\nshowpage\n"},
    {"spacing", "%!PS-Adobe-3.0 EPSF-3.0   \n%%BoundingBox: 0 0 2 1\n",
     "  /a   1 def   \n\t/b 2 def\n  0.5   setgray   ", "   showpage   \n  % end   \n"},
    {"braces", "%!PS\n%%Title: {a} b\n", "/p{gsave}def{0 setgray}exec\n{",
     "}exec\n{1 0 0 setrgbcolor}exec\n"},
    {"comments_after_code", "%!PS\n", "/x 1 def % x is one\n% a comment between code lines\n",
     " % after the group h f\n% m l h f\nshowpage % done\n"},
    {"blank_lines", "%!PS\n\n   \n%%EndComments\n\n", "/x 1 def\n\n   \n\n",
     "\n\n   \n\nshowpage\n\n\n"},
    {"crlf", "%!PS-Adobe-3.0 EPSF-3.0\r\n%%EndComments\r\n", "/s (a\rb) def\r\n0.5 setgray\r\n",
     "\r\nshowpage"},
    {"blank_last_line_without_line_end", "%!PS\n", "", "\nshowpage\n   "},
    {"group_on_the_last_line", "%!PS\n", "0.5 setgray\n", ""},
};

class RoundTrip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(RoundTrip, TextAroundTheGroupComesBackAsRead) {
  const round_trip_case& c = GetParam();
  const std::string input = c.leading_comments + c.before + round_trip_group + c.after;
  const std::string expected = as_written_back(c.leading_comments, false) +
                               masked_processing_comment + as_written_back(c.before, false) +
                               round_trip_group_rewritten +
                               without_leading_line_ends(as_written_back(c.after, true));
  scratch_folder folder;
  write_bytes(folder.path() / "fig.eps", input);

  const program_outcome run = run_tilefuse({"fig.eps"}, folder.path());

  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(mask_processing_time(read_bytes(folder.path() / "fig_r.eps")), expected);
  EXPECT_EQ(read_bytes(folder.path() / "fig.eps"), input) << "input changed";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip, ::testing::ValuesIn(round_trip_cases),
                         [](const ::testing::TestParamInfo<round_trip_case>& info) {
                           return info.param.name;
                         });

}  // namespace
