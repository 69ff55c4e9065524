// The phases of a run outside the merge engine, each timed alone on one figure: the drawing-word
// scan, the walk that builds, merges and writes every group, and the walk without the time from
// each group's queue being built to its paths being written (its merge and output). Times are
// the thread's CPU time, the least of REPEAT runs, so that other work on the machine moves them
// little.
//
// Usage: reading_phases FIGURE [REPEAT]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "driver/polygon_walk.h"
#include "setup/counted_data.h"
#include "setup/drawing_token_scan.h"
#include "setup/word_definitions.h"
#include "tokens/cleanup.h"
#include "tokens/tokenizer.h"

namespace {

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Adds up the time from each group's queue to its written paths.
struct merge_clock : tilefuse::group_watch {
  double started = 0;
  double total = 0;
  void queued(tilefuse::token_position, tilefuse::token_position,
              const tilefuse::ps_path_queue&) override {
    started = thread_seconds();
  }
  void written(const tilefuse::ps_path_queue&) override { total += thread_seconds() - started; }
};

tilefuse::token_list read_figure(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) {
    std::perror(name);
    std::exit(1);
  }
  std::ostringstream console;
  tilefuse::token_list list = tilefuse::tokenize_file(fd, console);
  close(fd);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tilefuse;
  if (argc < 2) {
    std::fprintf(stderr, "usage: reading_phases FIGURE [REPEAT]\n");
    return 2;
  }
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 5;
  double scan = 1e9;
  double walk = 1e9;
  double reading = 1e9;
  std::size_t written = 0;
  for (int r = 0; r < repeat; ++r) {
    token_list list = read_figure(argv[1]);
    output_unit unit;
    std::ostringstream console;
    purge_comments(list, unit);
    list.condense_null_tokens();
    const counted_data data(list);
    const word_definitions definitions = find_word_definitions(list, data);
    double start = thread_seconds();
    const drawing_tokens dt = drawing_token_scan(list, data, definitions, 2, false, console);
    scan = std::min(scan, thread_seconds() - start);
    start = thread_seconds();
    merge_clock clock;
    walk_token_list(list, data, dt, dt, 0, unit, console, &clock);
    const double whole = thread_seconds() - start;
    walk = std::min(walk, whole);
    reading = std::min(reading, whole - clock.total);
    written = unit.buffered().size();
  }
  std::printf("scan %.3f s  walk %.3f s  walk without merge and output %.3f s  (%zu bytes)\n", scan,
              walk, reading, written);
  return 0;
}
