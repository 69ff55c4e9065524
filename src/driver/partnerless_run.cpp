#include "driver/partnerless_run.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "driver/group_pipeline.h"
#include "driver/stop_signals.h"
#include "engine/v3_engine.h"
#include "paths/path_output.h"
#include "queues/queue_owner.h"
#include "queues/strata.h"
#include "setup/chunks_ahead.h"

namespace tilefuse {
namespace {

// Edges of each slice looked up as they come: a run of neighbours repeats an edge within its
// first few polygons.
constexpr std::size_t first_look = 4096;

// Polygons of a chunk of a reading (see write_pass).
constexpr std::size_t chunk_polygons = 2048;

// Runs of at most this many point counts are read once for each count; others path by path.
constexpr std::size_t passes_at_most = 3;

// The rebuilt run's text is given back behind it in steps of this much.
constexpr std::size_t give_back_bytes = std::size_t{256} << 10;

// The polygons kept, in order of their point count and, within a count, of the file.
std::vector<std::uint32_t> writing_order(const std::vector<std::int32_t>& counts) {
  std::int32_t largest = 0;
  for (const std::int32_t c : counts)
    largest = std::max(largest, c);
  std::vector<std::size_t> starts(static_cast<std::size_t>(largest) + 2, 0);
  for (const std::int32_t c : counts) {
    if (c > 0)
      ++starts[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t k = 1; k < starts.size(); ++k)
    starts[k] += starts[k - 1];
  std::vector<std::uint32_t> order(starts.back());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] > 0)
      order[starts[static_cast<std::size_t>(counts[i])]++] = static_cast<std::uint32_t>(i);
  }
  return order;
}

// Releases the path it holds, on every way out.
struct path_holder {
  explicit path_holder(ps_path* held) : path(held) {}
  path_holder(const path_holder&) = delete;
  path_holder& operator=(const path_holder&) = delete;
  ~path_holder() {
    if (path != nullptr) {
      destroy(*path);
      delete path;
    }
  }
  ps_path* path;
};

// Writes the paths of one point count as they come and releases every path.
class path_writer : public path_sink {
 public:
  path_writer(std::int32_t count, const drawing_tokens& dt, output_unit& unit)
      : count_(count), dt_(dt), unit_(unit) {}
  void take(ps_path* path, std::size_t) override {
    const path_holder held(path);
    if (path->n_points == count_)
      output(*path, dt_, unit_);
  }

 private:
  std::int32_t count_;
  const drawing_tokens& dt_;
  output_unit& unit_;
};

}  // namespace

edge_survey::edge_survey(std::vector<std::int32_t>& counts, std::size_t first_polygon,
                         std::atomic<bool>& repeated)
    : counts_(counts),
      first_polygon_(first_polygon),
      repeated_(repeated),
      first_look_(first_look) {}

void edge_survey::make_room(std::size_t bytes) {
  try {
    fingerprints_.reserve(bytes / 4 + 16);
  } catch (const std::bad_alloc&) {
    // grows as it goes
  }
}

void edge_survey::take(ps_path* path, std::size_t polygon) {
  const std::int32_t n = path->n_points;
  bool repeat = false;
  for_each_fingerprint(*path, [&](std::uint64_t f) {
    fingerprints_.push_back(f);
    if (first_look_.size() < first_look && !first_look_.insert(f))
      repeat = true;
  });
  destroy(*path);
  delete path;
  counts_[first_polygon_ + polygon] = n;
  if (repeat)
    repeated_.store(true, std::memory_order_relaxed);
  if (repeated_.load(std::memory_order_relaxed))
    throw survey_stopped{};
}

