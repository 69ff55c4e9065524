// What the program does about signals: an interrupt, a termination or a hang-up removes the
// repaired file's temporary file before the program ends as the signal would end it; a closed
// console pipe does not stop the program.
#pragma once

#include <signal.h>

#include <string>

namespace tilefuse {

// Called once at start-up. Ignores SIGPIPE, so that a closed console makes console output fail
// quietly instead of ending the run, and installs the handler for SIGINT, SIGTERM and SIGHUP;
// a signal the program was started with ignored stays ignored.
void install_stop_signal_handlers();

// While alive, SIGINT, SIGTERM and SIGHUP are held back: a file can be created or renamed and
// registered with the handler in one step as far as a signal can see.
class stop_signals_held {
 public:
  stop_signals_held();
  ~stop_signals_held();
  stop_signals_held(const stop_signals_held&) = delete;
  stop_signals_held& operator=(const stop_signals_held&) = delete;

 private:
  sigset_t before_;
};

// The file the handler removes, and the end of that duty. `path` must fit the handler's
// buffer: false when it is too long. Call with the signals held.
bool remove_on_stop_signal(const std::string& path);
void keep_on_stop_signal();

}  // namespace tilefuse
