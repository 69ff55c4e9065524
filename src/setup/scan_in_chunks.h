// The drawing-word scan with the walks ahead of it made on other threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "setup/scan_chain.h"

namespace tilefuse {

// The first line from `at` on, before `limit`, that begins where a walk over the list can start:
// one that holds a token outside counted data; npos when there is none.
std::size_t line_to_start_at(std::string_view text, const counted_data& data, std::size_t at,
                             std::size_t limit);

// The line ends ("\n") in [from, to).
std::int64_t line_ends_in(std::string_view text, std::size_t from, std::size_t to);

struct scan_threads {
  unsigned threads = 1;         // the calling thread included
  std::size_t chunk_bytes = 0;  // of the text each other thread walks at a time
  std::size_t least_bytes = 0;  // a shorter text is scanned by the calling thread alone
};

// A thread for each core, up to 8, on texts of some megabytes; one thread on one or two cores.
scan_threads default_scan_threads();

// Makes the same walks as scan_alone from `s` and has the tallies take them in the same order,
// on the calling thread. Other threads each walk a chunk of the text ahead, from a line that
// begins in it, and note the runs they find; where the calling thread reaches a start that a
// chunk's walks reached, the walks from there on are the same, and it takes the noted runs in
// place of walking.
void scan_in_chunks(const scan_chain& chain, scan_state& s, scan_tallies& tallies,
                    const scan_threads& threads);

}  // namespace tilefuse
