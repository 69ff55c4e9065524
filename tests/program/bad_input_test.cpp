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

TEST_F(BadInput, FilesWithoutPolygonsStopWithoutARepairedFile) {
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
    EXPECT_EQ(folder_listing(dir_), std::vector<std::string>{"fig.eps"}) << what;
  }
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

TEST_F(BadInput, AFolderAsTheInputIsRefused) {
  fs::create_directory(dir_ / "d.eps");
  program_outcome dir = run({"d.eps"});
  EXPECT_EQ(dir.status, 1);
  EXPECT_TRUE(dir.console.ends_with(
      "tilefuse: fatal error --- cannot open 'd.eps' for reading: Is a directory\n"))
      << dir.console;
  EXPECT_EQ(folder_listing(dir_), std::vector<std::string>{"d.eps"});
}

// What stands in the repaired name's place, or the folder, refuses the repaired file before the
// input is read; whatever stood there is left as it was. Run as a user without privileges, so
// that permissions hold also when the tests run as root.
TEST_F(BadInput, TheRepairedNameIsCheckedBeforeAnyProcessing) {
  enum class blocker {
    folder,
    read_only_file,
    read_only_folder,
    link_to_input,
    hard_link_to_input
  };
  const std::pair<blocker, const char*> cases[] = {
      {blocker::folder, "Is a directory"},
      {blocker::read_only_file, "Permission denied"},
      {blocker::read_only_folder, "Permission denied"},
      {blocker::link_to_input, "it is the input file"},
      {blocker::hard_link_to_input, "it is the input file"},
  };
  for (const auto& [what, reason] : cases) {
    SCOPED_TRACE(reason);
    scratch_folder folder;
    const fs::path& dir = folder.path();
    write_bytes(dir / "fig.eps", two_squares);
    const fs::path repaired = dir / "fig_r.eps";
    if (what == blocker::folder)
      fs::create_directory(repaired);
    if (what == blocker::read_only_file) {
      write_bytes(repaired, "old\n");
      fs::permissions(repaired,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    if (what == blocker::link_to_input)
      fs::create_symlink("fig.eps", repaired);
    if (what == blocker::hard_link_to_input)
      fs::create_hard_link(dir / "fig.eps", repaired);
    const std::vector<std::string> before = folder_listing(dir);
    fs::permissions(dir, what == blocker::read_only_folder
                             ? fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                  fs::perms::others_write)
                             : fs::perms::all);

    program_outcome o = run_program(as_unprivileged_user(tilefuse_command({"fig.eps"})), dir,
                                    error_stream::with_console);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);

    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.console.ends_with(
        "tilefuse: fatal error --- cannot create 'fig_r.eps': " + std::string(reason) + "\n"))
        << o.console;
    EXPECT_EQ(o.console.find("Tokenizing"), std::string::npos);
    EXPECT_EQ(folder_listing(dir), before);
    EXPECT_EQ(read_bytes(dir / "fig.eps"), two_squares);
    if (what == blocker::read_only_file) {
      EXPECT_EQ(read_bytes(repaired), "old\n");
    }
  }
}

// A device named as the repaired file is left as it is, not replaced by a file (the run is
// unprivileged, so that a fault could not replace it either).
TEST_F(BadInput, ADeviceAsTheRepairedNameIsRefused) {
  write("fig.eps", two_squares);
  fs::permissions(dir_, fs::perms::all);
  program_outcome o =
      run_program(as_unprivileged_user(tilefuse_command({"fig.eps", "-o", "/dev/null"})), dir_,
                  error_stream::with_console);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(
      o.console.ends_with("tilefuse: fatal error --- cannot create '/dev/null': it is a device\n"))
      << o.console;
  EXPECT_EQ(folder_listing(dir_), std::vector<std::string>{"fig.eps"});
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Every stop after the start leaves no repaired file, neither a part of it nor its temporary
// file, and leaves an earlier repaired file as it was. The console ends with the stop's message
// alone. The shell set-up limits what the run may write or allocate.
TEST_F(BadInput, AStoppedRunLeavesNoRepairedFile) {
  const std::string big_comment = "%" + std::string(300'000, 'c') + "\n";
  std::string one_long_run;
  for (int i = 0; i < 400'000; ++i) {
    const std::string x = std::to_string(i), x1 = std::to_string(i + 1);
    one_long_run += x + " 0 m " + x1 + " 0 l " + x1 + " 1 l " + x + " 1 l h f\n";
  }
  const char* const scan = "Looking for polygon drawing operators...\n";
  struct stop_case {
    const char* what;
    std::string input;
    std::string shell_setup;
    std::string console_end;
  };
  std::vector<stop_case> cases = {
      {"no polygons", "0 0 moveto 1 1 lineto stroke\nshowpage\n", "",
       scan + std::string(no_operators)},
      {"every set refused", "1 2 m 3 4 l h stroke 5 6 m 7 8 l h stroke\n", "",
       scan + std::string("tilefuse: fatal error --- no drawing operators detected that fill "
                          "absolute polygons.\n")},
      // The file size limit lies below the comment's size (512- or 1024-byte blocks).
      {"a write fails", big_comment + two_squares, "ulimit -f 200; trap '' XFSZ",
       "tilefuse: fatal error --- cannot write 'fig_r.eps': File too large; no repaired file "
       "was written.\n"},
      {"a stop while writes would fail", big_comment + "0 0 moveto 1 1 lineto stroke\n",
       "ulimit -f 200; trap '' XFSZ", scan + std::string(no_operators)},
      // The stop comes in the middle of the merge, with the group's strata built: in the
      // sanitizer build a record it leaves behind fails the exit status.
      {"a merger that collapses",
       "0 0 m 2 2 l 2 0 l 0 2 l h f 0 0 m 0 2 l 2 0 l 2 2 l h f 9 9 m 10 9 l 10 10 l h f\n", "",
       "tilefuse: fatal error --- collapsed path!\n"},
  };
  // A sanitizer reserves more address space than the limit allows before the program starts.
#ifndef __SANITIZE_ADDRESS__
  cases.push_back({"out of memory", one_long_run, "ulimit -v 30000",
                   "tilefuse: fatal error --- out of memory; no repaired file was written.\n"});
#endif
  for (const stop_case& c : cases) {
    for (const bool earlier_file : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier_file ? ", over an earlier file" : ""));
      scratch_folder folder;
      const fs::path& dir = folder.path();
      write_bytes(dir / "fig.eps", c.input);
      std::vector<std::string> left = {"fig.eps"};
      if (earlier_file) {
        write_bytes(dir / "fig_r.eps", "%!PS earlier\n");
        left.push_back("fig_r.eps");
      }
      program_outcome o =
          run_program(after_shell_setup(c.shell_setup, tilefuse_command({"fig.eps"})), dir,
                      error_stream::with_console);
      EXPECT_EQ(o.status, 1);
      EXPECT_TRUE(o.console.ends_with(c.console_end)) << o.console.substr(0, 2000);
      EXPECT_EQ(o.console.find("fatal error"), o.console.rfind("fatal error")) << o.console;
      EXPECT_EQ(o.console.find("Repaired filename"), std::string::npos);
      EXPECT_EQ(folder_listing(dir), left);
      // Compared whole, without printing megabytes on a failure.
      EXPECT_TRUE(read_bytes(dir / "fig.eps") == c.input) << "the input file was changed";
      if (earlier_file) {
        EXPECT_TRUE(read_bytes(dir / "fig_r.eps") == "%!PS earlier\n")
            << "the earlier file was changed";
      }
    }
  }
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
