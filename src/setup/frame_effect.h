// What the tokens of a frame around a polygon do, run by every definition the file gives its
// words: whether a run of framed polygons may be drawn with fewer frames.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "setup/postscript_operators.h"
#include "tokens/token_list.h"

namespace tilefuse {

// One definition "/W {body}" or "/W /X" of a word; a file may define a word several times (in
// the branches of an ifelse, say), and which one is in force where the polygons stand is not read.
struct frame_word_definition {
  std::string_view alias;  // X, without its "/"; an absent text for a procedure
  token_position body_from;
  token_position body_to;
  bool closed = false;     // the list does not end inside the procedure
  bool top_level = false;  // outside every procedure
  std::size_t after = 0;   // the offset just after the name
};

// The words of a word token: the token reader parts words at blanks only, and a tab or form feed
// inside a token parts it too (gnuplot indents its procedures with tabs).
std::vector<std::string_view> word_pieces(std::string_view text);

class frame_effect {
 public:
  // Reads every definition from list.front() on.
  explicit frame_effect(const token_list& list);

  // Whether frames F, repeated token for token around each polygon of a run, "F1 x y W points G1
  // F1 ... G1", draw with fewer polygons the same as with all of them. F1 is
  // [before_from, before_to), G1 [after_from, after_to); the points start with a word that clears
  // the path, so the polygon is all the path there. Run on an abstract machine under each choice
  // of definitions for the words defined more than once (a choice that reaches a word neither
  // the file nor PostScript defines cannot be in force and is left out), twice in a row:
  // - the frame takes no operand from before it and leaves none;
  // - it restores every graphics state it saves, and none saved before it;
  // - it fills the polygon exactly once and never strokes it; the one stroke it may do is of the
  //   path standing before the run, and only the first time: the second run must find the path
  //   the first left and stroke nothing;
  // - only stack, arithmetic, comparison, if and ifelse, def, colour setting (reading the colour
  //   only after the frame has set it), gsave, grestore, newpath, closepath, fill and stroke;
  //   paths, colours and saved states are touched outside if and ifelse only;
  // - a name it defines (never a word of the file's definitions, nor PostScript's) is read only
  //   after the frame defined it in a block still open, so every repetition computes the same.
  // With a `polygon_word`, the polygon is drawn where the frame after calls that word instead
  // (taking the numbers between the frames, which the frame does not see), exactly once.
  bool repeatable(token_position before_from, token_position before_to, token_position after_from,
                  token_position after_to, std::string_view polygon_word = {}) const;

  // The word the file defines once, outside procedures, as exactly `body` (its words), and the
  // offset after its definition; none when there is no such word. A word whose name the file
  // writes as a literal anywhere else (another definition, a "put") is none. The shortest name
  // wins.
  struct defined_word {
    std::string_view word;
    std::size_t defined_before = 0;
  };
  std::optional<defined_word> word_defined_as(const std::vector<std::string_view>& body) const;

  // How often the file writes "/name".
  std::size_t literal_count(std::string_view name) const {
    auto found = literal_counts_.find(name);
    return found == literal_counts_.end() ? 0 : found->second;
  }

  const std::unordered_map<std::string_view, std::vector<frame_word_definition>>& definitions()
      const {
    return definitions_;
  }

  // Every "/X" of the file, by X: whether each is followed by a number, a string or a boolean.
  const std::unordered_map<std::string_view, bool>& literal_values() const { return literals_; }

 private:
  bool check(token_position before_from, token_position before_to, token_position after_from,
             token_position after_to, std::string_view polygon_word) const;

  // The words defined more than once that `word` may reach through any definition, kept by word:
  // frames of many texts hold the same few words.
  const std::vector<std::string_view>& several_reached_from(std::string_view word) const;

  const token_list* list_;
  mutable std::unordered_map<std::string_view, std::vector<std::string_view>> several_from_;
  // The answers so far by the frames' texts: the answer depends on nothing else, and a run of
  // each colour asks again.
  mutable std::unordered_map<std::string, bool> answers_;
  std::unordered_map<std::string_view, std::vector<frame_word_definition>> definitions_;
  // Every "/X" of the file, by X: whether each is followed by a number, a string or a boolean.
  std::unordered_map<std::string_view, bool> literals_;
  std::unordered_map<std::string_view, std::size_t> literal_counts_;
};

}  // namespace tilefuse
