// The built program and the file it writes: the repaired file appears, complete, only when the
// run has completed. A stop signal, a link or a FIFO in its place, a second run at the same time
// and a console that cannot be written never leave a partial, mixed or misplaced file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/program_test_support.h"

namespace {

using namespace tilefuse::testing;
using namespace std::chrono_literals;

// `groups` runs of `squares` unit squares, 25 to a row, each run after a grey level of its own,
// so that each run is one group. It has no leading comments: the processing comment is the
// repaired file's first line.
std::string squares_figure(int groups, int squares) {
  std::string text;
  for (int g = 0; g < groups; ++g) {
    text += "0." + std::to_string(g % 10) + " setgray\n";
    for (int i = 0; i < squares; ++i) {
      const std::string x = std::to_string(i % 25), y = std::to_string(i / 25);
      const std::string x1 = std::to_string(i % 25 + 1), y1 = std::to_string(i / 25 + 1);
      text += x + " " + y + " m " + x1 + " " + y + " l " + x1 + " " + y1 + " l " + x + " " + y1 +
              " l h f\n";
    }
  }
  return text + "showpage\n";
}

// Some 16 MB, long enough to run for a good while after its first group.
const std::string& large_figure() {
  static const std::string figure = squares_figure(1000, 500);
  return figure;
}

// A repaired file without its first line, the processing comment, whose clock moves on.
std::string after_processing_comment(const std::string& repaired) {
  EXPECT_TRUE(repaired.starts_with("%%Processed by tilefuse")) << repaired.substr(0, 200);
  return repaired.substr(std::min(repaired.find('\n'), repaired.size() - 1) + 1);
}

struct lone_run {
  std::string repaired;  // after the processing comment
  std::string console;
};

// The run of `input` with `options` in a folder of its own.
lone_run run_alone(const std::string& input, const std::vector<std::string>& options = {}) {
  scratch_folder folder;
  write_bytes(folder.path() / "fig.eps", input);
  std::vector<std::string> args = {"fig.eps"};
  args.insert(args.end(), options.begin(), options.end());
  const program_outcome o = run_tilefuse(args, folder.path());
  EXPECT_EQ(o.status, 0) << o.console;
  return {after_processing_comment(read_bytes(folder.path() / "fig_r.eps")), o.console};
}

// A regular file with no other name.
bool is_lone_regular_file(const fs::path& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Waits until the file `name` holds `text`; false after `limit`.
bool wait_for_text(const fs::path& name, const std::string& text, std::chrono::seconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    if (fs::exists(name) && read_bytes(name).find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RepairedFile, WhatStandsInItsPlaceIsReplacedNotWrittenThrough) {
  const std::string input = squares_figure(3, 4);
  const std::string expected = run_alone(input).repaired;
  const std::string other = "%!PS another file\n";
  enum class in_place { earlier_file, hard_link, symbolic_link, dangling_link, device_link, fifo };
  const std::pair<in_place, const char*> cases[] = {
      {in_place::earlier_file, "an earlier file"},
      {in_place::hard_link, "a hard link to another file"},
      {in_place::symbolic_link, "a symbolic link to another file"},
      {in_place::dangling_link, "a symbolic link to nothing"},
      {in_place::device_link, "a symbolic link to a full device"},
      {in_place::fifo, "a FIFO"},
  };
  for (const auto& [what, description] : cases) {
    SCOPED_TRACE(description);
    scratch_folder folder;
    const fs::path& dir = folder.path();
    const fs::path repaired = dir / "fig_r.eps";
    write_bytes(dir / "fig.eps", input);
    std::vector<std::string> left = {"fig.eps", "fig_r.eps"};
    if (what == in_place::hard_link || what == in_place::symbolic_link) {
      write_bytes(dir / "other.eps", other);
      left.push_back("other.eps");
    }
    int fifo_reader = -1;
    switch (what) {
      case in_place::earlier_file:
        write_bytes(repaired, "%!PS earlier\n");
        break;
      case in_place::hard_link:
        fs::create_hard_link(dir / "other.eps", repaired);
        break;
      case in_place::symbolic_link:
        fs::create_symlink("other.eps", repaired);
        break;
      case in_place::dangling_link:
        fs::create_symlink("missing.eps", repaired);
        break;
      case in_place::device_link:
        fs::create_symlink("/dev/full", repaired);
        break;
      case in_place::fifo:
        ASSERT_EQ(::mkfifo(repaired.c_str(), 0644), 0);
        // With a reader, a program that opened the FIFO would write to it instead of hanging.
        fifo_reader = ::open(repaired.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fifo_reader, 0);
        break;
    }

    const program_outcome o = run_tilefuse({"fig.eps"}, dir);

    EXPECT_EQ(o.status, 0) << o.console;
    if (fifo_reader >= 0) {
      char byte;
      EXPECT_LE(::read(fifo_reader, &byte, 1), 0) << "the FIFO was written to";
      ::close(fifo_reader);
    }
    EXPECT_EQ(folder_listing(dir), sorted(left));
    if (fs::exists(dir / "other.eps")) {
      EXPECT_EQ(read_bytes(dir / "other.eps"), other);
    }
    // Reading a FIFO left in place would wait for a writer.
    if (!is_lone_regular_file(repaired)) {
      ADD_FAILURE() << "the repaired name is not a file of its own";
      continue;
    }
    EXPECT_EQ(after_processing_comment(read_bytes(repaired)), expected);
  }
}

TEST(RepairedFile, GetsThePermissionsOfAnOrdinaryCreate) {
  const std::pair<const char*, fs::perms> cases[] = {
      {"000", fs::perms(0666)},
      {"022", fs::perms(0644)},
      {"077", fs::perms(0600)},
  };
  for (const auto& [umask, permissions] : cases) {
    SCOPED_TRACE(umask);
    scratch_folder folder;
    write_bytes(folder.path() / "fig.eps", squares_figure(2, 4));
    write_bytes(folder.path() / "fig_r.eps", "%!PS earlier\n");
    fs::permissions(folder.path() / "fig_r.eps", fs::perms(0640));
    const program_outcome o =
        run_program(after_shell_setup(std::string("umask ") + umask, tilefuse_command({"fig.eps"})),
                    folder.path());
    EXPECT_EQ(o.status, 0) << o.console;
    EXPECT_EQ(fs::status(folder.path() / "fig_r.eps").permissions(), permissions);
  }
}

// The signal comes after the first "Group" line, while the temporary file is being written in
// the repaired name's folder; the run then ends as the signal ends a program.
TEST(RepairedFile, AStopSignalMidRunLeavesNoRepairedFile) {
  struct signal_case {
    int signal;
    bool earlier_file;
  };
  const signal_case cases[] = {{SIGINT, false}, {SIGTERM, true}, {SIGHUP, false}};
  for (const signal_case& c : cases) {
    SCOPED_TRACE(::strsignal(c.signal));
    scratch_folder folder;
    scratch_folder streams;
    const fs::path figs = folder.path() / "figs";
    fs::create_directory(figs);
    write_bytes(figs / "fig.eps", large_figure());
    std::vector<std::string> left = {"fig.eps"};
    if (c.earlier_file) {
      write_bytes(figs / "fig_r.eps", "%!PS earlier\n");
      left.push_back("fig_r.eps");
    }
    const fs::path console = streams.path() / "console";

    const pid_t child =
        start_command(tilefuse_command({"figs/fig.eps"}), folder.path(), console, console);
    ASSERT_GT(child, 0);
    const bool grouped = wait_for_text(console, "Group", 60s);
    const std::vector<std::string> mid_run = folder_listing(figs);
    ::kill(child, grouped ? c.signal : SIGKILL);
    const int status = finish_command(child);
    ASSERT_TRUE(grouped) << read_bytes(console);

    EXPECT_EQ(status, 128 + c.signal) << "the run was not stopped by the signal";
    std::vector<std::string> expected_mid_run = left;
    for (const std::string& name : mid_run) {
      if (name.starts_with(".fig_r.eps."))
        expected_mid_run.push_back(name);
    }
    EXPECT_EQ(mid_run, sorted(expected_mid_run)) << "one temporary file beside the input";
    EXPECT_EQ(mid_run.size(), left.size() + 1);
    EXPECT_EQ(folder_listing(figs), left);
    EXPECT_EQ(folder_listing(folder.path()), std::vector<std::string>{"figs"});
    EXPECT_EQ(read_bytes(console).find("Repaired filename"), std::string::npos);
    if (c.earlier_file) {
      EXPECT_EQ(read_bytes(figs / "fig_r.eps"), "%!PS earlier\n");
    }
  }
}

// Each run takes a good part of a second, so the two overlap.
TEST(RepairedFile, TwoRunsAtOnceLeaveTheCompleteOutputOfOne) {
  const std::string input = squares_figure(200, 500);
  const std::string plain = run_alone(input).repaired;
  const std::string mesh_removed = run_alone(input, {"-r"}).repaired;
  ASSERT_NE(plain, mesh_removed);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    scratch_folder folder;
    scratch_folder streams;
    write_bytes(folder.path() / "fig.eps", input);
    const fs::path a = streams.path() / "a", b = streams.path() / "b";
    const pid_t first = start_command(tilefuse_command({"fig.eps"}), folder.path(), a, a);
    const pid_t second = start_command(tilefuse_command({"fig.eps", "-r"}), folder.path(), b, b);
    EXPECT_EQ(finish_command(first), 0) << read_bytes(a);
    EXPECT_EQ(finish_command(second), 0) << read_bytes(b);

    EXPECT_EQ(folder_listing(folder.path()), (std::vector<std::string>{"fig.eps", "fig_r.eps"}));
    const std::string result = after_processing_comment(read_bytes(folder.path() / "fig_r.eps"));
    EXPECT_TRUE(result == plain || result == mesh_removed)
        << result.size() << " bytes, neither " << plain.size() << " nor " << mesh_removed.size();
  }
}

// The shell runs the program with its console redirected and keeps its status in a file.
TEST(RepairedFile, AConsoleThatCannotBeWrittenDoesNotStopTheRepair) {
  const std::string input = squares_figure(3000, 4);
  const lone_run alone = run_alone(input);
  // A pipe holds 64 KiB: the console text must outgrow it, so that `head` closes it mid-run.
  ASSERT_GT(alone.console.size(), 4u * 65536);
  const char* const consoles[] = {
      "| head -1",   // the program writes on after the pipe's reader has gone
      "<&- >&-",     // no standard input or output at all
      ">/dev/full",  // every console write fails
  };
  for (const char* redirection : consoles) {
    SCOPED_TRACE(redirection);
    scratch_folder folder;
    scratch_folder status_folder;
    write_bytes(folder.path() / "fig.eps", input);
    const fs::path status_file = status_folder.path() / "status";
    const std::string script =
        "{ \"$0\" fig.eps; echo $? >'" + status_file.string() + "'; } " + redirection;

    const program_outcome o = run_program({"sh", "-c", script, TILEFUSE_BINARY}, folder.path());

    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(read_bytes(status_file), "0\n");
    EXPECT_EQ(folder_listing(folder.path()), (std::vector<std::string>{"fig.eps", "fig_r.eps"}));
    EXPECT_EQ(after_processing_comment(read_bytes(folder.path() / "fig_r.eps")), alone.repaired);
  }
}

// The console is a FIFO that the test leaves unread until the input has been changed: the run
// waits there in the middle of its groups, long before the walk reaches the part changed.
TEST(RepairedFile, AnInputChangedMidRunIsAFatalStopAndItsNameReplacedIsNoChange) {
  const std::string input = squares_figure(3000, 4);
  const lone_run alone = run_alone(input);
  ASSERT_GT(alone.console.size(), 4u * 65536) << "the run must outgrow the FIFO's 64 KiB";
  const std::size_t late = input.size() * 7 / 10;
  std::string rewritten = input.substr(late);
  std::replace(rewritten.begin(), rewritten.end(), '1', '3');
  struct change_case {
    const char* what;
    std::function<void(const fs::path& fig)> change;
    bool stops;
  };
  const change_case cases[] = {
      {"cut short", [&](const fs::path& fig) { fs::resize_file(fig, late); }, true},
      {"rewritten in place",
       [&](const fs::path& fig) {
         const int fd = ::open(fig.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, rewritten.data(), rewritten.size(), static_cast<off_t>(late)),
                   static_cast<ssize_t>(rewritten.size()));
         ::close(fd);
       },
       true},
      // As a repaired file of another run is put in place.
      {"its name replaced",
       [](const fs::path& fig) {
         write_bytes(fig.parent_path() / ".other", "%!PS another\n");
         fs::rename(fig.parent_path() / ".other", fig);
       },
       false},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_folder folder;
    scratch_folder streams;
    const fs::path fig = folder.path() / "fig.eps";
    write_bytes(fig, input);
    // An old time, so that a change made at once still shows in it.
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, fig.c_str(), old, 0), 0);
    const fs::path console = streams.path() / "console";
    ASSERT_EQ(::mkfifo(console.c_str(), 0600), 0);

