#include "queues/queue_owner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "paths/path_test_support.h"
#include "queues/strata.h"

namespace tilefuse {
namespace {

using testing::path_from_text;

// Paths of 3, 4 and 5 points, so that a stratified queue heads a chain of three strata.
void fill(ps_path_queue& queue) {
  for (const char* text : {"0 0 1 0 1 1", "0 0 1 0 1 1 0 1", "0 0 2 0 2 1 1 2 0 1"}) {
    ps_path* path = path_from_text(text);
    add_after_last(queue, path);
  }
}

enum class stop_after { nothing, fill, stratify, gather };

// A stop anywhere in a group's life, from before its queue has a list to after the strata are
// gathered, leaves no record behind. The counts see the paths and points, and every stratum
// holds a head path, so a stratum left behind shows too.
TEST(QueueOwner, ReleasesTheQueueAndAnyChainItHeadsOnAStop) {
  for (stop_after stage :
       {stop_after::nothing, stop_after::fill, stop_after::stratify, stop_after::gather}) {
    const std::size_t paths_before = ps_path::in_use();
    const std::size_t points_before = ps_point::in_use();
    try {
      ps_path_queue queue;
      queue_owner owner(queue);
      std::ostringstream console;
      if (stage != stop_after::nothing) {
        init(queue);
        fill(queue);
      }
      if (stage >= stop_after::stratify)
        stratify(queue, false, console);
      if (stage >= stop_after::gather)
        gather(queue, false, console);
      throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ps_path::in_use(), paths_before) << static_cast<int>(stage);
    EXPECT_EQ(ps_point::in_use(), points_before) << static_cast<int>(stage);
  }
}

TEST(QueueOwner, OwnedQueueReleasesItsListWithTheRecord) {
  const std::size_t paths_before = ps_path::in_use();
  const std::size_t points_before = ps_point::in_use();
  {
    owned_queue queue = new_queue();
    EXPECT_TRUE(is_empty(*queue));
    fill(*queue);
    EXPECT_EQ(queue->n_paths, 3);
  }
  EXPECT_EQ(ps_path::in_use(), paths_before);
  EXPECT_EQ(ps_point::in_use(), points_before);
}

}  // namespace
}  // namespace tilefuse
