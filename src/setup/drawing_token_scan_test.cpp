/*
 * Tests the scan on small token lists given as text. Tables of cases fix by hand the winning
 * words, their token totals and the fatal stops. Two further tests compare the scan with slower
 * references on random lists: one retries each failed walk from the very next token, the other
 * makes the scan for two end words and, after a stop, the scan for one. The helpers turn text into
 * a condensed list, run a scan and bring its outcome into a string, so that a whole scan is judged
 * by one comparison.
 */
#include "setup/drawing_token_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "param/fatal.h"
#include "setup/drawing_token_set.h"
#include "setup/run_walk.h"
#include "setup/word_definitions.h"

namespace tilefuse {
namespace {

// Each list in these tests is condensed here before it is scanned, so the scan and the references
// it is compared with see the same tokens.
token_list condensed_list(const std::string& text) {
  token_list list(text);
  list.condense_null_tokens();
  return list;
}

// The list stays with the result: the words view its buffer.
struct scanned {
  token_list list;
  drawing_tokens dt;
  std::string console;
};

scanned scan(const std::string& text, std::int32_t min_sep_toks, bool verbose = false) {
  scanned s{condensed_list(text), {}, {}};
  std::ostringstream console;
  // The scan reads the member list, not one local to this function: the words in dt view the
  // list's buffer and have to outlive the call.
  s.dt = drawing_token_scan(s.list, min_sep_toks, verbose, console);
  s.console = console.str();
  return s;
}

// The console text up to and including the fatal message.
std::string fatal_console(const std::string& text, std::int32_t min_sep_toks, bool verbose) {
  // The list is built outside the try block, so only a stop made by the scan itself is turned into
  // text.
  token_list list = condensed_list(text);
  std::ostringstream console;
  try {
    drawing_token_scan(list, min_sep_toks, verbose, console);
  } catch (const fatal_error& e) {
    return console.str() + e.what();
  }
  // A scan that returns normally gets this ending, which no expected text has, so a missing stop
  // fails the comparison instead of passing unseen.
  return console.str() + "(no fatal stop)";
}

// The console text of a successful scan without verbose. `end_sequence` carries the token count
// too, as in "h  f [16 associated tokens]", with two spaces between the end words.
std::string labelled(const std::string& moveto, const std::string& lineto,
                     const std::string& end_sequence) {
  return "Looking for polygon drawing operators...\n  moveto      : " + moveto +
         "\n  lineto      : " + lineto + "\n  end polygon : " + end_sequence + "\n";
}

// One list and what the scan must make of it. The kind of the last end word is checked apart from
// the console text, because the labelled lines look the same whether that word is optional or not.
struct scan_case {
  const char* what;
  const char* text;
  std::int32_t min_sep_toks;
  std::string console;
  std::int32_t last_end_word_kind;  // of the last further end word; 0 when there is none
};

// A polygon's total counts its numbers and words: "1 2 m 3 4 l h f" makes 8, so two make 16. Where
// the third polygon lacks its f it adds 7, giving 23, and ends the run; the fourth then stands
// alone and adds nothing. Three M polygons (24) beat two m polygons (16), but a second m run lifts
// that set to 32. A set whose last end word is optional is totalled apart: the plain runs' 16 + 16
// = 32 beats its 23.
const scan_case scan_cases[] = {
    {"two polygons ending in two words", "1 2 m 3 4 l 5 6 l h f\n7 8 m 9 10 l 11 12 l h f\n", 2,
     labelled("m", "l", "h  f [22 associated tokens]"), word_token},
    {"one end word is enough when asked for", "1 2 m 3 4 l 5 6 l f\n7 8 m 9 10 l 11 12 l f\n", 1,
     labelled("m", "l", "f [20 associated tokens]"), 0},
    {"three end words", "1 2 m 3 4 l a b c 5 6 m 7 8 l a b c", 3,
     labelled("m", "l", "a  b  c [18 associated tokens]"), word_token},
    {"a polygon without its last end word ends the run and makes the word optional",
     "1 2 m 3 4 l h f\n5 6 m 7 8 l h f\n9 10 m 11 12 l h\n13 14 m 15 16 l h f\n", 2,
     labelled("m", "l", "h  f [23 associated tokens]"), optional_end_token},
    {"the list ending where the last end word would stand leaves it a word",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f 9 10 m 11 12 l h", 2,
     labelled("m", "l", "h  f [23 associated tokens]"), word_token},
    {"numbers before the first polygon are counted", "9 9 9 1 2 m 3 4 l h f 5 6 m 7 8 l h f", 2,
     labelled("m", "l", "h  f [19 associated tokens]"), word_token},
    {"the list ending inside a polygon keeps the polygons before it",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f 9 10 m 11", 2,
     labelled("m", "l", "h  f [16 associated tokens]"), word_token},
    {"a failed walk is retried after the word that ended its numbers",
     "1 2 3 x 1 2 m 3 4 l h f 5 6 m 7 8 l h f", 2,
     labelled("m", "l", "h  f [16 associated tokens]"), word_token},
    {"of two sets with the same total the first wins",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave 1 2 M 3 4 L H F 5 6 M 7 8 L H F", 2,
     labelled("m", "l", "h  f [16 associated tokens]"), word_token},
    {"a set with a greater total wins",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave 1 2 M 3 4 L H F 5 6 M 7 8 L H F 9 9 M 9 9 L H F", 2,
     labelled("M", "L", "H  F [24 associated tokens]"), word_token},
    {"pooled runs overtake a greater single run",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave 1 2 M 3 4 L H F 5 6 M 7 8 L H F 9 9 M 9 9 L H F "
     "gsave 1 2 m 3 4 l h f 5 6 m 7 8 l h f",
     2, labelled("m", "l", "h  f [32 associated tokens]"), word_token},
    {"an optional last end word keeps a set apart from the plain one",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave "
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f 9 10 m 11 12 l h gsave "
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f",
     2, labelled("m", "l", "h  f [32 associated tokens]"), word_token},
    {"a refused set is passed over though it covers more tokens",
     "/L {rlineto} def 1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave "
     "1 2 M 3 4 L H F 5 6 M 7 8 L H F 9 9 M 9 9 L H F",
     2, labelled("m", "l", "h  f [16 associated tokens]"), word_token},
    {"pooled runs of a refused set never win",
     "/F {stroke} def 1 2 M 3 4 L H F 5 6 M 7 8 L H F gsave 1 2 m 3 4 l h f 5 6 m 7 8 l h f "
     "gsave 1 2 M 3 4 L H F 5 6 M 7 8 L H F",
     2, labelled("m", "l", "h  f [16 associated tokens]"), word_token},
    {"of two sets with the same total the first one not refused wins",
     "/m {rmoveto} def 1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave 1 2 M 3 4 L H F 5 6 M 7 8 L H F", 2,
     labelled("M", "L", "H  F [16 associated tokens]"), word_token},
    {"runs around counted data, none inside it",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f <</Length 60>>stream\n"
     "1 2 M 3 4 L H F 5 6 M 7 8 L H F 9 9 M 9 9 L H F\nendstream\n",
     2, labelled("m", "l", "h  f [16 associated tokens]"), word_token},
    {"counted data ends a run as the list's end would",
     "1 2 m 3 4 l h f 5 6 m 7 8 l h f 9 9 m 9 9 l h <<>>stream f 1 1 m 1 1 l h f", 2,
     labelled("m", "l", "h  f [23 associated tokens]"), word_token},
    {"a repaired file is read again",
     "/sfm {closepath gsave 0 setlinewidth stroke grestore fill} bind def\n"
     "1 2 m\n3 4 l 5 6 l\nsfm f\n7 8 m\n9 10 l 11 12 l\nsfm f\n",
     2, labelled("m", "l", "sfm  f [22 associated tokens]"), word_token},
};

// One failing case does not stop the others, and the trace names the case that failed.
TEST(DrawingTokenScan, FindsTheWinningSet) {
  for (const scan_case& c : scan_cases) {
    SCOPED_TRACE(c.what);
    scanned s = scan(c.text, c.min_sep_toks);
    EXPECT_EQ(s.console, c.console);
    const std::vector<token>& further = s.dt.further_end_words;
    // With min_sep_toks 1 a polygon may have no further end word, and back() on an empty vector is
    // undefined, so emptiness is tested first.
    EXPECT_EQ(further.empty() ? 0 : further.back().kind, c.last_end_word_kind);
    // Only the last further end word may become optional; the moveto word and the first end word
    // are plain words in each case.
    EXPECT_EQ(s.dt.moveto.kind, word_token);
    EXPECT_EQ(s.dt.end.kind, word_token);
  }
}

// The words returned must be views into the list's own text. The two polygons are laid out
// differently, so the positions also tell which polygon the words were taken from.
TEST(DrawingTokenScan, ResultCopiesTheListsTokens) {
  const scanned s = scan("%%BeginProlog\n 1 2 m 3 4 l h f\n5 6 m 7 8 l h   f\n", 2);
  std::string_view buffer = s.list.text();
  // at() throws when the scan kept no second end word, which fails the test before the reference
  // is used.
  const token& f = s.dt.further_end_words.at(0);
  for (const token* t : {&s.dt.moveto, &s.dt.lineto, &s.dt.end, &f}) {
    EXPECT_GE(t->text.data(), buffer.data());
    EXPECT_LT(t->text.data(), buffer.data() + buffer.size());
  }
  // The first polygon's words are the ones kept, layout and line included.
  EXPECT_EQ(s.dt.moveto.line_number, 2);
  // Both m words are preceded by a single space, so it is the line number that tells them apart: 2
  // here, 3 for the second polygon.
  EXPECT_EQ(s.dt.moveto.leading_spaces, 1);
  EXPECT_EQ(f.line_number, 2);
  // The line end counted is the one after f, since h stands before it on the same line.
  EXPECT_EQ(f.line_ends, 1);
  // The second polygon has three spaces before its f, so 1 shows that this f is the first
  // polygon's.
  EXPECT_EQ(f.leading_spaces, 1);
}

// The word gsave splits the polygons into two runs with the same words. The first has two polygons
// of 11 tokens, 22 in all, the second three of 8, 24 in all. Verbose mode lists each run with its
// own count, and the labelled lines give the pooled 22 + 24 = 46.
TEST(DrawingTokenScan, VerboseListsEachRunThenTheSum) {
  scanned s = scan(
      "1 2 m 3 4 l 5 6 l h f\n7 8 m 9 10 l 11 12 l h f\ngsave\n"
      "1 2 m 3 4 l h f\n5 6 m 7 8 l h f\n9 10 m 11 12 l h f\n",
      2, true);
  EXPECT_EQ(s.console,
            "Looking for polygon drawing operators...\n"
            "Possible drawing token sets:\n"
            "  m l h  f [22 associated tokens]\n"
            "  m l h  f [24 associated tokens]\n"
            "  moveto      : m\n"
            "  lineto      : l\n"
            "  end polygon : h  f [46 associated tokens]\n");
}

// A list in which the scan must find no run at all, not even one that is later refused.
struct fatal_case {
  const char* what;
  const char* text;
  std::int32_t min_sep_toks;
};

// Polygons count as a run only when they follow each other directly: in "polygons apart" the
// tokens "0 g" leave three single polygons. In the cases with equal words the numbers and words
// have a polygon's layout, but neither a lineto nor an end word may repeat the moveto word, nor an
// end word the one before it.
const fatal_case fatal_cases[] = {
    {"empty list", "", 2},
    {"a single polygon", "1 2 m 3 4 l 5 6 l h f\n", 2},
    {"polygons apart", "1 2 m 3 4 l h f 0 g 5 6 m 7 8 l h f 0 g 9 9 m 9 9 l h f", 2},
    {"one end word where two are asked for", "1 2 m 3 4 l 5 6 l f\n7 8 m 9 10 l 11 12 l f\n", 2},
    {"fewer end words than asked for", "1 2 m 3 4 l a b c 5 6 m 7 8 l a b c", 4},
    {"lineto word equal to the moveto word", "1 2 m 3 4 m h f 5 6 m 7 8 m h f", 2},
    {"end word equal to the moveto word", "1 2 m 3 4 l h m 5 6 m 7 8 l h m", 2},
    {"end word repeated", "1 2 m 3 4 l h h 5 6 m 7 8 l h h", 2},
    {"polygons only inside counted data",
     "x <</Length 30>>stream\n1 2 m 3 4 l h f 5 6 m 7 8 l h f\nendstream\nshowpage", 2},
};

TEST(DrawingTokenScan, StopsWhenNoRunOfTwoPolygons) {
  const std::string stop = "tilefuse: fatal error --- no drawing operators detected.\n";
  for (const fatal_case& c : fatal_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fatal_console(c.text, c.min_sep_toks, false),
              "Looking for polygon drawing operators...\n" + stop);
    // Verbose mode prints its heading before any run is known, so the heading appears even with no
    // line under it.
    EXPECT_EQ(fatal_console(c.text, c.min_sep_toks, true),
              "Looking for polygon drawing operators...\nPossible drawing token sets:\n" + stop);
  }
}

// A list whose runs are all found and then refused; `candidates` holds one line per run in the
// order of the list.
struct refused_case {
  const char* what;
  const char* text;
  const char* candidates;  // the verbose listing
};

// Each set is a full run of two 8-token polygons, so only the meaning of its words rules it out.
// In the first and last cases l resolves to rlineto, directly or through load. A stroke that the
// file leaves undefined is PostScript's own operator, and F is a procedure that strokes.
const refused_case refused_cases[] = {
    {"relative lineto", "/l {rlineto} def 1 2 m 3 4 l h f 5 6 m 7 8 l h f",
     "  m l h  f [16 associated tokens]\n"},
    {"an end word stroke the file does not define", "1 2 m 3 4 l h stroke 5 6 m 7 8 l h stroke",
     "  m l h  stroke [16 associated tokens]\n"},
    {"two sets, each refused",
     "/l /rlineto load def /F {closepath stroke} def 1 2 m 3 4 l h f 5 6 m 7 8 l h f gsave "
     "1 2 M 3 4 L F n 5 6 M 7 8 L F n",
     "  m l h  f [16 associated tokens]\n  M L F  n [16 associated tokens]\n"},
};

// Finding only refused sets stops with another message than finding none. The verbose listing must
// still show the refused runs, as they are listed when found, not when chosen.
TEST(DrawingTokenScan, StopsWhenEverySetIsRefused) {
  const std::string stop =
      "tilefuse: fatal error --- no drawing operators detected that fill absolute polygons.\n";
  for (const refused_case& c : refused_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fatal_console(c.text, 2, false), "Looking for polygon drawing operators...\n" + stop);
    EXPECT_EQ(fatal_console(c.text, 2, true),
              "Looking for polygon drawing operators...\nPossible drawing token sets:\n" +
                  std::string(c.candidates) + stop);
  }
}

