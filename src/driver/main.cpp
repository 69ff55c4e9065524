#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "param/console.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (::isatty(STDOUT_FILENO))
    tilefuse::mark_as_terminal(std::cout);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tilefuse::run(args, std::cin, std::cout);
}
