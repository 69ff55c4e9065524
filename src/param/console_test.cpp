/*
 * Streams text through show_now into a buffer that counts flushes, once unmarked and once marked
 * as a terminal, then checks that marking one stream leaves another unmarked.
 */
#include "param/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tilefuse {
namespace {

// A string buffer that counts how often it is flushed.
struct counting_buffer : std::stringbuf {
  int flushes = 0;
  // The stream's flush() reaches the buffer through pubsync(), which calls this override.
  int sync() override {
    ++flushes;
    return std::stringbuf::sync();
  }
};

TEST(Console, ShowNowFlushesATerminalOnlyAndKeepsEveryByte) {
  for (const bool terminal : {false, true}) {
    counting_buffer buffer;
    std::ostream console(&buffer);
    // An iword slot starts at 0, so a new stream counts as no terminal until marked.
    if (terminal)
      mark_as_terminal(console);
    console << "  Stratifying ... " << show_now << "[ 1 ]\n" << show_now;
    EXPECT_EQ(buffer.flushes, terminal ? 2 : 0) << terminal;
    EXPECT_EQ(buffer.str(), "  Stratifying ... [ 1 ]\n") << terminal;
  }
}

TEST(Console, TheMarkBelongsToOneStream) {
  std::ostringstream marked;
  std::ostringstream other;
  mark_as_terminal(marked);
  EXPECT_TRUE(is_terminal(marked));
  EXPECT_FALSE(is_terminal(other));
}

}  // namespace
}  // namespace tilefuse
