#include "driver/group_pipeline.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

#include "driver/polygon_walk.h"
#include "driver/stop_signals.h"
#include "param/console.h"
#include "queues/queue_owner.h"

namespace tilefuse {
namespace {

// A group of this many points is worked on the walk's thread: its merge takes long enough for
// the console's progress to be wanted as it comes, and its records and written text are not
// held twice over.
constexpr std::int64_t large_group_points = std::int64_t{1} << 17;
// Pending groups at most: two for each worker, so that none waits while the walk reads (one each
// leaves the workers waiting). With three the walk waits for the group in front less often, but
// the run is no faster, and the groups held add a tenth to the peak memory of a 25 MB figure.
constexpr std::size_t pending_per_worker = 2;
// Text of the pending groups at most (their records are held until they are done).
constexpr std::size_t pending_bytes_limit = std::size_t{16} << 20;
// The walk's text kept behind pending groups at most.
constexpr std::size_t kept_text_limit = std::size_t{4} << 20;
// Groups left waiting for a busy worker to come back for them rather than waking a worker (as
// many at most as there are busy workers). Every wake costs the walk: the woken worker often
// takes the walk's own core for a while. A busy worker ends its group soon and takes the next
// without a wake.
constexpr std::size_t left_for_busy_workers = 4;

// A worker is woken while the walk runs, and on a busy machine often onto the walk's core: as a
// batch thread it waits for its turn there instead of taking the core from the walk, which the
// whole run waits for. Where the system refuses, the worker runs as it is.
void yield_to_the_walk_when_woken() noexcept {
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

// Empties `queue` into a new record, which takes over its list.
ps_path_queue take_list(ps_path_queue& queue) {
  const ps_path_queue taken = queue;
  queue = ps_path_queue{};
  return taken;
}

}  // namespace

int merge_workers() {
#ifdef TILEFUSE_MERGE_WORKERS
  return TILEFUSE_MERGE_WORKERS;
#else
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : static_cast<int>(std::min(cores - 1, 12u));
#endif
}

group_pipeline::slot::~slot() {
  if (queue.head != nullptr || queue.next_queue != nullptr) {
    group_arena_in_force in_force(*arena);
    queue_owner owner(queue);
  }
}

group_pipeline::group_pipeline(output_unit& unit, std::ostream& console, group_watch* watch,
                               int workers)
    : unit_(unit), console_(console), watch_(watch), workers_(std::max(workers, 0)) {}

group_pipeline::~group_pipeline() {
  stop_workers();
  if (list_ != nullptr)
    list_->hold_text_from(SIZE_MAX);
}

// The workers leave the groups not yet begun; the ones they are on are finished first.
void group_pipeline::stop_workers() noexcept {
  std::size_t asleep = 0;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    asleep = asleep_ - wakes_;
  }
  if (asleep > 0)
    work_ready_.release(static_cast<std::ptrdiff_t>(asleep));
  for (std::thread& t : threads_)
    t.join();
  threads_.clear();
}

group_arena& group_pipeline::arena() {
  if (!building_) {
    if (spare_arenas_.empty()) {
      building_ = std::make_unique<group_arena>();
    } else {
      building_ = std::move(spare_arenas_.back());
      spare_arenas_.pop_back();
    }
  }
  return *building_;
}

void group_pipeline::hand_over(ps_path_queue& queue, text_stretch text, bool reads_text,
                               group_work work, bool alone) {
  if (workers_ == 0 || alone || queue.n_points >= large_group_points) {
    work_alone(queue, work);
    return;
  }
  std::unique_ptr<slot> s;
  {
    group_arena_in_force in_force(arena());
    queue_owner owner(queue);  // until the slot holds the list
    s = std::make_unique<slot>();
    s->queue = take_list(queue);
  }
  s->arena = std::move(building_);
  s->work = std::move(work);
  s->bytes = text.to - text.from;
  if (reads_text)
    s->text_read_from = text.from;
  slot* begun = s.get();
  pending_.push_back(std::move(s));
  pending_bytes_ += begun->bytes;
  std::size_t wanted = 0;
  try {
    std::lock_guard lock(mutex_);
    waiting_.push_back(begun);
    wanted = workers_wanted(left_for_busy_workers);
  } catch (...) {
    pending_bytes_ -= begun->bytes;
    pending_.pop_back();
    throw;
  }
  hold_text();
  // Workers begin as the groups need them, so a file of a few groups starts few threads.
  if (send_wakes(wanted) < wanted && threads_.size() < static_cast<std::size_t>(workers_))
    add_worker();
  write_out_done();
  while (!pending_.empty() && (pending_.size() > pending_per_worker * workers_ ||
                               pending_bytes_ > pending_bytes_limit)) {
    wait_for_front();
    write_out_done();
  }
}

// Without a thread to spare, the workers there are go on alone; without any, the group is worked
// on here and every later one too.
void group_pipeline::add_worker() {
  try {
    const stop_signals_held held;  // the worker begins with the signals held back
    threads_.emplace_back([this] { serve(); });
  } catch (const std::system_error&) {
    if (!threads_.empty())
      return;
    workers_ = 0;
    slot* alone = nullptr;
    {
      std::lock_guard lock(mutex_);
      alone = waiting_.front();
      waiting_.clear();
    }
    work_on(*alone);
    std::lock_guard lock(mutex_);
    alone->done = true;
  }
}

// Every group before this one is written out first, and this one then writes straight through.
void group_pipeline::work_alone(ps_path_queue& queue, const group_work& work) {
  group_arena_in_force in_force(arena());
  queue_owner owner(queue);
  finish();
  paths_written_ += work(queue, unit_, console_);
  if (watch_)
    watch_->written(queue);
}

void group_pipeline::make_room(std::size_t bytes) {
  if (pending_.empty())
    return;
  const slot& last = *pending_.back();
  if (last.after_output.buffered().size() + bytes > kept_text_limit)
    finish();
}

void group_pipeline::finish() {
  while (!pending_.empty() && !stopped_) {
    wait_for_front();
    write_out_done();
  }
}

// The groups waiting beyond those a wake already sent, or `left_waiting` busy workers, will take;
// under mutex_.
std::size_t group_pipeline::workers_wanted(std::size_t left_waiting) const {
  const std::size_t busy = threads_.size() - asleep_;
  const std::size_t taken = wakes_ + std::min(left_waiting, busy);
  return waiting_.size() > taken ? waiting_.size() - taken : 0;
}

// Wakes up to `wanted` sleeping workers; gives the number woken.
std::size_t group_pipeline::send_wakes(std::size_t wanted) {
  std::size_t woken = 0;
  if (wanted > 0) {
    std::lock_guard lock(mutex_);
    woken = std::min(wanted, asleep_ - wakes_);
    wakes_ += woken;
  }
  if (woken > 0)
    work_ready_.release(static_cast<std::ptrdiff_t>(woken));
  return woken;
}

// A worker goes from one group to the next as long as groups wait, and sleeps until it is woken
// only once none does.
void group_pipeline::serve() {
  yield_to_the_walk_when_woken();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (waiting_.empty()) {
      ++asleep_;
      lock.unlock();
      work_ready_.acquire();
      lock.lock();
      --asleep_;
      if (wakes_ > 0)
        --wakes_;
      continue;
    }
    slot* s = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    work_on(*s);
    lock.lock();
    s->done = true;
    lock.unlock();
    work_done_.notify_all();
    lock.lock();
  }
}

