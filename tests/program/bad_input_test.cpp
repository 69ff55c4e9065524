// The built program on inputs that are not ordinary figures: each gets a clear message and the
// right exit status, and the input is left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_test_support.h"

namespace {

using namespace tilefuse::testing;

class BadInput : public ::testing::Test {
 protected:
  // A test may leave the folder read-only.
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

  void write(const std::string& name, const std::string& bytes) { write_bytes(dir_ / name, bytes); }
  std::string read(const std::string& name) const { return read_bytes(dir_ / name); }

  // Standard output and error together, as a user sees them.
  program_outcome run(const std::vector<std::string>& args) {
    return run_tilefuse(args, dir_, error_stream::with_console);
  }

  // Runs on `bytes` as fig.eps and checks that the input is untouched.
  program_outcome run_on(const std::string& bytes) {
    write("fig.eps", bytes);
    program_outcome o = run({"fig.eps"});
    EXPECT_EQ(read("fig.eps"), bytes) << "the input file was changed";
    return o;
  }

  scratch_folder folder_;
  const fs::path dir_ = folder_.path();
};

const char* const no_operators = "tilefuse: fatal error --- no drawing operators detected.\n";

const std::string two_squares = "0 0 m 1 0 l 1 1 l 0 1 l h f 1 0 m 2 0 l 2 1 l 1 1 l h f\n";

TEST_F(BadInput, FilesWithoutPolygonsStopAfterTheProcessingComment) {
  std::string binary;
  for (int i = 0; i < 4096; ++i)
    binary.push_back(static_cast<char>((i * 7919 + 13) % 256));
  const std::pair<const char*, std::string> inputs[] = {
      {"empty", ""},
      {"binary", binary},
      {"nul bytes", std::string("\0\0\0 x\n\0", 8)},
      {"only comments", "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n"},
  };
  for (const auto& [what, bytes] : inputs) {
    program_outcome o = run_on(bytes);
    EXPECT_EQ(o.status, 1) << what;
    EXPECT_TRUE(o.console.ends_with(std::string("Looking for polygon drawing operators...\n") +
                                    no_operators))
        << what << ":\n"
        << o.console;
    std::string repaired = read("fig_r.eps");
    EXPECT_NE(repaired.find("%%Processed by tilefuse version 3"), std::string::npos) << what;
  }
  // The last of them, all comments, has its comments copied before the processing comment.
  EXPECT_EQ(read("fig_r.eps").substr(0, 31), "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n%");
}

TEST_F(BadInput, OddBytesAroundPolygonsAreCopiedThrough) {
  const std::string long_line(10'000'000, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {std::string("a\0b\r c\n", 7) + two_squares, std::string("a\0b\r c\n", 7)},
      {long_line + "\n" + two_squares, long_line + "\n"},
      {"x\r\n" + two_squares, "x\n"},
  };
  for (const auto& [input, head] : cases) {
    program_outcome o = run_on(input);
    EXPECT_EQ(o.status, 0) << o.console;
    std::string repaired = read("fig_r.eps");
    std::size_t comment_end = repaired.find('\n') + 1;
    EXPECT_EQ(repaired.substr(comment_end, head.size()), head);
    EXPECT_NE(repaired.find("h f\n", comment_end + head.size()), std::string::npos);
  }
}

// Two bow ties drawn opposite ways have every edge in common, so their merger leaves nothing: the
// stop comes in the middle of the merge, with the group's strata built. In the sanitizer build a
// record left behind by the stop fails the exit status.
TEST_F(BadInput, AMergerThatCollapsesStopsInTheMiddleOfTheGroup) {
  const std::string bow_ties =
      "0 0 m 2 2 l 2 0 l 0 2 l h f 0 0 m 0 2 l 2 0 l 2 2 l h f 9 9 m 10 9 l 10 10 l h f\n";
  program_outcome o = run_on(bow_ties);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.console.ends_with("tilefuse: fatal error --- collapsed path!\n")) << o.console;
}

