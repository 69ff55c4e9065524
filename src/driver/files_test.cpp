#include "driver/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "param/fatal.h"
#include "support/program_test_support.h"
#include "support/written_text.h"

namespace tilefuse {
namespace {

using testing::read_bytes;
using testing::scratch_folder;
using testing::write_bytes;

// Some 10 MB of polygons, so that the mapping is given back in several steps.
std::string long_text() {
  std::string text;
  for (int i = 0; text.size() < 10'000'000; ++i)
    text += std::to_string(i % 1000) + " 0 m 1 " + std::to_string(i % 7) + " l 1 1 l h f\n";
  return text;
}

bool is_mapped(const std::string& name) {
  return read_bytes("/proc/self/maps").find(name) != std::string::npos;
}

// The fatal message of `check`, or "" when it passes.
std::string fatal_message(const std::function<void()>& check) {
  try {
    check();
  } catch (const fatal_error& stop) {
    return stop.what();
  }
  return "";
}

// Reads every character, as the walks do, and gives the memory behind back on the way.
std::string read_through(const token_list& list) {
  std::string copy;
  for (std::size_t at = 0; at < list.text().size(); at += 4096) {
    copy.append(list.text().substr(at, 4096));
    list.passed(at);
  }
  return copy;
}

TEST(InputFile, MapsARegularFileAndReadsAFifoOrAnEmptyFileInWhole) {
  scratch_folder folder;
  const std::string fig = (folder.path() / "fig.eps").string();
  const std::string empty = (folder.path() / "empty.eps").string();
  const std::string fifo = (folder.path() / "fifo.eps").string();
  const std::string text = "0 0 m 1 0 l 1 1 l h f\n";
  write_bytes(fig, text);
  write_bytes(empty, "");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { write_bytes(fifo, text); });
  struct read_case {
    std::string name, text;
    bool mapped;
  };
  for (const read_case& c :
       {read_case{fig, text, true}, read_case{empty, "", false}, read_case{fifo, text, false}}) {
    SCOPED_TRACE(c.name);
    input_file input(c.name);
    std::ostringstream console;
    const token_list list = input.tokens(console);
    EXPECT_EQ(console.str(), "Tokenizing postscript code ... \n");
    EXPECT_EQ(list.text(), c.text);
    EXPECT_EQ(is_mapped(c.name), c.mapped);
    EXPECT_EQ(fatal_message([&] { input.check_unchanged(); }), "");
  }
  writer.join();
  EXPECT_EQ(fatal_message([&] { input_file input(folder.path().string()); }),
            "tilefuse: fatal error --- cannot open '" + folder.path().string() +
                "' for reading: Is a directory\n");
}

// Another file renamed to the input's name, as a repaired file is put in place, leaves the
// mapped file as it was.
TEST(InputFile, TextGivenBackIsReadAgainAsItWasAlsoAfterItsNameIsReplaced) {
  scratch_folder folder;
  const std::string fig = (folder.path() / "fig.eps").string();
  const std::string other = (folder.path() / ".other").string();
  const std::string text = long_text();
  write_bytes(fig, text);
  write_bytes(other, "%!PS another\n");
  input_file input(fig);
  std::ostringstream console;
  const token_list list = input.tokens(console);
  EXPECT_EQ(read_through(list), text);
  ASSERT_EQ(std::rename(other.c_str(), fig.c_str()), 0);
  EXPECT_EQ(read_through(list), text);
  EXPECT_EQ(testing::written_text(list), text);
  EXPECT_EQ(fatal_message([&] { input.check_unchanged(); }), "");
}

// A file changed while the run reads it never ends the run with a signal: text cut off reads as
// zero bytes, and the check stops the run.
TEST(InputFile, AFileChangedWhileItIsReadIsAFatalStopAndNeverASignal) {
  const std::string text = long_text();
  const std::size_t half = text.size() / 2 + 123;
  const std::string cut_at_half = text.substr(0, half) + std::string(text.size() - half, '\0');
  std::string rewritten = text;
  rewritten[half] = '9';
  const timespec old_time = {1000, 0};
  struct change_case {
    const char* what;
    std::function<void(int fd, const token_list& list)> change;
    std::string read_after;
    bool readable;  // the file changed, or else a part of it could not be read
  };
  const change_case cases[] = {
      {"cut short", [&](int fd, const token_list&) { ASSERT_EQ(::ftruncate(fd, half), 0); },
       cut_at_half, true},
      {"cut to nothing", [](int fd, const token_list&) { ASSERT_EQ(::ftruncate(fd, 0), 0); },
       std::string(text.size(), '\0'), true},
      {"rewritten in place",
       [&](int fd, const token_list&) { ASSERT_EQ(::pwrite(fd, "9", 1, half), 1); }, rewritten,
       true},
      {"grown",
       [&](int fd, const token_list&) { ASSERT_EQ(::pwrite(fd, "x\n", 2, text.size()), 2); }, text,
       true},
      // Read while cut short, then restored with its size and time: as if a disk had failed.
      {"cut and restored",
       [&](int fd, const token_list& list) {
         ASSERT_EQ(::ftruncate(fd, half), 0);
         read_through(list);
         ASSERT_EQ(::ftruncate(fd, text.size()), 0);
         const timespec times[2] = {old_time, old_time};
         ASSERT_EQ(::futimens(fd, times), 0);
       },
       cut_at_half, false},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_folder folder;
    const std::string fig = (folder.path() / "fig.eps").string();
    write_bytes(fig, text);
    // An old time, so that a change made at once still shows in it.
    const timespec times[2] = {old_time, old_time};
    ASSERT_EQ(::utimensat(AT_FDCWD, fig.c_str(), times, 0), 0);
    input_file input(fig);
    std::ostringstream console;
    const token_list list = input.tokens(console);
    ASSERT_EQ(read_through(list), text);
    const int fd = ::open(fig.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    c.change(fd, list);
    ::close(fd);
    EXPECT_TRUE(read_through(list) == c.read_after);
    EXPECT_EQ(fatal_message([&] { input.check_unchanged(); }),
              "tilefuse: fatal error --- " +
                  (c.readable ? "the input file '" + fig + "' changed while it was read"
                              : "cannot read '" + fig + "': Input/output error") +
                  "; no repaired file was written.\n");
  }
}

}  // namespace
}  // namespace tilefuse
