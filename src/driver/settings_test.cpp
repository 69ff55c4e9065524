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
  void SetUp() override { testing::write_bytes(folder_.path() / "fig.eps", "%!PS\n"); }

  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

  // The console text after the banner, and the result.
  start_up take(const std::vector<std::string>& args, const std::string& replies = "") {
    std::istringstream in(replies);
    console_stream_.str("");
    start_up result = take_settings(args, in, console_stream_);
    console_ = after_banner();
    return result;
  }

  std::string after_banner() const {
    std::ostringstream banner;
    print_banner(banner);
    std::string text = console_stream_.str();
    EXPECT_EQ(text.substr(0, banner.str().size()), banner.str());
    return text.substr(banner.str().size());
  }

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
  ASSERT_EQ(s.runs.size(), 1u);
  EXPECT_EQ(s.runs[0].filename, path("fig.eps"));
  EXPECT_EQ(s.runs[0].repaired_filename, path("fig_r.eps"));
  EXPECT_EQ(s.runs[0].m, 12);
  EXPECT_EQ(s.runs[0].min_sep_toks, 3);
  EXPECT_TRUE(s.runs[0].remove_mesh);
  EXPECT_TRUE(s.runs[0].verbose);
  EXPECT_EQ(console_, "");

  start_up defaults = take({path("fig"), "-m0", "-m7"});
  ASSERT_EQ(defaults.runs.size(), 1u);
  EXPECT_EQ(defaults.runs[0].filename, path("fig.eps"));
  EXPECT_EQ(defaults.runs[0].m, 7);
  EXPECT_EQ(defaults.runs[0].min_sep_toks, 2);
  EXPECT_FALSE(defaults.runs[0].remove_mesh);
}

TEST_F(Settings, FaultyCommandLinesPrintTheUsageText) {
  struct fault {
    std::vector<std::string> options;
    std::string messages;
  };
  const std::vector<fault> faults = {
      {{"-m-1"}, ""},
      {{"-mx"}, ""},
      {{"-m5x"}, ""},
      {{"-s0"}, ""},
      {{"-m", "5"}, "Unrecognised option -m\n"},
      {{"-x", "-m5"}, "Unrecognised option -x\n"},
      {{"-x", "-y"}, "Unrecognised option -x\nUnrecognised option -y\n"},
      {{"-rv"}, ""},
      {{"-m99999999999"}, ""},
  };
  for (const fault& f : faults) {
    std::vector<std::string> args = {path("fig.eps")};
    args.insert(args.end(), f.options.begin(), f.options.end());
    start_up s = take(args);
    EXPECT_TRUE(s.runs.empty());
    EXPECT_EQ(s.exit_status, exit_usage) << f.options[0];
    EXPECT_EQ(console_, f.messages + usage()) << f.options[0];
  }
  start_up only_options = take({"-v"});
  EXPECT_EQ(only_options.exit_status, exit_usage);
  EXPECT_EQ(console_, usage());
}

