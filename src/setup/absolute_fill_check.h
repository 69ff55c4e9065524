// Whether a set of drawing words fills polygons of absolute points.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "setup/counted_data.h"
#include "setup/drawing_tokens.h"
#include "setup/word_definitions.h"
#include "setup/word_expansion.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Whether a word with this meaning, run after a polygon, strokes, adds to the path or clips (or
// its meaning is unknown).
bool spoils_the_fill(const word_meaning& m);

// Polygons are rewritten as outlines of absolute points that are filled, so a set is refused
// when, by the file's own definitions, its moveto or lineto word moves by relative offsets, or an
// end-polygon word strokes, adds to the path or clips; when any of its words has an unknown
// meaning; and when no end-polygon word fills (fill, eofill, ufill or ueofill), so that the
// polygons would be outlines that something later strokes. A word the file does not define is
// taken at its role, except that closepath, newpath, gsave and grestore do not fill.
class absolute_fill_check {
 public:
  // Reads the list's definitions outside its counted data; the list must outlive the check.
  explicit absolute_fill_check(const token_list& list);
  // With the list's definitions found already (find_word_definitions), which must outlive it.
  absolute_fill_check(const token_list& list, const word_definitions& definitions);

  bool refuses(const drawing_tokens& dt);

 private:
  const word_meaning& meaning(const token& word);
  bool fills(const token& word);

  const token_list& list_;
  std::optional<word_definitions> found_;  // when the check finds the definitions itself
  const word_definitions& definitions_;
  std::unordered_map<std::string_view, word_meaning> meanings_;  // each word expanded once
};

}  // namespace tilefuse
