#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/stop_signals.h"
#include "param/console.h"

namespace {

// A standard stream the program was started without is opened on /dev/null, so that no file the
// program opens takes its number and receives console text.
void open_missing_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd)
      std::_Exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  open_missing_standard_streams();
  tilefuse::install_stop_signal_handlers();
  std::ios::sync_with_stdio(false);
  if (::isatty(STDOUT_FILENO))
    tilefuse::mark_as_terminal(std::cout);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tilefuse::run(args, std::cin, std::cout);
}