TEST_F(Settings, EveryFileNameAndEveryArgumentAfterTheEndOfOptionsIsAFile) {
  start_up s = take({path("fig"), "-r", path("b.ps"), "--", "-m.eps", "-q"});
  ASSERT_EQ(s.runs.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> names = {
      {"fig.eps", "fig_r.eps"}, {"b.ps", "b_r.ps"}, {"-m.eps", "-m_r.eps"}, {"-q.eps", "-q_r.eps"}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(s.runs[i].filename, i < 2 ? path(names[i].first) : names[i].first);
    EXPECT_EQ(s.runs[i].repaired_filename, i < 2 ? path(names[i].second) : names[i].second);
    EXPECT_TRUE(s.runs[i].remove_mesh);
    EXPECT_EQ(s.runs[i].m, 0);
  }
  EXPECT_FALSE(s.quiet);
  EXPECT_EQ(console_, "");
}

TEST_F(Settings, OutputOptionsChooseWhereTheRepairedFileGoes) {
  start_up one = take({"-o", "out.eps", path("fig")});
  ASSERT_EQ(one.runs.size(), 1u);
  EXPECT_EQ(one.runs[0].filename, path("fig.eps"));
  EXPECT_EQ(one.runs[0].repaired_filename, "out.eps");

  for (const std::string folder : {"done", "done/"}) {
    start_up many = take({"--output-dir=" + folder, path("fig.eps"), "sub/b"});
    ASSERT_EQ(many.runs.size(), 2u);
    EXPECT_EQ(many.runs[0].repaired_filename, "done/fig_r.eps");
    EXPECT_EQ(many.runs[1].repaired_filename, "done/b_r.eps");
  }
}

TEST_F(Settings, QuietLeavesOutTheBanner) {
  std::istringstream in;
  console_stream_.str("");
  start_up s = take_settings({"-q", path("fig.eps")}, in, console_stream_);
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(s.runs.size(), 1u);
  EXPECT_EQ(console_stream_.str(), "");
}

TEST_F(Settings, FaultyOutputOptionsPrintTheUsageText) {
  struct fault {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<fault> faults = {
      {{path("fig.eps"), "-o"}, "Option -o needs the name of the repaired file\n"},
      {{path("fig.eps"), "-o", ""}, "Option -o needs the name of the repaired file\n"},
      {{path("fig.eps"), "--output-dir="}, "Option --output-dir= needs the name of a folder\n"},
      {{path("fig.eps"), "b.eps", "-o", "out.eps"},
       "Option -o takes one input file; --output-dir takes several\n"},
      {{path("fig.eps"), "-o", "out.eps", "--output-dir=d"},
       "Options -o and --output-dir exclude each other\n"},
      {{path("fig.eps"), "--output-dir", "d"}, ""},
      {{path("fig.eps"), "-", "b.eps"}, ""},
  };
  for (const fault& f : faults) {
    start_up s = take(f.args);
    EXPECT_TRUE(s.runs.empty()) << f.args[1];
    EXPECT_EQ(s.exit_status, exit_usage) << f.args[1];
    EXPECT_EQ(console_, f.message + usage()) << f.args[1];
  }
  start_up no_input = take({"-o", "out.eps"});
  EXPECT_EQ(no_input.exit_status, exit_usage);
  EXPECT_EQ(console_, usage());
}

TEST_F(Settings, HelpAndVersionStopWithSuccess) {
  start_up help = take({path("fig.eps"), "-x", "--help"});
  EXPECT_TRUE(help.runs.empty());
  EXPECT_EQ(help.exit_status, exit_success);
  EXPECT_EQ(console_, usage());
  start_up h = take({"-h"});
  EXPECT_EQ(h.exit_status, exit_success);
  EXPECT_EQ(console_, usage());
  start_up version = take({"--version", "-h"});
  EXPECT_EQ(version.exit_status, exit_success);
  EXPECT_EQ(console_, "");
}

TEST_F(Settings, OfSeveralFilesNoneIsCheckedAtStartUp) {
  start_up s = take({path("nothing"), path("fig.eps"), "-v"});
  ASSERT_EQ(s.runs.size(), 2u);
  EXPECT_EQ(s.runs[0].filename, path("nothing.eps"));
  EXPECT_THROW(check_file_exists(s.runs[0]), fatal_error);
  EXPECT_NO_THROW(check_file_exists(s.runs[1]));
}

TEST_F(Settings, AMissingFileIsReportedBeforeTheOptions) {
  try {
    take({path("nothing"), "-x"});
    ADD_FAILURE() << "no stop";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "tilefuse: fatal error --- file '" + path("nothing.eps") + "' does not exist.\n");
  }
}

TEST_F(Settings, PromptsRepeatUntilAReplyIsAcceptable) {
  start_up s = take({}, "\n   \n" + path("fig") + " ignored\n-1\n5 7\n0\nx\n3\n0\nabc\n2\n,\n1/\n");
  ASSERT_EQ(s.runs.size(), 1u);
  EXPECT_EQ(s.runs[0].filename, path("fig.eps"));
  EXPECT_EQ(s.runs[0].m, 5);
  EXPECT_EQ(s.runs[0].min_sep_toks, 3);
  EXPECT_TRUE(s.runs[0].remove_mesh);
  EXPECT_FALSE(s.runs[0].verbose);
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
  std::string quoted = path("a b''c");
  quoted.insert(quoted.begin(), '\'');
  start_up s = take({}, quoted + "'\r\n0\n2\n1\n2\n");
  ASSERT_EQ(s.runs.size(), 1u);
  EXPECT_EQ(s.runs[0].filename, path("a b'c.eps"));
  EXPECT_TRUE(s.runs[0].verbose);
}

TEST_F(Settings, EndOfInputAtAPromptIsAFatalStop) {
  try {
    take({}, path("fig.eps") + "\n7\n");
    ADD_FAILURE() << "no stop";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()), "tilefuse: fatal error --- no reply: end of input.\n");
    EXPECT_TRUE(after_banner().ends_with("Enter p (2 is usually recommended) : "));
  }
}

TEST(FreeFormInteger, ReadsASignedNumberEndedByABlankCommaOrSlash) {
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
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"fig", "fig.eps", "fig_r.eps"},
      {"fig.ps", "fig.ps", "fig_r.ps"},
      {"fig.eps", "fig.eps", "fig_r.eps"},
      {"../figs/plot", "../figs/plot.eps", "../figs/plot_r.eps"},
      {"a.d/b.c.eps", "a.d/b.c.eps", "a.d/b.c_r.eps"},
  };
  for (const auto& [given, completed, repaired] : cases) {
    EXPECT_EQ(complete_filename(given), completed);
    EXPECT_EQ(repaired_name(completed), repaired);
  }
}

}  // namespace
}  // namespace tilefuse
