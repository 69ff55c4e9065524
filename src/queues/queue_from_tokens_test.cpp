/*
 * Checks how a range of tokens becomes a queue of paths, by two routes. All but one of the tests
 * of `tokens_to_ps_path_queue` go through `build`, which notes what the queue and the report held,
 * destroys the queue and checks that no path or point record is left over. The tests of
 * `run_queue_builder` read a run token by token, and again from the ends of its polygons, and
 * expect equal results. Reports are compared character for character, so field widths matter.
 */
#include "queues/queue_from_tokens.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "paths/path_test_support.h"
#include "queues/run_test_support.h"
#include "tokens/token_cursor.h"

namespace tilefuse {
namespace {

using testing::end_of;
using testing::finish_run;
using testing::random_ends;
using testing::random_run_list;
using testing::read_run_again;
using testing::ring_text;
using testing::run_result;

// The end word `build` uses unless a test gives another. Its kind counts as well as its text, as
// the end word cases further down show.
const token h{"h", 0, 0, -1, word_token};

struct built_group {
  bool usable = true;
  std::string bad_text;  // copied: the list's text is gone once the group is built
  std::int32_t bad_line = -1;
  std::string report;
  std::vector<std::string> rings;  // each kept path from its `current`
  std::int32_t n_paths = 0;
  std::int32_t n_points = 0;
};

// Builds the queue of [first, end) of `list`, notes what it holds and destroys it.
built_group build(const token_list& list, token_position first, token_position end,
                  const token& dt3 = h) {
  // Counted before the queue is filled and compared after `destroy`, so records held elsewhere do
  // not disturb the check.
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  built_group result;
  ps_path_queue queue;
  std::ostringstream console;
  // An empty optional means the group was usable. In both cases the queue has a head, which the
  // lines below follow, and needs its `destroy`.
  if (std::optional<unusable_coordinate> bad =
          tokens_to_ps_path_queue(list, first, end, dt3, queue, true, console)) {
    result.usable = false;
    result.bad_text = bad->text;
    result.bad_line = bad->line_number;
  }
  result.report = console.str();
  result.n_paths = queue.n_paths;
  result.n_points = queue.n_points;
  EXPECT_EQ(queue.last->next, nullptr);
  for (ps_path* p = queue.head->next; p != nullptr; p = p->next)
    result.rings.push_back(ring_text(*p));
  destroy(queue);
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
  return result;
}

built_group build(const std::string& text, std::int32_t first_line = 1) {
  token_list list(text, first_line);
  list.condense_null_tokens();
  return build(list, list.front(), end_of(list));
}

TEST(TokensToPsPathQueue, BuildsCleanedPathsInFileOrderAndReportsTheTallies) {
  // The first polygon reads four points, but its closing 0 0 repeats the start, so three stay. The
  // second reads three and keeps them: 4 + 3 = 7 read, 3 + 3 = 6 kept.
  built_group g = build("0 0 m 1 0 l 1 1 l 0 0 l h f\n1 0 m 2 0 l 2 1 l h f\n");
  EXPECT_TRUE(g.usable);
  EXPECT_EQ(g.rings, (std::vector<std::string>{"1 0, 1 1, 0 0", "2 0, 2 1, 1 0"}));
  EXPECT_EQ(g.n_paths, 2);
  EXPECT_EQ(g.n_points, 6);  // after clean-up; the report counts the 7 read
  EXPECT_EQ(g.report, " lines        1 ...        2 ;            7 points in       2 paths.\n");
}

TEST(TokensToPsPathQueue, DropsPolygonsLeftWithFewerThanThreePointsButCountsThem) {
  // The polygons have 3, 2, 1 and 3 points. The report counts all 9 points in 4 paths, while the
  // queue keeps the first and last polygon, 6 points in 2 paths.
  built_group g =
      build("0 0 m 1 0 l 1 1 l h f\n5 5 m 6 6 l h f\n7 7 m h f\n2 0 m 3 0 l 3 1 l h f\n");
  EXPECT_EQ(g.rings, (std::vector<std::string>{"1 0, 1 1, 0 0", "3 0, 3 1, 2 0"}));
  EXPECT_EQ(g.n_paths, 2);
  EXPECT_EQ(g.n_points, 6);
  EXPECT_EQ(g.report, " lines        1 ...        4 ;            9 points in       4 paths.\n");
}

TEST(TokensToPsPathQueue, TheFirstTokenNeverEndsAPolygonAndTrailingTokensMakeNone) {
  struct edge_case {
    const char* text;
    std::size_t paths;
    const char* report;
  };
  const edge_case cases[] = {
      {"h f\n", 0, " lines        1 ...        1 ;            0 points in       0 paths.\n"},
      {"h\n0 0 m 1 0 l 1 1 l h f\n", 1,
       " lines        1 ...        2 ;            3 points in       1 paths.\n"},
      {"0 0 m 1 0 l 1 1 l\n", 0,
       " lines        1 ...        1 ;            0 points in       0 paths.\n"},
      {"0 0 m 1 0 l 1 1 l h f\n0 5 m 1 5 l 1 6 l\n", 1,
       " lines        1 ...        2 ;            3 points in       1 paths.\n"},
  };
  for (const edge_case& c : cases) {
    built_group g = build(c.text);
    EXPECT_EQ(g.rings.size(), c.paths) << c.text;
    EXPECT_EQ(g.report, c.report) << c.text;
  }
}

TEST(TokensToPsPathQueue, ReadsOnlyTheGroupAndReportsItsFirstAndLastLines) {
  token_list list(
      "1 setgray\n0 0 m 1 0 l 1 1 l h f\n2 0 m 3 0 l 3 1 l h\nf\nshowpage\n4 0 m 5 0 l 5 1 l h f\n",
      40);
  list.condense_null_tokens();
  token_position first = list.front();
  token t;
  list.next_token(first, t);
  list.next_token(first, t);  // past "1 setgray"
  token_position showpage = first;
  for (token_position at = first; list.next_token(at, t) && t.text != "showpage";)
    showpage = at;
  built_group g = build(list, first, showpage);
  EXPECT_EQ(g.n_paths, 2);
  EXPECT_EQ(g.report, " lines       41 ...       43 ;            6 points in       2 paths.\n");
}

TEST(TokensToPsPathQueue, LineNumbersTooWideForTheirFieldsPrintAsAsterisks) {
  // The line number has nine digits and the field is eight wide, so eight asterisks stand in for
  // it, and the rest of the report keeps its columns.
  built_group g = build("0 0 m 1 0 l 1 1 l h f\n", 123456789);
  EXPECT_EQ(g.report, " lines ******** ... ******** ;            3 points in       1 paths.\n");
}

TEST(TokensToPsPathQueue, ResetsTheQueueRecordAndPrintsNothingWithoutReport) {
  token_list list(std::string("0 0 m 1 0 l 1 1 l h f\n1 0 m 2 0 l 2 1 l h f\n"));
  list.condense_null_tokens();
  ps_path_queue other;
  ps_path_queue queue;
  // The links start out non-null so that the checks below can tell a reset from a field left
  // alone.
  queue.next_queue = &other;
  queue.previous_queue = &other;
  // Any non-null value would do here; the checks just compare these pointers with null.
  queue.current = queue.previous = reinterpret_cast<ps_path*>(&other);
  std::ostringstream console;
  EXPECT_EQ(tokens_to_ps_path_queue(list, list.front(), end_of(list), h, queue, false, console),
            std::nullopt);
  EXPECT_EQ(console.str(), "");
  EXPECT_EQ(queue.next_queue, nullptr);
  EXPECT_EQ(queue.previous_queue, nullptr);
  EXPECT_EQ(queue.current, nullptr);
  EXPECT_EQ(queue.previous, nullptr);
  EXPECT_EQ(queue.n_paths, 2);
  destroy(queue);
}

TEST(TokensToPsPathQueue, EndWordsAreTokensOfTheEndWordsKindAndTextTrailingSpacesAside) {
  token_list list("0 0 m 1 0 l 1 1 l h f\n1 0 m 2 0 l 2 1 l h f\n");
  list.condense_null_tokens();
  struct end_case {
    token dt3;
    std::size_t paths;
  };
  // Trailing spaces in the end word are ignored, but a token of another kind, a longer word or a
  // default token matches nothing, and then no polygon is ended.
  const end_case cases[] = {
      {h, 2},
      {token{"h  ", 0, 0, -1, word_token}, 2},
      {token{"h", 0, 0, -1, number_token}, 0},
      {token{"hf", 0, 0, -1, word_token}, 0},
      {token{}, 0},
  };
  for (const end_case& c : cases)
    EXPECT_EQ(build(list, list.front(), end_of(list), c.dt3).rings.size(), c.paths)
        << "'" << c.dt3.text << "' kind " << c.dt3.kind;
}

TEST(TokensToPsPathQueue, AnUnusableCoordinateLeavesTheQueueEmptyAndNamesIt) {
  struct unusable_case {
    const char* text;
    const char* bad;
    std::int32_t line;
  };
  const unusable_case cases[] = {
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m . 0 l 3 1 l h f\n", ".", 2},
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m 2 -. l -. 1 l h f\n", "-.", 2},
      {"0 0 m 99999999 0 l h f\n2 0 m . 0 l 3 1 l h f\n", "99999999",
       1},  // in a polygon later dropped
      {"0 0 m 1 0 l 1 1 l h f\n2 0 m 3 0 l 3 -9999999 l h f\n", "-9999999", 2},
  };
  for (const unusable_case& c : cases) {
    built_group g = build(c.text);
    EXPECT_FALSE(g.usable) << c.text;
    EXPECT_EQ(g.bad_text, c.bad) << c.text;
    EXPECT_EQ(g.bad_line, c.line) << c.text;
    EXPECT_TRUE(g.rings.empty()) << c.text;
    EXPECT_EQ(g.n_paths, 0) << c.text;
    EXPECT_EQ(g.n_points, 0) << c.text;
    // The line opens as usual, but the reason takes the place of the last line number and the
    // tallies.
    EXPECT_EQ(g.report, " lines        1 ... copied unchanged (unusable coordinate '" +
                            std::string(c.bad) + "' on line " + std::to_string(c.line) + ")\n")
        << c.text;
  }
}

// The run read again token by token, as a walk reads it.
run_result read_token_by_token(const token_list& list, const std::vector<std::size_t>& ends) {
  ps_path_queue queue;
  run_result result;
  {
    // The result is taken inside this scope because the group that `finish_run` reads comes from
    // `run`.
    run_queue_builder run(list, list.front(), queue);
    token_cursor cursor(list, list.front());
    token t;
    std::size_t polygon = 0;
    // Each token is taken before its end is tested, so the token that ends a polygon belongs to
    // it. An end that matches no position after a token is never passed: the loop then reads on
    // until the tokens run out and that polygon is not completed.
    while (polygon < ends.size() && cursor.next(t)) {
      run.take(t);
      if (cursor.position().offset == ends[polygon]) {
        run.complete_polygon(cursor.position());
        ++polygon;
      }
    }
    result = finish_run(run, queue);
  }
  return result;
}

TEST(RunQueueBuilder, ReadingARunAgainMakesWhatReadingItTokenByTokenMakes) {
  // A fixed seed, so that a failing round can be met again.
  std::mt19937_64 rng(2024);
  int groups = 0;
  int unusable = 0;
  for (int round = 0; round < 3000; ++round) {
    token_list list = random_run_list(rng, round);
    const std::vector<std::size_t> ends = random_ends(list, rng);
    const run_result expected = read_token_by_token(list, ends);
    // Both readings must use the same `list`: a `run_result` compares the address of the unusable
    // text, not just its characters.
    ASSERT_EQ(read_run_again(list, ends), expected) << list.text();
    // `finish_group` sets `bad_text` just for a group, so the unusable runs are among the groups
    // and the difference below counts the usable ones.
    groups += expected.group ? 1 : 0;
    unusable += expected.bad_text != nullptr ? 1 : 0;
  }
  // Both kinds of group were met, often.
  EXPECT_GT(groups - unusable, 300);
  EXPECT_GT(unusable, 300);
}

// Plain coordinates, as nearly every figure writes them, read again: the paths and the tallies.
TEST(RunQueueBuilder, ReadsARunAgainFromTheEndsOfItsPolygons) {
  const std::string text =
      "1.000 1.000 m 2.000 1.000 l 2.000 2.000 l h f\n"
      "2.000 1.000 m 3.500 1.000 l 3.500 2.000 l 2.000 2.000 l h f\n"
      "5 5 m 6 5 l 6 6 l h f\n"
      "9.250 9.250 m 9.500 9.250 l 9.500 9.500 l h f\n";
  token_list list(text);
  list.condense_null_tokens();
  std::vector<std::size_t> ends;
  // An end is the position after the "f" and the newline behind it, hence `at + 1`.
  // `read_token_by_token` compares offsets for equality, so an end one character off would not
  // match.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ends.push_back(at + 1);
  const run_result r = read_run_again(list, ends);
  ASSERT_TRUE(r.group);
  EXPECT_EQ(r.bad_text, nullptr);
  // After the bar come the keys, here the coordinates times 1000: "3.500" gives 3500 and "5" gives
  // 5000.
  EXPECT_EQ(r.paths, (std::vector<std::string>{
                         "2.000 1.000, 2.000 2.000, 1.000 1.000 | 2000,1000 2000,2000 1000,1000",
                         "3.500 2.000, 2.000 2.000, 2.000 1.000, 3.500 1.000 | 3500,2000 "
                         "2000,2000 2000,1000 3500,1000",
                         "6 5, 6 6, 5 5 | 6000,5000 6000,6000 5000,5000",
                         "9.500 9.250, 9.500 9.500, 9.250 9.250 | 9500,9250 9500,9500 9250,9250"}));
  // 99 is the line `finish_group` passes in, not one of this text. The points are 3 + 4 + 3 + 3 =
  // 13.
  EXPECT_EQ(r.report, "      99 ;           13 points in       4 paths.\n");
  EXPECT_EQ(r, read_token_by_token(list, ends));
}

// Text that, once given back, reads as rubbish, so that a reader that still needed it would
// build other paths; it notes each range given back.
class scribbled_text : public list_text {
 public:
  explicit scribbled_text(std::string text) : text_(std::move(text)) {}
  std::string_view characters() const override { return text_; }
  void give_back(std::size_t from, std::size_t to) const override {
    given_back.emplace_back(from, to);
    // As many characters go in as come out, so the offsets of the text still to be read stay
    // right.
    text_.replace(from, to - from, to - from, '#');
  }
  // Mutable, like the text, because `give_back` is const.
  mutable std::vector<std::pair<std::size_t, std::size_t>> given_back;

