#include "driver/walk_in_chunks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "param/fatal.h"
#include "paths/ps_path.h"
#include "paths/ps_point.h"

namespace tilefuse {
namespace {

token word(std::string_view text) {
  return token{text, 0, 0, -1, word_token};
}

struct walk_result {
  std::string output;
  std::string console;
  std::string stop;
  polygon_counts counts;
  bool emptied = false;  // after a stop, as far as the walk got before it learnt of it
};

bool operator==(const walk_result& a, const walk_result& b) {
  return a.output == b.output && a.console == b.console && a.stop == b.stop &&
         a.counts.before == b.counts.before && a.counts.after == b.counts.after &&
         (a.emptied == b.emptied || !a.stop.empty());
}

std::ostream& operator<<(std::ostream& out, const walk_result& r) {
  return out << "stop: " << r.stop << "\ncounts " << r.counts.before << " " << r.counts.after
             << (r.emptied ? " emptied" : " not emptied") << "\nconsole:\n"
             << r.console << "\noutput:\n"
             << r.output;
}

// The walk with three merge workers, so that its groups are handed over unbuilt and its steps
// may be read ahead.
walk_result walk_with(const std::string& text, bool condensed, const drawing_tokens& dt,
                      const walk_threads& threads) {
  token_list list(text);
  if (condensed)
    list.condense_null_tokens();
  const counted_data data(list);
  output_unit unit;
  std::ostringstream console;
  walk_result result;
  try {
    result.counts = walk_token_list(list, data, dt, dt, 0, unit, console, nullptr, 3, threads);
  } catch (const fatal_error& e) {
    result.stop = e.what();
  }
  result.output = unit.buffered();
  result.console = console.str();
  result.emptied = list.empty();
  return result;
}

// Runs of polygons broken across lines anywhere, with compound paths, unusable coordinates,
// stray numbers and drawing words, counted data (one running to the end), a group that
// collapses when merged, blank lines and carriage returns between them.
std::string random_figure(std::mt19937& random) {
  static const char* const strays[] = {
      "1",
      "2.5 -3 4 5 6 7",
      "x",
      "0.5 setgray",
      "{",
      "}",
      "m",
      "l",
      "h",
      "f",
      "1 2 m 3 4 l 5 6 m 7 8 l h f",
      "1 2 m 3 4 l 5 6 l",
      "<</Length 30>>stream\n1 2 m 3 4 l h f 5 6 m 7 8 l h f\nendstream",
      "<<>>\nstream 1 2 m",
      "endstream",
      "0 0 m 2 2 l 2 0 l 0 2 l h f 0 0 m 0 2 l 2 0 l 2 2 l h f 9 9 m 10 9 l 10 10 l h f"};
  static const char* const ends[] = {"h f", "h f", "h f", "f", "h"};
  static const char* const gaps[] = {" ", " ", " ", "  ", "\n", "\n", "\n\n", " \n  \n", "\r\n"};
  std::uniform_int_distribution<int> die(0, 99);
  auto pick = [&](const auto& from) { return std::string(from[die(random) % std::size(from)]); };
  std::string text;
  const auto gap = [&] { text += pick(gaps); };
  gap();
  for (int n = die(random) % 60; n > 0; --n) {
    if (die(random) < 20) {
      text += pick(strays);
      gap();
      continue;
    }
    const int x = die(random) % 8;
    const int y = die(random) % 3;
    const std::string x0 = die(random) < 3 ? "." : std::to_string(x);
    for (const std::string& w :
         {x0, std::to_string(y), std::string("m"), std::to_string(x + 1), std::to_string(y),
          std::string("l"), std::to_string(x + 1), std::to_string(y + 1), std::string("l")}) {
      text += w;
      gap();
    }
    if (die(random) < 70) {
      text += std::to_string(x) + " " + std::to_string(y + 1) + " l";
      gap();
    }
    text += pick(ends);
    gap();
  }
  return text;
}

// The walk that takes its steps read ahead in chunks of a few bytes writes, prints, counts and
// stops as the walk that reads every step itself.
TEST(WalkInChunks, SameAsOneThreadOnRandomFigures) {
  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> die(0, 99);
  const drawing_tokens two_words{word("m"), word("l"), word("h"), {word("f")}};
  const drawing_tokens one_word{word("m"), word("l"), word("f"), {}};
  std::size_t taken = 0;
  int groups = 0;
  int stops = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::string text = random_figure(random);
    const bool condensed = die(random) < 80;
    const drawing_tokens& dt = die(random) < 75 ? two_words : one_word;
    const walk_threads spread{static_cast<unsigned>(2 + die(random) % 4),
                              static_cast<std::size_t>(1 + die(random) % 60), 0, &taken, true};
    const walk_result expected = walk_with(text, condensed, dt, {1, 0, 0});
    ASSERT_EQ(walk_with(text, condensed, dt, spread), expected)
        << "chunks of " << spread.chunk_bytes << " on " << spread.threads << " threads:\n"
        << text;
    groups += expected.console.find("Group") != std::string::npos;
    stops += !expected.stop.empty();
  }
  // Groups, stops and steps read ahead must be common for the comparison to mean something.
  EXPECT_GT(groups, 700);
  EXPECT_GT(stops, 50);
  EXPECT_GT(taken, 10000u) << taken;
}

// A figure of some MB: many small groups, counted data, a long stretch of other words and a run
// long enough to be built on the walk's thread, which the steps read ahead must leave to it.
TEST(WalkInChunks, SameAsOneThreadOnALargeFigure) {
  std::string text = "1 setgray\n";
  std::int64_t polygons = 0;
  for (int g = 0; g < 3000; ++g) {
    const std::string y = std::to_string(g % 100);
    const std::string y1 = std::to_string(g % 100 + 1);
    for (int i = 0; i < 2 + g % 7; ++i) {
      const std::string x = std::to_string(i);
      const std::string x1 = std::to_string(i + 1);
      text += x + " " + y + " m " + x1 + " " + y + " l " + x1 + " " + y1 + " l " + x + " " + y1 +
              " l h f\n";
      ++polygons;
    }
    text += g % 2 == 0 ? "x\n" : "0.5 setgray\n";
    if (g % 170 == 5)
      text += "<</Length 5>>stream\n1 1 m\nendstream\n";
    if (g == 400) {
      for (int i = 0; i < 300000; ++i)
        text += "0 0 1 rg\n";
    }
    if (g == 2900) {
      for (int i = 0; i < 70000; ++i) {
        const std::string x = std::to_string(2 * i);
        const std::string x1 = std::to_string(2 * i + 1);
        text += x + " 0 m " + x1 + " 0 l " + x1 + " 1 l " + x + " 1 l h f\n";
      }
      polygons += 70000;
      text += "x\n";
    }
  }
  const drawing_tokens dt{word("m"), word("l"), word("h"), {word("f")}};
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  const walk_result expected = walk_with(text, true, dt, {1, 0, 0});
  EXPECT_EQ(expected.counts.before, polygons);
  // Chunks of 3 MB follow a step past the long run, which they leave to the walk's thread.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {4096, 4000}, {std::size_t{1} << 20, 4000}, {std::size_t{3} << 20, 400}};
  for (const auto& [chunk_bytes, least_taken] : cases) {
    SCOPED_TRACE(chunk_bytes);
    std::size_t taken = 0;
    EXPECT_EQ(walk_with(text, true, dt, {4, chunk_bytes, 0, &taken, true}), expected);
    // Most groups and copies between them are taken as read ahead.
    EXPECT_GT(taken, least_taken) << taken;
  }
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
}

}  // namespace
}  // namespace tilefuse
