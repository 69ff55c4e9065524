#include "paths/path_output.h"

#include <cstring>
#include <string_view>

#include "param/param.h"

namespace tilefuse {
namespace {

// Gathers a path's text in a block of its own and hands it to the unit a block at a time: a path
// is written in pieces of one to eight characters, and a put for each costs more than the piece.
class block_writer {
 public:
  explicit block_writer(output_unit& unit) : unit_(unit) {}

  void put(std::string_view text) {
    if (text.size() > room())
      spill(text);
    else
      append(text.data(), text.size());
  }
  void put(char c) {
    if (room() == 0)
      flush();
    block_[used_++] = c;
  }
  // The whole field is copied, since copying 8 bytes costs less than measuring first; only the
  // written coordinate counts.
  void put(coordinate_text field) {
    const written_text written = written_coordinate(field);
    if (room() < written.chars.size())
      flush();
    std::memcpy(block_ + used_, written.chars.data(), written.chars.size());
    used_ += written.size;
  }

  void flush() {
    unit_.put(std::string_view(block_, used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t block_size = 4096;

  std::size_t room() const { return block_size - used_; }
  void append(const char* text, std::size_t size) {
    std::memcpy(block_ + used_, text, size);
    used_ += size;
  }
  // A text longer than the room left: the block goes out, and the text too when it would not fit
  // an empty block.
  void spill(std::string_view text) {
    flush();
    if (text.size() > block_size)
      unit_.put(text);
    else
      append(text.data(), text.size());
  }

  output_unit& unit_;
  char block_[block_size];
  std::size_t used_ = 0;
};

void write_coordinates(const ps_point& point, block_writer& out) {
  out.put(point.x_text);
  out.put(' ');
  out.put(point.y_text);
  out.put(' ');
}

void write_end_words(const drawing_tokens& dt, block_writer& out) {
  out.put(dt.end.text);
  for (const token& word : dt.further_end_words) {
    out.put(' ');
    out.put(word.text);
  }
  out.put(nl);
}

}  // namespace

void output(ps_path& path, const drawing_tokens& dt, output_unit& unit, int per_line) {
  block_writer out(unit);
  write_coordinates(*path.current, out);
  out.put(dt.moveto.text);
  out.put(nl);
  const std::int32_t lineto_groups = path.n_points - 1;
  for (std::int32_t i = 1; i <= lineto_groups; ++i) {
    path.current = path.current->next;
    write_coordinates(*path.current, out);
    out.put(dt.lineto.text);
    out.put(i % per_line == 0 ? nl : ' ');
  }
  if (lineto_groups % per_line != 0)
    out.put(nl);
  write_end_words(dt, out);
  out.flush();
}

}  // namespace tilefuse
