#include "driver/group_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "param/fatal.h"
#include "queues/ps_path_queue.h"

namespace tilefuse {
namespace {

// What a run of the pipeline wrote, and the stop it ended with.
struct pipeline_run {
  std::string output;
  std::string console;
  std::string stop;
};

// Group k's work writes lines of its own to both sides; with `stop_at`, that group stops after
// its first console line. The walk writes text of its own between groups, and also stops after
// `walk_stop_after` groups when that is set.
pipeline_run run_groups(int workers, int groups, int stop_at = -1, int walk_stop_after = -1,
                        const std::function<void(int)>& before_work = nullptr) {
  output_unit unit;
  std::ostringstream console;
  pipeline_run result;
  try {
    group_pipeline pipeline(unit, console, nullptr, workers);
    try {
      for (int k = 0; k < groups; ++k) {
        if (k == walk_stop_after)
          throw fatal("the walk stops");
        pipeline.console() << "Group " << k << ":";
        pipeline.make_room(8);
        pipeline.unit().put("walk " + std::to_string(k) + "\n");
        ps_path_queue queue;
        pipeline.hand_over(queue, {}, false,
                           [k, stop_at, &before_work](ps_path_queue&, output_unit& group_unit,
                                                      std::ostream& group_console) {
                             if (before_work)
                               before_work(k);
                             group_console << " merged " << k << "\n";
                             if (k == stop_at)
                               throw fatal("group " + std::to_string(k) + " stops");
                             group_unit.put(std::string(static_cast<std::size_t>(k % 7), '#'));
                             group_console << " written " << k << "\n";
                             return std::int64_t{k};
                           });
      }
      pipeline.console() << "end\n";
      pipeline.finish();
      result.output = unit.buffered();
      result.output += "paths " + std::to_string(pipeline.paths_written());
    } catch (...) {
      pipeline.finish();
      throw;
    }
  } catch (const fatal_error& e) {
    result.stop = e.what();
    result.output = unit.buffered();
  }
  result.console = console.str();
  return result;
}

TEST(GroupPipeline, WritesWhatWorkingEachGroupInTurnWritesForAnyNumberOfWorkers) {
  struct run_case {
    const char* what;
    int stop_at;
    int walk_stop_after;
  };
  const run_case cases[] = {
      {"every group done", -1, -1},
      {"a group stops: nothing after its stop is written", 23, -1},
      {"the first group stops", 0, -1},
      {"the walk stops: the groups before it are written first", -1, 31},
      {"a group before the walk's stop stops first", 12, 31},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    const pipeline_run alone = run_groups(0, 60, c.stop_at, c.walk_stop_after);
    for (int workers : {1, 2, 5}) {
      SCOPED_TRACE(workers);
      const pipeline_run run = run_groups(workers, 60, c.stop_at, c.walk_stop_after);
      EXPECT_EQ(run.console, alone.console);
      EXPECT_EQ(run.output, alone.output);
      EXPECT_EQ(run.stop, alone.stop);
    }
    if (c.stop_at >= 0) {
      EXPECT_EQ(alone.stop,
                "tilefuse: fatal error --- group " + std::to_string(c.stop_at) + " stops\n");
      EXPECT_TRUE(alone.console.ends_with(" merged " + std::to_string(c.stop_at) + "\n"));
    } else if (c.walk_stop_after >= 0) {
      EXPECT_EQ(alone.stop, "tilefuse: fatal error --- the walk stops\n");
      EXPECT_TRUE(alone.console.ends_with(" written 30\n"));
    }
  }
}

// Groups done out of their order are still written in it: each group waits until the one after
// it has been worked on (with two workers both are worked on at once).
TEST(GroupPipeline, GroupsDoneOutOfOrderAreWrittenInOrder) {
  constexpr int groups = 20;
  std::atomic<int> done_up_to{-1};
  std::atomic<int> reversed{0};
  const auto later_first = [&](int k) {
    if (k % 2 == 0) {
      while (done_up_to.load() < k + 1 && k + 1 < groups)
        std::this_thread::yield();
      reversed += k + 1 < groups && done_up_to.load() >= k + 1;
    } else {
      done_up_to = k;
    }
  };
  const pipeline_run out_of_order = run_groups(2, groups, -1, -1, later_first);
  EXPECT_EQ(reversed.load(), groups / 2);
  const pipeline_run alone = run_groups(0, groups);
  EXPECT_EQ(out_of_order.console, alone.console);
  EXPECT_EQ(out_of_order.output, alone.output);
}

// The walk's text behind a group that is still being worked on is kept only up to a limit; past
// it the walk waits, and the text is written through.
TEST(GroupPipeline, TheWalkWaitsBeforeItsKeptTextGrowsPastTheLimit) {
  output_unit unit;
  std::ostringstream console;
  group_pipeline pipeline(unit, console, nullptr, 1);
  ps_path_queue queue;
  pipeline.hand_over(queue, {}, false, [](ps_path_queue&, output_unit& group_unit, std::ostream&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    group_unit.put("group");
    return std::int64_t{0};
  });
  const std::string block(std::size_t{1} << 20, 'w');
  for (int i = 0; i < 6; ++i) {
    pipeline.make_room(block.size());
    pipeline.unit().put(block);
  }
  EXPECT_EQ(&pipeline.unit(), &unit);  // written through again: nothing pending
  EXPECT_EQ(unit.buffered().size(), 5 + 6 * block.size());
  EXPECT_TRUE(unit.buffered().starts_with("group" + block));
}

// A group's records are made on the walk's thread in the group's arena and released by its
// worker; none is left over, and after a stop neither.
TEST(GroupPipeline, AGroupsRecordsAreReleasedWhereverItEnds) {
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  for (const bool stops : {false, true}) {
    output_unit unit;
    std::ostringstream console;
    try {
      group_pipeline pipeline(unit, console, nullptr, 2);
      for (int k = 0; k < 10; ++k) {
        ps_path_queue queue;
        {
          group_arena_in_force in_force(pipeline.arena());
          init(queue);
          for (int p = 0; p < 3; ++p) {
            ps_path* path = new ps_path;
            path->current = new ps_point;
            path->current->next = path->current->previous = path->current;
            path->n_points = 1;
            add_after_last(queue, path);
          }
        }
        pipeline.hand_over(queue, {}, false,
                           [stops, k](ps_path_queue& q, output_unit&, std::ostream&) {
                             if (stops && k == 4)
                               throw fatal("stop");
                             return std::int64_t{q.n_paths};
                           });
      }
      pipeline.finish();
      EXPECT_FALSE(stops);
      EXPECT_EQ(pipeline.paths_written(), 30);
    } catch (const fatal_error&) {
      EXPECT_TRUE(stops);
    }
    EXPECT_EQ(ps_path::in_use(), paths_before);
    EXPECT_EQ(ps_point::in_use(), points_before);
  }
}

}  // namespace
}  // namespace tilefuse
