// Helpers for the tests that run programs, the built tilefuse above all: files read and written
// whole, a scratch folder, and a runner that needs no shell. Test code only, so a header: the
// program must not link it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tilefuse::testing {

namespace fs = std::filesystem;

// A missing file throws, so that it cannot pass for an empty one.
inline std::string read_bytes(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + name.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_bytes(const fs::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A fresh folder, removed with everything in it.
class scratch_folder {
 public:
  scratch_folder() {
    std::string pattern = (fs::temp_directory_path() / "tilefuse_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  // A destructor must not throw: what cannot be removed is left behind.
  ~scratch_folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The names in `folder`, hidden ones included, sorted.
inline std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts `argv` (argv[0] looked up in PATH unless it names a path) in `working_dir`, with
// standard input at end of file and standard output and error written to their files; when both
// names are the same, to that one file, as `> file 2>&1` does. The child starts with the signal
// dispositions of a command typed at a terminal, whatever the test runner ignores. Returns the
// child's process id, -1 when no child could be made.
inline pid_t start_command(const std::vector<std::string>& argv, const fs::path& working_dir,
                           const fs::path& stdout_file, const fs::path& stderr_file) {
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& arg : copies)
    pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const bool one_file = stdout_file == stderr_file;

  const pid_t child = ::fork();
  if (child == 0) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
      ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err =
        one_file ? out : ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(working_dir.c_str()) != 0 || ::dup2(in, 0) < 0 ||
        ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
      ::_exit(126);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  return child;
}

// Waits for a child of start_command. The exit status: 126 when the child cannot open its files
// or enter the folder, 127 when the program cannot be started, 128 + the signal when it was
// killed (as a shell reports it), -1 when no child could be made or waited for.
inline int finish_command(pid_t child) {
  int wait_status = 0;
  if (child < 0 || ::waitpid(child, &wait_status, 0) != child)
    return -1;
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// start_command and finish_command in one.
inline int run_command(const std::vector<std::string>& argv, const fs::path& working_dir,
                       const fs::path& stdout_file, const fs::path& stderr_file) {
  return finish_command(start_command(argv, working_dir, stdout_file, stderr_file));
}

// `argv` started by the shell after the shell commands `setup` (such as "ulimit -f 100"), the
// shell replaced by the program, so that the status is the program's own.
inline std::vector<std::string> after_shell_setup(const std::string& setup,
                                                  const std::vector<std::string>& argv) {
  std::vector<std::string> command = {"sh", "-c", setup + "\nexec \"$@\"", "sh"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// The built program with `args`.
inline std::vector<std::string> tilefuse_command(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TILEFUSE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// `argv` run as a user without privileges: when the tests run as root, through setpriv as the
// user nobody, so that file permissions hold for the program; otherwise unchanged. The folders
// the program uses must then be open to every user.
inline std::vector<std::string> as_unprivileged_user(const std::vector<std::string>& argv) {
  if (::geteuid() != 0)
    return argv;
  std::vector<std::string> prefixed = {"setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups"};
  prefixed.insert(prefixed.end(), argv.begin(), argv.end());
  return prefixed;
}

struct program_outcome {
  int status = -1;
  std::string console;  // standard output
  std::string errors;   // standard error, unless it went to the console
};

enum class error_stream { apart, with_console };

// A file the child never made reads as empty; its status then says why.
inline std::string caught_stream(const fs::path& name) {
  return fs::exists(name) ? read_bytes(name) : "";
}

// Runs `argv` in `working_dir`. Its streams are caught in a folder of their own, so that
// `working_dir` holds only what the program made and may be read-only.
inline program_outcome run_program(const std::vector<std::string>& argv,
                                   const fs::path& working_dir,
                                   error_stream errors = error_stream::apart) {
  const scratch_folder streams;
  const fs::path out = streams.path() / "stdout";
  const fs::path err = errors == error_stream::apart ? streams.path() / "stderr" : out;
  program_outcome result;
  result.status = run_command(argv, working_dir, out, err);
  result.console = caught_stream(out);
  if (errors == error_stream::apart)
    result.errors = caught_stream(err);
  return result;
}

// Runs the built program with `args` in `working_dir`.
inline program_outcome run_tilefuse(const std::vector<std::string>& args,
                                    const fs::path& working_dir,
                                    error_stream errors = error_stream::apart) {
  return run_program(tilefuse_command(args), working_dir, errors);
}

}  // namespace tilefuse::testing
