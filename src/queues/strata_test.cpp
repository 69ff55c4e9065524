/*
 * Checks splitting a queue into strata and joining it back by comparing path addresses, which
 * shows that the records are moved and in what order. The fixture holds one queue, and `strata_of`
 * also checks the links and tallies of each stratum it lists. A test that builds a chain has to
 * gather it before it ends, since `TearDown` expects none and then counts the records left.
 */
#include "queues/strata.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "param/fatal.h"
#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_keys;

// A ring of `n` points; only its point count matters here.
ps_path* polygon(int n) {
  // The points lie on a parabola, so none repeats and no three are in line: 4 gives 0 0, 1 1, 2 4
  // and 3 9.
  std::vector<std::pair<std::int32_t, std::int32_t>> keys;
  for (int i = 0; i < n; ++i)
    keys.push_back({i, i * i});
  return path_from_keys(keys);
}

// The strata after q, each as the list of its paths.
std::vector<std::vector<ps_path*>> strata_of(const ps_path_queue& q) {
  std::vector<std::vector<ps_path*>> strata;
  const ps_path_queue* before = &q;
  // `before` stays one queue behind `s`, starting at q itself, to check each back link.
  for (const ps_path_queue* s = q.next_queue; s != nullptr; before = s, s = s->next_queue) {
    EXPECT_EQ(s->previous_queue, before);
    strata.emplace_back();
    for (ps_path* p = s->head->next; p != nullptr; p = p->next)
      strata.back().push_back(p);
    EXPECT_EQ(s->n_paths, static_cast<std::int32_t>(strata.back().size()));
    // An empty stratum must have `last` at its head, or the next append would go astray.
    EXPECT_EQ(s->last, strata.back().empty() ? s->head : strata.back().back());
  }
  return strata;
}

std::vector<ps_path*> list_of(const ps_path_queue& q) {
  std::vector<ps_path*> paths;
  for (ps_path* p = q.head->next; p != nullptr; p = p->next)
    paths.push_back(p);
  return paths;
}

class Strata : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_before_ = ps_path::in_use();
    points_before_ = ps_point::in_use();
    init(q_);
  }
  void TearDown() override {
    // Checked before `destroy`, which releases the queue's own list and not a chain behind it.
    EXPECT_EQ(q_.next_queue, nullptr);
    destroy(q_);
    EXPECT_EQ(ps_path::in_use(), paths_before_);
    EXPECT_EQ(ps_point::in_use(), points_before_);
  }

  // Appends polygons of the given point counts to q and returns them in order.
  std::vector<ps_path*> fill(const std::vector<int>& point_counts) {
    std::vector<ps_path*> added;
    for (int n : point_counts) {
      ps_path* path = polygon(n);
      added.push_back(path);
      add_after_last(q_, path);
    }
    return added;
  }

  ps_path_queue q_;
  std::ostringstream console_;
  std::size_t paths_before_ = 0;
  std::size_t points_before_ = 0;
};

TEST_F(Strata, StratifyKeepsTheOrderInEachStratumAndListsTheCounts) {
  std::vector<ps_path*> p = fill({4, 3, 3, 4, 3, 3, 3});
  stratify(q_, true, console_);
  EXPECT_EQ(console_.str(), "  Stratifying ... [        5 ,        2 ]\n");
  EXPECT_TRUE(is_empty(q_));
  EXPECT_EQ(q_.n_paths, 0);
  EXPECT_EQ(q_.n_points, 0);
  EXPECT_EQ(strata_of(q_),
            (std::vector<std::vector<ps_path*>>{{p[1], p[2], p[4], p[5], p[6]}, {p[0], p[3]}}));
  // Five paths of 3 points make 15.
  EXPECT_EQ(q_.next_queue->n_points, 15);
  gather(q_, false, console_);
}

