/*
 * Checks reading, giving back, comparing and writing of tokens, mostly against literal texts. The
 * lexing tests go through read_all, which turns each token into one string with describe, so that
 * a wrong layout field shows in a failure as plainly as a wrong text. The giving-back tests hand
 * the list a stepped_text, whose log of ranges shows when the list gives text back and how much.
 * Later tests build tokens directly or with tokenize, and several compare what an output_unit has
 * buffered.
 */
#include "tokens/token_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/written_text.h"
#include "tokens/cleanup.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// Each token as kind:leading_spaces:text:line_ends@line.
std::string describe(const token& t) {
  return std::to_string(t.kind) + ":" + std::to_string(t.leading_spaces) + ":" +
         std::string(t.text) + ":" + std::to_string(t.line_ends) + "@" +
         std::to_string(t.line_number);
}

std::vector<std::string> read_all(const std::string& text, bool condensed) {
  token_list list(text);
  if (condensed)
    list.condense_null_tokens();
  std::vector<std::string> out;
  token_position at = list.front();
  token t;
  // The tokens view text held by `list`, so each is copied into a string before the list goes out
  // of scope.
  while (list.next_token(at, t))
    out.push_back(describe(t));
  return out;
}

std::string write_all(const std::string& text, bool condensed) {
  token_list list(text);
  if (condensed)
    list.condense_null_tokens();
  return testing::written_text(list);
}

struct lex_case {
  const char* input;
  std::vector<std::string> tokens;
};

TEST(TokenList, SplitsLinesIntoTokensWithTheirLayout) {
  // A text ends at a space, a brace or a line end: a tab stays inside it, as does a carriage
  // return not followed by "\n". In "a\r\r\n" the first carriage return thus belongs to the word
  // and the second to the line end. "1e-5" and "+3" are words, while "." is a number. A blank line
  // loses its spaces, and spaces after the last line end yield no token.
  const std::vector<lex_case> cases = {
      {"0 0 moveto\n", {"2:0:0:0@1", "2:1:0:0@1", "3:1:moveto:1@1"}},
      {"  /a{1 2}def\n",
       {"3:2:/a:0@1", "1:0:{:0@1", "2:0:1:0@1", "2:1:2:0@1", "1:0:}:0@1", "3:0:def:1@1"}},
      {"x {\n", {"3:0:x:0@1", "1:1:{:1@1"}},
      {"x{\n", {"3:0:x:0@1", "1:0:{:1@1"}},
      {"0 0 moveto   \n", {"2:0:0:0@1", "2:1:0:0@1", "3:1:moveto:1@1"}},
      {"\n     \nx\n", {"0:0::1@1", "0:0::1@2", "3:0:x:1@3"}},
      {"1e-5 +3 1,5 -.5 .\n",
       {"3:0:1e-5:0@1", "3:1:+3:0@1", "3:1:1,5:0@1", "2:1:-.5:0@1", "2:1:.:1@1"}},
      {"(a b)\n", {"3:0:(a:0@1", "3:1:b):1@1"}},
      {"1\t2\n\t\n", {"3:0:1\t2:1@1", "3:0:\t:1@2"}},
      {"a\nb", {"3:0:a:1@1", "3:0:b:1@2"}},
      {"a\n   ", {"3:0:a:1@1"}},
      {"", {}},
      {"a b\r\nc\rd\r\n", {"3:0:a:0@1", "3:1:b:1@1", "3:0:c\rd:1@2"}},
      {"a\r\r\n", {"3:0:a\r:1@1"}},
      {"}}{x\n", {"1:0:}:0@1", "1:0:}:0@1", "1:0:{:0@1", "3:0:x:1@1"}},
  };
  for (const lex_case& c : cases) {
    EXPECT_EQ(read_all(c.input, false), c.tokens) << "input: " << c.input;
  }
}

TEST(TokenList, KeepsNulBytesInsideTokens) {
  // The lengths are passed because a string made from a bare literal would stop at the NUL.
  EXPECT_EQ(read_all(std::string("a\0b c\n", 6), false),
            (std::vector<std::string>{std::string("3:0:a\0b:0@1", 11), "3:1:c:1@1"}));
}

