#include "paths/restoring_frame_polygon.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tilefuse {
namespace {

// gnuplot's words: "x y N" starts the points; BoxColFill draws a rectangle from four numbers.
const std::string gnuplot_words =
    "/N {newpath moveto} bind def /V {rlineto} bind def\n"
    "/PolyFill {gsave pop fill grestore grestore} def\n"
    "/BoxColFill {gsave Rec PolyFill} def\n"
    "/Rec {newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} "
    "bind def\n";

// Where the points begin, looked for token by token as the readers of the points test it.
std::optional<token_position> points_start_by_reading(const token_list& list, token_position at,
                                                      const restoring_frame_form& form,
                                                      const framed_procedure* procedure,
                                                      int max_tokens) {
  token t;
  for (int n = 0;; ++n) {
    token_position here = at;
    form_polygon polygon;
    token x;
    token y;
    if (procedure
            ? read_procedure_points(list, here, procedure->word, procedure->procedure, polygon)
            : read_point(list, here, form.fresh_moveto, x, y, t))
      return at;
    if (n == max_tokens || !list.next_token(at, t) || t.kind == brace_token)
      return std::nullopt;
  }
}

// Random tokens around points of both kinds, searched from each token in turn and, now and then,
// from a token further on or back: the search that keeps what it read ahead finds what reading
// from each token finds.
TEST(RestoringFrameSearch, FindsThePointsReadingFromEachTokenFinds) {
  const std::vector<std::string> pieces = {"1", "-2.5", ".5",         "N",   "V",     "g",   "{",
                                           "}", "\n",   "BoxColFill", "x y", "gsave", "\n\n"};
  token_list prologue(gnuplot_words);
  const std::optional<restoring_frame_form> form = learn_restoring_frame_form(prologue);
  ASSERT_TRUE(form);
  ASSERT_EQ(form->procedures.size(), 1u);
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string text = gnuplot_words;
    for (int i = 0; i < 200; ++i)
      text += pieces[random() % pieces.size()] + (random() % 3 == 0 ? "  " : " ");
    token_list list(text);
    if (round % 2 == 1)
      list.condense_null_tokens();
    restoring_frame_search search(list, *form);
    std::vector<token_position> positions;
    token t;
    for (token_position at = list.front(); list.next_token(at, t);)
      positions.push_back(at);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const std::size_t k = random() % 10 == 0 ? random() % positions.size() : i;
      const int most = random() % 4 == 0 ? 3 : 24;
      for (const framed_procedure* procedure :
           {static_cast<const framed_procedure*>(nullptr), &form->procedures.front()}) {
        const std::optional<token_position> expected =
            points_start_by_reading(list, positions[k], *form, procedure, most);
        const std::optional<token_position> found =
            search.points_start(positions[k], procedure, most);
        ASSERT_EQ(found.has_value(), expected.has_value()) << text << " at " << positions[k].offset;
        if (found) {
          EXPECT_EQ(found->offset, expected->offset);
          EXPECT_EQ(found->line_number, expected->line_number);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tilefuse
