/*
 * Runs short prologues and word sets through the check and compares its answers with the expected
 * ones. A prologue becomes a token_list, a set such as "m l h f" becomes drawing_tokens by
 * position, and refuses judges the set by the prologue's definitions. The table uses a new check
 * for each row; the last test keeps one check across several sets, so that meanings kept from an
 * earlier set come into play.
 */
#include "setup/absolute_fill_check.h"

#include <gtest/gtest.h>

#include <string>

#include "tokens/token_list.h"

namespace tilefuse {
namespace {

// The words as the scan would find them: "M L E1 E2 ...", the last one optional when marked "?".
drawing_tokens words(std::string_view text) {
  // Position gives the role: in "m l h f s", m is the moveto, l the lineto, h the end word, and f
  // and s are further end words. With fewer than three words at() throws, so a set needs at least
  // these three roles.
  std::vector<token> t = tokenize(text);
  drawing_tokens dt{t.at(0), t.at(1), t.at(2), {t.begin() + 3, t.end()}};
  // For "m l h f?" the last text shrinks to f and its kind becomes optional_end_token. A mark on
  // the third word would stay in its text, since only further end words are looked at.
  if (!dt.further_end_words.empty() && dt.further_end_words.back().text.ends_with('?')) {
    token& last = dt.further_end_words.back();
    last.text.remove_suffix(1);
    last.kind = optional_end_token;
  }
  return dt;
}

// The check keeps a reference to the list, so the list is declared first and destroyed last. Both
// are built anew in each call, so no meaning carries over from one row to the next.
bool refused(const std::string& prologue, std::string_view set) {
  token_list list(prologue);
  list.condense_null_tokens();
  absolute_fill_check check(list);
  return check.refuses(words(set));
}

// This body is expected to count as closepath and fill in spite of its stroke, which has width 0.
// The row with 0.5 in its place is expected to be refused.
const char* const sfm = "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n";

struct refusal_case {
  const char* what;
  // An empty prologue leaves the set's words undefined, so such a row tests how roles and bare
  // operators are taken.
  std::string prologue;
  const char* set;
  bool refused;
};

const refusal_case refusal_cases[] = {
    {"words the file does not define", "", "m l h f", false},
    {"absolute words defined as operators",
     "/m /moveto load def /l {lineto} bind def /h /closepath load def /f {fill} def", "m l h f",
     false},
    {"lineto defined as rlineto by name", "/l /rlineto load def", "m l h f", true},
    {"lineto defined as rlineto by procedure", "/l {rlineto} def", "m l h f", true},
    {"lineto defined as rlineto two levels deep", "/l {L} def /L /rlineto load def", "m l h f",
     true},
    {"moveto defined as rmoveto", "/m {rmoveto} def", "m l h f", true},
    {"lineto defined as rcurveto among other words", "/l {0 0 0 0 rcurveto pop} def", "m l h f",
     true},
    {"lineto word rlineto itself", "", "m rlineto h f", true},
    {"end word defined as stroke", "/f {stroke} def", "m l h f", true},
    {"end word defined as closepath and stroke", "/h {closepath stroke} def", "m l h f", true},
    {"end word with a word containing stroke", "/f {fill ustroke} def", "m l h f", true},
    {"end word defined as fill", "/f {fill} def", "m l h f", false},
    {"end word defined as eofill", "/f {eofill} def", "m l h f", false},
    {"end word stroke, undefined", "", "m l h stroke", true},
    {"end word closepath, undefined", "", "m l closepath fill", false},
    {"gsave and grestore in a fill end word", "/f {gsave fill grestore} def", "m l h f", false},
    {"the fill macro's body counts as closepath and fill", sfm, "m l sfm f", false},
    {"the fill macro's body with another width strokes",
     "/sfm {closepath gsave 0.5 setlinewidth stroke grestore fill} bind def", "m l sfm f", true},
    {"end word adding to the path", "/h {closepath 0 0 moveto} def", "m l h f", true},
    {"end word drawing an arc", "/f {0 0 1 0 360 arc fill} def", "m l h f", true},
    {"end word clipping", "/f /clip load def", "m l h f", true},
    {"end word clipping even-odd", "/f {eoclip newpath} def", "m l h f", true},
    {"end word newpath", "/n {newpath} def", "m l f n", false},
    {"an optional last end word counts too", "/f {stroke} def", "m l h f?", true},
    {"a later end word", "/s {stroke} def", "m l h f s", true},
    {"moveto with an unknown meaning", "/m {m} def", "m l h f", true},
    {"end word with an unknown meaning", "/f {fill", "m l h f", true},
    {"stroke in a word the set does not use",
     "/o {stroke} def /l /rlineto load def /L {lineto} def", "m L h f", false},
    // At least one end word must fill.
    {"end words that only close", "/h {closepath} def /n {newpath} def", "m l h n", true},
    {"one end word that only closes", "/h /closepath load def", "m l h", true},
    {"undefined operators that do not fill", "", "m l closepath newpath", true},
    {"undefined gsave and grestore", "", "m l gsave grestore", true},
    {"one undefined end word is taken as filling", "", "m l h", false},
    {"a closing word and an undefined one", "/h {closepath} def", "m l h f", false},
    {"fill two definitions deep", "/f {F} def /F {gsave fCol fill grestore} def", "m l h f", false},
    {"ufill", "/f {ufill} def", "m l h f", false},
    {"ueofill", "/h {closepath} def /f {ueofill} def", "m l h f", false},
    {"the fill macro alone fills", sfm, "m l sfm", false},
    {"a defined word without fill", "/f {fCol} def /h {closepath} def", "m l h f", true},
    {"only the optional last end word fills", "/h {closepath} def", "m l h f?", false},
};

TEST(AbsoluteFillCheck, RefusesRelativePointsAndSpoiledFills) {
  for (const refusal_case& c : refusal_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refused(c.prologue, c.set), c.refused);
  }
}

// The first set leaves the meaning of l, rlineto, in the check. The second uses the undefined L
// and must pass, which shows that a refusal belongs to the word and not to the check. The third
// asks for l again and must get the same answer from the kept meaning.
TEST(AbsoluteFillCheck, WordsKeepTheirMeaningAcrossSets) {
  token_list list("/l {rlineto} def /f {fill} def");
  absolute_fill_check check(list);
  EXPECT_TRUE(check.refuses(words("m l h f")));
  EXPECT_FALSE(check.refuses(words("m L h f")));
  EXPECT_TRUE(check.refuses(words("m l h f")));
}

}  // namespace
}  // namespace tilefuse
