/*
 * Tests start-up through take_settings, with replies from a string and the console captured in a
 * stream, and the integer reader and file name functions directly. The fixture supplies a real
 * file in a scratch folder, because start-up asks the file system whether a single input exists.
 * Expected console text is compared without the banner, which the fixture checks and removes.
 */
#include "driver/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "param/fatal.h"
#include "support/program_test_support.h"

namespace tilefuse {
namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
 protected:
  // Start-up with one file stops when that file is missing, so the option tests need an existing
  // fig.eps.
  void SetUp() override { testing::write_bytes(folder_.path() / "fig.eps", "%!PS\n"); }

  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

  // The console text after the banner, and the result.
  start_up take(std::vector<std::string> args, const std::string& replies = "") {
    std::istringstream in(replies);
    // The stream serves every call in a test, so the text of the call before is dropped first.
    console_stream_.str("");
    start_up result = take_settings(args, in, console_stream_);
    console_ = after_banner();
    return result;
  }

  // Reads the stream itself and not console_, so it also works after take has thrown. It expects
  // the banner at the start of the text, so a run with -q does not suit it.
  std::string after_banner() const {
    std::ostringstream banner;
    print_banner(banner);
    std::string text = console_stream_.str();
    EXPECT_EQ(text.substr(0, banner.str().size()), banner.str());
    return text.substr(banner.str().size());
  }

  // Taken from print_usage, so that a change of wording there needs no change in the tests.
  std::string usage() const {
    std::ostringstream out;
    print_usage(out);
    return out.str();
  }

  testing::scratch_folder folder_;
  std::ostringstream console_stream_;
  std::string console_;
};

TEST_F(Settings, OptionsStandAnywhereAroundTheFileName) {
  start_up s = take({"-r", path("fig.eps"), "-v", "-m12", "-s3"});
  ASSERT_TRUE(s.settings);
  EXPECT_EQ(s.settings->filename, path("fig.eps"));
  EXPECT_EQ(s.settings->repaired_filename, path("fig_r.eps"));
  EXPECT_EQ(s.settings->m, 12);
  EXPECT_EQ(s.settings->min_sep_toks, 3);
  EXPECT_TRUE(s.settings->min_sep_toks_given);
  EXPECT_TRUE(s.settings->remove_mesh);
  EXPECT_TRUE(s.settings->verbose);
  EXPECT_EQ(console_, "");

  // The value equals the default, which shows that being given is recorded apart from the number.
  start_up two_given = take({path("fig.eps"), "-s2"});
  ASSERT_TRUE(two_given.settings);
  EXPECT_TRUE(two_given.settings->min_sep_toks_given);

  // The name lacks its extension and is completed before the existence check. Of two -m options
  // the later one holds, so 7 replaces 0.
  start_up defaults = take({path("fig"), "-m0", "-m7"});
  ASSERT_TRUE(defaults.settings);
  EXPECT_EQ(defaults.settings->filename, path("fig.eps"));
  EXPECT_EQ(defaults.settings->m, 7);
  EXPECT_EQ(defaults.settings->min_sep_toks, 2);
  EXPECT_FALSE(defaults.settings->min_sep_toks_given);
  EXPECT_FALSE(defaults.settings->remove_mesh);
}

TEST_F(Settings, FaultyCommandLinesPrintTheUsageText) {
  struct fault {
    std::vector<std::string> options;
    std::string messages;
  };
  // Each entry is added after an existing file name, with the messages expected before the usage
  // text. In "-m", "5" the option has no value attached and is unrecognised, while 5 is taken as
  // another file name. -m99999999999 is beyond what the integer reader accepts.
  const std::vector<fault> faults = {
      {{"-m-1"}, ""},
      {{"-mx"}, ""},
      {{"-m5x"}, ""},
      {{"-s0"}, ""},
      {{"-m", "5"}, "Unrecognised option -m\n"},
      {{"-x", "-m5"}, "Unrecognised option -x\n"},
      {{"-x", "-y"}, "Unrecognised option -x\nUnrecognised option -y\n"},
      {{"-rv"}, ""},
      {{"other.eps"}, ""},
      {{"-m99999999999"}, ""},
  };
  for (const fault& f : faults) {
    std::vector<std::string> args = {path("fig.eps")};
    args.insert(args.end(), f.options.begin(), f.options.end());
    start_up s = take(args);
    EXPECT_FALSE(s.settings);
    EXPECT_EQ(s.exit_status, exit_usage) << f.options[0];
    EXPECT_EQ(console_, f.messages + usage()) << f.options[0];
  }
  // Without a file name the usage text comes before the options are examined.
  start_up only_options = take({"-v"});
  EXPECT_EQ(only_options.exit_status, exit_usage);
  EXPECT_EQ(console_, usage());
}

TEST_F(Settings, HelpAndVersionStopWithSuccess) {
  // The unknown -x brings no message, because help is looked for first.
  start_up help = take({path("fig.eps"), "-x", "--help"});
  EXPECT_FALSE(help.settings);
  EXPECT_EQ(help.exit_status, exit_success);
  EXPECT_EQ(console_, usage());
  start_up h = take({"-h"});
  EXPECT_EQ(h.exit_status, exit_success);
  EXPECT_EQ(console_, usage());
  // The first of the two requests decides, so only the banner is printed.
  start_up version = take({"--version", "-h"});
  EXPECT_EQ(version.exit_status, exit_success);
  EXPECT_EQ(console_, "");
}

