#include "setup/frame_effect.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tokens/string_utils.h"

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

// What the definitions pass finds, read token by token as the words' meaning is defined: the
// reference that the text search must agree with.
struct definitions_read {
  std::map<std::string, std::vector<frame_word_definition>> definitions;
  std::map<std::string, bool> values;
  std::map<std::string, std::size_t> counts;
};

bool is_value(std::string_view text, bool number) {
  return number || string_is_num(text) || text.starts_with('(') || text == "true" ||
         text == "false";
}

definitions_read read_token_by_token(const token_list& list) {
  definitions_read r;
  std::size_t depth = 0;
  token t;
  token next;
  for (token_position at = list.front(); list.next_token(at, t);) {
    const std::string_view w = without_trailing_spaces(t.text);
    if (t.kind == brace_token) {
      depth = w == "{" ? depth + 1 : depth > 0 ? depth - 1 : 0;
      continue;
    }
    if (t.kind != word_token)
      continue;
    const std::vector<std::string_view> pieces = word_pieces(w);
    token_position after_name = at;
    const bool has_next = list.next_token(after_name, next);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (!pieces[i].starts_with('/') || pieces[i].size() < 2)
        continue;
      const bool value =
          i + 1 < pieces.size()
              ? is_value(pieces[i + 1], false)
              : has_next && is_value(without_trailing_spaces(next.text), is_number(next));
      const std::string name(pieces[i].substr(1));
      r.values[name] = r.values.contains(name) ? r.values[name] && value : value;
      ++r.counts[name];
    }
    if (!has_next || pieces.empty() || !pieces.back().starts_with('/') || pieces.back().size() < 2)
      continue;
    const std::string name(pieces.back().substr(1));
    frame_word_definition d;
    d.top_level = depth == 0;
    if (next.kind == brace_token && next.text == "{") {
      d.body_from = after_name;
      d.body_to = {list.text().size(), 0};
      d.after = list.text().size();
      std::size_t open = 1;
      token b;
      for (token_position here = after_name, before = here; list.next_token(here, b);
           before = here) {
        if (b.kind == brace_token && (open += b.text == "{" ? 1 : -1) == 0) {
          d.closed = true;
          d.body_to = before;
          d.after = here.offset;
          break;
        }
      }
      r.definitions[name].push_back(d);
    } else if (next.kind == word_token && next.text.starts_with('/')) {
      token_position after_alias = after_name;
      token load;
      if (list.next_token(after_alias, load) && without_trailing_spaces(load.text) == "load") {
        d.alias = without_trailing_spaces(next.text).substr(1);
        d.closed = true;
        d.after = after_alias.offset;
        r.definitions[name].push_back(d);
      }
    }
  }
  return r;
}

definitions_read read_by_frame_effect(const token_list& list) {
  const frame_effect effect(list);
  definitions_read r;
  for (const auto& [name, defs] : effect.definitions())
    r.definitions[std::string(name)] = defs;
  for (const auto& [name, value] : effect.literal_values()) {
    r.values[std::string(name)] = value;
    r.counts[std::string(name)] = effect.literal_count(name);
  }
  return r;
}

std::string describe(const std::vector<frame_word_definition>& defs) {
  std::ostringstream s;
  for (const frame_word_definition& d : defs) {
    s << "[" << (d.alias.data() ? d.alias : "-") << " " << d.body_from.offset << ":"
      << d.body_from.line_number << " " << d.body_to.offset << ":" << d.body_to.line_number << " "
      << d.closed << d.top_level << " " << d.after << "]";
  }
  return s.str();
}

// Random texts of names, braces, values and every kind of blank, read from the start and from a
// token further on, with blank lines as tokens and condensed.
TEST(FrameEffect, FindsTheDefinitionsTheTokensHold) {
  const std::vector<std::string> pieces = {"/a",   "/b",   "/ab",  "/",      "{",   "}",    " ",
                                           "  ",   "\n",   "\n\n", " \n \n", "\r",  "\r\n", "\t",
                                           "\f",   "load", "1",    "-2.5",   "(s)", "true", "x",
                                           "/a/b", "def",  "%c",   "/b\t/a", "\t/a"};
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i)
      text += pieces[random() % pieces.size()];
    token_list list(text);
    if (round % 2 == 1)
      list.condense_null_tokens();
    if (round % 3 == 2) {
      token_position at = list.front();
      token t;
      for (std::size_t k = random() % 4; k > 0 && list.next_token(at, t); --k) {
      }
      list.set_front(at);
    }
    const definitions_read expected = read_token_by_token(list);
    const definitions_read found = read_by_frame_effect(list);
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_EQ(found.values, expected.values);
    ASSERT_EQ(found.counts, expected.counts);
    ASSERT_EQ(found.definitions.size(), expected.definitions.size());
    for (const auto& [name, defs] : expected.definitions) {
      ASSERT_TRUE(found.definitions.contains(name)) << name;
      ASSERT_EQ(describe(found.definitions.at(name)), describe(defs)) << name;
    }
  }
}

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