// The count 9999999999 has ten digits and is printed as it is. One more makes eleven digits, and
// ten asterisks take the number's place. Both values exceed 32 bits, so the count needs a wider
// type.
TEST(DisplayDts, CountFillsAtMostTenColumns) {
  drawing_token_set set;
  set.dt.moveto.text = "a";
  set.dt.lineto.text = "b";
  set.dt.end.text = "c";
  std::ostringstream console;
  set.n_associated = 9999999999;
  display_dts(set, true, console);
  set.n_associated = 10000000000;
  display_dts(set, true, console);
  EXPECT_EQ(console.str(),
            "  a b c [9999999999 associated tokens]\n"
            "  a b c [********** associated tokens]\n");
}

// The scan without skipping: every failed walk is retried from the very next token. Lists each
// run found, as the scan does in verbose mode.
std::string runs_found_one_start_at_a_time(const token_list& list, std::int32_t min_sep_toks) {
  std::ostringstream runs;
  drawing_token_set candidate;
  const counted_data data(list);
  token_position start = list.front();
  token t;
  while (!list.is_end(start)) {
    // The same walk the scan builds on, but tried from each start in turn. It fills `candidate`,
    // which is read only when the walk found at least two polygons.
    run_walk_result walk = run_walk(list, start, min_sep_toks, data, candidate);
    if (walk.n_polygons >= 2) {
      display_dts(candidate, true, runs);
      // A run is used up whole. Starting again inside three polygons in a row would list the last
      // two as a second run.
      start = walk.after_run_end;
    } else {
      token_position at = start;
      list.next_token(at, t);
      // A failed walk moves the start by a single token. Counted data is the exception: it is
      // passed over in one step, so that no walk starts inside it.
      start = data.begins_stretch(t) ? data.after_stretch(t) : at;
    }
  }
  return runs.str();
}