TEST(TokenList, CondensedListFoldsBlankLinesIntoTheTokenBefore) {
  EXPECT_EQ(read_all("a\n\n  \nb\n", true), (std::vector<std::string>{"3:0:a:3@1", "3:0:b:1@4"}));
  EXPECT_EQ(read_all("\n\n\nb\n", true), (std::vector<std::string>{"0:0::3@1", "3:0:b:1@4"}));
  EXPECT_EQ(read_all("a\n\n   ", true), (std::vector<std::string>{"3:0:a:2@1"}));
}

TEST(TokenList, WritingEveryTokenReproducesTheTextUpToTheAllowedDifferences) {
  // Spaces before a line end are dropped, "\r\n" becomes "\n", a missing last line end is added
  // and a last line of spaces vanishes. Both modes must write the same, since condensing only
  // moves line ends between tokens.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%!PS\n  /a { 1 2 } def  \n\n   \n0 0 m\r\n1 0 l h f",
       "%!PS\n  /a { 1 2 } def\n\n\n0 0 m\n1 0 l h f\n"},
      {"x\n  ", "x\n"},
      {"  \n", "\n"},
  };
  for (const auto& [input, written] : cases) {
    EXPECT_EQ(write_all(input, false), written);
    EXPECT_EQ(write_all(input, true), written);
  }
}

TEST(TokenList, IsEndSeesOnlySpacesLeft) {
  token_list list(std::string("a   \n  "));
  token_position at = list.front();
  EXPECT_FALSE(list.is_end(at));
  token t;
  // Reading "a" also passes the spaces and line end after it, which leaves the position at offset
  // 5 with two spaces to go.
  ASSERT_TRUE(list.next_token(at, t));
  EXPECT_TRUE(list.is_end(at));
  EXPECT_FALSE(list.next_token(at, t));
}

TEST(TokenList, SurvivesLongLinesWithoutRecursion) {
  std::string line(10'000'000, 'x');
  line += " 1\n";
  auto tokens = read_all(line, true);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1], "2:1:1:1@1");
}

// A text that gives its memory back every `step` bytes, and notes each range given back.
class stepped_text : public list_text {
 public:
  stepped_text(std::string text, std::size_t step, std::vector<std::string>& given_back)
      : text_(std::move(text)), step_(step), given_back_(given_back) {}
  std::string_view characters() const override { return text_; }
  std::size_t give_back_step() const override { return step_; }
  void give_back(std::size_t from, std::size_t to) const override {
    given_back_.push_back(std::to_string(from) + "-" + std::to_string(to));
  }

 private:
  std::string text_;
  std::size_t step_;
  // A reference, so that the const give_back can append and the test can read the log after the
  // list has taken the text. The vector must outlive the list.
  std::vector<std::string>& given_back_;
};

TEST(TokenListGivingBack, ReadersInOrderGiveBackInStepsAndAFreshReaderWhatTheLastLeft) {
  std::vector<std::string> given_back;
  token_list list(std::make_unique<stepped_text>(std::string(40, 'x'), 8, given_back));
  // With a step of 8, offset 3 is too near to 0, 9 gives back 0-9, 10 is only one byte further,
  // and 25 gives back 9-25.
  for (std::size_t offset : {3, 9, 10, 25})
    list.passed(offset);
  EXPECT_EQ(given_back, (std::vector<std::string>{"0-9", "9-25"}));
  given_back.clear();
  // 4 lies before the kept offset 25, so the unsigned difference wraps to a huge value and passes
  // the step check. The rest, 25-40, is given back and counting restarts at 4: 11 is 7 bytes on,
  // 13 is 9.
  list.passed(4);  // a second reader from further back
  list.passed(11);
  list.set_front({13, 1});  // the walk's front is a reader too
  EXPECT_EQ(given_back, (std::vector<std::string>{"25-40", "4-13"}));
}

