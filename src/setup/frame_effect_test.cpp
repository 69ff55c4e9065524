#include "setup/frame_effect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilefuse {
namespace {

// gnuplot's words, and a colour word defined three times, as gnuplot's palette defines `g`: once
// plainly, once stroking first, once calling a word nothing defines (that one cannot be in force).
const std::string prologue =
    "/N {newpath moveto} bind def /V {rlineto} bind def /L {lineto} bind def\n"
    "/Density { /Fillden exch def currentrgbcolor /ColB exch def /ColG exch def /ColR exch def\n"
    "  /ColR ColR Fillden mul Fillden sub 1 add def /ColG ColG Fillden mul Fillden sub 1 add def\n"
    "  /ColB ColB Fillden mul Fillden sub 1 add def ColR ColG ColB setrgbcolor} def\n"
    "/PolyFill {gsave Density fill grestore grestore} def\n"
    "/maxcolors 5 def\n"
    "/pm3dround {maxcolors 0 gt {dup 1 ge {pop 1} {maxcolors mul floor maxcolors 1 sub div}\n"
    "  ifelse} if} def\n"
    "/g {setgray} bind def\n"
    "Color { /g {stroke pm3dround dup dup setrgbcolor} bind def } % a comment\n"
    "  { /g {stroke interpolate setrgbcolor} bind def } ifelse\n"
    "/n 0 def /Count {/n n 1 add def} def /Scratch {/t exch def t t mul pop} def\n"
    "/Twice {gsave 0 0 moveto 1 0 rlineto} def\n"
    "/k {setgray} def Color { /k {setgray 0 0 moveto} def } if\n"
    "userdict /Mark systemdict /cleartomark get put\n"
    "/Loop1 /Loop2 load def /Loop2 /Loop1 load def\n";

struct frame_case {
  std::string name;
  std::string before;  // the tokens before the points
  std::string after;   // after them
  bool repeatable;
};

void PrintTo(const frame_case& c, std::ostream* os) {
  *os << c.name;
}

bool repeatable(const frame_case& c) {
  const std::string points = " 10 10 N 5 0 V 0 5 V ";
  token_list list(prologue + c.before + points + c.after + "\n");
  const frame_effect effect(list);
  const std::size_t from = prologue.size();
  const std::size_t to = from + c.before.size();
  const std::size_t after = to + points.size() - 1;
  return effect.repeatable({from, 1}, {to, 1}, {after, 1}, {after + 1 + c.after.size(), 1});
}

const std::vector<frame_case> frame_cases = {
    // gnuplot's filled curves: the colour word strokes the path standing before the first frame;
    // the last grestore gives back the empty path from after that stroke.
    {"gnuplot", ".75 g gsave", "1 PolyFill", true},
    // Another density lightens the colour the frame itself sets, the same each time.
    {"density", ".75 g gsave", "0.5 PolyFill", true},
    {"density_before_the_points", ".75 g gsave 0.5", "PolyFill", true},
    {"plain_colour", "0 0 1 setrgbcolor", "fill", true},
    // With no gsave the stroking word's second call finds the path the fill emptied.
    {"stroke_then_fill", ".75 g", "fill", true},
    {"scratch_names", ".75 g gsave 2 Scratch", "1 PolyFill", true},
    // A stroke whose path a grestore gives back would stroke it again in the next frame.
    {"strokes_the_path_before_each_time", "gsave stroke grestore 0 setgray gsave", "fill grestore",
     false},
    {"strokes_the_polygon", ".75 g gsave", "gsave fill grestore stroke grestore", false},
    {"fills_twice", ".75 g gsave", "gsave fill grestore fill grestore", false},
    {"no_fill", ".75 g gsave", "grestore", false},
    {"restores_a_state_saved_before", ".75 g gsave", "1 PolyFill grestore", false},
    {"leaves_a_state_saved", ".75 g gsave gsave", "1 PolyFill", false},
    {"takes_an_operand_from_before", "g gsave", "1 PolyFill", false},
    {"leaves_an_operand", ".75 g gsave", "1 PolyFill 2", false},
    // A counter read before the frame sets it counts the frames.
    {"counts", ".75 g gsave Count", "1 PolyFill", false},
    // The colour an earlier frame left is no colour of this one.
    {"reads_the_colour_first", "currentgray setgray gsave", "1 PolyFill", false},
    {"density_without_a_colour", "gsave", "1 PolyFill", false},
    {"adds_to_the_path", ".75 g gsave Twice", "1 PolyFill grestore", false},
    {"draws_otherwise", ".75 g gsave", "1 PolyFill showpage", false},
    {"defines_a_word", ".75 g gsave /V 1 def", "1 PolyFill", false},
    {"undefined_word", ".75 g gsave", "1 PolyFill nosuchword", false},
    {"aliases_of_each_other", ".75 g gsave", "1 PolyFill Loop1", false},
    // A name the file gives a number may be read; one it makes an operator of may not.
    {"reads_a_value", ".75 g gsave maxcolors pop", "1 PolyFill", true},
    {"reads_a_name_made_otherwise", ".75 g gsave Mark pop", "1 PolyFill", false},
    // One of its definitions moves: whichever is in force must be safe.
    {"a_definition_that_draws", ".75 k gsave", "1 PolyFill", false},
    {"stroke_in_a_branch", ".75 g gsave true {stroke} if", "1 PolyFill", false},
    {"branches_differ", ".75 g gsave true {1} {1 2} ifelse pop", "1 PolyFill", false},
};

class FrameEffect : public ::testing::TestWithParam<frame_case> {};

TEST_P(FrameEffect, RepeatableOnlyWhenFewerFramesDrawTheSame) {
  EXPECT_EQ(repeatable(GetParam()), GetParam().repeatable);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameEffect, ::testing::ValuesIn(frame_cases),
                         [](const auto& info) { return info.param.name; });

TEST(FrameEffect, WordDefinedAsAPlainBody) {
  token_list list(prologue +
                  "/M {moveto} def /M {lineto} def /P { /Z {closepath} def } def\n"
                  "/R {rcurveto} def userdict /R 5 put\n");
  const frame_effect effect(list);
  const auto fresh = effect.word_defined_as({"newpath", "moveto"});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->word, "N");
  EXPECT_EQ(fresh->defined_before, prologue.find(" bind"));  // after its "}"
  EXPECT_EQ(effect.word_defined_as({"lineto"})->word, "L");
  EXPECT_FALSE(effect.word_defined_as({"moveto"}));     // defined twice
  EXPECT_FALSE(effect.word_defined_as({"closepath"}));  // only inside a procedure
  EXPECT_FALSE(effect.word_defined_as({"rcurveto"}));   // given a value elsewhere
}

}  // namespace
}  // namespace tilefuse
