/*
 * Checks the queue operations by pointer identity, counts and written text. Most tests share a
 * fixture that initialises one queue and destroys it afterwards, comparing the numbers of paths
 * and points in use with those from before. A test that takes a path out must therefore append it
 * again or release it. The last test runs without the fixture so that it can look at a queue after
 * destroy.
 */
#include "queues/ps_path_queue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "paths/path_test_support.h"

namespace tilefuse {
namespace {

using testing::path_from_text;
using testing::release;

// A polygon of `n` points whose first x is `id`, so that its output names it.
ps_path* polygon(int id, int n) {
  // polygon(2, 3) builds "2 0 m 2 1 l 2 2 l": the points share one x and differ in y.
  std::ostringstream text;
  text << id << " 0 m";
  for (int i = 1; i < n; ++i)
    text << ' ' << id << ' ' << i << " l";
  ps_path* path = path_from_text(text.str());
  path->current = path->current->next;  // written from its moveto point
  return path;
}

// The paths that a walk visits, each checked against `previous`.
std::vector<ps_path*> walk(ps_path_queue& queue) {
  std::vector<ps_path*> seen;
  move_to_start(queue);
  EXPECT_EQ(queue.previous, queue.head);
  while (queue.current != nullptr) {
    EXPECT_EQ(queue.previous->next, queue.current);
    seen.push_back(queue.current);
    step_forward(queue);
  }
  return seen;
}

class PsPathQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before init, so the head record has to be released too for the counts to match.
    paths_before_ = ps_path::in_use();
    points_before_ = ps_point::in_use();
    init(queue_);
  }
  void TearDown() override {
    destroy(queue_);
    EXPECT_EQ(ps_path::in_use(), paths_before_);
    EXPECT_EQ(ps_point::in_use(), points_before_);
  }

  // Appends the paths and returns them in order.
  std::vector<ps_path*> fill(const std::vector<int>& point_counts) {
    std::vector<ps_path*> added;
    for (std::size_t i = 0; i < point_counts.size(); ++i) {
      ps_path* path = polygon(static_cast<int>(i + 1), point_counts[i]);
      // Saved first, because add_after_last nulls `path`; the returned pointers own nothing while
      // the queue holds the paths.
      added.push_back(path);
      add_after_last(queue_, path);
      EXPECT_EQ(path, nullptr);
    }
    return added;
  }

  ps_path_queue queue_;
  std::size_t paths_before_ = 0;
  std::size_t points_before_ = 0;
};

TEST_F(PsPathQueue, StartsEmptyWithLastOnTheHead) {
  EXPECT_TRUE(is_empty(queue_));
  EXPECT_EQ(queue_.last, queue_.head);
  EXPECT_EQ(queue_.head->next, nullptr);
  EXPECT_EQ(queue_.head->n_points, 0);
  EXPECT_EQ(queue_.n_paths, 0);
  EXPECT_EQ(queue_.n_points, 0);
  move_to_start(queue_);
  EXPECT_EQ(queue_.current, nullptr);
}

TEST_F(PsPathQueue, AppendingKeepsFileOrderAndTheCounts) {
  std::vector<ps_path*> added = fill({3, 4, 5});
  EXPECT_EQ(queue_.n_paths, 3);
  EXPECT_EQ(queue_.n_points, 12);
  EXPECT_EQ(queue_.last, added.back());
  EXPECT_EQ(queue_.last->next, nullptr);
  EXPECT_FALSE(is_empty(queue_));
  EXPECT_EQ(walk(queue_), added);
}

TEST_F(PsPathQueue, RemovingTheOnlyPathEitherWayLeavesLastOnTheHead) {
  // Both rounds use the same queue, so the second relies on the first leaving it empty.
  for (bool under_cursor : {false, true}) {
    ps_path* only = fill({4}).front();
    ps_path* out = nullptr;
    if (under_cursor) {
      move_to_start(queue_);
      remove_this_path(queue_, out);
      EXPECT_EQ(queue_.current, nullptr);
      EXPECT_EQ(queue_.previous, nullptr);
    } else {
      remove_head(queue_, out);
    }
    EXPECT_EQ(out, only);
    EXPECT_EQ(out->next, nullptr);
    EXPECT_TRUE(is_empty(queue_));
    EXPECT_EQ(queue_.last, queue_.head);
    EXPECT_EQ(queue_.n_paths, 0);
    EXPECT_EQ(queue_.n_points, 0);
    // Had `last` stayed on the removed path, this would link the path to itself and leave
    // `head->next` null, which the next check would catch.
    add_after_last(queue_, out);
    EXPECT_EQ(queue_.head->next, only);
    EXPECT_EQ(queue_.last, only);
    remove_head(queue_, out);
    release(out);
  }
}

TEST_F(PsPathQueue, RemovingTheLastPathUnderTheCursorMakesItsPredecessorLast) {
  std::vector<ps_path*> added = fill({3, 4, 5});
  move_to_start(queue_);
  step_forward(queue_);
  step_forward(queue_);
  ps_path* out = nullptr;
  remove_this_path(queue_, out);
  EXPECT_EQ(out, added[2]);
  EXPECT_EQ(queue_.last, added[1]);
  EXPECT_EQ(queue_.n_paths, 2);
  // 12 points less the 5 of the third path.
  EXPECT_EQ(queue_.n_points, 7);
  add_after_last(queue_, out);
  EXPECT_EQ(added[1]->next, added[2]);
  EXPECT_EQ(walk(queue_), added);
}

