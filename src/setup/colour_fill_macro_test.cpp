/*
 * Checks how a polygon's end words are judged and turned into a fill definition, by comparing the
 * results with literal text. Two tests walk tables of small prologues: a row is loaded into a
 * token_list, its null tokens are condensed, and the end words go to the function under test. The
 * other two build a definition from a drawing's tokens, and one of them hands it to sfm_setup with
 * a file that already holds the same procedure. Table rows share no state, so their order does not
 * matter.
 */
#include "setup/colour_fill_macro.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "setup/sfm_setup.h"
#include "support/written_text.h"

namespace tilefuse {
namespace {

// The words "M L E1 E2 ..." as the scan would find them.
drawing_tokens words(std::string_view text) {
  std::vector<token> t = tokenize(text);
  // at() throws when the text has fewer than three words, so a bad row fails instead of reading
  // past the end, and begin() + 3 relies on that. "m l sfm" gives one end word and an empty rest.
  return {t.at(0), t.at(1), t.at(2), {t.begin() + 3, t.end()}};
}

struct close_and_fill_case {
  const char* what;
  const char* prologue;
  const char* set;
  bool only_close_and_fill;
  // Not the opposite of the flag above: "fCol fill" expects false for both, while the unclosed "/f
  // {fill" expects false and then true, since a word of unknown meaning might hold a gsave.
  bool may_save_state;
};

const close_and_fill_case close_and_fill_cases[] = {
    {"words the file does not define", "", "m l h f", true, false},
    {"closepath and fill by name and by procedure", "/h /closepath load def /f {fill} def",
     "m l h f", true, false},
    {"eofill", "/f {eofill} def", "m l f", true, false},
    {"the fill macro's body", "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} def",
     "m l sfm f", true, false},
    {"a fill that sets the fill colour first", "/f {fCol fill} def /fCol {0 setgray} def",
     "m l h f", false, false},
    {"a fill inside gsave and grestore", "/f {gsave fill grestore} def", "m l h f", false, true},
    {"an undefined newpath after the fill", "", "m l f newpath", false, false},
    {"a later end word that does more", "/f {fill} def /n {newpath} def", "m l h f n", false,
     false},
    {"the colour-keeping fill macro around a colour",
     "/f {fCol fill} def "
     "/sfm {closepath false upath f gsave 0 setlinewidth [] 0 setdash ustroke grestore} def",
     "m l sfm", false, false},
    {"a colour set inside gsave and grestore", "/p2 {gsave bg fill grestore newpath} def",
     "m l h p2", false, true},
    {"a word of unknown meaning", "/f {fill", "m l h f", false, true},
    {"counted data defines nothing", "<<>>stream /f {fCol fill} def endstream", "m l h f", true,
     false},
};

TEST(ColourFillMacro, EndWordsThatOnlyCloseAndFill) {
  for (const close_and_fill_case& c : close_and_fill_cases) {
    SCOPED_TRACE(c.what);
    token_list list(c.prologue);
    list.condense_null_tokens();
    EXPECT_EQ(end_words_only_close_and_fill(list, words(c.set)), c.only_close_and_fill);
    EXPECT_EQ(end_words_may_save_the_graphics_state(list, words(c.set)), c.may_save_state);
  }
}

TEST(ColourFillMacro, DefinitionHoldsTheEndWordsOnOneLine) {
  // Line number 7 and the optional kind are marks of the input that must not reach the chain.
  // Cutting the last byte turns "f?" into the plain word "f".
  std::vector<token> t = tokenize("m l h f?", 7);
  t[3].text.remove_suffix(1);
  t[3].kind = optional_end_token;
  const drawing_tokens dt{t[0], t[1], t[2], {t[3]}};
  const std::vector<token> chain = colour_fill_definition_chain(dt);
  EXPECT_EQ(
      testing::written_text(chain),
      " {closepath false upath h f gsave 0 setlinewidth [] 0 setdash ustroke grestore} bind def\n");
  for (const token& word : chain) {
    EXPECT_EQ(word.line_number, -1);
    EXPECT_NE(word.kind, optional_end_token);
  }
}

TEST(ColourFillMacro, TheFilesOwnCopyOfTheDefinitionIsNative) {
  const drawing_tokens dt = words("m l h f");
  // The second macro differs from the built chain in having a name, a line break in place of a
  // space, and no space before bind; it must still match. The first has another body and must be
  // passed over.
  token_list list(
      "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n"
      "/sfmx {closepath false upath\nh f gsave 0 setlinewidth [] 0 setdash ustroke grestore}bind "
      "def\n");
  std::ostringstream console;
  sfm_result sfm = sfm_setup(list, colour_fill_definition_chain(dt), false, console);
  EXPECT_EQ(testing::written_text(sfm.sfm_macro),
            "/sfmx {closepath false upath h f gsave 0 setlinewidth [] 0 setdash ustroke grestore} "
            "bind def\n");
  ASSERT_TRUE(sfm.sfm_start_locator);
  EXPECT_EQ(sfm.sfm_start_locator->line_number, 2);
  EXPECT_EQ(console.str(),
            "Attempting to set stroke/fill macro\n"
            "Safe sfm macro is /sfmx (already defined in file)\n");
}

struct outlining_case {
  const char* what;
  const char* prologue;
  const char* end_words;
  const char* chain;  // nullptr: none, the definition is not known exactly
};

// Replaces '@' in a row's expected text. It spells the outline of fill, so the eofill row has to
// write its own in full.
constexpr const char* outline = "gsave fill grestore gsave 0 setlinewidth [] 0 setdash stroke "
                                "grestore newpath";

const outlining_case outlining_cases[] = {
    // The colour set inside the saved state, by a word that the page redefines for each colour.
    {"a fill inside a saved state", "/p2 { gsave bg fill grestore newpath } bind def\n"
     "/bg { 0 setgray } def /bg { 1 0 0 setrgbcolor } def",
     "p2", " {closepath gsave bg @ grestore newpath} bind def\n"},
    {"a colour word before the fill", "/fCol { pdfLastFill not { 0 setgray } if } def\n"
     "/f { fCol fill } def\n/S { stroke } def dup 102 /f put",
     "f", " {closepath fCol @} bind def\n"},
    {"PostScript's own fill", "", "fill", " {closepath @} bind def\n"},
    {"eofill, after an alias", "/F /eofill load def /n { newpath } def", "F n",
     " {closepath gsave eofill grestore gsave 0 setlinewidth [] 0 setdash stroke grestore "
     "newpath newpath} bind def\n"},
    {"numbers in the body", "/p { 0.5 setgray fill } def", "p",
     " {closepath 0.5 setgray @} bind def\n"},
    {"an end word defined twice", "/f { fill } def /f { 0 setgray fill } def", "f", nullptr},
    {"a word of the body that is also an alias", "/p { c fill } def /c { 0 setgray } def "
     "/c /setgray load def", "p", nullptr},
    {"a nested procedure", "/p { true { 0 setgray } if fill } def", "p", nullptr},
    {"a literal in the body", "/p { /c 1 def fill } def", "p", nullptr},
    {"an operator of the outline that the file defines", "/p { fill } def /stroke { } def", "p",
     nullptr},
    {"no fill", "/p { 0 setgray } def", "p", nullptr},
    {"an unclosed definition", "/p { gsave fill", "p", nullptr},
};

TEST(ColourFillMacro, OutliningFillFromTheEndWordsDefinitions) {
  for (const outlining_case& c : outlining_cases) {
    SCOPED_TRACE(c.what);
    token_list list(c.prologue);
    list.condense_null_tokens();
    const std::optional<std::vector<token>> chain =
        outlining_fill_definition_chain(list, tokenize(c.end_words));
    if (!c.chain) {
      // The streamed text is evaluated when the check fails, which means a chain exists, so *chain
      // is not read while empty.
      EXPECT_FALSE(chain) << testing::written_text(*chain);
      continue;
    }
    // A missing chain ends the whole test here, because reading *chain below would be undefined;
    // the remaining rows are then not run.
    ASSERT_TRUE(chain);
    std::string expected = c.chain;
    if (std::size_t at = expected.find('@'); at != expected.npos)
      expected.replace(at, 1, outline);
    EXPECT_EQ(testing::written_text(*chain), expected);
  }
}

}  // namespace
}  // namespace tilefuse
