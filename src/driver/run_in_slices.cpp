#include "driver/run_in_slices.h"

#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "driver/stop_signals.h"

namespace tilefuse {

std::vector<run_mark> slice_starts(std::span<const run_mark> marks, std::size_t from,
                                   std::size_t to, unsigned slices) {
  std::vector<run_mark> starts;
  if (slices < 2 || to <= from)
    return starts;
  const std::size_t share = (to - from) / slices;
  std::size_t next = from + share;
  for (const run_mark& mark : marks) {
    if (starts.size() + 1 == slices)
      break;
    if (mark.at.offset >= next) {
      starts.push_back(mark);
      next = mark.at.offset + share;
    }
  }
  return starts;
}

namespace {

// A slice after the first: read on a thread of its own, into its own arena.
struct slice_work {
  token_position from;
  std::span<const std::size_t> ends;
  group_arena arena;
  ps_path_queue queue;
  std::optional<group_queue_builder> group;
  std::exception_ptr stop;
  path_sink* sink = nullptr;
};

void build_later_slice(const token_list& list, slice_work& s) noexcept {
  group_arena_in_force in_force(s.arena);
  try {
    run_queue_builder run(list, s.from, s.queue, run_queue_builder::later_slice{}, s.sink);
    run.read_again(s.from, s.ends);
    s.group.emplace(*run.group());
    // Until every slice is done and adopted, the last chunks of each slice would stay resident.
    s.arena.give_back_unused();
  } catch (...) {
    s.stop = std::current_exception();
  }
}

// The threads end with it, on every way out.
class slice_threads {
 public:
  slice_threads() = default;
  slice_threads(const slice_threads&) = delete;
  slice_threads& operator=(const slice_threads&) = delete;
  ~slice_threads() { join(); }

  // Reads the slices on threads, as many as can be had from the first on; gives their number.
  std::size_t start(const token_list& list, std::span<slice_work> slices) {
    const stop_signals_held held;  // the threads begin with the signals held back
    try {
      threads_.reserve(slices.size());
      for (slice_work& s : slices)
        threads_.emplace_back(build_later_slice, std::cref(list), std::ref(s));
    } catch (const std::exception&) {
      // a slice without a thread is read on the caller's
    }
    return threads_.size();
  }

  void join() noexcept {
    for (std::thread& t : threads_)
      t.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

// Releases the lists of the slices whose arenas the one in force has taken over.
struct slice_lists_owner {
  std::span<slice_work> slices;
  std::size_t adopted = 0;
  ~slice_lists_owner() {
    for (std::size_t k = 0; k < adopted; ++k)
      destroy(slices[k].queue);
  }
};

}  // namespace

group_queue_builder build_run_in_slices(const token_list& list, token_position first,
                                        std::span<const std::size_t> ends,
                                        std::span<const run_mark> starts, ps_path_queue& queue,
                                        group_arena& arena, std::span<path_sink* const> sinks) {
  const std::size_t n = starts.size();
  const std::unique_ptr<slice_work[]> later(new slice_work[n]);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t end = k + 1 < n ? starts[k + 1].polygons : ends.size();
    later[k].from = starts[k].at;
    later[k].ends = ends.subspan(starts[k].polygons, end - starts[k].polygons);
    if (!sinks.empty())
      later[k].sink = sinks[k + 1];
  }
  const std::span<slice_work> slices(later.get(), n);
  std::optional<group_queue_builder> group;
  std::exception_ptr stop;
  {
    slice_threads threads;
    const std::size_t on_threads = threads.start(list, slices);
    try {
      run_queue_builder run(list, first, queue, sinks.empty() ? nullptr : sinks[0]);
      run.read_again(first, ends.first(n > 0 ? starts[0].polygons : ends.size()));
      group.emplace(*run.group());
    } catch (...) {
      stop = std::current_exception();
    }
    for (std::size_t k = on_threads; k < n; ++k)
      build_later_slice(list, later[k]);
    threads.join();
  }
  slice_lists_owner owner{slices};
  for (; owner.adopted < n; ++owner.adopted)
    arena.adopt(slices[owner.adopted].arena);
  for (slice_work& s : slices) {
    if (!stop)
      stop = s.stop;
  }
  if (stop)
    std::rethrow_exception(stop);
  for (slice_work& s : slices)
    group->append(*s.group);
  return *group;
}

}  // namespace tilefuse
