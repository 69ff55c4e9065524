// The forms of polygon beyond "x y M (x y L)* E...": what the file's own definitions and runs
// say they are drawn with, and the words merged polygons are written back with.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "setup/drawing_tokens.h"
#include "setup/polygon_procedure.h"
#include "setup/restoring_frame_form.h"
#include "setup/word_definitions.h"
#include "tokens/token_list.h"

namespace tilefuse {

// "a1 ... an W E1 ... Ek": n numbers, a procedure of the file that draws one polygon from them
// (a rectangle "x y w h re", a triangle "x1 y1 x2 y2 x3 y3 T"), and the end words that fill it,
// none when the procedure fills itself.
struct procedure_form {
  token word;
  polygon_procedure procedure;
  std::vector<token> end_words;
  drawing_tokens out;
  std::size_t defined_before = 0;  // a group before this offset is kept as it came
  // The fill macro may stand for out's end words: they only fill (and clear the path), so the
  // macro fills in the colour they would.
  bool fill_macro_fits = false;
};

// "x y M (x y L)* H x y M F": a closed polygon followed by a moveto that only starts an empty
// subpath before the fill.
struct closing_moveto_form {
  token moveto;
  token lineto;
  token closepath;
  token fill;
  drawing_tokens out;
  bool fill_macro_fits = true;
};

// "[N] x y M dx dy R ... dx dy R E1 ... Ek": an absolute start, then points by relative offsets
// (R's PostScript device: "np x y m dx dy l ... cp p2"). Each polygon starts afresh from its
// own absolute point, so no offset carries over from one polygon to the next.
struct relative_form {
  token newpath;  // N, which may stand before the start; an absent text when the file has none
  token moveto;
  token rlineto;
  std::vector<token> end_words;
  drawing_tokens out;
  std::size_t defined_before = 0;
  bool fill_macro_fits = false;
};

// "F1 ... Fi x y M (x y L)* [H [x y M]] G1 ... Gj": a polygon in a frame of tokens, the same
// frame around each polygon of a run (matplotlib's "gsave w h x y clipbox ... cl r g b
// setrgbcolor fill grestore", poppler's and cairo's "q ... Q"). The frame before the points
// begins with a word that saves the graphics state, the one after holds the fill and restores
// it; the sets name the file's words that do so (PostScript's own among them).
struct framed_form {
  token moveto;
  token lineto;
  token closepath;
  std::unordered_set<std::string_view> saves;
  std::unordered_set<std::string_view> restores;
  std::unordered_set<std::string_view> fills;
  std::unordered_set<std::string_view> spoils;  // strokes, shows or draws otherwise
  // Words that define something, harmless only in a frame whose saving word also begins a
  // dictionary that its restoring word ends (poppler's q and Q): the definitions stay inside.
  std::unordered_set<std::string_view> defines;
  std::unordered_set<std::string_view> dictionary_saves;
  std::unordered_set<std::string_view> dictionary_restores;
  // Words that add to the path (a clip's rectangle, say), and words that clear it: a path begun in
  // the frame before the points must be cleared before them, and the frame after may begin none.
  std::unordered_set<std::string_view> adds_to_path;
  std::unordered_set<std::string_view> clears_path;
  drawing_tokens out;
  bool fill_macro_fits = false;  // the frame after the points sets the colour
};

// "S* (a1 ... a2k k x y W | x y M dx dy D ...) E*": points by relative offsets after an absolute
// start, on a page that redefines the words that end them (GMT: "/FO {P}! ... k x y SP /FO
// {fs os}! FO"). The statements S define words; W is a procedure "M {D} repeat ..." whose words
// after the repeat, then the end words E, fill the polygon and clear the path. What each word
// means is read where the polygon stands (setup/definitions_in_force.h), so the form holds only
// the words merged polygons are written with, where they mean moveto and lineto there.
struct redefining_form {
  token moveto;
  token lineto;
  drawing_tokens out;
  bool fill_macro_fits = false;  // the end words fill in a colour of their own
};

// `out` of each form: the moveto, lineto and closepath words of the file (PostScript's own where
// it has none of its own; for the forms whose polygons do not use them, where it defines them
// only inside procedures, and `defined_before` says from where on they are defined), then the
// form's end words, or its fill word (the file's, or "fill") when the procedure fills itself. With
// mesh removal the driver puts the fill macro's name in place of the closepath word, as for the
// other form.
struct polygon_forms {
  std::vector<procedure_form> procedures;
  std::optional<closing_moveto_form> closing_moveto;
  std::optional<framed_form> framed;
  std::optional<relative_form> relative;
  std::optional<restoring_frame_form> restoring_frame;
  std::optional<redefining_form> redefining;

  bool empty() const {
    return procedures.empty() && !closing_moveto && !framed && !relative && !restoring_frame &&
           !redefining;
  }
};

// Learns the forms from the definitions from list.front() on and, for each procedure, the end
// words that most often follow it after its numbers; the redefining form wherever the file has
// a word of its own for rlineto. Gives none when the file defines any of
// moveto, lineto, closepath, fill or newpath itself, since the output may need those names.
polygon_forms learn_polygon_forms(const token_list& list);
// The same with the list's definitions found already (find_word_definitions).
polygon_forms learn_polygon_forms(const token_list& list, const word_definitions& definitions);

}  // namespace tilefuse
