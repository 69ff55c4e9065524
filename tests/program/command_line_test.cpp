// The built program on several files at once and with the options that say where the repaired
// file goes, how much it prints and where the options end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e_case_support.h"
#include "support/masked_clocks.h"
#include "support/program_test_support.h"

namespace {

using namespace tilefuse::testing;

// Two figures the program repairs and one it refuses.
const std::string two_squares = read_bytes(cases_root / "two_squares" / "input.eps");
const std::string block = read_bytes(cases_root / "block_2_by_2" / "input.eps");
const std::string no_polygons = "%!PS\n/x 1 def\nshowpage\n";
const std::string refusal = "no drawing operators detected.";

// Has to match the program's opening output byte for byte: run_alone cuts the console at this
// length, and the run on several files is expected to print it just once.
std::string banner() {
  return "\n*** tilefuse version 3 (November 2011) ***\n\nWritten by the tilefuse developers.\n"
         "Please report bugs to <bugs@tilefuse.invalid>.\n\n";
}

struct lone_run {
  std::string block;     // the console after the banner, the elapsed time masked
  std::string repaired;  // the processing comment's clock masked
  // Counted before the clock is masked, because the summary line reports the bytes really written.
  std::size_t size = 0;
};

// `name` holding `input`, repaired on its own in a folder of its own; a refused file leaves
// `repaired` empty.
lone_run run_alone(const std::string& name, const std::string& input) {
  scratch_folder folder;
  write_bytes(folder.path() / name, input);
  const program_outcome o = run_tilefuse({name, "-r"}, folder.path());
  EXPECT_TRUE(o.console.starts_with(banner())) << o.console;
  // Assumes a name that ends in a four-character extension: "a.eps" loses ".eps" and becomes
  // "a_r.eps".
  const fs::path repaired_name = folder.path() / (name.substr(0, name.size() - 4) + "_r.eps");
  // Success and the presence of a repaired file have to agree, so a refusal that leaves a file
  // fails here too.
  EXPECT_EQ(o.status == 0, fs::exists(repaired_name)) << o.console;
  const std::string repaired = o.status == 0 ? read_bytes(repaired_name) : "";
  return {mask_elapsed_time(o.console.substr(banner().size())), mask_processing_time(repaired),
          repaired.size()};
}

// Gives each test a fresh folder with two repairable figures and, between them by name, one that
// is refused.
class SeveralFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bytes(folder_.path() / "a.eps", two_squares);
    write_bytes(folder_.path() / "bad.eps", no_polygons);
    write_bytes(folder_.path() / "c.eps", block);
  }
  fs::path at(const std::string& name) const { return folder_.path() / name; }

  scratch_folder folder_;
};

TEST_F(SeveralFiles, EachIsRepairedAsAloneAndOneRefusalStopsNoOther) {
  // The lone runs serve as the reference: the run on several files has to produce the same
  // repaired bytes and console blocks, apart from the masked times.
  const lone_run a = run_alone("a.eps", two_squares);
  const lone_run c = run_alone("c.eps", block);
  const lone_run bad = run_alone("bad.eps", no_polygons);
  const std::string fatal_line = "tilefuse: fatal error --- " + refusal + "\n";
  ASSERT_TRUE(bad.block.ends_with(fatal_line)) << bad.block;
  // With one input the fatal line names no file; with several it does. The last line of the lone
  // block is therefore cut off and replaced by one that begins "tilefuse: bad.eps: ".
  const std::string bad_block = bad.block.substr(0, bad.block.size() - fatal_line.size()) +
                                "tilefuse: bad.eps: fatal error --- " + refusal + "\n";

  // The refused and the missing file stand between the good ones, so c.eps shows that the run goes
  // on after both. The option stands amid the names, and "missing" is reported with ".eps" added.
  const program_outcome o =
      run_tilefuse({"a.eps", "bad.eps", "-r", "missing", "c.eps"}, folder_.path());

  EXPECT_EQ(o.status, 1) << "the worst of the runs";
  EXPECT_EQ(mask_processing_time(read_bytes(at("a_r.eps"))), a.repaired);
  EXPECT_EQ(mask_processing_time(read_bytes(at("c_r.eps"))), c.repaired);
  // The exact listing also proves that the refused file left neither a repaired file nor a
  // temporary one.
  EXPECT_EQ(folder_listing(folder_.path()),
            (std::vector<std::string>{"a.eps", "a_r.eps", "bad.eps", "c.eps", "c_r.eps"}));
  EXPECT_EQ(read_bytes(at("bad.eps")), no_polygons);

  // One line per input in the order of the command line, whether repaired or not; the sizes are
  // those of the input and of the repaired file from the lone run.
  const std::string summary =
      "a.eps: a_r.eps, " + std::to_string(two_squares.size()) + " -> " + std::to_string(a.size) +
      " bytes, 2 -> 1 polygons\n"
      "bad.eps: not repaired: " +
      refusal +
      "\n"
      "missing.eps: not repaired: file 'missing.eps' does not exist.\n"
      "c.eps: c_r.eps, " +
      std::to_string(block.size()) + " -> " + std::to_string(c.size) + " bytes, 4 -> 1 polygons\n";
  // The banner comes once, then each file's block followed by an empty line, and the summary last.
  // The missing file has no block beyond its fatal line.
  const std::string expected =
      banner() + a.block + "\n" + bad_block + "\n" +
      "tilefuse: missing.eps: fatal error --- file 'missing.eps' does not exist.\n\n" + c.block +
      "\n" + summary;
  EXPECT_EQ(mask_elapsed_time(o.console), expected);
  EXPECT_EQ(o.errors, "");

  // The repaired files of the first run are still there, so this run also shows that they may be
  // replaced by a later run. Quiet drops the banner and blocks but keeps fatal lines and the
  // summary.
  const program_outcome quiet =
      run_tilefuse({"-q", "a.eps", "bad.eps", "-r", "missing", "c.eps"}, folder_.path());
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.console,
            "tilefuse: bad.eps: fatal error --- " + refusal + "\n" +
                "tilefuse: missing.eps: fatal error --- file 'missing.eps' does not exist.\n" +
                summary);
}