// The search and the count go in windows of the step and must find what one search finds, a
// word across the end of a window above all.
TEST(TokenListGivingBack, FindAndCountGoInStepsAndFindWhatOneSearchFinds) {
  const std::string text = "ab stream x/y\nendstream ab/\n 1234567\n\n stream";
  const std::string_view words[] = {"stream", "endstream", "/", "ab", "7 s", "zz", ""};
  // At step 8 the first "stream" begins at offset 3 and its last byte, 8, lies outside the first
  // window. Step 64 exceeds the 45 bytes of text, which makes one window of it all.
  for (std::size_t step : {1, 2, 3, 5, 8, 64}) {
    std::vector<std::string> given_back;
    const token_list list(std::make_unique<stepped_text>(text, step, given_back));
    for (std::string_view word : words) {
      // One past the end is tried too: the empty word is found at text.size() but not beyond it.
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        EXPECT_EQ(list.find(word, from), std::string_view(text).find(word, from))
            << "step " << step << ", '" << word << "' from " << from;
      }
    }
    for (std::size_t from = 0; from <= text.size(); ++from) {
      for (std::size_t to = from; to <= text.size(); ++to) {
        EXPECT_EQ(list.count_line_ends(from, to),
                  std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                             text.begin() + static_cast<std::ptrdiff_t>(to), '\n'))
            << "step " << step << ", from " << from << " to " << to;
      }
    }
  }
  // A new list, so that giving back starts at 0. The last window is only 5 bytes, less than the
  // step, so 40-45 is not given back.
  std::vector<std::string> given_back;
  const token_list list(std::make_unique<stepped_text>(text, 8, given_back));
  EXPECT_EQ(list.find("zz", 0), std::string_view::npos);
  EXPECT_EQ(given_back, (std::vector<std::string>{"0-8", "8-16", "16-24", "24-32", "32-40"}));
}

TEST(Tokenize, SplitsOneTextAndGivesItsLineNumber) {
  // The last token gets a line end although the text has none, and the default line number is -1.
  std::vector<token> chain = tokenize(" {closepath 0 fill} bind def");
  ASSERT_EQ(chain.size(), 7u);
  EXPECT_EQ(describe(chain[0]), "1:1:{:0@-1");
  EXPECT_EQ(describe(chain[2]), "2:1:0:0@-1");
  EXPECT_EQ(describe(chain[6]), "3:1:def:1@-1");
  // A text of spaces alone still yields one null token, whose text is empty but not absent.
  std::vector<token> blank = tokenize("   ", 7);
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(describe(blank[0]), "0:0::1@7");
  EXPECT_TRUE(blank[0].has_text());
}

TEST(StringIsNum, AcceptsPlainDecimalsOnly) {
  // Spaces may follow a number, and a point counts as one even without a digit, with or without a
  // minus.
  for (const char* yes : {"0", "-12", "3.25", ".5", "5.", "-.5", ".", "-.", "7  "}) {
    EXPECT_TRUE(string_is_num(yes)) << yes;
  }
  for (const char* no : {"", "  ", "-", "- ", "+5", "1e5", "1.2.3", "--1", "1-", "1,5"}) {
    EXPECT_FALSE(string_is_num(no)) << no;
  }
}

TEST(TokenEquality, ComparesKindAndTextOnly) {
  // The fields are text, line ends, leading spaces, line number and kind, an order unlike that of
  // describe.
  token a{"12", 0, 0, 1, number_token};
  token b{"12", 3, 5, 9, number_token};
  token w{"12", 0, 0, 1, word_token};
  token padded{"12  ", 0, 0, 1, number_token};
  token absent{{}, 0, 0, -1, null_token};
  token empty{"", 1, 0, 1, null_token};
  EXPECT_TRUE(tok_eq_tok(a, b));
  EXPECT_FALSE(tok_eq_tok(a, w));
  EXPECT_TRUE(tok_eq_tok(a, padded));
  EXPECT_TRUE(tok_eq_tok(empty, empty));
  EXPECT_FALSE(tok_eq_tok(absent, empty));
  EXPECT_TRUE(tok_neq_tok(absent, empty));
  EXPECT_TRUE(same_text(a, w));
}