 private:
  mutable std::string text_;
};

// A run of a few megabytes read again gives back what it has read in steps as it goes, from its
// start to near its end, and none of it is read again.
TEST(RunQueueBuilder, ReadingARunAgainGivesBackTheTextBehindIt) {
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    // x runs from 0.250 to 499.250 and stays left of 600.500, so each polygon is a proper
    // triangle. At about 50 characters a line the text comes to some two million.
    const std::string x = std::to_string(i % 500) + ".250 ";
    text += x + "1.000 m " + x + "2.000 l 600.500 2.000 l h f\n";
  }
  for (const bool condensed : {false, true}) {
    // A second list over an untouched copy, since the scribbled text cannot be read for the
    // comparison afterwards.
    token_list plain(text);
    auto scribbled = std::make_unique<scribbled_text>(text);
    // Taken before the pointer is moved into the list; the object itself stays where it is and
    // lives as long as `list`.
    const scribbled_text& given = *scribbled;
    token_list list(std::move(scribbled));
    if (condensed) {
      plain.condense_null_tokens();
      list.condense_null_tokens();
    }
    std::vector<std::size_t> ends;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      ends.push_back(at + 1);
    // The two lists have different texts, so the results can be equal just because no coordinate
    // is unusable and both `bad_text` pointers are null.
    EXPECT_EQ(read_run_again(list, ends), read_token_by_token(plain, ends));
    ASSERT_FALSE(given.given_back.empty());
    std::size_t next = 0;
    for (const auto& [from, to] : given.given_back) {
      // Each range starts where the one before it ended, the first at 0, so there is neither a gap
      // nor an overlap.
      EXPECT_EQ(from, next);
      EXPECT_GE(to - from, run_queue_builder::give_back_bytes);
      next = to;
    }
    // Less than one step of text may remain at the end.
    EXPECT_GT(next + run_queue_builder::give_back_bytes, text.size());
  }
}

}  // namespace
}  // namespace tilefuse
