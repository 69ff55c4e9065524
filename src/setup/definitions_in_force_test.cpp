#include "setup/definitions_in_force.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilefuse {
namespace {

const std::string words =
    "/! {bind def} bind def /# {load def}! /C /setrgbcolor # /F /fill # /P /closepath #\n"
    "/edef {exch def}! /FS {/fc edef /fs {fc F} def}! /FO {fs}!\n";

struct meaning_case {
  std::string name;
  std::string page;
  std::string word;
  word_value::kind_type kind;
  std::string text;  // the operator, or the procedure's first token
};

void PrintTo(const meaning_case& c, std::ostream* os) {
  *os << c.name;
}

// The definitions in force after `page`, and what the interpreter made of `word` there.
std::optional<word_value> meaning_after(const token_list& list, const std::string& word) {
  definitions_in_force in_force(list);
  token_position at = list.front();
  while (!list.is_end(at))
    in_force.run_token(at);
  return in_force.meaning(word);
}

std::string first_token(const token_list& list, token_position at) {
  token t;
  list.next_token(at, t);
  return std::string(t.text.substr(0, t.text.find(' ')));
}

const std::vector<meaning_case> meaning_cases = {
    {"alias", "", "C", word_value::operator_name, "setrgbcolor"},
    {"undefined_is_an_operator", "", "moveto", word_value::operator_name, "moveto"},
    {"procedure", "", "FO", word_value::procedure, "fs"},
    // A procedure that defines: FS takes its operand into fc and defines fs.
    {"defined_by_a_call", "{1 0 0 C} FS", "fc", word_value::procedure, "1"},
    {"defined_inside_a_call", "{1 0 0 C} FS", "fs", word_value::procedure, "fc"},
    {"redefined", "/FO {P}!", "FO", word_value::procedure, "P"},
    // Definitions in a dictionary of their own end with it; save and restore take them back.
    {"dictionary_ends", "4 dict begin /FO {P}! end", "FO", word_value::procedure, "fs"},
    {"dictionary_begun_again", "/d 4 dict def d begin /FO {P}! end d begin", "FO",
     word_value::procedure, "P"},
    {"restored", "save /FO {P}! restore", "FO", word_value::procedure, "fs"},
    // A name that went where the interpreter cannot follow it may be the one a def defines.
    {"name_lost_from_sight", "/FO 1 2 3 roll def", "FO", word_value::other, ""},
};

class DefinitionsInForce : public ::testing::TestWithParam<meaning_case> {};

TEST_P(DefinitionsInForce, GivesTheMeaningAfterThePage) {
  const meaning_case& c = GetParam();
  token_list list(words + c.page + "\n");
  std::optional<word_value> m = meaning_after(list, c.word);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, c.kind);
  if (c.kind == word_value::operator_name) {
    EXPECT_EQ(m->op, c.text);
  }
  if (c.kind == word_value::procedure) {
    EXPECT_EQ(first_token(list, m->from), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionsInForce, ::testing::ValuesIn(meaning_cases),
                         [](const auto& info) { return info.param.name; });

// bind puts the operators of the words a procedure holds in their place: a later redefinition
// of F does not change what FS's fs does.
TEST(DefinitionsInForce, BoundProcedureKeepsTheOperatorsOfItsWords) {
  token_list list(words + "{1 0 0 C} FS /F {P}!\n");
  definitions_in_force in_force(list);
  for (token_position at = list.front(); !list.is_end(at);)
    in_force.run_token(at);
  std::optional<word_value> fs = in_force.meaning("fs");
  ASSERT_TRUE(fs && fs->bound);
  EXPECT_EQ(in_force.meaning("F", fs->bound.get())->op, "fill");
  EXPECT_EQ(in_force.meaning("F")->kind, word_value::procedure);
}

// What may define a word where the interpreter cannot follow it leaves no word a meaning.
TEST(DefinitionsInForce, LosesTrackOfWhatItCannotFollow) {
  for (const std::string page :
       {"currentdict /FO {P} put", "/FO {P} store", "userdict begin", "end",
        "true {/FO {P} def} if", "(FO) cvn {P} def", "/s 9 string def currentfile s readstring",
        "1 2 3 4 5 { } 2 copy"}) {
    token_list list(words + page + "\n");
    definitions_in_force in_force(list);
    for (token_position at = list.front(); !list.is_end(at);)
      in_force.run_token(at);
    EXPECT_EQ(in_force.lost_track(), page != "1 2 3 4 5 { } 2 copy") << page;
    EXPECT_EQ(in_force.meaning("FO").has_value(), !in_force.lost_track()) << page;
  }
}

// The current path: cleared by newpath and fill, begun by anything that may draw, and brought
// back by grestore.
TEST(DefinitionsInForce, FollowsWhetherThePathIsEmpty) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"0 0 moveto", false},
      {"0 0 moveto newpath", true},
      {"0 0 moveto fill", true},
      {"0 0 moveto gsave newpath grestore", false},
      {"1 0 0 C", true},
      {"(a) show", false},
  };
  for (const auto& [page, empty] : cases) {
    token_list list(words + page + "\n");
    definitions_in_force in_force(list);
    for (token_position at = list.front(); !list.is_end(at);)
      in_force.run_token(at);
    EXPECT_EQ(in_force.path_empty(), empty) << page;
  }
}

}  // namespace
}  // namespace tilefuse