TEST_F(Strata, StratifyLeavesEmptyStrataForCountsNoPathHas) {
  struct stratify_case {
    std::vector<int> point_counts;
    const char* listing;
  };
  // Listings start at 3 points and run to the largest count: 3, 4, 6, 4 gives one path of 3, two
  // of 4, none of 5 and one of 6.
  const stratify_case cases[] = {
      {{3, 4, 6, 4}, "  Stratifying ... [        1 ,        2 ,        0 ,        1 ]\n"},
      {{6, 6}, "  Stratifying ... [        0 ,        0 ,        0 ,        2 ]\n"},
      {{3}, "  Stratifying ... [        1 ]\n"},
  };
  for (const stratify_case& c : cases) {
    std::vector<ps_path*> p = fill(c.point_counts);
    std::ostringstream console;
    stratify(q_, true, console);
    EXPECT_EQ(console.str(), c.listing);
    std::vector<std::vector<ps_path*>> strata = strata_of(q_);
    for (std::size_t k = 0; k < strata.size(); ++k) {
      for (ps_path* path : strata[k])
        EXPECT_EQ(path->n_points, static_cast<std::int32_t>(k + 3));
    }
    gather(q_, false, console);
    // The gathered paths are back in the queue and would otherwise be stratified again with the
    // next case.
    destroy(q_);
    init(q_);
  }
}

TEST_F(Strata, StratifyWithoutReportWritesNothing) {
  fill({5, 3});
  stratify(q_, false, console_);
  EXPECT_EQ(console_.str(), "");
  gather(q_, false, console_);
  EXPECT_EQ(console_.str(), "");
}

TEST_F(Strata, GatherJoinsTheStrataInChainOrderSkippingEmptyOnes) {
  std::vector<ps_path*> p = fill({5, 7, 5, 4, 7});
  stratify(q_, false, console_);
  gather(q_, true, console_);
  EXPECT_EQ(console_.str(), "  Gathering ...       28 points in        5 paths.\n");
  // The order is by point count, then as filled: 4, then both fives, then both sevens. The points
  // are 5 + 7 + 5 + 4 + 7 = 28.
  EXPECT_EQ(list_of(q_), (std::vector<ps_path*>{p[3], p[0], p[2], p[1], p[4]}));
  EXPECT_EQ(q_.last, p[4]);
  EXPECT_EQ(q_.n_paths, 5);
  EXPECT_EQ(q_.n_points, 28);
  ps_path* appended = polygon(3);  // an ordinary queue again
  add_after_last(q_, appended);
  EXPECT_EQ(p[4]->next, q_.last);
}

TEST_F(Strata, GatherStartsWithTheFirstPathOfTheFirstNonEmptyStratum) {
  std::vector<ps_path*> p = fill({6, 6});
  stratify(q_, false, console_);
  // Four steps from the queue reach the stratum of 4 + 2 = 6 points.
  ps_path_queue& sixes = *q_.next_queue->next_queue->next_queue->next_queue;
  ps_path* moved = nullptr;
  remove_head(sixes, moved);
  // This puts p[0] one stratum past its point count. `gather` goes by the chain and not by the
  // counts, so p[1] now comes first.
  add_after_last(next_stratum(sixes), moved);  // into a stratum added at the end of the chain
  gather(q_, false, console_);
  EXPECT_EQ(q_.head->next, p[1]);
  EXPECT_EQ(list_of(q_), (std::vector<ps_path*>{p[1], p[0]}));
  EXPECT_EQ(q_.n_points, 12);
}

TEST_F(Strata, GatherOfAChainWithoutPathsIsFatal) {
  for (bool report : {true, false}) {
    std::ostringstream console;
    // Two empty strata, made without any path, give `gather` a chain to release but nothing to
    // join.
    next_stratum(next_stratum(q_));
    try {
      gather(q_, report, console);
      ADD_FAILURE() << "no stop";
    } catch (const fatal_error& e) {
      EXPECT_STREQ(e.what(), "Error : nothing to gather!\n");
    }
    // The stop comes after the first half of the report, so the tallies are not written.
    EXPECT_EQ(console.str(), report ? "  Gathering ... " : "");
    EXPECT_EQ(q_.next_queue, nullptr);  // the empty strata went with the stop
  }
}

}  // namespace
}  // namespace tilefuse
