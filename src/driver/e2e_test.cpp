// The built program, run as a user runs it, on the figures under tests/e2e/. Each case folder
// holds:
//   input.eps             copied to a fresh folder as fig.eps (absent: no such file exists)
//   args                  the arguments, one a line; fig.eps is added at the end unless a line
//                         already names a file (does not begin with "-")
//   no_file_argument      present: nothing is added to the arguments
//   expected_console.txt  standard output, with the run time masked
//   expected_r.eps        the repaired file, with the processing comment's clock masked
//                         (absent: no repaired file may be created)
//   expected_status       the exit status (absent: 0)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path cases_root = fs::path(TILEFUSE_SOURCE_DIR) / "tests" / "e2e";

std::string read_bytes(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_bytes(const fs::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A fresh folder for one run, removed with everything in it. The program runs in `work()`;
// its console output is caught beside it, so that `work()` holds only what the program made.
class scratch_folder {
 public:
  scratch_folder() {
    std::string pattern = (fs::temp_directory_path() / "tilefuse_e2e_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder");
    root_ = pattern;
    fs::create_directory(work());
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  ~scratch_folder() { fs::remove_all(root_); }

  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }

 private:
  fs::path root_;
};

struct outcome {
  int status = -1;
  std::string console;
  std::string errors;
};

// Runs the program in `folder` with standard input at end of file.
outcome run_program(const scratch_folder& folder, const std::vector<std::string>& args) {
  const fs::path out_name = folder.root() / "stdout";
  const fs::path err_name = folder.root() / "stderr";
  std::vector<char*> argv;
  std::string program = TILEFUSE_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(folder.work().c_str()) != 0 || ::dup2(in, 0) < 0 ||
        ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  outcome result;
  int wait_status = 0;
  if (child > 0 && ::waitpid(child, &wait_status, 0) == child)
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.console = read_bytes(out_name);
  result.errors = read_bytes(err_name);
  return result;
}

// The clock fields of every processing comment, which differ from run to run; the rest of the
// line, the field widths included, must still match.
std::string mask_processing_time(const std::string& text) {
  static const std::regex clock(
      R"((%%Processed by [^\n]* at )\d\d:\d\d on \d\d/\d\d/\d\d\d\d(?=\n|$))");
  return std::regex_replace(text, clock, "$1HH:MM on DD/MM/YYYY");
}

// The elapsed time in its 8-column field with four decimals.
std::string mask_elapsed_time(const std::string& text) {
  static const std::regex elapsed(R"(Processing completed in [ 0-9]{2}[0-9]\.[0-9]{4} seconds\.)");
  return std::regex_replace(text, elapsed, "Processing completed in   X.XXXX seconds.");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> arguments_of(const fs::path& case_folder) {
  std::vector<std::string> args = lines_of(read_bytes(case_folder / "args"));
  const bool names_a_file = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg.empty() || arg[0] != '-';
  });
  if (!names_a_file && !fs::exists(case_folder / "no_file_argument"))
    args.push_back("fig.eps");
  return args;
}

int expected_status(const fs::path& case_folder) {
  const fs::path name = case_folder / "expected_status";
  return fs::exists(name) ? std::stoi(read_bytes(name)) : 0;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(cases_root))
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, ConsoleRepairedFileAndStatusAreAsExpected) {
  const fs::path case_folder = cases_root / GetParam();
  ASSERT_TRUE(fs::exists(case_folder / "args")) << case_folder;
  scratch_folder folder;
  const bool has_input = fs::exists(case_folder / "input.eps");
  const std::string input = has_input ? read_bytes(case_folder / "input.eps") : "";
  if (has_input)
    write_bytes(folder.work() / "fig.eps", input);

  const outcome run = run_program(folder, arguments_of(case_folder));

  EXPECT_EQ(run.status, expected_status(case_folder));
  EXPECT_EQ(mask_elapsed_time(run.console), read_bytes(case_folder / "expected_console.txt"));
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> made;
  if (has_input)
    made.push_back("fig.eps");
  if (fs::exists(case_folder / "expected_r.eps")) {
    made.push_back("fig_r.eps");
    EXPECT_EQ(mask_processing_time(read_bytes(folder.work() / "fig_r.eps")),
              read_bytes(case_folder / "expected_r.eps"));
  }
  EXPECT_EQ(folder_listing(folder.work()), made);
  if (has_input) {
    EXPECT_EQ(read_bytes(folder.work() / "fig.eps"), input) << "input changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// Round trip: everything around a group comes back as it was read, except for what a line
// keeps of its layout. The expected text is made here line by line, without the program's
// tokenizer.

// Two triangles that share no edge, and what the program writes in their place: one space,
// then each triangle from its second-to-last point, as the clean-up leaves its cursor.
const std::string round_trip_group = "0 0 m 1 0 l 1 1 l h f\n1 0 m 2 0 l 2 1 l h f";
const std::string round_trip_group_rewritten =
    " 1 0 m\n1 1 l 0 0 l \nh f\n2 0 m\n2 1 l 1 0 l \nh f\n";

const std::string masked_processing_comment =
    "%%Processed by tilefuse version 3 (November 2011) with m =        0 at HH:MM on "
    "DD/MM/YYYY\n";

// Each line without its trailing spaces and with a line feed alone as its line end. The last
// stretch of `text` has no line end: at the end of the file it gets one (and is lost when
// blank); before a group it runs on into the group, whose leading spaces are not kept.
std::string as_written_back(const std::string& text, bool ends_file) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    result += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
  }
  std::string rest = text.substr(start);
  rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
  if (ends_file && !rest.empty())
    rest += '\n';
  return result + rest;
}

