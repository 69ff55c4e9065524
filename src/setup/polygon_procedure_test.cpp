#include "setup/polygon_procedure.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tilefuse {
namespace {

// A point's coordinate as "f0*a0+f1*a1+...+c", leaving out zero terms: a0 is the first operand.
std::string written(const operand_sum& sum) {
  std::ostringstream text;
  bool first = true;
  for (std::size_t i = 0; i < sum.factors.size(); ++i) {
    const std::int32_t f = sum.factors[i];
    if (f == 0)
      continue;
    if (f < 0)
      text << '-';
    else if (!first)
      text << '+';
    if (f != 1 && f != -1)
      text << (f < 0 ? -f : f);
    text << 'a' << i;
    first = false;
  }
  if (sum.constant > 0 && !first)
    text << '+';
  if (sum.constant != 0 || first)
    text << sum.constant;
  return text.str();
}

// "n: (x,y) (x,y) ..." with " fills" and " newpath" as they apply; "none" when not a polygon.
std::string drawn(const std::string& prologue, std::string_view word) {
  token_list list(prologue);
  std::optional<polygon_procedure> p =
      read_polygon_procedure(word, find_word_definitions(list), list);
  if (!p)
    return "none";
  std::ostringstream text;
  text << p->n_operands << ":";
  for (const procedure_point& point : p->points)
    text << " (" << written(point.x) << "," << written(point.y) << ")";
  if (p->fills)
    text << " fills";
  if (p->starts_afresh)
    text << " newpath";
  return text.str();
}

struct procedure_case {
  std::string name;
  std::string prologue;
  std::string word;
  std::string expected;
};

void PrintTo(const procedure_case& c, std::ostream* os) {
  *os << c.name;
}

// x y w h are a0 a1 a2 a3: each rectangle procedure goes round (x,y), (x+w,y), (x+w,y+h),
// (x,y+h) or the other way round, however its stack work is written.
const std::vector<procedure_case> procedure_cases = {
    {"pdftops_re",
     "/re { 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n neg 0 rlineto closepath } def", "re",
     "4: (a0,a1) (a0+a2,a1) (a0+a2,a1+a3) (a0,a1+a3)"},
    {"cairo_re",
     "/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto\n 0 exch rlineto 0 rlineto closepath } "
     "bind def",
     "re", "4: (a0,a1) (a0+a2,a1) (a0+a2,a1+a3) (a0,a1+a3)"},
    {"r_postscript_r",
     "/m { moveto } bind def /r { 4 2 roll m 1 copy 3 -1 roll exch 0 exch rlineto 0 rlineto -1 "
     "mul 0 exch rlineto closepath } bind def",
     "r", "4: (a0,a1) (a0,a1+a3) (a0+a2,a1+a3) (a0+a2,a1)"},
    {"eps2write_re",
     "/re{ 4 2 roll moveto exch dup 0 rlineto 0 3 -1 roll rlineto neg 0 rlineto closepath }def",
     "re", "4: (a0,a1) (a0+a2,a1) (a0+a2,a1+a3) (a0,a1+a3)"},
    // The last pair is the moveto's.
    {"point_list_triangle", "/T { newpath moveto lineto lineto closepath fill } bind def", "T",
     "6: (a4,a5) (a2,a3) (a0,a1) fills newpath"},
    {"through_an_alias", "/L /lineto load def /Q { moveto L L L closepath } def", "Q",
     "8: (a6,a7) (a4,a5) (a2,a3) (a0,a1)"},
    // Not one polygon of the numbers before the word.
    {"strokes", "/T { newpath moveto lineto lineto closepath stroke } def", "T", "none"},
    {"two_points", "/S { moveto lineto closepath } def", "S", "none"},
    {"two_subpaths", "/D { moveto lineto lineto moveto lineto lineto } def", "D", "none"},
    {"leaves_an_operand", "/E { moveto lineto lineto closepath dup } def", "E", "none"},
    {"scaled_by_a_fraction", "/H { 0.5 mul moveto lineto lineto } def", "H", "none"},
    {"draws_after_the_fill", "/F { moveto lineto lineto fill lineto } def", "F", "none"},
    {"relative_to_a_translation", "/P { translate 0 0 moveto 1 0 lineto 0 1 lineto } def", "P",
     "none"},
    {"loops", "/A { B } def /B { A } def", "A", "none"},
    {"undefined", "", "re", "none"},
};

class PolygonProcedure : public ::testing::TestWithParam<procedure_case> {};

TEST_P(PolygonProcedure, GivesThePointsAsSumsOfTheOperands) {
  EXPECT_EQ(drawn(GetParam().prologue, GetParam().word), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Procedures, PolygonProcedure, ::testing::ValuesIn(procedure_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tilefuse