    const pid_t child =
        start_command(tilefuse_command({"fig.eps"}), folder.path(), console, console);
    ASSERT_GT(child, 0);
    const int reader = ::open(console.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    pollfd waiting = {reader, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, -1), 1);  // the first block of console text: the run is mapped
    c.change(fig);
    std::string seen;
    char block[4096];
    for (ssize_t got; (got = ::read(reader, block, sizeof block)) > 0;)
      seen.append(block, static_cast<std::size_t>(got));
    ::close(reader);
    const int status = finish_command(child);

    if (c.stops) {
      EXPECT_EQ(status, 1) << seen;
      EXPECT_TRUE(
          seen.ends_with("\ntilefuse: fatal error --- the input file 'fig.eps' changed "
                         "while it was read; no repaired file was written.\n"))
          << seen.substr(seen.size() - std::min<std::size_t>(seen.size(), 400));
      EXPECT_EQ(seen.find("Repaired filename"), std::string::npos);
      EXPECT_EQ(folder_listing(folder.path()), std::vector<std::string>{"fig.eps"});
    } else {
      EXPECT_EQ(status, 0) << seen;
      EXPECT_EQ(folder_listing(folder.path()), (std::vector<std::string>{"fig.eps", "fig_r.eps"}));
      EXPECT_EQ(after_processing_comment(read_bytes(folder.path() / "fig_r.eps")), alone.repaired);
    }
  }
}

}  // namespace