TEST_F(SeveralFiles, AllRepairedEndsWithSuccess) {
  const program_outcome o = run_tilefuse({"-q", "a", "c.eps"}, folder_.path());
  EXPECT_EQ(o.status, 0) << o.console;
  EXPECT_TRUE(fs::exists(at("a_r.eps")));
  EXPECT_TRUE(fs::exists(at("c_r.eps")));
  // Two line ends mean one summary line for each file and nothing else.
  EXPECT_EQ(std::count(o.console.begin(), o.console.end(), '\n'), 2) << o.console;
}

TEST_F(SeveralFiles, ARepairedFileIsNeverWrittenTwice) {
  fs::create_directory(at("sub"));
  fs::create_directory(at("out"));
  write_bytes(at("sub/a.eps"), block);
  // All three inputs lead to out/a_r.eps: the second is another figure with the same base name,
  // the third the first file under another spelling. The first one keeps the name and the later
  // two are refused.
  const program_outcome o =
      run_tilefuse({"-q", "--output-dir=out", "a.eps", "sub/a.eps", "./a.eps"}, folder_.path());
  EXPECT_EQ(o.status, 1);
  const std::string why = "cannot create 'out/a_r.eps': this run has written it already";
  // Both fatal lines come before the summary. The size on the first summary line is read from the
  // file in place, so a later input that replaced it with a result of another size would show up.
  EXPECT_EQ(o.console, "tilefuse: sub/a.eps: fatal error --- " + why + "\n" +
                           "tilefuse: ./a.eps: fatal error --- " + why + "\n" +
                           "a.eps: out/a_r.eps, " + std::to_string(two_squares.size()) + " -> " +
                           std::to_string(read_bytes(at("out/a_r.eps")).size()) +
                           " bytes, 2 -> 1 polygons\n"
                           "sub/a.eps: not repaired: " +
                           why + "\n" + "./a.eps: not repaired: " + why + "\n");
  EXPECT_EQ(folder_listing(at("out")), std::vector<std::string>{"a_r.eps"});
}

TEST(QuietRun, PrintsNothingButAFatalMessage) {
  scratch_folder folder;
  write_bytes(folder.path() / "fig.eps", two_squares);
  write_bytes(folder.path() / "bad.eps", no_polygons);
  const program_outcome good = run_tilefuse({"fig.eps", "-q"}, folder.path());
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.console, "");
  EXPECT_TRUE(fs::exists(folder.path() / "fig_r.eps"));

  // With a single input there is no summary and the fatal line does not name the file, even when
  // quiet.
  const program_outcome bad = run_tilefuse({"-q", "bad.eps"}, folder.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.console, "tilefuse: fatal error --- " + refusal + "\n") << "one file: as today";

  // A fault in the options ends with status 2, unlike the 1 of a refused figure, and its usage
  // text is printed in spite of -q.
  const program_outcome faulty = run_tilefuse({"-q", "fig.eps", "-x"}, folder.path());
  EXPECT_EQ(faulty.status, 2);
  EXPECT_TRUE(faulty.console.starts_with("Unrecognised option -x\nUsage : tilefuse"))
      << faulty.console;
}

