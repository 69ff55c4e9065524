#include "driver/run_in_slices.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "queues/run_test_support.h"

namespace tilefuse {
namespace {

using testing::finish_group;
using testing::random_ends;
using testing::random_run_list;
using testing::read_run_again;
using testing::run_result;

// Where read_again stands after each polygon end it reaches.
std::vector<run_mark> marks_at_ends(const token_list& list, const std::vector<std::size_t>& ends) {
  std::vector<run_mark> marks;
  token t;
  for (token_position at = list.front(); marks.size() < ends.size() && list.next_token(at, t);) {
    if (at.offset == ends[marks.size()])
      marks.push_back({marks.size() + 1, at});
  }
  return marks;
}

// Every record, the slices' included, belongs to the group's arena and goes back to it.
run_result read_in_slices(const token_list& list, const std::vector<std::size_t>& ends,
                          const std::vector<run_mark>& starts) {
  group_arena arena;
  run_result result;
  {
    group_arena_in_force in_force(arena);
    ps_path_queue queue;
    const group_queue_builder group =
        build_run_in_slices(list, list.front(), ends, starts, queue, arena);
    result = finish_group(&group, queue);
  }
  EXPECT_EQ(arena.in_use(), 0u);
  return result;
}

// Runs with odd numbers, layouts and unusable coordinates, cut into slices of one polygon, of a
// few or of many, or not at all: the queue, the tallies and the first unusable coordinate are
// those of reading the run again on one thread.
TEST(RunInSlices, BuildsWhatReadingTheRunAgainBuilds) {
  std::mt19937_64 rng(1219);
  int sliced = 0;
  int unusable = 0;
  for (int round = 0; round < 600; ++round) {
    token_list list = random_run_list(rng, round);
    const std::vector<std::size_t> ends = random_ends(list, rng);
    const std::vector<run_mark> marks = marks_at_ends(list, ends);
    if (marks.size() < 2)
      continue;
    static const unsigned every[] = {1, 1, 3, 10, 1000};
    const unsigned one_in = every[rng() % std::size(every)];
    std::vector<run_mark> starts;
    for (const run_mark& mark : marks) {
      if (mark.polygons >= 2 && rng() % one_in == 0)
        starts.push_back(mark);
    }
    const run_result expected = read_run_again(list, ends);
    ASSERT_EQ(read_in_slices(list, ends, starts), expected) << list.text();
    sliced += starts.empty() ? 0 : 1;
    unusable += expected.bad_text != nullptr ? 1 : 0;
  }
  EXPECT_GT(sliced, 200);
  EXPECT_GT(unusable, 50);
}

TEST(RunInSlices, SlicesStartAtMarksAboutEquallyFarApart) {
  std::vector<run_mark> marks;
  for (std::size_t k = 1; k <= 40; ++k)
    marks.push_back({k + 1, {1000 + 100 * k, static_cast<std::int32_t>(k)}});
  const auto offsets = [&marks](std::size_t from, std::size_t to, unsigned slices) {
    std::vector<std::size_t> at;
    for (const run_mark& m : slice_starts(marks, from, to, slices))
      at.push_back(m.at.offset);
    return at;
  };
  struct slice_case {
    std::size_t from, to;
    unsigned slices;
    std::vector<std::size_t> starts;
  };
  const slice_case cases[] = {
      {1000, 5000, 4, {2000, 3000, 4000}},
      {1000, 5000, 1, {}},
      {1000, 5000, 3, {2400, 3800}},
      {1000, 1000, 4, {}},
      {1000, 5000, 100,
       [] {  // never more than the marks
         std::vector<std::size_t> all;
         for (std::size_t k = 1; k <= 40; ++k)
           all.push_back(1000 + 100 * k);
         return all;
       }()},
      {0, 100000, 8, {}},  // every mark lies within the first slice's share
  };
  for (const slice_case& c : cases)
    EXPECT_EQ(offsets(c.from, c.to, c.slices), c.starts) << c.from << " " << c.slices;
}

}  // namespace
}  // namespace tilefuse
