// Opening the input and the repaired file.
#pragma once

#include <string>

namespace tilefuse {

// An open file descriptor, closed when it goes out of scope.
class file_descriptor {
 public:
  explicit file_descriptor(int fd = -1) : fd_(fd) {}
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;
  ~file_descriptor();

  int get() const { return fd_; }
  // Closes now; false when the system reports an error (for a written file: data lost).
  bool close();

 private:
  int fd_;
};

// Opens `name` for reading; a directory or a failure is a fatal stop that gives the reason.
int open_input(const std::string& name);

// Creates or replaces `name`; refuses to replace the input file itself, whatever the path.
int create_repaired_file(const std::string& name, int input_fd);

}  // namespace tilefuse
