/*
 * Sorts a queue's paths into a chain of queues by point count and joins them again. `stratify`
 * takes paths from the head of the queue and appends each to its stratum, which `next_stratum`
 * makes when the chain is too short. `gather` empties the chain from the front by relinking whole
 * lists, so no path is copied and the order within a stratum holds.
 */
#include "queues/strata.h"

#include <ostream>
#include <string>

#include "param/console.h"
#include "param/fatal.h"
#include "param/param.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

void write_stratum_counts(const ps_path_queue& q, std::ostream& console) {
  console << "[ ";
  for (const ps_path_queue* s = q.next_queue; s != nullptr; s = s->next_queue) {
    if (s != q.next_queue)
      console << " , ";
    console << right_aligned(s->n_paths, 8);
  }
  console << " ]" << nl << show_now;
}

bool chain_holds_a_path(const ps_path_queue& q) {
  for (const ps_path_queue* s = q.next_queue; s != nullptr; s = s->next_queue) {
    if (!is_empty(*s))
      return true;
  }
  return false;
}

// Takes the first stratum out of the chain and links its whole list after q's last path.
void absorb_first_stratum(ps_path_queue& q) {
  ps_path_queue* s = q.next_queue;
  q.next_queue = s->next_queue;
  // An empty stratum's `last` is its own head, which is about to be destroyed, so `q.last` must
  // not take it.
  if (!is_empty(*s)) {
    q.last->next = s->head->next;
    q.last = s->last;
    q.n_paths += s->n_paths;
    q.n_points += s->n_points;
    s->head->next = nullptr;  // the paths are q's now; destroy must release the head alone
  }
  destroy(*s);
  delete s;
}

}  // namespace

ps_path_queue& next_stratum(ps_path_queue& s) {
  if (s.next_queue == nullptr) {
    ps_path_queue* added = new ps_path_queue;
    init(*added);
    added->previous_queue = &s;
    s.next_queue = added;
  }
  return *s.next_queue;
}

void stratify(ps_path_queue& q, bool report, std::ostream& console) {
  if (report)
    console << "  Stratifying ... " << show_now;
  while (!is_empty(q)) {
    ps_path* pp = nullptr;
    remove_head(q, pp);
    ps_path_queue* s = &q;
    // A path of n points goes n - 2 strata along: 3 points stop at the first and 6 at the fourth,
    // with missing strata made on the way.
    for (std::int32_t i = 0; i < pp->n_points - 2; ++i)
      s = &next_stratum(*s);
    add_after_last(*s, pp);
  }
  if (report)
    write_stratum_counts(q, console);
}

void gather(ps_path_queue& q, bool report, std::ostream& console) {
  if (report)
    report_gathering(console);
  // Asked first because the loop uses up the chain; the throw waits until the strata are released.
  const bool nothing = !chain_holds_a_path(q);
  while (q.next_queue != nullptr)
    absorb_first_stratum(q);
  if (nothing)
    throw fatal_error(std::string("Error : nothing to gather!") + nl);
  if (report)
    report_gathered(q.n_points, q.n_paths, console);
}

void report_gathering(std::ostream& console) {
  console << "  Gathering ... " << show_now;
}

void report_gathered(std::int64_t points, std::int64_t paths, std::ostream& console) {
  console << right_aligned(points, 8) << " points in " << right_aligned(paths, 8) << " paths." << nl
          << show_now;
}

}  // namespace tilefuse
