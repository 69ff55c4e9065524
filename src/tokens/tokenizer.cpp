#include "tokens/tokenizer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>

#include "param/console.h"
#include "param/fatal.h"
#include "param/param.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

// The three lines of the read-error report, about the bytes read before the failing read.
fatal_error read_error(int status, const std::string& text) {
  std::int64_t line_counter = 1 + std::count(text.begin(), text.end(), '\n');
  std::size_t line_start = text.rfind('\n');
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  std::string_view line = without_trailing_spaces(std::string_view(text).substr(line_start));
  std::string report = "tilefuse: iostat error  " + right_aligned(status, 4) + " has occurred.";
  report += nl;
  report += "Current line number   : " + right_aligned(line_counter, 8);
  report += nl;
  report += "Current line contents : ";
  report += line;
  report += nl;
  return fatal_error(report);
}

void announce(std::ostream& console) {
  console << "Tokenizing postscript code ... " << nl << show_now;
}

}  // namespace

token_list tokenize_file(std::unique_ptr<const list_text> text, std::ostream& console) {
  announce(console);
  return token_list(std::move(text));
}

token_list tokenize_file(int fd, std::ostream& console) {
  announce(console);
  // A regular file is read into a buffer of its own size plus a little, so the end-of-file read
  // needs no growth; anything else grows the buffer by doubling.
  constexpr std::size_t slack = 1 << 16;
  std::string text;
  struct stat st;
  bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  text.reserve(sized ? static_cast<std::size_t>(st.st_size) + slack : slack);
  for (;;) {
    std::size_t used = text.size();
    if (text.capacity() == used)
      text.reserve(2 * used);
    text.resize(text.capacity());
    ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    int status = errno;
    text.resize(used + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got == 0)
      break;
    if (got < 0 && status != EINTR)
      throw read_error(status, text);
  }
  return token_list(std::move(text));
}

}  // namespace tilefuse
