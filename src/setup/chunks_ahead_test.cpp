#include "setup/chunks_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace tilefuse {
namespace {

// Each chunk past the first is read once, by a thread or by the user, and no thread reads a chunk
// more than the window beyond the last one the user released.
TEST(ChunksAhead, ReadsEachChunkOnceWithinTheWindow) {
  for (const bool waits_for_every_chunk : {false, true}) {
    SCOPED_TRACE(waits_for_every_chunk);
    constexpr std::size_t chunks = 200;
    constexpr std::size_t window = 3;
    std::vector<std::atomic<int>> reads(chunks);
    std::atomic<std::size_t> used{1};
    std::atomic<bool> beyond_window{false};
    chunks_ahead ahead(
        window,
        [&](std::size_t k) {
          if (k >= used.load() + window)
            beyond_window = true;
          ++reads[k];
        },
        waits_for_every_chunk);
    ahead.start(chunks, 4);
    ASSERT_TRUE(ahead.has_threads());
    std::size_t left_to_the_user = 0;
    for (std::size_t k = 1; k < chunks; ++k) {
      if (ahead.wait_for(k)) {
        EXPECT_EQ(reads[k].load(), 1) << k;
      } else {
        EXPECT_EQ(reads[k].load(), 0) << k;
        ++reads[k];
        ++left_to_the_user;
      }
      used = k + 1;
      ahead.release(k);
    }
    for (std::size_t k = 1; k < chunks; ++k)
      EXPECT_EQ(reads[k].load(), 1) << k;
    EXPECT_EQ(reads[0].load(), 0);
    EXPECT_FALSE(beyond_window.load());
    if (waits_for_every_chunk) {
      EXPECT_EQ(left_to_the_user, 0u);
    }
  }
}

// A read in progress learns that its chunk is no longer needed once the user has moved beyond it
// or the threads stop.
TEST(ChunksAhead, TellsAReadItsChunkIsNoLongerNeeded) {
  std::atomic<bool> started{false};
  std::atomic<bool> stopped_early{false};
  {
    chunks_ahead* self = nullptr;
    chunks_ahead ahead(1, [&](std::size_t k) {
      started = true;
      while (self->needed(k)) {
      }
      stopped_early = true;
    });
    self = &ahead;
    ahead.start(2, 1);
    ASSERT_TRUE(ahead.has_threads());
    while (!started) {
    }
  }
  EXPECT_TRUE(stopped_early.load());
}

}  // namespace
}  // namespace tilefuse
