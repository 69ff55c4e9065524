/*
 * Runs output_unit against real descriptors: a full device for the error text, a temporary file
 * for content and order, and a null device for counting stretches.
 */
#include "tokens/output_unit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "param/fatal.h"

namespace tilefuse {
namespace {

TEST(OutputUnit, AFailedWriteIsAFatalStopThatSaysNoRepairedFileWasWritten) {
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  output_unit unit(fd, "fig_r.eps");
  // Six bytes stay in the buffer, so the device's refusal shows up only at the flush.
  unit.put("0 0 m\n");
  try {
    unit.flush();
    ADD_FAILURE() << "writing to a full device succeeded";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "tilefuse: fatal error --- cannot write 'fig_r.eps': No space left on device; no "
              "repaired file was written.\n");
  }
  ::close(fd);
}

TEST(OutputUnit, WritesLargeOutputInBlocksAndKeepsItsOrder) {
  char name[] = "/tmp/tilefuse_output_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    output_unit unit(fd, name);
    for (int i = 0; i < 300000; ++i) {
      std::string line = std::to_string(i) + " 1 l\n";
      unit.put(line);
      expected += line;
      if (i == 1000 || i == 200000) {  // texts longer than a block go out in their place
        const std::string data(3 << 20, static_cast<char>('a' + i % 26));
        unit.put(data);
        expected += data;
      }
    }
    unit.put_repeated(' ', 3);
    unit.put('x');
    expected += "   x";
    unit.flush();
  }
  ::lseek(fd, 0, SEEK_SET);
  // One byte longer than expected, so that a file with extra bytes gives a larger count.
  std::string written(expected.size() + 1, '\0');
  ssize_t got = ::read(fd, written.data(), written.size());
  ::close(fd);
  ::unlink(name);
  ASSERT_EQ(got, static_cast<ssize_t>(expected.size()));
  written.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(written, expected);
}

TEST(OutputUnit, TellsOfEachStretchWrittenToTheDescriptor) {
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  int stretches = 0;
  {
    output_unit unit(fd, "fig_r.eps", [&stretches] { ++stretches; });
    const std::string line(1000, 'x');
    for (std::size_t written = 0; written < 3 * output_unit::stretch_size; written += line.size())
      unit.put(line);                                               // through the block
    unit.put(std::string(output_unit::stretch_size / 2 + 1, 'y'));  // straight to the file
    unit.flush();
    // The 25166 lines come to 25166000 bytes, just past three stretches (25165824), but the last
    // 14 lines still wait in the block when the loop ends. The long text pushes them out, which
    // makes the third call, and then adds 4194305 bytes, ending short of the fourth multiple at
    // 33554432.
    EXPECT_EQ(stretches, 3);
  }
  ::close(fd);
}

}  // namespace
}  // namespace tilefuse
