// The least a program must do to take in a figure: one read of the file, split into tokens on
// spaces, braces and line ends, every number converted with std::from_chars. It is the floor the
// whole program's time is held against.
//
// Usage: single_pass [--mmap] FILE
//   --mmap  map the file instead of reading it into one buffer
// Prints the token and number counts and a checksum of the numbers, so that none of the work can
// be left out by the compiler.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

struct tally {
  std::uint64_t tokens = 0;
  std::uint64_t numbers = 0;
  double sum = 0;
};

bool is_separator(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '{' || c == '}';
}

bool starts_number(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+';
}

tally tokenize(std::string_view text) {
  tally t;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && is_separator(*p)) {
      // A brace is a token of its own.
      if (*p == '{' || *p == '}')
        ++t.tokens;
      ++p;
    }
    const char* start = p;
    while (p < end && !is_separator(*p))
      ++p;
    if (p == start)
      continue;
    ++t.tokens;
    if (starts_number(*start)) {
      // from_chars takes no leading '+'.
      const char* digits = *start == '+' ? start + 1 : start;
      double value = 0;
      auto [stop, error] = std::from_chars(digits, p, value);
      if (error == std::errc() && stop == p) {
        ++t.numbers;
        t.sum += value;
      }
    }
  }
  return t;
}

[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "single_pass: %s %s: %s\n", what, name, std::strerror(errno));
  std::_Exit(1);
}

tally read_and_tokenize(int fd, std::size_t size, const char* name) {
  std::vector<char> buffer(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, buffer.data() + done, size - done);
    if (n < 0)
      fail("cannot read", name);
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  return tokenize({buffer.data(), done});
}

tally map_and_tokenize(int fd, std::size_t size, const char* name) {
  if (size == 0)
    return {};
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED)
    fail("cannot map", name);
  madvise(map, size, MADV_SEQUENTIAL);
  const tally t = tokenize({static_cast<const char*>(map), size});
  munmap(map, size);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const bool use_map = argc == 3 && std::strcmp(argv[1], "--mmap") == 0;
  if (argc != 2 && !use_map) {
    std::fprintf(stderr, "usage: single_pass [--mmap] FILE\n");
    return 2;
  }
  const char* name = argv[argc - 1];
  const int fd = open(name, O_RDONLY);
  if (fd < 0)
    fail("cannot open", name);
  struct stat st;
  if (fstat(fd, &st) != 0)
    fail("cannot stat", name);
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const tally t = use_map ? map_and_tokenize(fd, size, name) : read_and_tokenize(fd, size, name);
  close(fd);
  std::printf("%llu tokens, %llu numbers, sum %.6f\n", static_cast<unsigned long long>(t.tokens),
              static_cast<unsigned long long>(t.numbers), t.sum);
  return 0;
}
