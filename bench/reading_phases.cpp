// The phases of a run outside the merge engine, each timed alone on one figure: the drawing-word
// scan, and the walk that builds, merges and writes every group (the merge included, so that a
// change to the reading shows as a change of the walk's time beside the same merge). Times are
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
    walk_token_list(list, data, dt, dt, 0, unit, console);
    walk = std::min(walk, thread_seconds() - start);
    written = unit.buffered().size();
  }
  std::printf("scan %.3f s  walk %.3f s  (%zu bytes written)\n", scan, walk, written);
  return 0;
}
