/*
 * These tests run sfm_setup over small token lists and compare the chosen name, the position of an
 * existing definition and the exact console text. A table of inputs covers native, foreign and
 * mixed uses, each run with and without verbose reports. Separate tests cover the macro's tokens
 * once the list is destroyed, a definition at the very front, an empty list, and the end of the
 * range of 100 names.
 */
#include "setup/sfm_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "param/fatal.h"
#include "tokens/output_unit.h"

namespace tilefuse {
namespace {

// Begins with the space that separates it from the name and ends in one line end, so name plus
// this string is exactly what writing the macro's tokens must give.
const std::string definition = " {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n";

// One input with its expected result. Only the verbose console text is stored, since the quiet one
// can be cut from it.
struct sfm_case {
  const char* what;
  const char* text;
  const char* name;
  std::optional<std::int32_t> locator_line;  // the line of the designated name token
  // Reports stand grouped by candidate name in the order the names are tried, not in the order of
  // the text.
  const char* verbose_console;
};

// A foreign use ends the reports for its name and drops any locator already set. In the case with
// three names, /sfmx comes first in the text, yet /sfm is reported first; /sfmx then gives native,
// native, foreign, and /sfmxxx is taken with no locator.
const sfm_case sfm_cases[] = {
    {"name absent", "1 2 m 3 4 l h f\n", "/sfm", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "Safe sfm macro is /sfm\n"},
    {"uses without the slash do not count", "sfm sfmx /sfmy {closepath\n", "/sfm", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "Safe sfm macro is /sfm\n"},
    {"own definition in another layout",
     "1 2 m\n  /sfm{closepath gsave 0\nsetlinewidth   stroke grestore fill}bind def\n3 4 l\n",
     "/sfm", 2,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... native\n"
     "Safe sfm macro is /sfm (already defined in file)\n"},
    {"two own definitions: the first is designated",
     "x\n/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind def\ny\n"
     "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n",
     "/sfm", 2,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... native\n"
     "sfm macro /sfm detected ... native\n"
     "Safe sfm macro is /sfm (already defined in file)\n"},
    {"another use", "/sfm 5 def\n", "/sfmx", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... foreign\n"
     "Safe sfm macro is /sfmx\n"},
    {"own definition, then another use",
     "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n/sfm 5 def\n", "/sfmx",
     std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... native\n"
     "sfm macro /sfm detected ... foreign\n"
     "Safe sfm macro is /sfmx\n"},
    {"the name as the last token", "1 2 m\n/sfm\n", "/sfmx", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... foreign\n"
     "Safe sfm macro is /sfmx\n"},
    {"a definition cut short by the list's end",
     "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind\n", "/sfmx", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... foreign\n"
     "Safe sfm macro is /sfmx\n"},
    {"0.0 for 0", "/sfm {closepath gsave 0.0 setlinewidth stroke grestore fill} bind def\n",
     "/sfmx", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... foreign\n"
     "Safe sfm macro is /sfmx\n"},
    {"each later name is looked for from the front again",
     "/sfmx {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n"
     "/sfmxx 1 def\n/sfm /sfmx {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n"
     "/sfmx 2 def\n",
     "/sfmxxx", std::nullopt,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... foreign\n"
     "sfm macro /sfmx detected ... native\n"
     "sfm macro /sfmx detected ... native\n"
     "sfm macro /sfmx detected ... foreign\n"
     "sfm macro /sfmxx detected ... foreign\n"
     "Safe sfm macro is /sfmxxx\n"},
    {"a foreign use followed by an own definition of the next name",
     "/sfm 1 def\n/sfmx {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n", "/sfmx",
     2,
     "Attempting to set stroke/fill macro\n"
     "sfm macro /sfm detected ... foreign\n"
     "sfm macro /sfmx detected ... native\n"
     "Safe sfm macro is /sfmx (already defined in file)\n"},
};

// Without verbose, only the first and the last line are printed.
std::string quiet_console(const std::string& verbose_console) {
  std::size_t first_end = verbose_console.find('\n') + 1;
  // The search starts at size - 2 to step over the final line end, so it finds the one before the
  // last line. With only two lines, last_start equals first_end and the whole text comes back
  // unchanged.
  std::size_t last_start = verbose_console.rfind('\n', verbose_console.size() - 2) + 1;
  return verbose_console.substr(0, first_end) + verbose_console.substr(last_start);
}

// Verbose may change only the console, so both passes expect the same name and locator.
TEST(SfmSetup, ChoosesTheFirstNameWithoutForeignUse) {
  for (const sfm_case& c : sfm_cases) {
    SCOPED_TRACE(c.what);
    token_list list{std::string(c.text)};
    list.condense_null_tokens();
    for (bool verbose : {true, false}) {
      std::ostringstream console;
      sfm_result r = sfm_setup(list, verbose, console);
      EXPECT_EQ(console.str(), verbose ? c.verbose_console : quiet_console(c.verbose_console));
      // The name and the 11 tokens of its definition.
      ASSERT_EQ(r.sfm_macro.size(), 12u);
      EXPECT_EQ(r.sfm_macro[0].text, c.name);
      // Stops the test on a mismatch, so that c.locator_line holds a value wherever it is
      // dereferenced below.
      ASSERT_EQ(r.sfm_start_locator.has_value(), c.locator_line.has_value());
      if (r.sfm_start_locator) {
        // A copy, because next_token moves the position it is given. The locator stands before the
        // name token, so the first read must return the name itself.
        token_position at = *r.sfm_start_locator;
        token t;
        ASSERT_TRUE(list.next_token(at, t));
        EXPECT_EQ(t.text, c.name);
        EXPECT_EQ(t.line_number, *c.locator_line);
      }
    }
  }
}

TEST(SfmSetup, MacroWritesTheNameAndDefinitionLine) {
  sfm_result r;
  {
    // The foreign use of /sfm forces the choice of /sfmx, a name that occurs nowhere in the list.
    token_list list(std::string("/sfm 5 def\n"));
    std::ostringstream console;
    r = sfm_setup(list, false, console);
  }
  // The list is gone; the macro's texts must not have depended on it.
  output_unit unit;
  for (const token& t : r.sfm_macro) {
    write_token(t, unit);
    // The macro's tokens belong to no line of the file, which -1 marks for the name and the
    // definition alike.
    EXPECT_EQ(t.line_number, -1);
  }
  EXPECT_EQ(unit.buffered(), "/sfmx" + definition);
  EXPECT_EQ(r.sfm_macro[0].kind, word_token);
  EXPECT_EQ(r.sfm_macro[1].kind, brace_token);
  // Index 4 is the 0 before setlinewidth, after the name, the brace, closepath and gsave.
  EXPECT_EQ(r.sfm_macro[4].kind, number_token);
}

TEST(SfmSetup, DefinitionFirstInTheListIsDesignatedAtTheFront) {
  token_list list(
      std::string("/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind "
                  "def\n1 2 m\n"));
  list.condense_null_tokens();
  std::ostringstream console;
  sfm_result r = sfm_setup(list, false, console);
  ASSERT_TRUE(r.sfm_start_locator.has_value());
  // The position is noted before the token is read, so a name that opens the list gives front()
  // and not the position after it.
  EXPECT_EQ(*r.sfm_start_locator, list.front());
}

TEST(SfmSetup, EmptyListTakesTheFirstName) {
  // With no tokens there are no occurrences, and the first name passes without a report.
  token_list list;
  std::ostringstream console;
  sfm_result r = sfm_setup(list, true, console);
  EXPECT_EQ(r.sfm_macro.at(0).text, "/sfm");
  EXPECT_FALSE(r.sfm_start_locator.has_value());
  EXPECT_EQ(console.str(), "Attempting to set stroke/fill macro\nSafe sfm macro is /sfm\n");
}

// Uses each of the first n_names candidates once, with a number where the definition's brace would
// have to stand: "/sfm 0 def", "/sfmx 1 def" and so on.
std::string foreign_uses(int n_names) {
  std::string text;
  for (int k = 0; k < n_names; ++k)
    text +=
        "/sfm" + std::string(static_cast<std::size_t>(k), 'x') + " " + std::to_string(k) + " def\n";
  return text;
}

TEST(SfmSetup, LastNameIsStillTried) {
  // Takes the names with 0 to 98 "x", which leaves only the one with 99.
  token_list list(foreign_uses(99));
  std::ostringstream console;
  sfm_result r = sfm_setup(list, false, console);
  EXPECT_EQ(r.sfm_macro.at(0).text, "/sfm" + std::string(99, 'x'));
}

TEST(SfmSetup, StopsWhenEveryNameIsUsed) {
  token_list list(foreign_uses(100));
  std::ostringstream console;
  try {
    sfm_setup(list, true, console);
    // Reached only if sfm_setup returns. FAIL leaves the test without throwing, so the handler
    // below doesn't see it.
    FAIL() << "no fatal stop";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "tilefuse: fatal error --- unable to determine a safe sfm command.\n"
              "Last attempt was : /sfm" +
                  std::string(99, 'x') + "\n");
  }
  // What was written before the throw stays in the stream.
  std::string text = console.str();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Attempting to set stroke/fill macro\n");
  // The heading and one foreign report for each of the 100 names.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 101);
  EXPECT_EQ(text.find("Safe"), std::string::npos);
}

}  // namespace
}  // namespace tilefuse
