#include "setup/fill_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/colour_fill_macro.h"

namespace tilefuse {
namespace {

// GMT's words (bound as GMT binds them), after which FO fills in the colour of the last FS.
const std::string gmt_words =
    "/! {bind def} bind def /# {load def}! /C /setrgbcolor # /D /rlineto # /F /fill #\n"
    "/M /moveto # /N /newpath # /P /closepath # /U /grestore # /V /gsave #\n"
    "/edef {exch def}! /FS {/fc edef /fs {V fc F U} def}! /O0 {/os {N} def}! /FO {fs os}!\n"
    "{1 0 0 C} FS O0\n";

struct expansion_case {
  std::string name;
  std::string page;  // after GMT's words
  std::string word;
  std::optional<std::vector<std::string_view>> expected;
};

const std::vector<expansion_case> expansion_cases = {
    // The procedures that fill are written out, fc and os kept to be looked up as it runs.
    {"procedures_that_fill_written_out", "", "FO",
     std::vector<std::string_view>{"gsave", "fc", "fill", "grestore", "os"}},
    {"an_alias_of_fill", "", "F", std::vector<std::string_view>{"fill"}},
    // fs was made by FS, bound: V in it is gsave whatever V means later.
    {"bound_operators_kept", "/V {N} def\n", "fs",
     std::vector<std::string_view>{"gsave", "fc", "fill", "grestore"}},
    {"nothing_fills", "", "fc", std::nullopt},
    {"a_definition_in_what_fills", "/FO {fs /x 1 def os}!\n", "FO", std::nullopt},
    {"a_procedure_in_what_fills", "/FO {fs {N} exec}!\n", "FO", std::nullopt},
    // The outline's stroke would not be PostScript's own.
    {"an_outline_operator_redefined", "/stroke {N} def\n", "FO", std::nullopt},
};

class FillExpansion : public ::testing::TestWithParam<expansion_case> {};

TEST_P(FillExpansion, WritesOutWhatFillsAndKeepsTheRestByName) {
  const expansion_case& c = GetParam();
  token_list list(gmt_words + c.page);
  list.condense_null_tokens();
  definitions_in_force words(list);
  for (token_position at = list.front(); !list.is_end(at);)
    words.run_token(at);
  ASSERT_FALSE(words.lost_track());
  EXPECT_EQ(fill_expansion(list, words, c.word, nullptr, in_force_outline_operators()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FillExpansion, ::testing::ValuesIn(expansion_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tilefuse