TEST(OutputPlace, OutputOptionsWriteTheRepairedFileThereAndNothingBesideTheInput) {
  const lone_run alone = run_alone("fig.eps", two_squares);
  struct output_case {
    std::vector<std::string> options;
    std::string repaired;  // relative to the folder of the run
  };
  // The last two cases differ only in the final slash, which must not be doubled in the reported
  // name.
  const std::vector<output_case> cases = {
      {{"-o", "new.eps"}, "new.eps"},
      {{"-o", "out/new.ps"}, "out/new.ps"},
      {{"--output-dir=out"}, "out/fig_r.eps"},
      {{"--output-dir=out/"}, "out/fig_r.eps"},
  };
  for (const output_case& c : cases) {
    scratch_folder folder;
    fs::create_directory(folder.path() / "in");
    fs::create_directory(folder.path() / "out");
    write_bytes(folder.path() / "in" / "fig.eps", two_squares);
    // The input is named without its extension and lies in a subfolder, so a repaired file put
    // beside it would appear in the listing of "in".
    std::vector<std::string> args = {"in/fig", "-r"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    const program_outcome o = run_tilefuse(args, folder.path());

    EXPECT_EQ(o.status, 0) << o.console;
    EXPECT_NE(o.console.find("\nRepaired filename is '" + c.repaired + "'\n"), std::string::npos)
        << o.console;
    EXPECT_EQ(mask_processing_time(read_bytes(folder.path() / c.repaired)), alone.repaired);
    EXPECT_EQ(folder_listing(folder.path() / "in"), std::vector<std::string>{"fig.eps"});
    // One entry when the file goes to "out", none otherwise; a temporary file left behind would
    // raise the count.
    EXPECT_EQ(folder_listing(folder.path() / "out").size(),
              c.repaired.starts_with("out/") ? 1u : 0u);
  }
}

// The temporary file lives where the repaired file goes: a folder that may not be written
// holds the input and nothing else is needed there.
TEST(OutputPlace, TheInputsFolderNeedNotBeWritable) {
  scratch_folder folder;
  const fs::path& dir = folder.path();
  fs::create_directory(dir / "in");
  fs::create_directory(dir / "out");
  write_bytes(dir / "in" / "fig.eps", two_squares);
  // The program runs as another user here, who must be able to enter these folders and write to
  // "out"; only "in" is closed to writing.
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "out", fs::perms::all);
  fs::permissions(dir / "in", fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
                                                 fs::perms::others_write));
  const auto run_unprivileged = [&](const std::vector<std::string>& args) {
    return run_program(as_unprivileged_user(tilefuse_command(args)), dir);
  };

  // The run without an output option is the control: it has to fail, or the two successes after it
  // would prove nothing about the folder's permissions.
  const program_outcome beside = run_unprivileged({"-q", "in/fig.eps"});
  const program_outcome folder_given = run_unprivileged({"-q", "in/fig.eps", "--output-dir=out"});
  const program_outcome name_given = run_unprivileged({"-q", "in/fig.eps", "-o", "out/new.eps"});
  // Write permission comes back before the checks, so that the folder's contents can be deleted
  // afterwards whatever the checks find.
  fs::permissions(dir / "in", fs::perms::owner_all, fs::perm_options::add);

  EXPECT_EQ(beside.status, 1);
  EXPECT_EQ(beside.console,
            "tilefuse: fatal error --- cannot create 'in/fig_r.eps': Permission denied\n");
  EXPECT_EQ(folder_given.status, 0) << folder_given.console;
  EXPECT_EQ(name_given.status, 0) << name_given.console;
  EXPECT_EQ(folder_listing(dir / "in"), std::vector<std::string>{"fig.eps"});
  EXPECT_EQ(folder_listing(dir / "out"), (std::vector<std::string>{"fig_r.eps", "new.eps"}));
}

// The output folder is not created on demand: the run fails with the system's reason, and the
// listing shows that no "none" appeared.
TEST(OutputPlace, AMissingOutputFolderRefusesTheRun) {
  scratch_folder folder;
  write_bytes(folder.path() / "fig.eps", two_squares);
  const program_outcome o = run_tilefuse({"-q", "fig.eps", "--output-dir=none"}, folder.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(
      o.console,
      "tilefuse: fatal error --- cannot create 'none/fig_r.eps': No such file or directory\n");
  EXPECT_EQ(folder_listing(folder.path()), std::vector<std::string>{"fig.eps"});
}

TEST(EndOfOptions, AFileNameThatBeginsWithADashCanBeGiven) {
  scratch_folder folder;
  write_bytes(folder.path() / "-m.eps", two_squares);
  // The options before "--" still count, while "-m.eps" after it is taken as a name and gives
  // "-m_r.eps".
  const program_outcome o = run_tilefuse({"-q", "-r", "--", "-m.eps"}, folder.path());
  EXPECT_EQ(o.status, 0) << o.console;
  EXPECT_EQ(folder_listing(folder.path()), (std::vector<std::string>{"-m.eps", "-m_r.eps"}));

  const program_outcome without = run_tilefuse({"-q", "-r", "-m.eps"}, folder.path());
  EXPECT_EQ(without.status, 2) << "without -- it is an option";
}

}  // namespace