TEST_F(BadInput, UnopenableFilesStopBeforeAnyProcessing) {
  fs::create_directory(dir_ / "d.eps");
  program_outcome dir = run({"d.eps"});
  EXPECT_EQ(dir.status, 1);
  EXPECT_TRUE(dir.console.ends_with(
      "tilefuse: fatal error --- cannot open 'd.eps' for reading: Is a directory\n"))
      << dir.console;
  EXPECT_FALSE(fs::exists(dir_ / "d_r.eps"));

  fs::create_directory(dir_ / "fig_r.eps");
  program_outcome blocked = run_on(two_squares);
  EXPECT_EQ(blocked.status, 1);
  EXPECT_TRUE(blocked.console.ends_with(
      "tilefuse: fatal error --- cannot create 'fig_r.eps': Is a directory\n"))
      << blocked.console;
  EXPECT_EQ(blocked.console.find("Tokenizing"), std::string::npos);
}

TEST_F(BadInput, AReadOnlyDirectoryRefusesTheRepairedFile) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root may write anywhere";
  write("fig.eps", two_squares);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  program_outcome o = run({"fig.eps"});
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.console.ends_with(
      "tilefuse: fatal error --- cannot create 'fig_r.eps': Permission denied\n"))
      << o.console;
  EXPECT_EQ(read("fig.eps"), two_squares);
  EXPECT_FALSE(fs::exists(dir_ / "fig_r.eps"));
}

TEST_F(BadInput, ALinkFromTheRepairedNameToTheInputIsRefused) {
  write("fig.eps", two_squares);
  fs::create_symlink("fig.eps", dir_ / "fig_r.eps");
  program_outcome o = run({"fig.eps"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.console.ends_with(
      "tilefuse: fatal error --- cannot create 'fig_r.eps': it is the input file\n"))
      << o.console;
  EXPECT_EQ(read("fig.eps"), two_squares);
}

TEST_F(BadInput, AFullDiskIsReportedAsAnIncompleteRepairedFile) {
  write("fig.eps", two_squares);
  fs::create_symlink("/dev/full", dir_ / "fig_r.eps");
  program_outcome o = run({"fig.eps"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(
      o.console.ends_with("tilefuse: fatal error --- cannot write 'fig_r.eps': No space "
                          "left on device; the repaired file is incomplete.\n"))
      << o.console;
  EXPECT_EQ(o.console.find("Achieved"), std::string::npos);
  EXPECT_EQ(read("fig.eps"), two_squares);
}

TEST_F(BadInput, AStopWhoseFlushFailsReportsBoth) {
  write("fig.eps", "%!PS\nshowpage\n");
  fs::create_symlink("/dev/full", dir_ / "fig_r.eps");
  program_outcome o = run({"fig.eps"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.console.ends_with(std::string(no_operators) +
                                  "tilefuse: fatal error --- cannot write 'fig_r.eps': No space "
                                  "left on device; the repaired file is incomplete.\n"))
      << o.console;
}

TEST_F(BadInput, APipeAsTheInputIsReadAndItsSizeTakenFromWhatWasRead) {
  const fs::path pipe = dir_ / "fig.eps";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd >= 0) {
      ssize_t written = ::write(fd, two_squares.data(), two_squares.size());
      (void)written;
      ::close(fd);
    }
  });
  program_outcome o = run({"fig.eps"});
  writer.join();
  EXPECT_EQ(o.status, 0) << o.console;
  EXPECT_NE(read("fig_r.eps").find(" 2 0 m\n2 1 l 0 1 l 0 0 l \nh f\n"), std::string::npos)
      << read("fig_r.eps");
  // The report reads as for the same bytes in a regular file.
  write("regular.eps", two_squares);
  program_outcome regular = run({"regular.eps"});
  const std::size_t achieved = o.console.rfind("Achieved ");
  ASSERT_NE(achieved, std::string::npos) << o.console;
  EXPECT_EQ(o.console.substr(achieved), regular.console.substr(regular.console.rfind("Achieved ")));
}

}  // namespace
