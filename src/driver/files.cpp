#include "driver/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "driver/stop_signals.h"
#include "param/fatal.h"

namespace tilefuse {
namespace {

fatal_error cannot_create(const std::string& name, int error) {
  return fatal("cannot create '" + name + "': " + std::strerror(error));
}

fatal_error cannot_write(const std::string& name, int error) {
  return fatal("cannot write '" + name + "': " + std::strerror(error) +
               "; no repaired file was written.");
}

bool is_input_file(const std::string& name, int input_fd) {
  struct stat in, out;
  return ::fstat(input_fd, &in) == 0 && ::stat(name.c_str(), &out) == 0 &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// What opening `name` for writing would have refused. A link is not looked through: it is
// replaced. A device is refused: the repaired file would take its place, and a run as root
// would turn /dev/null into a file.
void refuse_what_cannot_be_replaced(const std::string& name, int input_fd) {
  if (is_input_file(name, input_fd))
    throw fatal("cannot create '" + name + "': it is the input file");
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT)
      return;
    throw cannot_create(name, errno);
  }
  if (S_ISDIR(st.st_mode))
    throw cannot_create(name, EISDIR);
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    throw fatal("cannot create '" + name + "': it is a device");
  if (!S_ISLNK(st.st_mode) && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
    throw cannot_create(name, errno);
}

// "." and the name's last component (shortened, so that the whole stays within a file name's
// limit) and six random characters, in the folder of `name`.
std::string temporary_name_beside(const std::string& name, std::mt19937_64& random) {
  constexpr std::size_t kept = 200;
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string result = name.substr(0, base) + "." + name.substr(base, kept) + ".";
  for (int i = 0; i < 6; ++i)
    result.push_back(letters[random() % (sizeof letters - 1)]);
  return result;
}

// Runs at the same time differ in their process ids; runs one after another in their clocks.
std::mt19937_64 seeded_random() {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  std::seed_seq seed{static_cast<std::uint64_t>(::getpid()), static_cast<std::uint64_t>(now)};
  return std::mt19937_64(seed);
}

// Checks `name` as creating it would, then creates the temporary file beside it, its name in
// `temporary_name`.
int create_temporary_file(const std::string& name, int input_fd, std::string& temporary_name) {
  refuse_what_cannot_be_replaced(name, input_fd);
  std::mt19937_64 random = seeded_random();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = temporary_name_beside(name, random);
    // Created and registered for removal with the signals held, so no signal can leave it.
    const stop_signals_held held;
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      throw cannot_create(name, errno);
    if (!remove_on_stop_signal(candidate)) {
      ::close(fd);
      ::unlink(candidate.c_str());
      throw cannot_create(name, ENAMETOOLONG);
    }
    temporary_name = candidate;
    return fd;
  }
  throw cannot_create(name, EEXIST);
}

}  // namespace

file_descriptor::~file_descriptor() {
  close();
}

bool file_descriptor::close() {
  if (fd_ < 0)
    return true;
  int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

int open_input(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int error = errno;
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fd = -1;
    error = EISDIR;
  }
  if (fd < 0) {
    throw fatal("cannot open '" + name + "' for reading: " + std::strerror(error));
  }
  return fd;
}

repaired_file::repaired_file(const std::string& name, int input_fd)
    : name_(name), file_(create_temporary_file(name, input_fd, temporary_name_)) {}

repaired_file::~repaired_file() {
  if (in_place_ || temporary_name_.empty())
    return;
  const stop_signals_held held;
  file_.close();
  ::unlink(temporary_name_.c_str());
  keep_on_stop_signal();
}

std::int64_t repaired_file::put_in_place() {
  struct stat st;
  // A file system that cannot sync says so with EINVAL; the data is then as safe as it gets.
  if ((::fsync(file_.get()) != 0 && errno != EINVAL) || ::fstat(file_.get(), &st) != 0)
    throw cannot_write(name_, errno);
  if (!file_.close())
    throw cannot_write(name_, errno);
  const stop_signals_held held;
  if (::rename(temporary_name_.c_str(), name_.c_str()) != 0)
    throw fatal("cannot create '" + name_ + "': " + std::strerror(errno) +
                "; no repaired file was written.");
  in_place_ = true;
  keep_on_stop_signal();
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace tilefuse
