#include "reference/linear_search_engine.h"

#include <ostream>

#include "param/console.h"
#include "param/fatal.h"
#include "param/param.h"
#include "paths/path_comparison.h"
#include "paths/path_merge.h"
#include "paths/superfluous_points.h"
#include "queues/queue_owner.h"
#include "queues/strata.h"
#include "tokens/string_utils.h"

namespace tilefuse::reference {
namespace {

// One call's working state. The search compares the path in hand with every path in search order
// until one has a common edge.
class v3_engine {
 public:
  v3_engine(ps_path_queue& chain, std::int32_t limit, std::ostream& out)
      : q(chain), m(limit), console(out), current_path_queue(chain.next_queue) {}

  void run();

 private:
  void write_progress();
  bool take_path();
  void swap_in_unmatched();
  ps_path_queue* find_partner(bool& opposite);
  void put_away();
  void merge_with(ps_path_queue& test_queue, bool opposite);
  [[noreturn]] void collapse();

  ps_path_queue& q;
  const std::int32_t m;
  std::ostream& console;

  ps_path_queue* current_path_queue;
  owned_queue unmatched_path_queue = new_queue();  // never in the chain
  ps_path* pp = nullptr;                           // the path in hand
  std::int32_t stratum_points = 3;
  std::int32_t mergers = 0;
  bool grown = false;  // pp has absorbed a partner since it was taken
};

// A pass either puts the path in hand away or merges it with one partner. The call ends only
// with no path in hand, when no stratum is left to work.
void v3_engine::run() {
  console << "  Processing " << nl;
  for (;;) {
    if (mergers % 100 == 0)
      write_progress();
    if (pp == nullptr && !take_path())
      return;
    bool opposite = false;
    if (ps_path_queue* test_queue = find_partner(opposite))
      merge_with(*test_queue, opposite);
    else
      put_away();
  }
}

// The cursor-up sequence makes each progress line overwrite the line above it on a terminal.
void v3_engine::write_progress() {
  console << '\x1b' << "[1A  Processing ... mergers :" << right_aligned(mergers, 7) << nl
          << show_now;
}

// Takes the first path of the stratum being worked, moving on to the next stratum while this one
// is empty. False when the chain is done, or the next stratum lies beyond the m limit.
bool v3_engine::take_path() {
  while (is_empty(*current_path_queue)) {
    if (!is_empty(*unmatched_path_queue))
      swap_in_unmatched();
    if (current_path_queue->next_queue == nullptr)
      return false;
    current_path_queue = current_path_queue->next_queue;
    ++stratum_points;
    if (m >= 1 && stratum_points > m)
      return false;
  }
  remove_head(*current_path_queue, pp);
  grown = false;
  return true;
}

// The paths that found no partner stay in the chain as the finished stratum: their queue takes
// the place of the emptied one, which serves as the next unmatched queue.
void v3_engine::swap_in_unmatched() {
  ps_path_queue* tmp_path_queue = unmatched_path_queue.release();
  tmp_path_queue->previous_queue = current_path_queue->previous_queue;
  tmp_path_queue->next_queue = current_path_queue->next_queue;
  tmp_path_queue->previous_queue->next_queue = tmp_path_queue;
  if (tmp_path_queue->next_queue != nullptr)
    tmp_path_queue->next_queue->previous_queue = tmp_path_queue;
  unmatched_path_queue.reset(current_path_queue);
  unmatched_path_queue->previous_queue = nullptr;
  unmatched_path_queue->next_queue = nullptr;
  current_path_queue = tmp_path_queue;
}

// Every stratum from the triangles up to the one being worked, each from its first path, then,
// for a path that has grown, the unmatched queue. The first path with a common edge is taken:
// the queue returned has its cursor on it. Null when there is none.
ps_path_queue* v3_engine::find_partner(bool& opposite) {
  ps_path_queue* test_queue = q.next_queue;
  for (;;) {
    bool matched = false;
    for (move_to_start(*test_queue); test_queue->current != nullptr; step_forward(*test_queue)) {
      compare_postscript_paths(*pp, *test_queue->current, matched, opposite);
      if (matched)
        return test_queue;
    }
    if (test_queue == current_path_queue) {
      if (!grown)
        return nullptr;
      test_queue = unmatched_path_queue.get();
    } else if (test_queue == unmatched_path_queue.get()) {
      return nullptr;
    } else {
      test_queue = test_queue->next_queue;
    }
  }
}

// A path of the stratum's own count waits in the unmatched queue; a smaller one goes back to its
// stratum, already worked, where paths taken later still find it.
void v3_engine::put_away() {
  if (pp->n_points == stratum_points) {
    add_after_last(*unmatched_path_queue, pp);
    return;
  }
  ps_path_queue* tmp_path_queue = current_path_queue;
  for (std::int32_t i = 0; i < stratum_points - pp->n_points; ++i)
    tmp_path_queue = tmp_path_queue->previous_queue;
  add_after_last(*tmp_path_queue, pp);
}

// Absorbs the partner under test_queue's cursor. A path still no larger than the stratum stays in
// hand to grow further; a larger one moves up to the stratum of its count and waits its turn.
void v3_engine::merge_with(ps_path_queue& test_queue, bool opposite) {
  ps_path* pp2 = nullptr;
  remove_this_path(test_queue, pp2);
  if (!opposite) {
    reverse(*pp2);
    step_back(*pp2);
  }
  merge_postscript_paths(pp, pp2);
  remove_superfluous_points_v2(*pp);
  if (pp->n_points < 3)
    collapse();
  ++mergers;
  if (pp->n_points <= stratum_points) {
    grown = true;
    return;
  }
  ps_path_queue* tmp_path_queue = current_path_queue;
  for (std::int32_t i = 0; i < pp->n_points - stratum_points; ++i)
    tmp_path_queue = &next_stratum(*tmp_path_queue);
  add_after_last(*tmp_path_queue, pp);
}

// The path in hand goes before the stop, the unmatched queue with the engine; the chain keeps
// every other path.
void v3_engine::collapse() {
  destroy(*pp);
  delete pp;
  pp = nullptr;
  throw fatal("collapsed path!");
}

}  // namespace

void v3_process(ps_path_queue& q, std::int32_t m, std::ostream& console) {
  v3_engine engine(q, m, console);
  engine.run();
}

}  // namespace tilefuse::reference
