#include "driver/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "driver/stop_signals.h"
#include "param/fatal.h"
#include "tokens/tokenizer.h"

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

// The mapped input's pages, for the bus-error handler: a page of a file that has been cut short
// is a bus error when it is read.
char* volatile mapped_begin = nullptr;
char* volatile mapped_end = nullptr;
volatile std::ptrdiff_t mapped_page_size = 4096;
volatile sig_atomic_t mapped_page_lost = 0;

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// Only system calls. A fault in the mapping puts zero pages in place of the rest of it, notes the
// loss and returns, so that the read reads zeros; the run goes on to the check that stops it. Any
// other fault is taken again with the default action.
extern "C" void read_lost_pages_as_zeros(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  char* const at = static_cast<char*>(info->si_addr);
  char* const begin = mapped_begin;
  char* const end = mapped_end;
  if (begin && at >= begin && at < end) {
    const std::ptrdiff_t page_size = mapped_page_size;
    char* const page = begin + (at - begin) / page_size * page_size;
    const std::size_t length = static_cast<std::size_t>(end - page);
    if (::mmap(page, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      mapped_page_lost = 1;
      errno = saved_errno;
      return;
    }
  }
  ::signal(SIGBUS, SIG_DFL);
  errno = saved_errno;
}

void install_bus_error_handler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = read_lost_pages_as_zeros;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  (void)installed;
}

// A read-only private mapping of the whole file. Readers pass over the text several times (the
// scan, then the walk), so the memory behind them is given back in steps, and what a later
// step reads again is read in again from the file system's cache.
class mapped_text : public list_text {
 public:
  static constexpr std::size_t step = std::size_t{4} << 20;

  mapped_text(char* begin, std::size_t size) : begin_(begin), size_(size) {
    install_bus_error_handler();
    mapped_page_size = static_cast<std::ptrdiff_t>(page_size());
    mapped_page_lost = 0;
    mapped_end = begin_ + (size_ + page_size() - 1) / page_size() * page_size();
    mapped_begin = begin_;
  }
  ~mapped_text() override {
    mapped_begin = nullptr;
    mapped_end = nullptr;
    ::munmap(begin_, size_);
  }
  mapped_text(const mapped_text&) = delete;
  mapped_text& operator=(const mapped_text&) = delete;

  std::string_view characters() const override { return {begin_, size_}; }
  std::size_t give_back_step() const override { return step; }

  // Whole pages only: the page that `to` lies in is still being read.
  void give_back(std::size_t from, std::size_t to) const override {
    const std::size_t first = from / page_size() * page_size();
    const std::size_t last = to / page_size() * page_size();
    if (last > first)
      ::madvise(begin_ + first, last - first, MADV_DONTNEED);
  }

 private:
  char* begin_;
  std::size_t size_;
};

// A read-only private mapping of the file's `size` bytes; null where none can be had.
//
// A file just written lies in the page cache in folios of up to 2 MB, and where the mapping lies
// on a 2 MB boundary the system maps a whole folio at the first read of any of its pages. Each
// thread that reads a long run then keeps 2 MB of text mapped, whatever it gives back behind it:
// some 20 MB in all, twice a 10 MB figure of one large group. Off the boundary a read maps only
// the pages around it, but a pass over the file then takes a fault every 64 kB instead of every
// 2 MB, about 5% of the time on a 200 MB figure. So files below `small_file` are mapped one page
// past a boundary, and larger ones where the system places them.
char* map_input(int fd, std::size_t size) {
  constexpr std::size_t huge = std::size_t{2} << 20;
  constexpr std::size_t small_file = 32 * huge;
  const std::size_t page = page_size();
  const std::size_t mapped = (size + page - 1) / page * page;
  const std::size_t reserved = mapped + huge + page;
  void* const room = size >= small_file
                         ? MAP_FAILED
                         : ::mmap(nullptr, reserved, PROT_NONE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) {
    void* const anywhere = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    return anywhere == MAP_FAILED ? nullptr : static_cast<char*>(anywhere);
  }
  char* const start = static_cast<char*>(room);
  const auto boundary = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) / huge * huge;
  char* const at = start + (boundary - reinterpret_cast<std::uintptr_t>(start)) + page;
  if (::mmap(at, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
    ::munmap(room, reserved);
    return nullptr;
  }
  ::munmap(start, static_cast<std::size_t>(at - start));
  ::munmap(at + mapped, static_cast<std::size_t>(start + reserved - (at + mapped)));
  return at;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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

input_file::input_file(const std::string& name)
    : name_(name), file_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
  int error = errno;
  if (fd() >= 0 && ::fstat(fd(), &opened_) != 0)
    error = errno;
  else if (fd() >= 0 && S_ISDIR(opened_.st_mode))
    error = EISDIR;
  else if (fd() >= 0)
    return;
  throw fatal("cannot open '" + name + "' for reading: " + std::strerror(error));
}

token_list input_file::tokens(std::ostream& console) {
  if (S_ISREG(opened_.st_mode) && opened_.st_size > 0) {
    const auto size = static_cast<std::size_t>(opened_.st_size);
    char* const begin = map_input(fd(), size);
    if (begin != nullptr) {
      mapped_ = true;
      return tokenize_file(std::make_unique<const mapped_text>(begin, size), console);
    }
  }
  return tokenize_file(fd(), console);
}

void input_file::check_unchanged() const {
  if (!mapped_)
    return;
  const bool lost = mapped_page_lost != 0;
  struct stat now;
  if (::fstat(fd(), &now) != 0 || now.st_size != opened_.st_size ||
      !same_time(now.st_mtim, opened_.st_mtim))
    throw fatal("the input file '" + name_ + "' changed while it was read; no repaired file " +
                "was written.");
  if (lost)
    throw fatal("cannot read '" + name_ + "': " + std::strerror(EIO) +
                "; no repaired file was written.");
}

repaired_file::repaired_file(const std::string& name, int input_fd)
    : name_(name),
      file_(create_temporary_file(name, input_fd, temporary_name_)),
      sync_(file_.get()) {}

repaired_file::~repaired_file() {
  sync_.finish();
  if (in_place_ || temporary_name_.empty())
    return;
  const stop_signals_held held;
  file_.close();
  ::unlink(temporary_name_.c_str());
  keep_on_stop_signal();
}

std::int64_t repaired_file::put_in_place() {
  if (const int error = sync_.finish(); error != 0)
    throw cannot_write(name_, error);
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
