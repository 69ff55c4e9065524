/*
 * Checks both ways the descriptor reader can finish: end of file yields the token list, a failed
 * read throws the three-line report. Neither descriptor is a regular file, so the buffer starts at
 * its fixed size.
 */
#include "tokens/tokenizer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "param/fatal.h"
#include "support/written_text.h"

namespace tilefuse {
namespace {

TEST(TokenizeFile, ReadsAPipeInBlocksAndPrintsItsProgressLine) {
  std::string text;
  for (int i = 0; i < 200000; ++i)
    text += std::to_string(i) + " 1 l\n";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A second thread has to write, since a pipe holds less than these 2 MB and a write blocks until
  // the reader drains it; closing the end gives the reader its end of file.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  std::ostringstream console;
  token_list list = tokenize_file(fds[0], console);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(console.str(), "Tokenizing postscript code ... \n");
  EXPECT_EQ(testing::written_text(list), text);
}

TEST(TokenizeFile, ReportsAFailedReadWithTheLineReadSoFar) {
  int fd = ::open("/", O_RDONLY);
  ASSERT_GE(fd, 0);
  std::ostringstream console;
  try {
    tokenize_file(fd, console);
    ADD_FAILURE() << "reading a directory succeeded";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "tilefuse: iostat error    21 has occurred.\n"
              "Current line number   :        1\n"
              "Current line contents : \n");
  }
  ::close(fd);
}

}  // namespace
}  // namespace tilefuse
