#include "driver/run_ahead.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/polygon_recogniser.h"
#include "queues/run_test_support.h"
#include "tokens/token_cursor.h"

namespace tilefuse {
namespace {

using testing::random_run;

token word(std::string_view text) {
  return token{text, 0, 0, -1, word_token};
}

const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};

// What reading a run on gave: its ends, marks, last end and last line.
struct rest_read {
  std::vector<std::size_t> ends;
  std::vector<std::size_t> mark_polygons;
  std::vector<token_position> mark_at;
  token_position after_last;
  std::int32_t last_line = 0;

  bool operator==(const rest_read&) const = default;
};

// `r` with the marks and the run's last end and line.
rest_read with_marks_and_last(rest_read r, const std::vector<run_mark>& marks,
                              const run_so_far& run) {
  for (const run_mark& m : marks) {
    r.mark_polygons.push_back(m.polygons);
    r.mark_at.push_back(m.at);
  }
  r.after_last = run.after_last;
  r.last_line = run.last_line;
  return r;
}

// The run read on from the front with whole tokens, as a walk that builds every run reads it.
rest_read read_token_by_token(const token_list& list, const counted_data& data) {
  rest_read r;
  std::vector<run_mark> marks;
  run_so_far run{r.ends, marks, list.front().offset, list.front(), list.front().line_number};
  polygon_recogniser recogniser(dt);
  token_cursor cursor(list, list.front());
  token t;
  while (cursor.next(t)) {
    if (t.kind == word_token && data.begins_stretch(t))
      break;
    const recognised step = recogniser.accept(t);
    if (step == recognised::breaks)
      break;
    if (step == recognised::completes_polygon)
      run.add_end(cursor.position(), t.line_number);
  }
  return with_marks_and_last(r, marks, run);
}

rest_read read_ahead(const token_list& list, const counted_data& data,
                     const run_ahead_threads& threads) {
  rest_read r;
  std::vector<run_mark> marks;
  run_so_far run{r.ends, marks, list.front().offset, list.front(), list.front().line_number};
  read_rest_of_run(list, data, dt, threads, run);
  return with_marks_and_last(r, marks, run);
}

// A long run of polygons in varied layouts (several on a line, blank lines, carriage returns,
// numbers longer than a window), then what ends it (a word, counted data, a polygon left open, a
// string, the text's end), then more polygons and odd tokens, which the run does not reach.
std::string random_text(std::mt19937_64& rng) {
  static const char* const gaps[] = {" ", " ", " ", "\n", "  ", "\r\n", "\n\n", " \n \n"};
  static const char* const ends[] = {"",
                                     "x\n",
                                     "<</Length 5>>stream\n1 1 m\nendstream\n",
                                     "1 2 m 3 4 l h\n",
                                     "(a string\n1 2 m 3 4 l h f) ",
                                     "7 7 m 8 7 l"};
  const auto gap = [&rng] { return std::string(gaps[rng() % std::size(gaps)]); };
  const auto number = [&rng] {
    if (rng() % 300 == 0)
      return std::string(70 + rng() % 20, '9');
    return std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100);
  };
  std::string text;
  const int polygons = std::uniform_int_distribution<int>(2, 400)(rng);
  for (int p = 0; p < polygons; ++p) {
    const int points = std::uniform_int_distribution<int>(1, 5)(rng);
    for (int i = 0; i < points; ++i) {
      text.append(number()).append(gap()).append(number()).append(gap());
      text.append(i == 0 ? "m" : "l").append(gap());
    }
    text.append("h").append(gap()).append("f");
    text.append(rng() % 3 == 0 ? gap() : std::string("\n"));
  }
  text += ends[rng() % std::size(ends)];
  text += random_run(rng);
  return text;
}

// Read ahead in stretches of every size, with overlaps from none up, on several threads or on
// the caller's alone: the run's ends, marks and last line are those of reading it in turn.
TEST(RunAhead, FindsTheEndsThatReadingTheRunInTurnFinds) {
  std::mt19937_64 rng(20261219);
  int long_runs = 0;
  std::size_t taken = 0;
  std::size_t waited_for = 0;
  for (int round = 0; round < 400; ++round) {
    token_list list(random_text(rng), 1 + static_cast<std::int32_t>(rng() % 50));
    if (round % 3 != 0)
      list.condense_null_tokens();
    const counted_data data(list);
    const rest_read expected = read_token_by_token(list, data);
    long_runs += expected.ends.size() > 100 ? 1 : 0;
    static const std::size_t stretches[] = {40, 150, 600, 3000};
    static const std::size_t overlaps[] = {0, 5, 100, 1000};
    run_ahead_threads threads;
    threads.threads = 1 + static_cast<unsigned>(rng() % 5);
    threads.stretch_bytes = stretches[rng() % std::size(stretches)];
    threads.overlap_bytes = overlaps[rng() % std::size(overlaps)];
    threads.waits_for_every_stretch = rng() % 2 == 0;
    std::size_t taken_here = 0;
    if (threads.waits_for_every_stretch && threads.threads > 1) {
      threads.taken = &taken_here;
      waited_for += (expected.after_last.offset - list.front().offset) / threads.stretch_bytes;
    }
    ASSERT_EQ(read_ahead(list, data, threads), expected)
        << threads.threads << " threads, stretches of " << threads.stretch_bytes << ", overlap "
        << threads.overlap_bytes << "\n"
        << list.text();
    taken += taken_here;
  }
  EXPECT_GT(long_runs, 100);
  // Where every stretch is waited for, most stretches that the run spans are taken.
  EXPECT_GT(taken, waited_for / 2);
}

}  // namespace
}  // namespace tilefuse