// Without a watch the records go back as soon as the paths are written; a watch is shown them
// on the walk's thread.
void group_pipeline::work_on(slot& s) {
  group_arena_in_force in_force(*s.arena);
  try {
    s.paths = s.work(s.queue, s.output, s.console);
    if (watch_ == nullptr) {
      queue_owner owner(s.queue);
    }
  } catch (...) {
    s.stop = std::current_exception();
    queue_owner owner(s.queue);
  }
}

// Every waiting group is given a worker first, a new one where none sleeps: the walk waits now,
// and a wake costs it nothing.
void group_pipeline::wait_for_front() {
  std::size_t wanted = 0;
  {
    std::lock_guard lock(mutex_);
    if (pending_.front()->done)
      return;
    wanted = workers_wanted(0);
  }
  if (send_wakes(wanted) < wanted && threads_.size() < static_cast<std::size_t>(workers_))
    add_worker();
  std::unique_lock lock(mutex_);
  work_done_.wait(lock, [this] { return pending_.front()->done; });
}

void group_pipeline::write_out_done() {
  while (!pending_.empty() && !stopped_) {
    {
      std::lock_guard lock(mutex_);
      if (!pending_.front()->done)
        return;
    }
    slot& s = *pending_.front();
    try {
      write_out(s);
    } catch (...) {
      stopped_ = true;
      throw;
    }
    pending_bytes_ -= s.bytes;
    std::unique_ptr<group_arena> arena = std::move(s.arena);
    pending_.pop_front();
    hold_text();
    spare_arenas_.push_back(std::move(arena));
  }
}

// The first pending group that reads its text again holds it, and all that follows.
void group_pipeline::hold_text() noexcept {
  if (list_ == nullptr)
    return;
  std::size_t from = SIZE_MAX;
  for (const std::unique_ptr<slot>& s : pending_) {
    if (s->text_read_from != SIZE_MAX) {
      from = s->text_read_from;
      break;
    }
  }
  list_->hold_text_from(from);
}

// The group's console text comes first, and its stop right after it: the walk's text after the
// group was never written by a run that stopped there.
void group_pipeline::write_out(slot& s) {
  console_ << s.console.view();
  if (s.stop)
    std::rethrow_exception(s.stop);
  unit_.put(s.output.buffered());
  paths_written_ += s.paths;
  if (watch_) {
    watch_->written(s.queue);
    group_arena_in_force in_force(*s.arena);
    queue_owner owner(s.queue);
  }
  unit_.put(s.after_output.buffered());
  console_ << s.after_console.view() << show_now;
}

}  // namespace tilefuse