// The candidate lines of the scan's verbose output (or none after a fatal stop).
std::string runs_found_by_scan(const token_list& list, std::int32_t min_sep_toks) {
  std::ostringstream console;
  try {
    // Verbose is needed here, since the candidate lines and the "sets:" heading searched for below
    // are printed only then.
    drawing_token_scan(list, min_sep_toks, true, console);
  } catch (const fatal_error&) {
    console << "\n\n\n";  // stands for the labelled lines that a fatal stop leaves out
  }
  std::string text = console.str();
  // The first character after the heading's line, where the first candidate line starts if there
  // is one.
  std::size_t from = text.find('\n', text.find("sets:")) + 1;
  std::size_t to = text.size();
  for (int i = 0; i < 4; ++i)
    to = text.rfind('\n', to - 1);
  // The + 1 keeps the last candidate's line end. Without candidates `to` is the heading's line
  // end, just before `from`, so the length is 0 and the result is empty.
  return text.substr(from, to + 1 - from);
}

// Joins up to 40 random pieces. Single tokens and broken fragments make walks fail at many
// different places, the whole polygons make real runs likely, and the stream pieces start or end
// counted data at odd spots, even in the middle of a polygon.
std::string random_figure(std::mt19937& random) {
  static const char* const pieces[] = {"1",
                                       "2.5",
                                       "-3",
                                       "7 7 7 7",
                                       "m",
                                       "l",
                                       "h",
                                       "f",
                                       "{",
                                       "}",
                                       "x",
                                       "1 2 m",
                                       "3 4 l",
                                       "h f",
                                       "1 2 m 3 4 l 5 6 l h f",
                                       "1 2 m 3 4 l f",
                                       "9 9 m 8 8 l h",
                                       "\n",
                                       "\n\n",
                                       "<</Length 9>>stream\n",
                                       ">>\nstream",
                                       "endstream"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  // A length of 0 is allowed, so the empty list is tried as well.
  std::string text;
  for (int n = length(random); n > 0; --n)
    text += std::string(pieces[piece(random)]) + " ";
  return text;
}

TEST(DrawingTokenScan, SkippingNumberStretchesFindsTheSameRuns) {
  // The fixed seed gives the same lists on each run with the same standard library, so a failure
  // can be repeated. The failing list's text is printed with it.
  std::mt19937 random(20240611);
  int with_runs = 0, without_runs = 0;
  for (int i = 0; i < 3000; ++i) {
    token_list list = condensed_list(random_figure(random));
    for (std::int32_t min_sep_toks : {1, 2}) {
      std::string expected = runs_found_one_start_at_a_time(list, min_sep_toks);
      ASSERT_EQ(runs_found_by_scan(list, min_sep_toks), expected) << list.text();
      // Counts by the reference's answer: an empty string means that it found no run in this list.
      ++(expected.empty() ? without_runs : with_runs);
    }
  }
  // Both outcomes must be common for the comparison to mean something.
  EXPECT_GT(with_runs, 500);
  EXPECT_GT(without_runs, 500);
}

// The words of a set, with the kind of each end word (an optional last one shows as such).
std::string words_of(const drawing_tokens& dt) {
  std::ostringstream words;
  words << dt.moveto.text << ' ' << dt.lineto.text << ' ' << dt.end.text;
  for (const token& w : dt.further_end_words)
    words << ' ' << w.text << '/' << w.kind;
  return words.str();
}

// What a scan for two end words and, after its stop, a scan for one write and find.
std::string scans_one_after_the_other(const token_list& list, bool verbose) {
  const counted_data data(list);
  const word_definitions definitions = find_word_definitions(list, data);
  std::ostringstream console;
  // Two end words are tried first. Only a no_drawing_operators stop leads on to the scan for one;
  // other exceptions leave the function and fail the test.
  for (std::int32_t min_sep_toks : {2, 1}) {
    try {
      return console.str() +
             words_of(drawing_token_scan(list, data, definitions, min_sep_toks, verbose, console));
    } catch (const no_drawing_operators& stop) {
      // After the scan for one end word there is nothing left to try, so the result ends with the
      // text of its stop.
      if (min_sep_toks == 1)
        return console.str() + stop.what();
      // Marks that the first scan stopped. Both references to compare write the same mark, and the
      // test looks for it to tell the outcomes apart.
      console << "(then)\n";
    }
  }
  // Not reached, as the second round either returns the words found or the stop's text.
  return "";
}

// The same from the scan that learns both in one pass.
std::string scans_in_one_pass(const token_list& list, bool verbose) {
  const counted_data data(list);
  const word_definitions definitions = find_word_definitions(list, data);
  std::ostringstream console;
  // Filled by the scan even when that scan throws, so it is declared outside the try block.
  one_end_word_scan one_end_word;
  try {
    return console.str() +
           words_of(drawing_token_scan(list, data, definitions, 2, verbose, console, one_end_word));
  } catch (const no_drawing_operators&) {
    // The text of the scan for one end word is added only now, after the first scan's own output,
    // which is the order two separate scans would write in.
    console << "(then)\n" << one_end_word.console;
  }
  // The scan for one end word either found words or stopped, so exactly one of the two must be
  // set.
  EXPECT_NE(one_end_word.dt.has_value(), one_end_word.stop.has_value());
  return console.str() + (one_end_word.dt ? words_of(*one_end_word.dt) : one_end_word.stop->what());
}

// Runs of polygons ending in one, two or three words, some of them refused by a definition, with
// stray tokens and counted data between them.
std::string random_polygons(std::mt19937& random) {
  static const char* const definitions[] = {"", "/l {rlineto} def ", "/f {stroke} def ",
                                            "/h {fill} def "};
  static const char* const ends[] = {"f", "h f", "h", "h f n", "S"};
  static const char* const strays[] = {"1",         "x", "gsave", "\n", "<</Length 9>>stream\n",
                                       "endstream", "{", "}",     "m",  "h"};
  std::uniform_int_distribution<int> die(0, 99);
  // The table sizes 4, 5 and 10 all divide 100, so taking the die's 0 to 99 modulo the size picks
  // each entry equally often.
  auto pick = [&](const auto& from) { return from[die(random) % std::size(from)]; };
  std::string text = pick(definitions);
  for (int n = die(random) % 30; n > 0; --n) {
    // About three pieces in ten are strays. They break up runs, and one that opens counted data
    // may hide the polygons after it.
    if (die(random) < 30) {
      text += std::string(pick(strays)) + " ";
      continue;
    }
    // Four in five polygons use m and l, the others M and L, so lists often hold two competing
    // sets. A definition of l touches only the first kind, while those of f and h can affect both.
    text += die(random) < 80 ? "1 2 m 3 4 l " : "1 2 M 3 4 L ";
    // Adds up to two more points, so polygons with the same words differ in their token count: 7
    // to 11 with one end word...
    for (int k = die(random) % 3; k > 0; --k)
      text += "5 6 l ";
    text += std::string(pick(ends)) + " ";
  }
  return text;
}

// Compares 6000 random lists in both modes, which covers a first scan that succeeds, one whose
// stop leads to a result with one end word, and two stops in a row.
TEST(DrawingTokenScan, LearnsTheScanForOneEndWordInTheSamePass) {
  std::mt19937 random(20261218);
  int first_found = 0, second_found = 0, neither_found = 0;
  for (int i = 0; i < 6000; ++i) {
    token_list list = condensed_list(random_polygons(random));
    for (bool verbose : {false, true}) {
      const std::string expected = scans_one_after_the_other(list, verbose);
      ASSERT_EQ(scans_in_one_pass(list, verbose), expected) << list.text();
      if (expected.find("(then)") == std::string::npos)
        ++first_found;
      else
        ++(expected.ends_with(".\n") ? neither_found : second_found);
    }
  }
  // Every outcome must be common for the comparison to mean something.
  EXPECT_GT(first_found, 1000);
  EXPECT_GT(second_found, 1000);
  EXPECT_GT(neither_found, 1000);
}

}  // namespace
}  // namespace tilefuse
