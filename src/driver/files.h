// Opening the input and writing the repaired file.
#pragma once

#include <cstdint>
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

// The repaired file. It is written under a temporary name in the folder of its own name and
// renamed over that name only when the run has completed, so that a stopped run leaves no
// repaired file and leaves a file of that name as it was, and a link in its place is replaced,
// never written through. A fatal stop (the destructor) or a stop signal removes the temporary
// file.
class repaired_file {
 public:
  // Refuses, before anything is written, what creating `name` would refuse: a folder or a file
  // that may not be written in its place, or a folder where no file can be made; refuses the
  // input itself, also through a link. Each is a fatal stop "cannot create 'name': reason".
  repaired_file(const std::string& name, int input_fd);
  ~repaired_file();
  repaired_file(const repaired_file&) = delete;
  repaired_file& operator=(const repaired_file&) = delete;

  int fd() const { return file_.get(); }
  // Syncs and closes the file and renames it to its name; returns its size in bytes. A failure
  // is a fatal stop that says no repaired file was written.
  std::int64_t put_in_place();

 private:
  std::string name_;
  std::string temporary_name_;
  file_descriptor file_;
  bool in_place_ = false;
};

}  // namespace tilefuse