TEST_F(Settings, AMissingFileIsReportedBeforeTheOptions) {
  try {
    // The message holds the completed name. The unknown -x goes unreported, because the check
    // throws before the options are read.
    take({path("nothing"), "-x"});
    ADD_FAILURE() << "no stop";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "tilefuse: fatal error --- file '" + path("nothing.eps") + "' does not exist.\n");
  }
}

TEST_F(Settings, PromptsRepeatUntilAReplyIsAcceptable) {
  // The two empty lines are skipped and the name ends at the blank. For m, -1 is refused and "5 7"
  // gives 5; for p, 0 and x are refused before 3; for the mesh, 0 and abc before 2; for verbose
  // mode, the comma before "1/", which gives 1.
  start_up s = take({}, "\n   \n" + path("fig") + " ignored\n-1\n5 7\n0\nx\n3\n0\nabc\n2\n,\n1/\n");
  ASSERT_TRUE(s.settings);
  EXPECT_EQ(s.settings->filename, path("fig.eps"));
  EXPECT_EQ(s.settings->m, 5);
  EXPECT_EQ(s.settings->min_sep_toks, 3);
  EXPECT_TRUE(s.settings->min_sep_toks_given);  // a reply counts as given
  EXPECT_TRUE(s.settings->remove_mesh);
  EXPECT_FALSE(s.settings->verbose);
  // Each refused reply repeats its prompt, whereas blank lines do not: the file name prompt
  // appears once.
  EXPECT_EQ(console_,
            "Enter name of eps file for repair : "
            "Paths with m points or fewer will be considered eligible for merger.\n"
            "Enter m (0 for no limit) : Enter m (0 for no limit) : "
            "A minimum of p postscript operators are required to separate consecutive polygons.\n"
            "Enter p (2 is usually recommended) : Enter p (2 is usually recommended) : "
            "Enter p (2 is usually recommended) : "
            "Remove mesh? 1: no, 2: yes Remove mesh? 1: no, 2: yes Remove mesh? 1: no, 2: yes "
            "Run in verbose mode? 1: no, 2: yes Run in verbose mode? 1: no, 2: yes ");
}

TEST_F(Settings, QuotedFileNameRepliesMayHoldBlanksAndQuotes) {
  testing::write_bytes(folder_.path() / "a b'c.eps", "%!PS\n");
  // The reply writes the quote in the name twice and encloses the whole path in quotes. The path
  // must stay within the 100 bytes kept of a name, so the scratch folder's own path has to be
  // short enough. The carriage return after the closing quote is removed with the line end.
  std::string quoted = path("a b''c");
  quoted.insert(quoted.begin(), '\'');
  start_up s = take({}, quoted + "'\r\n0\n2\n1\n2\n");
  ASSERT_TRUE(s.settings);
  EXPECT_EQ(s.settings->filename, path("a b'c.eps"));
  EXPECT_TRUE(s.settings->verbose);
}

TEST_F(Settings, EndOfInputAtAPromptIsAFatalStop) {
  try {
    take({}, path("fig.eps") + "\n7\n");
    ADD_FAILURE() << "no stop";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()), "tilefuse: fatal error --- no reply: end of input.\n");
    // take did not return, so console_ was not set and the stream is read directly. The replies
    // cover the name and m, which leaves p as the last prompt.
    EXPECT_TRUE(after_banner().ends_with("Enter p (2 is usually recommended) : "));
  }
}

TEST(FreeFormInteger, ReadsASignedNumberEndedByABlankCommaOrSlash) {
  // A point does not end a number, so 5.0 is refused. The last four cases stand at the 32-bit
  // limits and beyond.
  const std::vector<std::pair<const char*, std::optional<std::int32_t>>> cases = {
      {"5", 5},
      {"  +12 x", 12},
      {"-3,", -3},
      {"7/", 7},
      {"", {}},
      {"-", {}},
      {",5", {}},
      {"/", {}},
      {"5.0", {}},
      {"5x", {}},
      {"2147483647", 2147483647},
      {"2147483648", {}},
      {"-2147483648", INT32_MIN},
      {"99999999999999999999", {}},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(read_free_form_integer(text), value) << text;
}

TEST(FileNames, OnlyTheLastPathComponentTakesTheExtension) {
  // In ../figs/plot the points belong to a folder, and in a.d/b.c.eps only the last one marks
  // where _r goes.
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"fig", "fig.eps", "fig_r.eps"},
      {"fig.ps", "fig.ps", "fig_r.ps"},
      {"fig.eps", "fig.eps", "fig_r.eps"},
      {"../figs/plot", "../figs/plot.eps", "../figs/plot_r.eps"},
      {"a.d/b.c.eps", "a.d/b.c.eps", "a.d/b.c_r.eps"},
  };
  for (const auto& [given, completed, repaired] : cases) {
    EXPECT_EQ(complete_filename(given), completed);
    // repaired_name gets the completed name, as it does in start-up.
    EXPECT_EQ(repaired_name(completed), repaired);
  }
}

}  // namespace
}  // namespace tilefuse
