#include "driver/stop_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tilefuse {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Prepared before the handler may need them, so the handler itself only reads them.
char path_to_remove[PATH_MAX];
volatile sig_atomic_t have_path_to_remove = 0;

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : stop_signals)
    sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls: unlink, sigaction, raise. The signal stays blocked until the
// handler returns, and is then taken with its default action.
extern "C" void remove_file_and_stop(int sig) {
  const int saved_errno = errno;
  if (have_path_to_remove)
    ::unlink(path_to_remove);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

}  // namespace

void install_stop_signal_handlers() {
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = remove_file_and_stop;
  action.sa_mask = stop_signal_set();
  for (int sig : stop_signals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      ::sigaction(sig, &action, nullptr);
  }
}

stop_signals_held::stop_signals_held() {
  const sigset_t set = stop_signal_set();
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

stop_signals_held::~stop_signals_held() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

bool remove_on_stop_signal(const std::string& path) {
  if (path.size() >= sizeof path_to_remove)
    return false;
  std::memcpy(path_to_remove, path.c_str(), path.size() + 1);
  have_path_to_remove = 1;
  return true;
}

void keep_on_stop_signal() {
  have_path_to_remove = 0;
}

}  // namespace tilefuse
