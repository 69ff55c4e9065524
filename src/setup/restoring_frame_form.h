// gnuplot's filled polygons: "v g gsave x y N dx dy V ... dx dy V d PolyFill", a frame around
// points by relative offsets, the frame restoring every state it saves.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/drawing_tokens.h"
#include "setup/frame_effect.h"
#include "setup/polygon_procedure.h"
#include "setup/word_definitions.h"
#include "tokens/token_list.h"

namespace tilefuse {

// "a1 ... an W" in the frame, W a word of the file "gsave P G1 ... Gk" whose procedure P draws one
// polygon from the n numbers, clearing the path first (gnuplot's "/BoxColFill {gsave Rec
// PolyFill}"). A merged polygon is written in W's place as "gsave", its points, then G1 ... Gk.
struct framed_procedure {
  token word;  // W
  polygon_procedure procedure;
  std::string_view polygon_word;  // P
  std::string opening;            // W's words before P, each followed by a space
  std::string closing;            // W's words after P, separated by spaces
};

// "F1 ... Fi x y N dx dy V ... dx dy V G1 ... Gj": N clears the path and moves to the absolute
// start, V adds a point by its offset; the frame (the tokens before and after the points) is the
// same around each polygon of a run, and `effect` says whether it may be drawn fewer times.
struct restoring_frame_form {
  token fresh_moveto;  // N: "newpath moveto"
  token rlineto;       // V
  std::vector<framed_procedure> procedures;
  // N, the file's lineto and closepath words (PostScript's own where it has none); the frame
  // after the points fills.
  drawing_tokens out;
  std::size_t defined_before = 0;  // a group before this offset is kept as it came
  bool fill_macro_fits = false;    // the frame sets the colour
  std::shared_ptr<const frame_effect> effect;
};

// The form, when the file defines once, outside procedures, a word that is just "newpath moveto"
// and one that is just "rlineto"; with the framed procedures among the file's words. The words
// such a procedure's W holds mean the same written out: each is PostScript's own operator (which
// the file does not define) or a word the file defines once.
std::optional<restoring_frame_form> learn_restoring_frame_form(const token_list& list);
// With the file's definitions from list.front() on, found already (find_word_definitions).
std::optional<restoring_frame_form> learn_restoring_frame_form(const token_list& list,
                                                               const word_definitions& definitions);

}  // namespace tilefuse