TEST(WriteToken, WritesSpacesTextAndLineEnds) {
  output_unit unit;
  // The two line ends of "lineto" and the four of the null token make six in a row; "0" and "}"
  // have no layout and so touch.
  write_token(token{"lineto", 2, 3, 1, word_token}, unit);
  write_token(token{"", 4, 0, 2, null_token}, unit);
  write_token(token{"0", 0, 0, 3, number_token}, unit);
  write_token(token{"}", 0, 0, 3, brace_token}, unit);
  EXPECT_EQ(unit.buffered(), "   lineto\n\n\n\n\n\n0}");
}

TEST(DisplayToken, DescribesOneTokenOnOneLine) {
  // The three tokens cover plural, singular and no leading spaces, and one, no and several line
  // ends. A line number of -1 leaves out the line.
  std::ostringstream out;
  display_token(token{"moveto", 1, 2, 17, word_token}, out);
  display_token(token{"1", 0, 1, 3, number_token}, out);
  display_token(token{"{", 3, 0, -1, brace_token}, out);
  EXPECT_EQ(out.str(),
            "2 leading spaces, followed by the string 'moveto' from line         17 <line ends>\n"
            "1 leading space,  followed by the number '1' from line          3\n"
            "the string '{' <line ends x 3 >\n");
}

TEST(FixedFields, FillWithAsterisksWhenTooWide) {
  EXPECT_EQ(right_aligned(7, 3), "  7");
  EXPECT_EQ(right_aligned(1000, 3), "***");
  EXPECT_EQ(right_aligned(-12, 3), "-12");
  // The sign and the point count towards the width: -100.00 needs 7 characters and overflows 6,
  // while -99.994 rounds to -99.99 and just fits. Infinity and NaN give asterisks although their
  // names would be short enough.
  EXPECT_EQ(fixed_point(1.234, 8, 4), "  1.2340");
  EXPECT_EQ(fixed_point(-100.0, 6, 2), "******");
  EXPECT_EQ(fixed_point(-99.994, 6, 2), "-99.99");
  EXPECT_EQ(fixed_point(-INFINITY, 6, 2), "******");
  EXPECT_EQ(fixed_point(NAN, 6, 2), "******");
}

std::string purged_comments(const std::string& text, std::string* rest) {
  token_list list(text);
  output_unit unit;
  purge_comments(list, unit);
  output_unit remaining;
  // Runs after purge_comments, so that the front is where that stopped. Positions compare by
  // offset alone, so the line number 0 of the end does not matter.
  purge(list, list.front(), token_position{text.size(), 0}, remaining);
  *rest = remaining.buffered();
  return unit.buffered();
}

TEST(PurgeComments, WritesLeadingCommentAndBlankLinesOnly) {
  struct purge_case {
    std::string input, written, rest;
  };
  // Purging stops at the first token outside a comment, so a comment after code stays in the list.
  // Braces inside a comment go with it.
  const std::vector<purge_case> cases = {
      {"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n\n%%EndComments\n/x 1 def\n",
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n\n%%EndComments\n", "/x 1 def\n"},
      {"   % indented\nx\n", "   % indented\n", "x\n"},
      {"0 0 moveto % note\n", "", "0 0 moveto % note\n"},
      {"%a\n\n%b\n", "%a\n\n%b\n", ""},
      {"%%Title: {a} b\ny\n", "%%Title: {a} b\n", "y\n"},
      {"\n\n%c\nz % d\n", "\n\n%c\n", "z % d\n"},
  };
  for (const purge_case& c : cases) {
    std::string rest;
    EXPECT_EQ(purged_comments(c.input, &rest), c.written) << c.input;
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

TEST(Purge, WritesAndEmptiesAChain) {
  std::vector<token> chain = tokenize("/sfm {closepath} bind def");
  output_unit unit;
  purge(chain, unit);
  // The leading spaces kept in each token restore the spacing, and the final "\n" is the line end
  // that tokenize gave the last one.
  EXPECT_EQ(unit.buffered(), "/sfm {closepath} bind def\n");
  EXPECT_TRUE(chain.empty());
}

}  // namespace
}  // namespace tilefuse
