// Random runs of polygons and what a run's builder made of one, for tests that build runs in
// more than one way and compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "paths/path_test_support.h"
#include "queues/queue_from_tokens.h"
#include "tokens/token_list.h"

namespace tilefuse::testing {

// What a run's builder made of a run: whether it became a group, the first unusable coordinate
// (its text's place in the list and its line), the report and every kept path with its keys.
struct run_result {
  bool group = false;
  const char* bad_text = nullptr;
  std::size_t bad_size = 0;
  std::int32_t bad_line = -1;
  std::string report;
  std::vector<std::string> paths;

  bool operator==(const run_result&) const = default;
};

// Destroys the queue once it is noted.
inline run_result finish_group(const group_queue_builder* group, ps_path_queue& queue) {
  run_result result;
  if (group != nullptr) {
    result.group = true;
    if (const auto& bad = group->unusable()) {
      result.bad_text = bad->text.data();
      result.bad_size = bad->text.size();
      result.bad_line = bad->line_number;
    }
    std::ostringstream console;
    group->report_end(99, console);
    result.report = console.str();
    for (ps_path* p = queue.head->next; p != nullptr; p = p->next) {
      std::string keys;
      const ps_point* point = p->current;
      for (std::int32_t i = 0; i < p->n_points; ++i, point = point->next)
        keys.append(" ")
            .append(std::to_string(point->x))
            .append(",")
            .append(std::to_string(point->y));
      result.paths.push_back(ring_text(*p) + " |" + keys);
    }
    destroy(queue);
  }
  return result;
}

inline run_result finish_run(run_queue_builder& run, ps_path_queue& queue) {
  return finish_group(run.group(), queue);
}

// The run of `list` from its front read again on one thread, its polygons ending at `ends`.
inline run_result read_run_again(const token_list& list, const std::vector<std::size_t>& ends) {
  ps_path_queue queue;
  run_queue_builder run(list, list.front(), queue);
  run.read_again(list.front(), ends);
  return finish_run(run, queue);
}

// A random run: polygons of plain coordinates, as figures write them, with now and then a number
// of a form the coordinate readers tell apart, a layout or token only the general reader takes
// (blank lines, carriage returns, braces, tabs, tokens longer than a window) or a stray word.
inline std::string random_run(std::mt19937_64& rng) {
  static const char* const odd_numbers[] = {
      "7",           "-7",          "100",          ".",        "-.",
      "0.1234567",   "123456.789",  "99999999",     "-9999999", "12345678.5",
      "2147483.647", "2147483.648", "-2147483.648", "0.0005",   "0.0015",
      "00012.300",   "1.",          ".5",           "-.5",      "-0.000"};
  static const char* const odd_tokens[] = {"1e5", "16#FF", "+5", "1.2.3", "--1",  "-",   "moveto",
                                           "x",   "{",     "}",  "1\t2",  "3\r4", "\r\n"};
  static const char* const odd_gaps[] = {"  ", "\n", " \n", "\n ", "\t", "\n\n", "\r\n", " \n \n"};
  // Runs differ in how often they hold anything odd, in every tenth of 2000 places up to one in
  // 40, so that many are groups that keep their paths.
  const std::uint64_t odd = rng() % 10;
  const auto number = [&rng, odd](std::string& text) {
    const std::uint64_t pick = rng() % 2000;
    if (pick < 4 * odd) {
      text += odd_numbers[rng() % std::size(odd_numbers)];
    } else if (pick < 6 * odd) {
      text.append("-").append(rng() % 20, '1').append(".").append(rng() % 12, '2');
    } else {
      text += std::to_string(rng() % 1000) + "." + std::to_string(100 + rng() % 900);
    }
  };
  const auto gap = [&rng, odd](std::string& text) {
    const std::uint64_t pick = rng() % 2000;
    if (pick < 5 * odd)
      text += odd_gaps[rng() % std::size(odd_gaps)];
    else if (pick < 6 * odd)
      text.append(70 + rng() % 30, '9').append(" ");  // longer than a window
    else if (pick < 7 * odd)
      text.append(odd_tokens[rng() % std::size(odd_tokens)]).append(" ");
    else
      text += " ";
  };
  std::string text;
  const int polygons = std::uniform_int_distribution<int>(1, 30)(rng);
  for (int p = 0; p < polygons; ++p) {
    const int points = std::uniform_int_distribution<int>(2, 6)(rng);
    for (int i = 0; i < points; ++i) {
      number(text);
      gap(text);
      number(text);
      gap(text);
      text += i == 0 ? "m" : "l";
      gap(text);
    }
    text += "h f";
    text += rng() % 3 == 0 ? " " : "\n";
  }
  return text;
}

// The token list of a random run for `round` of a test: its first line at random, and in two
// rounds of three its null tokens condensed.
inline token_list random_run_list(std::mt19937_64& rng, int round) {
  token_list list(random_run(rng), 1 + static_cast<std::int32_t>(rng() % 50));
  if (round % 3 != 0)
    list.condense_null_tokens();
  return list;
}

// The ends of polygons: the positions after the tokens that end them, mostly "f", and now and
// then after some other token, or once at an offset no token ends at.
inline std::vector<std::size_t> random_ends(const token_list& list, std::mt19937_64& rng) {
  std::vector<std::size_t> ends;
  token t;
  for (token_position at = list.front(); list.next_token(at, t);) {
    if (t.text == "f" || rng() % 25 == 0)
      ends.push_back(at.offset);
  }
  if (rng() % 10 == 0 && !ends.empty())
    ends.back() -= 1;
  return ends;
}

}  // namespace tilefuse::testing
