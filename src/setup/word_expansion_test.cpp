/*
 * Checks what expand_word makes of a word, given the definitions find_word_definitions collects
 * from a short PostScript text. Most cases are rows of one table: the text becomes a token list,
 * the word is expanded through its definitions, and the resulting words are joined into one string
 * to compare with the row's. The rows cover plain definitions, chains and loops, and the bodies of
 * fill macros that shrink to a few words. A separate test checks where the returned words point.
 */
#include "setup/word_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tilefuse {
namespace {

// The meaning's words joined by blanks, or "?" when the meaning is unknown.
std::string expanded(const std::string& text, std::string_view word) {
  token_list list(text);
  list.condense_null_tokens();
  word_meaning m = expand_word(word, find_word_definitions(list), list);
  // An unknown meaning must carry no words. If it does, the result is "? with words", which no row
  // expects, so the row fails instead of passing as a plain unknown.
  if (!m.known)
    return m.words.empty() ? "?" : "? with words";
  // The words are views into the list's buffer, so they are copied into the result while `list` is
  // still alive.
  std::string joined;
  for (std::string_view w : m.words) {
    if (!joined.empty())
      joined += ' ';
    joined += w;
  }
  return joined;
}

// "/w1 /w2 load def" ... down to "/wN {lineto} def": a chain of N definitions, w1 first.
std::string chain(int n, const std::string& stem = "w") {
  auto name = [&](int i) { return "/" + stem + std::to_string(i); };
  std::string text;
  // chain(3) gives "/w1 /w2 load def", "/w2 /w3 load def" and "/w3 {lineto} def": n - 1 links,
  // then the procedure that ends them. With n = 1 the loop is skipped and only the procedure is
  // left.
  for (int i = 1; i < n; ++i)
    text.append(name(i)).append(" ").append(name(i + 1)).append(" load def\n");
  return text.append(name(n)).append(" {lineto} def\n");
}

// Must stand before expansion_cases: both are built in the order of their definitions, and the
// rows read this string.
const std::string fill_macro = "{closepath gsave 0 setlinewidth stroke grestore fill}";

struct expansion_case {
  const char* what;
  std::string text;
  const char* word;
  const char* meaning;
};

// The chain rows pin the longest path at 8 definitions. With chain(7, "t"), r reaches t1 directly
// on a path of 1 + 7 = 8, and again through s on one of 1 + 1 + 7 = 9, so r is unknown although
// the shorter path is within the limit; with chain(6, "t") the longer path is 8 and r is known.
// The fill macro rows compare tokens, not layout: line breaks change nothing, but 0.0 for 0 or one
// further word makes the body expand word by word.
const expansion_case expansion_cases[] = {
    {"a word the file does not define", "1 2 m 3 4 l", "m", "m"},
    {"a literal name", "/l /lineto load def", "l", "lineto"},
    {"a procedure", "/f {gsave fill grestore} def", "f", "gsave fill grestore"},
    {"numbers are no words", "/g {0.5 setgray} def", "g", "setgray"},
    {"words in nested braces", "/f { 0 eq { stroke } { fill } ifelse } def", "f",
     "eq stroke fill ifelse"},
    {"each word once", "/f {fill fill} def", "f", "fill"},
    {"a literal name inside stays as it stands", "/f { /x fill } def /x {stroke} def", "f",
     "/x fill"},
    {"through procedures and names", "/a {b c} def /b {fill} def /c /eofill load def", "a",
     "fill eofill"},
    {"a word met twice is expanded once", "/a {b c b} def /b {c} def /c {fill} def", "a", "fill"},
    {"a chain of 8 definitions", chain(8), "w1", "lineto"},
    {"a chain of 9 definitions", chain(9), "w1", "?"},
    {"a chain of 9 definitions seen from its second word", chain(9), "w2", "lineto"},
    {"a chain of 9 through a word expanded before on a shorter path",
     "/r {t1 s} def /s {t1} def\n" + chain(7, "t"), "r", "?"},
    {"a chain of 8 through a word expanded before on a shorter path",
     "/r {t1 s} def /s {t1} def\n" + chain(6, "t"), "r", "lineto"},
    {"a word that means itself", "/a /a load def", "a", "?"},
    {"a loop of two", "/a {b} def /b {fill a} def", "a", "?"},
    {"a procedure the list ends inside", "/f {fill", "f", "?"},
    {"a chain through a procedure the list ends inside", "/g {f} def /f {fill", "g", "?"},
    {"the fill macro's body", "/sfm " + fill_macro + " bind def", "sfm", "closepath fill"},
    {"the fill macro's body laid out otherwise",
     "/q{ closepath\ngsave 0 setlinewidth\n\nstroke grestore fill }def", "q", "closepath fill"},
    {"the fill macro's body under another name", "/F /sfm load def /sfm " + fill_macro + " def",
     "F", "closepath fill"},
    {"a different number is not the fill macro's body",
     "/q {closepath gsave 0.0 setlinewidth stroke grestore fill} def", "q",
     "closepath gsave setlinewidth stroke grestore fill"},
    {"a further word is not the fill macro's body",
     "/q {closepath gsave 0 setlinewidth stroke grestore fill fill} def", "q",
     "closepath gsave setlinewidth stroke grestore fill"},
    {"a nested fill macro body is not the procedure's body", "/q {" + fill_macro + " exec} def",
     "q", "closepath gsave setlinewidth stroke grestore fill exec"},
    {"the colour-keeping fill macro: closepath and its end words",
     "/f {fCol fill} def /fCol {0 setgray} def "
     "/sfm {closepath false upath h f gsave 0 setlinewidth [] 0 setdash ustroke grestore} bind def",
     "sfm", "closepath h setgray fill"},
    {"the colour-keeping fill macro with no end words",
     "/sfm {closepath false upath gsave 0 setlinewidth [] 0 setdash ustroke grestore} def", "sfm",
     "closepath"},
    {"the colour-keeping fill macro's tail alone is not its body",
     "/q {closepath false upath setlinewidth ustroke grestore} def", "q",
     "closepath false upath setlinewidth ustroke grestore"},
    {"the outlining fill macro: closepath, the end words' body, the fill it outlines",
     "/sfmx {closepath gsave bg gsave fill grestore gsave 0 setlinewidth [] 0 setdash stroke "
     "grestore newpath grestore newpath} bind def",
     "sfmx", "closepath gsave bg fill grestore newpath"},
    {"an outlined eofill, and a stroke that is not part of one",
     "/o {fCol gsave eofill grestore gsave 0 setlinewidth [] 0 setdash stroke grestore newpath "
     "gsave stroke grestore} def",
     "o", "fCol eofill gsave stroke grestore"},
    {"words after the colour-keeping fill macro's tail",
     "/q {closepath false upath f gsave 0 setlinewidth [] 0 setdash ustroke grestore fill} def",
     "q", "closepath false upath f gsave setlinewidth [] setdash ustroke grestore fill"},
};

TEST(WordExpansion, FollowsTheFilesDefinitions) {
  for (const expansion_case& c : expansion_cases) {
    // Names the row in a failure; a failed EXPECT lets the remaining rows run.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expanded(c.text, c.word), c.meaning);
  }
}

TEST(WordExpansion, WordsViewTheListsBuffer) {
  token_list list("/f {gsave fill grestore} def");
  word_meaning m = expand_word("f", find_word_definitions(list), list);
  // Stops here on a wrong count: with no words the loop below would pass without checking
  // anything.
  ASSERT_EQ(m.words.size(), 3u);
  std::string_view buffer = list.text();
  for (std::string_view w : m.words) {
    EXPECT_GE(w.data(), buffer.data());
    EXPECT_LE(w.data() + w.size(), buffer.data() + buffer.size());
  }
}

}  // namespace
}  // namespace tilefuse