// The line ends of a group's last token, blank lines folded in, go with the group.
std::string without_leading_line_ends(const std::string& text) {
  return text.substr(std::min(text.find_first_not_of('\n'), text.size()));
}

struct round_trip_case {
  std::string name;
  std::string leading_comments;  // every leading comment and blank line
  std::string before;            // from the first code line up to the group
  std::string after;             // from the end of the group's last polygon
};

const std::vector<round_trip_case> round_trip_cases = {
    {"plain", "%!PS-Adobe-3.0 EPSF-3.0\n", "", "\nshowpage\n"},
    {"spacing", "%!PS-Adobe-3.0 EPSF-3.0   \n%%BoundingBox: 0 0 2 1\n",
     "  /a   1 def   \n\t/b 2 def\n  0.5   setgray   ", "   showpage   \n  % end   \n"},
    {"braces", "%!PS\n%%Title: {a} b\n", "/p{gsave}def{0 setgray}exec\n{",
     "}exec\n{1 0 0 setrgbcolor}exec\n"},
    {"comments_after_code", "%!PS\n", "/x 1 def % x is one\n% a comment between code lines\n",
     " % after the group h f\n% m l h f\nshowpage % done\n"},
    {"blank_lines", "%!PS\n\n   \n%%EndComments\n\n", "/x 1 def\n\n   \n\n",
     "\n\n   \n\nshowpage\n\n\n"},
    {"crlf", "%!PS-Adobe-3.0 EPSF-3.0\r\n%%EndComments\r\n", "/s (a\rb) def\r\n0.5 setgray\r\n",
     "\r\nshowpage"},
    {"blank_last_line_without_line_end", "%!PS\n", "", "\nshowpage\n   "},
    {"group_on_the_last_line", "%!PS\n", "0.5 setgray\n", ""},
};

class RoundTrip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(RoundTrip, TextAroundTheGroupComesBackAsRead) {
  const round_trip_case& c = GetParam();
  const std::string input = c.leading_comments + c.before + round_trip_group + c.after;
  const std::string expected = as_written_back(c.leading_comments, false) +
                               masked_processing_comment + as_written_back(c.before, false) +
                               round_trip_group_rewritten +
                               without_leading_line_ends(as_written_back(c.after, true));
  scratch_folder folder;
  write_bytes(folder.work() / "fig.eps", input);

  const outcome run = run_program(folder, {"fig.eps"});

  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(mask_processing_time(read_bytes(folder.work() / "fig_r.eps")), expected);
  EXPECT_EQ(read_bytes(folder.work() / "fig.eps"), input) << "input changed";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip, ::testing::ValuesIn(round_trip_cases),
                         [](const ::testing::TestParamInfo<round_trip_case>& info) {
                           return info.param.name;
                         });

}  // namespace
