// Merging and writing a figure's groups on worker threads while the walk reads on, with the
// console and the output receiving exactly the text, in exactly the order, of doing it all on
// the walk's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <semaphore>
#include <sstream>
#include <thread>
#include <vector>

#include "paths/pool.h"
#include "paths/ps_path.h"
#include "paths/ps_point.h"
#include "queues/ps_path_queue.h"
#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

struct group_watch;

// Where a group stands in the list's text: [from, to).
struct text_stretch {
  std::size_t from = 0;
  std::size_t to = 0;
};

// The records of one group: built on the walk's thread or by its worker, merged and released
// there.
using group_arena = record_arena<ps_point, ps_path>;
using group_arena_in_force = arena_in_force<ps_point, ps_path>;

// What is done with a group's queue: built when it is not yet, merged, with its lines on
// `console`, and written to `unit`; returns the polygons written. It may throw: the stop is the
// run's, raised on the walk's thread in its turn.
using group_work = std::function<std::int64_t(ps_path_queue&, output_unit&, std::ostream&)>;

// The worker threads the program merges groups on: none on a machine of one core (every group
// is then worked on the walk's thread), otherwise one for every other core, up to 12: a worker
// reads its group again and merges it, and on figures of many small groups it takes about eleven
// to keep up with the walk (fewer leave the walk waiting for them; more wait for the walk).
int merge_workers();

// Groups handed over are worked on by `workers` threads (0: each on the walk's thread at once).
// Text the walk writes while a group is pending is kept behind that group, and everything is
// passed on to `unit` and `console` in the walk's order as the groups before it are done. Memory
// stays bounded: a few groups are pending at a time, a group of many points is worked on the
// walk's thread, and the walk waits before its kept text grows past a few MB.
//
// `watch` (may be null) is told that a group is written on the walk's thread, in group order.
// The threads end with the pipeline; stop signals are held back on them, so the handler always
// runs on the walk's thread.
class group_pipeline {
 public:
  group_pipeline(output_unit& unit, std::ostream& console, group_watch* watch, int workers);
  ~group_pipeline();
  group_pipeline(const group_pipeline&) = delete;
  group_pipeline& operator=(const group_pipeline&) = delete;

  // Where the walk writes now: behind the last pending group, or straight through.
  output_unit& unit() { return pending_.empty() ? unit_ : pending_.back()->after_output; }
  std::ostream& console() { return pending_.empty() ? console_ : pending_.back()->after_console; }

  // The arena to build the next group's records in, with nothing in use.
  group_arena& arena();

  // The threads the groups are worked on, besides the walk's.
  int workers() const { return workers_; }

  // The list whose text the pending groups read again: their text is held while they are.
  void read_again_from(token_list& list) { list_ = &list; }

  // Takes over `queue`, empty or with records from arena(), to be worked on by `work` in its
  // turn: on a worker or, with none or for a large queue, here once every group before it is
  // written out. `text` is the group's text in the list; when the work reads it, `reads_text`.
  // The queue is left without a list (or released, after a stop). With `alone`, the group is
  // worked on here whatever its queue: a work that writes much from little.
  void hand_over(ps_path_queue& queue, text_stretch text, bool reads_text, group_work work,
                 bool alone = false);

  // The walk is about to write about `bytes` of text: when they would be kept past the limit
  // behind pending groups, those are waited for and written out first.
  void make_room(std::size_t bytes);

  // Waits for every pending group and writes it out; rethrows the stop of the first group that
  // stopped, after the text before that stop. After a stop it does nothing.
  void finish();

  // The paths written so far for the groups handed over.
  std::int64_t paths_written() const { return paths_written_; }

 private:
  // A pending group: filled by its worker, then, on the walk's thread, followed by the walk's
  // text up to the next group.
  struct slot {
    slot() = default;
    slot(const slot&) = delete;
    slot& operator=(const slot&) = delete;
    ~slot();  // releases what the group still holds, in its arena

    ps_path_queue queue;
    std::unique_ptr<group_arena> arena;
    group_work work;
    std::size_t bytes = 0;
    std::size_t text_read_from = SIZE_MAX;
    output_unit output;
    std::ostringstream console;
    std::exception_ptr stop;
    std::int64_t paths = 0;
    bool done = false;  // under mutex_
    output_unit after_output;
    std::ostringstream after_console;
  };

  void work_alone(ps_path_queue& queue, const group_work& work);
  void work_on(slot& s);
  void serve();
  std::size_t workers_wanted(std::size_t left_waiting) const;
  std::size_t send_wakes(std::size_t wanted);
  void wait_for_front();
  void write_out_done();
  void write_out(slot& s);
  void add_worker();
  void stop_workers() noexcept;
  void hold_text() noexcept;

  output_unit& unit_;
  std::ostream& console_;
  group_watch* watch_;
  int workers_;
  std::int64_t paths_written_ = 0;
  bool stopped_ = false;

  std::unique_ptr<group_arena> building_;
  std::vector<std::unique_ptr<group_arena>> spare_arenas_;
  std::deque<std::unique_ptr<slot>> pending_;  // in group order; walk's thread only
  std::size_t pending_bytes_ = 0;
  token_list* list_ = nullptr;

  std::mutex mutex_;
  // A worker sleeps on this semaphore, where a wake finds it without the walk waiting on anything:
  // a condition variable's signal may wait for earlier waiters to leave it.
  std::counting_semaphore<> work_ready_{0};
  std::condition_variable work_done_;
  std::deque<slot*> waiting_;  // pending and not yet begun; under mutex_
  bool stopping_ = false;      // under mutex_
  std::size_t asleep_ = 0;     // workers waiting for a wake; under mutex_
  std::size_t wakes_ = 0;      // wakes sent and not yet taken; under mutex_
  std::vector<std::thread> threads_;
};

}  // namespace tilefuse