TEST_F(PsPathQueue, RemovingAMiddlePathRelinksItsNeighbours) {
  std::vector<ps_path*> added = fill({3, 4, 5});
  move_to_start(queue_);
  step_forward(queue_);
  ps_path* out = nullptr;
  remove_this_path(queue_, out);
  EXPECT_EQ(out, added[1]);
  EXPECT_EQ(out->next, nullptr);
  EXPECT_EQ(queue_.last, added[2]);
  // 3 + 5 remain once the middle path's 4 are counted out.
  EXPECT_EQ(queue_.n_points, 8);
  EXPECT_EQ(walk(queue_), (std::vector<ps_path*>{added[0], added[2]}));
  release(out);
}

TEST_F(PsPathQueue, RemoveHeadHandsOutTheFirstAndLeavesTheCursorAlone) {
  std::vector<ps_path*> added = fill({3, 4});
  move_to_start(queue_);
  step_forward(queue_);
  ps_path* out = nullptr;
  remove_head(queue_, out);
  EXPECT_EQ(out, added[0]);
  EXPECT_EQ(out->next, nullptr);
  EXPECT_EQ(queue_.head->next, added[1]);
  EXPECT_EQ(queue_.current, added[1]);
  // `previous` still names the removed path, whose `next` is now null, so only a new move_to_start
  // makes the cursor usable.
  EXPECT_EQ(queue_.previous, added[0]);
  EXPECT_EQ(queue_.n_paths, 1);
  EXPECT_EQ(queue_.n_points, 4);
  release(out);
}

TEST_F(PsPathQueue, IsEmptyLooksAtTheListNotTheCount) {
  // Set wrong on purpose: the list has no path while the count says 3, and below it has one while
  // the count says 0.
  queue_.n_paths = 3;
  EXPECT_TRUE(is_empty(queue_));
  queue_.n_paths = 0;
  fill({3});
  queue_.n_paths = 0;
  EXPECT_FALSE(is_empty(queue_));
  // Back to the real count of the one path listed.
  queue_.n_paths = 1;
}

TEST_F(PsPathQueue, OutputWritesEveryPathInOrderAndLeavesCurrentOnTheLast) {
  const drawing_tokens dt{token{"m", 0, 0, -1, word_token},
                          token{"l", 0, 0, -1, word_token},
                          token{"h", 0, 0, -1, word_token},
                          {token{"f", 0, 0, -1, optional_end_token}}};
  output_unit empty_unit;
  output(queue_, dt, empty_unit);
  EXPECT_EQ(empty_unit.buffered(), "");
  EXPECT_EQ(queue_.current, queue_.head);

  std::vector<ps_path*> added = fill({3, 7});
  output_unit unit;
  output(queue_, dt, unit);
  // Five lineto points fill a line: the 7-point polygon has six, so 2 6 moves to a line of its
  // own, while the first polygon's two fit on one.
  EXPECT_EQ(unit.buffered(),
            "1 0 m\n1 1 l 1 2 l \nh f\n"
            "2 0 m\n2 1 l 2 2 l 2 3 l 2 4 l 2 5 l\n2 6 l \nh f\n");
  EXPECT_EQ(queue_.current, added[1]);
}

TEST(PsPathQueueDestroy, ReleasesPathsPointsAndHeadAndKeepsTheChainLinks) {
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  ps_path_queue other;
  ps_path_queue queue;
  // Set before init, so the checks at the end show that neither init nor destroy touches the chain
  // links.
  queue.next_queue = &other;
  queue.previous_queue = &other;
  init(queue);
  for (int n : {3, 5}) {
    ps_path* path = polygon(n, n);
    add_after_last(queue, path);
  }
  // Puts both cursor pointers on real records, so that finding them null later is the work of
  // destroy.
  move_to_start(queue);
  // Two paths and the head make 3; the points are 3 + 5, the head holding none.
  ASSERT_EQ(ps_path::in_use(), paths_before + 3);
  ASSERT_EQ(ps_point::in_use(), points_before + 8);
  destroy(queue);
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
  EXPECT_EQ(queue.head, nullptr);
  EXPECT_EQ(queue.last, nullptr);
  EXPECT_EQ(queue.current, nullptr);
  EXPECT_EQ(queue.previous, nullptr);
  EXPECT_EQ(queue.n_paths, 0);
  EXPECT_EQ(queue.n_points, 0);
  EXPECT_EQ(queue.next_queue, &other);
  EXPECT_EQ(queue.previous_queue, &other);

  init(queue);  // an empty queue holds only its head
  EXPECT_EQ(ps_path::in_use(), paths_before + 1);
  destroy(queue);
  EXPECT_EQ(ps_path::in_use(), paths_before);
}

}  // namespace
}  // namespace tilefuse
