// Building a path from the tokens of one polygon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "paths/ps_path.h"
#include "tokens/token_list.h"

namespace tilefuse {

// A coordinate that has no key (see coordinate_key): its whole token text, which views the
// list's buffer, and the line it stood on.
struct unusable_coordinate {
  std::string_view text;
  std::int32_t line_number = -1;
};

// Fills `path` with one point per coordinate pair of the stretch [from, to) of `list`, in file
// order: every number token starts a pair, and the token after it is the pair's y whatever its
// kind; all other tokens are passed over. The ring's `current` ends on the last point read and
// the box is the points' box.
//
// On entry n_points is set to 0 and `current` and `next` to null; points held before are not
// released, so pass an empty path. The stretch is the polygon's coordinates and operator words,
// possibly preceded by the previous polygon's end word, with each pair whole inside it.
//
// When a coordinate is unusable the first one met (x before y) is returned and the path is left
// empty, the points read so far released.
std::optional<unusable_coordinate> tokens_to_ps_path(const token_list& list, token_position from,
                                                     token_position to, ps_path& path);

// The same from tokens already read, in list order: for a caller that has read the stretch once
// already and need not have it read again. A number that is the last of `tokens` makes no point.
std::optional<unusable_coordinate> tokens_to_ps_path(std::span<const token> tokens, ps_path& path);

// Builds a path as tokens_to_ps_path does from tokens handed over one at a time in list order, so
// that a walk that reads a polygon builds its path as it goes. The points are chained through
// `next` while they are read; closing the ring waits for finish().
class path_reader {
 public:
  // Sets `path` up as tokens_to_ps_path does; pass an empty path. With `text_end`, the tokens'
  // texts lie in a text that may be read up to there, which lets numbers be read a word at a time.
  explicit path_reader(ps_path& path, const char* text_end = nullptr);

  // The next token: a number begins a pair, the token after it is the pair's y. Inline, since
  // the walk hands over every token of a group.
  void take(const token& t) { take(t.text, is_number(t), t.line_number); }
  // The same from the token's text, kind and line, which are all a path is read from. The x
  // waits in fields of its own, not in a token, and the y goes on in registers: a token or pair
  // just written piece by piece and then read whole would wait for the pieces, which stalls.
  void take(std::string_view text, bool number, std::int32_t line_number) {
    if (has_x_) {
      has_x_ = false;
      add_point(text, number, line_number);
    } else if (number) {
      x_text_ = text;
      x_line_number_ = line_number;
      has_x_ = true;
    }
  }

  // Closes the ring, `current` on the last point, and gives the first unusable coordinate, when
  // there was one (the path is then empty). A number left without its y makes no point.
  std::optional<unusable_coordinate> finish();

 private:
  void close_ring();

  // Adds the point of the waiting x and this y; after the first unusable coordinate, nothing.
  void add_point(std::string_view y_text, bool y_number, std::int32_t y_line_number);
  bool read(std::string_view t, bool number, std::int32_t& key, coordinate_text& text) const;

  ps_path& path_;
  const char* text_end_;
  ps_point* first_ = nullptr;
  ps_point* last_ = nullptr;
  // A pair's x waiting for its y, when has_x_: its text and line.
  std::string_view x_text_;
  std::int32_t x_line_number_ = -1;
  bool has_x_ = false;
  std::optional<unusable_coordinate> unusable_;
};

}  // namespace tilefuse