// Runs `work(k)` for every k below `n`, on threads where they can be had, here otherwise. Every
// thread is joined before the first stop of any work (out of memory) is raised here.
template <typename Work>
void on_threads(std::size_t n, Work work) {
  std::vector<std::exception_ptr> stops(n);
  const auto guarded = [&](std::size_t k) noexcept {
    try {
      work(k);
    } catch (...) {
      stops[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  try {
    const stop_signals_held held;  // the threads begin with the signals held back
    threads.reserve(n);
    for (std::size_t k = 1; k < n; ++k)
      threads.emplace_back(guarded, k);
  } catch (const std::exception&) {
    // the rest is done here
  }
  guarded(0);
  for (std::size_t k = threads.size() + 1; k < n; ++k)
    guarded(k);
  for (std::thread& t : threads)
    t.join();
  for (const std::exception_ptr& stop : stops) {
    if (stop)
      std::rethrow_exception(stop);
  }
}

// Each survey's list is sorted on a thread of its own; then the values are cut into ranges by
// their top bits, and each range of every list is merged with the others' on a thread.
bool surveys_share_an_edge(std::span<edge_survey> surveys) {
  on_threads(surveys.size(), [&](std::size_t k) {
    std::sort(surveys[k].fingerprints().begin(), surveys[k].fingerprints().end());
  });
  constexpr std::size_t ranges = 16;
  std::atomic<bool> shared{false};
  on_threads(ranges, [&](std::size_t r) {
    const std::uint64_t low = std::uint64_t{r} << 60;
    std::vector<std::span<const std::uint64_t>> parts;
    for (edge_survey& s : surveys) {
      const std::vector<std::uint64_t>& f = s.fingerprints();
      const auto from = std::lower_bound(f.begin(), f.end(), low);
      const auto to = r + 1 == ranges
                          ? f.end()
                          : std::lower_bound(from, f.end(), low + (std::uint64_t{1} << 60));
      parts.emplace_back(from, to);
    }
    if (sorted_lists_share_a_value(parts))
      shared.store(true, std::memory_order_relaxed);
  });
  return shared.load();
}

std::int64_t partnerless_run::write(output_unit& unit, std::ostream& console) const {
  std::vector<std::int32_t> kept_counts;
  std::int64_t paths = 0;
  std::int64_t points = 0;
  std::size_t paths_worked = 0;
  const std::int32_t worked = last_worked_stratum(m);
  for (const std::int32_t c : counts) {
    if (c == 0)
      continue;
    ++paths;
    points += c;
    paths_worked += c <= worked ? 1 : 0;
    if (std::find(kept_counts.begin(), kept_counts.end(), c) == kept_counts.end() &&
        kept_counts.size() <= passes_at_most)
      kept_counts.push_back(c);
  }
  if (paths >= 2) {
    write_passes_without_partners(paths_worked, console);
    report_gathering(console);
    report_gathered(points, paths, console);
  }
  unit.put(' ');
  if (kept_counts.size() <= passes_at_most)
    write_in_passes(kept_counts, unit);
  else
    write_path_by_path(unit);
  return paths;
}

// One reading of the whole run for each point count, ascending, which writes the paths of that
// count: the reading of runs, which is faster than building a polygon's path alone. Each reading
// goes in chunks of polygons, which threads write ahead into buffers of their own; the buffers
// are put out in order, at most a window of them held at a time.
void partnerless_run::write_in_passes(std::vector<std::int32_t> kept_counts,
                                      output_unit& unit) const {
  std::sort(kept_counts.begin(), kept_counts.end());
  for (const std::int32_t c : kept_counts)
    write_pass(c, unit);
}

void partnerless_run::write_pass(std::int32_t count, output_unit& unit) const {
  const std::size_t n = (ends.size() + chunk_polygons - 1) / chunk_polygons;
  struct chunk_output {
    std::unique_ptr<output_unit> text;
    std::exception_ptr stop;
  };
  std::vector<chunk_output> outputs(n);
  const auto write_chunk = [&](std::size_t k) noexcept {
    try {
      outputs[k].text = std::make_unique<output_unit>();
      write_chunk_of(count, k, *outputs[k].text);
    } catch (...) {
      outputs[k].stop = std::current_exception();
    }
  };
  chunks_ahead ahead(2 * std::max(threads, 1u), write_chunk);
  if (threads > 1 && n > 1) {
    const stop_signals_held held;  // the threads begin with the signals held back
    ahead.start(n, threads - 1);
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (k == 0 || !ahead.has_threads() || !ahead.wait_for(k))
      write_chunk(k);
    if (outputs[k].stop)
      std::rethrow_exception(outputs[k].stop);
    unit.put(outputs[k].text->buffered());
    outputs[k].text.reset();
    if (k > 0)
      ahead.release(k);
  }
}

// The paths of `count` points of chunk k, written into `text`, in records of its own.
void partnerless_run::write_chunk_of(std::int32_t count, std::size_t k, output_unit& text) const {
  const std::size_t a = k * chunk_polygons;
  const std::size_t b = std::min(ends.size(), a + chunk_polygons);
  group_arena arena;
  const group_arena_in_force in_force(arena);
  path_writer writer(count, out_dt, text);
  ps_path_queue none;
  const queue_owner owner(none);
  const std::span<const std::size_t> chunk_ends(ends.data() + a, b - a);
  if (a == 0) {
    run_queue_builder run(list, first, none, &writer);
    run.read_again(first, chunk_ends);
  } else {
    const token_position from{ends[a - 1], 0};
    run_queue_builder run(list, from, none, run_queue_builder::later_slice{}, &writer);
    run.read_again(from, chunk_ends);
  }
  list.give_back_range(a == 0 ? first.offset : ends[a - 1], ends[b - 1]);
}

// Each polygon's path alone, in writing order: for runs of many point counts.
void partnerless_run::write_path_by_path(output_unit& unit) const {
  std::size_t given_back_to = first.offset;
  std::size_t last = 0;
  for (const std::uint32_t i : writing_order(counts)) {
    const token_position from = i == 0 ? first : token_position{ends[i - 1], 0};
    if (i < last)
      given_back_to = first.offset;  // the next point count reads the run from its start again
    last = i;
    if (from.offset - given_back_to >= give_back_bytes) {
      list.give_back_range(given_back_to, from.offset);
      given_back_to = from.offset;
    }
    path_holder read{new ps_path};
    tokens_to_ps_path(list, from, token_position{ends[i], 0}, *read.path);
    // Only a file changed since the survey reads otherwise; the run then stops at its end.
    read.path = cleaned_or_released(read.path);
    if (read.path != nullptr)
      output(*read.path, out_dt, unit);
  }
}

}  // namespace tilefuse
