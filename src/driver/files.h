// Opening the input and writing the repaired file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <iosfwd>
#include <string>

#include "driver/background_sync.h"
#include "tokens/token_list.h"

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

// The input file, open for reading, and what it was when it was opened.
class input_file {
 public:
  // A folder or a failure to open is a fatal stop that gives the reason.
  explicit input_file(const std::string& name);

  int fd() const { return file_.get(); }

  // The file's tokens (tokens/tokenizer.h). A regular file that is not empty is mapped, read
  // only, and the memory of the text that the readers have passed is given back; anything else
  // (a FIFO, an empty file, a file that cannot be mapped) is read in whole. Prints the progress
  // line.
  token_list tokens(std::ostream& console);

  // A mapped file is read while the run goes on, and may change under it. A fatal stop that says
  // no repaired file was written when it has since it was opened (its size or its modification
  // time), or when a part of it could not be read: text that was cut off is read as zero bytes,
  // never as a signal that ends the program.
  void check_unchanged() const;

  void close() { file_.close(); }

 private:
  std::string name_;
  file_descriptor file_;
  struct stat opened_ {};
  bool mapped_ = false;
};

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
  // Starts syncing what has been written so far, on a thread of its own, and returns at once.
  void sync_so_far() { sync_.request(); }
  // Syncs and closes the file and renames it to its name; returns its size in bytes. A failure,
  // of this sync or of one begun before, is a fatal stop that says no repaired file was written.
  std::int64_t put_in_place();

 private:
  std::string name_;
  std::string temporary_name_;
  file_descriptor file_;
  background_sync sync_;
  bool in_place_ = false;
};

}  // namespace tilefuse
