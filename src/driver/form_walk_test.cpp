#include "driver/form_walk.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tilefuse {
namespace {

const std::string cairo_words =
    "/m { moveto } bind def /l { lineto } bind def /h { closepath } bind def\n"
    "/f { fill } bind def /rg { setrgbcolor } bind def /W { clip } def /n { newpath } def\n"
    "/S { stroke } def\n"
    "/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto 0 exch rlineto 0 rlineto closepath }"
    " bind def\n";
const std::string frame_words =
    "/m { moveto } def /l { lineto } def /cl { closepath } def\n"
    "/box { m 1 index 0 rlineto 0 exch rlineto neg 0 rlineto cl } def\n"
    "/clipbox { box clip newpath } def\n";
// Two triangles of one square, each in the same frame; `colour` sets the second one's colour.
std::string framed_square(const std::string& colour = "1 0 0") {
  return "gsave 9 9 0 0 clipbox\n0 0 m 4 0 l 4 4 l cl 1 0 0 setrgbcolor fill grestore\n"
         "gsave 9 9 0 0 clipbox\n0 0 m 4 4 l 0 4 l cl " +
         colour + " setrgbcolor fill grestore\n";
}
const std::string relative_words =
    "/m { moveto } def /l { rlineto } def /np { newpath } def /cp { closepath } def\n"
    "/p2 { gsave 0 setgray fill grestore newpath } def\n";
// A frame that defines: harmless inside a dictionary that the frame's q begins and Q ends, not
// with gsave and grestore alone.
const std::string dictionary_frame_words =
    "/m { moveto } def /l { lineto } def /h { closepath } def /f { fill } def\n"
    "/q { gsave 4 dict begin } def /Q { end grestore } def /sc { /c exch def c setgray } def\n";
const std::string dictionary_frames =
    "q 0.5 sc 0 0 m 4 0 l 4 4 l h f Q\nq 0.5 sc 0 0 m 4 4 l 0 4 l h f Q\n";
// gnuplot's PostScript terminal: a colour word that strokes first, relative points, and a fill
// word whose last grestore ends the frame's gsave.
const std::string gnuplot_words =
    "/N {newpath moveto} bind def /V {rlineto} bind def /L {lineto} bind def\n"
    "/Z {closepath} bind def /g {stroke setgray} bind def\n"
    "/PolyFill {gsave pop fill grestore grestore} def\n"
    "/h {rlineto rlineto rlineto closepath gsave fill grestore stroke} bind def\n"
    "/C {setrgbcolor} bind def /BoxColFill {gsave Rec PolyFill} def\n"
    "/Rec {newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n\tneg 0 rlineto closepath} "
    "bind def\n";
const std::string point_list_words =
    "/L { lineto } def /T { newpath moveto lineto lineto closepath fill } def\n";

// GMT's words: FO fills in the colour the last FS set (fs) and clears the path (os, by O0).
const std::string gmt_words =
    "/! {bind def} bind def /# {load def}! /C /setrgbcolor # /D /rlineto # /F /fill #\n"
    "/L /lineto # /M /moveto # /N /newpath # /P /closepath # /S /stroke # /U /grestore #\n"
    "/V /gsave # /edef {exch def}! /FS {/fc edef /fs {V fc F U} def}! /FQ {/fs {} def}!\n"
    "/O0 {/os {N} def}! /O1 {/os {P S} def}! /FO {fs os}! /SP {M {D} repeat FO}!\nFQ O0\n";
// Squares of side 10 from (x, 0) by SP: the pair written last is the first offset.
std::string sp_squares(std::initializer_list<int> xs, const std::string& before = "",
                       const std::string& after = "") {
  std::string text;
  for (int x : xs)
    text += before + "-10 0 0 10 10 0 3 " + std::to_string(x) + " 0 SP\n" + after;
  return text;
}

// With -r: the outlining macro for what GMT's FO does, "fs os" being "V fc F U" and "N".
const std::vector<std::string_view> gmt_fill = {"gsave", "fc", "fill", "grestore", "os"};
const form_fill_macros gmt_macros = {true, "sfm", {}, in_force_macro{"sfmx", gmt_fill}};

struct walk_case {
  std::string name;
  std::string prologue;
  std::string body;
  std::string expected;  // the body as written back
  form_fill_macros macros = {};
};

void PrintTo(const walk_case& c, std::ostream* os) {
  *os << c.name;
}

std::string walked(const walk_case& c) {
  token_list list(c.prologue + c.body);
  list.condense_null_tokens();
  const polygon_forms forms = learn_polygon_forms(list);
  output_unit unit;
  std::ostringstream console;
  walk_forms(list, forms, c.macros, 0, unit, console);
  std::string out = unit.buffered();
  EXPECT_TRUE(out.starts_with(c.prologue)) << out;
  return out.substr(std::min(out.size(), c.prologue.size()));
}

const std::vector<walk_case> walk_cases = {
    // Rectangles that share edges become one polygon of the file's own words; 0.6 + 0.4 is
    // exactly the 1 of the rectangle above.
    {"rectangles_merge", cairo_words,
     "0 0 0.1 1 re f 0.1 0 0.2 1 re f 0.3 0 0.3 1 re f 0.6 0 0.4 1 re f 0 1 1 1 re f\n",
     " 1 2 m\n0 2 l 0 0 l 1.0 0 l \nh f\n"},
    // Long enough to pay for the moveto and lineto words: the merged polygon is written; the
    // rectangle that shares no edge with it (a rounding unit away) is written as it came.
    {"unmerged_as_it_came", cairo_words,
     "0 0 10 10 re f 10 0 10 10 re f 20 0 10 10 re f 30 0 10 10 re f\n50.001 0 10 10 re f\n",
     " 40 0 m\n40 10 l 0 10 l 0 0 l \nh f\n50.001 0 10 10 re f\n"},
    // Only a rectangle followed by the fill word is a polygon: the clip before the cells and the
    // stroked outline after them stay as they are.
    {"clip_and_stroke_stay", cairo_words,
     "0 0 9 9 re W n 0 0 1 1 re f 1 0 1 1 re f 2 0 1 1 re f 3 0 1 1 re f 0 0 4 1 re S\n",
     "0 0 9 9 re W n 4 0 m\n4 1 l 0 1 l 0 0 l \nh f\n 0 0 4 1 re S\n"},
    // A group whose rewriting would be longer is kept as it came.
    {"kept_when_longer", cairo_words, "1 0 m 0 0 0 1 1 re f 0 1 1 1 re f 5 rg\n",
     "1 0 m 0 0 0 1 1 re f 0 1 1 1 re f 5 rg\n"},
    // A colour between polygons ends the run; a lone polygon is copied.
    {"colour_breaks_the_run", cairo_words, "0 0 1 1 re f 0 0 1 rg 1 0 1 1 re f\n",
     "0 0 1 1 re f 0 0 1 rg 1 0 1 1 re f\n"},
    // cairo's closing moveto: the moveto after h starts an empty subpath and is dropped.
    {"closing_moveto", cairo_words,
     "0 0 m 10 0 l 10 10 l 0 10 l h 0 0 m f 10 0 m 20 0 l 20 10 l 10 10 l h 10 0 m f\n",
     " 20 0 m\n20 10 l 0 10 l 0 0 l \nh f\n"},
    // A procedure that clears the path first: so does the rewritten group, or it would fill a
    // clip path left standing before it. Its fill is PostScript's own.
    {"point_list_starts_afresh", point_list_words,
     "0 0 0 10 10 0 T 10 10 10 0 0 10 T 10 10 10 20 0 20 T 0 20 0 10 10 10 T\n",
     " newpath 10 20 moveto\n0 20 L 0 0 L 10 0 L \nclosepath fill\n"},
    // With mesh removal every polygon is written, ending with the macro in place of closepath.
    {"mesh_removal",
     cairo_words,
     "0 0 1 1 re f 1 0 1 1 re f\n",
     " 2 0 m\n2 1 l 0 1 l 0 0 l \nsfm f\n",
     {true, "sfm", {}}},
    // Polygons in identical frames merge, and the merged one gets the same frame.
    {"frames", frame_words, framed_square(),
     " gsave 9 9 0 0 clipbox\n0 4 m\n0 0 l 4 0 l 4 4 l \ncl\n1 0 0 setrgbcolor fill grestore\n"},
    // A frame that differs (another colour) ends the run.
    {"frames_differ", frame_words, framed_square("0 0 1"), framed_square("0 0 1")},
    // A second subpath in the frame makes a compound path, and a frame that strokes would be
    // drawn fewer times: neither is a framed polygon.
    {"compound_in_a_frame", frame_words,
     "gsave 0 0 m 4 0 l 4 4 l cl 1 1 m 2 1 l 2 2 l cl fill grestore\n"
     "gsave 0 0 m 4 0 l 4 4 l cl 1 1 m 2 1 l 2 2 l cl fill grestore\n",
     "gsave 0 0 m 4 0 l 4 4 l cl 1 1 m 2 1 l 2 2 l cl fill grestore\n"
     "gsave 0 0 m 4 0 l 4 4 l cl 1 1 m 2 1 l 2 2 l cl fill grestore\n"},
    // A rectangle begun before the points and never cleared would be a further subpath of the
    // polygon; a curve after the points would join it.
    {"frame_with_an_open_path", frame_words,
     "gsave 0 0 9 9 box 0 0 m 4 0 l 4 4 l cl fill grestore\n"
     "gsave 0 0 9 9 box 0 0 m 4 4 l 0 4 l cl fill grestore\n",
     "gsave 0 0 9 9 box 0 0 m 4 0 l 4 4 l cl fill grestore\n"
     "gsave 0 0 9 9 box 0 0 m 4 4 l 0 4 l cl fill grestore\n"},
    {"frame_with_a_curve", frame_words,
     "gsave 0 0 m 4 0 l 4 4 l 1 1 2 2 3 3 curveto fill grestore\n"
     "gsave 0 0 m 4 4 l 0 4 l 1 1 2 2 3 3 curveto fill grestore\n",
     "gsave 0 0 m 4 0 l 4 4 l 1 1 2 2 3 3 curveto fill grestore\n"
     "gsave 0 0 m 4 4 l 0 4 l 1 1 2 2 3 3 curveto fill grestore\n"},
    {"frame_strokes", frame_words,
     "gsave 0 0 m 4 0 l 4 4 l cl gsave fill grestore stroke grestore\n"
     "gsave 0 0 m 4 4 l 0 4 l cl gsave fill grestore stroke grestore\n",
     "gsave 0 0 m 4 0 l 4 4 l cl gsave fill grestore stroke grestore\n"
     "gsave 0 0 m 4 4 l 0 4 l cl gsave fill grestore stroke grestore\n"},
    // Relative offsets after an absolute start are added exactly; the merged polygon is written
    // with PostScript's lineto, since the file's `l` is relative, and starts afresh as the
    // polygons did.
    {"relative_points", relative_words,
     "np 0.1 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\nnp 0.3 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\n"
     "np 0.5 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\n",
     " newpath 0.7 0 m\n0.7 0.3 lineto 0.1 0.3 lineto 0.1 0 lineto \ncp p2\n"},
    // A lineto word defined only inside a procedure may not be defined where the polygons are:
    // PostScript's own is written. The file's moveto word is defined after the first run: that
    // run is kept as it came, the one after the definition is rewritten with it.
    {"words_defined_too_late",
     "/re { 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 "
     "rlineto closepath } def /f { fill } def /P { /L { lineto } def } def\n",
     "0 0 1 1 re f 1 0 1 1 re f 2 0 1 1 re f 3 0 1 1 re f 4 0 1 1 re f\n/m { moveto } def\n"
     "0 0 1 1 re f 1 0 1 1 re f 2 0 1 1 re f 3 0 1 1 re f 4 0 1 1 re f\n",
     "0 0 1 1 re f 1 0 1 1 re f 2 0 1 1 re f 3 0 1 1 re f 4 0 1 1 re f\n/m { moveto } def\n"
     " 5 0 m\n5 1 lineto 0 1 lineto 0 0 lineto \nclosepath f\n"},
    // A number before a run belongs to what comes after it (a density that the end word takes,
    // say): a polygon may not start right after it.
    {"number_before_the_numbers", cairo_words,
     "7 0 0 1 1 re f 7 1 0 1 1 re f 7 2 0 1 1 re f 7 3 0 1 1 re f 7 4 0 1 1 re f\n",
     "7 0 0 1 1 re f 7 1 0 1 1 re f 7 2 0 1 1 re f 7 3 0 1 1 re f 7 4 0 1 1 re f\n"},
    {"frame_defines_in_its_dictionary", dictionary_frame_words, dictionary_frames,
     " q 0.5 sc 0 4 m\n0 0 l 4 0 l 4 4 l \nh\nf Q\n"},
    {"frame_defines_outside_a_dictionary", dictionary_frame_words,
     "gsave 0.5 sc 0 0 m 4 0 l 4 4 l h f grestore\ngsave 0.5 sc 0 0 m 4 4 l 0 4 l h f grestore\n",
     "gsave 0.5 sc 0 0 m 4 0 l 4 4 l h f grestore\ngsave 0.5 sc 0 0 m 4 4 l 0 4 l h f grestore\n"},
    // With mesh removal a rectangle that merges with nothing keeps its procedure, the macro in
    // place of its fill word.
    {"mesh_removal_unmerged",
     cairo_words,
     "0 0 1 1 re f 1 0 1 1 re f 5 5 1 1 re f\n",
     " 2 0 m\n2 1 l 0 1 l 0 0 l \nsfm f\n5 5 1 1 re sfm\n",
     {true, "sfm", {}}},
    // A point whose exact sum needs more than 8 characters has no key: the group is copied.
    {"sum_too_long", relative_words,
     "np 12345.67 0 m 0.001 0 l 0 1 l -0.001 0 l cp p2\n"
     "np 12345.671 0 m 1 0 l 0 1 l -1 0 l cp p2\n",
     "np 12345.67 0 m 0.001 0 l 0 1 l -0.001 0 l cp p2\n"
     "np 12345.671 0 m 1 0 l 0 1 l -1 0 l cp p2\n"},
    // Squares in identical frames merge into one, written with the file's absolute words in the
    // same frame; the square of another colour ends the run and is copied.
    {"gnuplot_frames", gnuplot_words,
     ".5 g gsave 0 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
     ".5 g gsave 10 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
     ".5 g gsave 20 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
     ".7 g gsave 30 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n",
     " .5 g gsave 30 0 N\n30 10 L 0 10 L 0 0 L \nZ\n1 PolyFill\n"
     ".7 g gsave 30 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"},
    // With mesh removal the frame's fill word gives way to its outlining macro, in a run and for
    // a polygon alone; the rest of the frame stays as it stands.
    {"gnuplot_frames_mesh_removal",
     gnuplot_words,
     ".5 g gsave 0 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
     ".5 g gsave 10 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
     ".7 g gsave 30 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n",
     " .5 g gsave 20 0 N\n20 10 L 0 10 L 0 0 L \nZ\n1 sfmx\n"
     " .7 g gsave 40 10 N\n30 10 L 30 0 L 40 0 L \nZ\n1 sfmx\n",
     {true, std::nullopt, {{"PolyFill", "sfmx"}}}},
    {"gnuplot_boxes_mesh_removal",
     gnuplot_words,
     "0 0 1 C 1 0 0 10 10 BoxColFill\n0 0 1 C 1 10 0 10 10 BoxColFill\n"
     "0 0 1 C 0.5 30 0 10 10 BoxColFill\n",
     " 0 0 1 C 1 gsave 20 0 N\n20 10 L 0 10 L 0 0 L \nZ\nsfmx\n"
     " 0 0 1 C 0.5 gsave 40 10 N\n30 10 L 30 0 L 40 0 L \nZ\nsfmx\n",
     {true, std::nullopt, {{"PolyFill", "sfmx"}}}},
    // Without an outlining macro for the fill word, as without mesh removal.
    {"gnuplot_frames_without_an_outlining_macro",
     gnuplot_words,
     ".5 g gsave 0 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
     ".5 g gsave 10 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n",
     " .5 g gsave 20 0 N\n20 10 L 0 10 L 0 0 L \nZ\n1 PolyFill\n",
     {true, "sfm", {{"p2", "sfmx"}}}},
    // Boxes drawn by a procedure inside the frame's fill word: a merged box is written with that
    // word's other words around its points, the density it takes still before them.
    {"gnuplot_boxes", gnuplot_words,
     "0 0 1 C 1 0 0 10 10 BoxColFill\n0 0 1 C 1 10 0 10 10 BoxColFill\n"
     "0 0 1 C 1 20 0 10 10 BoxColFill\n0 0 1 C 0.5 30 0 10 10 BoxColFill\n",
     " 0 0 1 C 1 gsave 30 0 N\n30 10 L 0 10 L 0 0 L \nZ\nPolyFill\n"
     "0 0 1 C 0.5 30 0 10 10 BoxColFill\n"},
    // Filled and then stroked (pm3d's `h`): no frame, so no run.
    {"gnuplot_filled_and_stroked", gnuplot_words,
     ".5 g 0 0 N 0 10 10 0 0 -10 h .5 g 10 0 N 0 10 10 0 0 -10 h\n",
     ".5 g 0 0 N 0 10 10 0 0 -10 h .5 g 10 0 N 0 10 10 0 0 -10 h\n"},
    // End words that set the colour inside a saved state: with their outlining macro in place of
    // the closepath word and themselves; in a frame, the macro in place of its fill word; with
    // none, as without mesh removal.
    {"mesh_removal_outlining",
     relative_words,
     "np 0.1 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\nnp 0.3 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\n",
     " newpath 0.5 0 m\n0.5 0.3 lineto 0.1 0.3 lineto 0.1 0 lineto \nsfmx\n",
     {true, "sfm", {{"p2", "sfmx"}}}},
    {"mesh_removal_outlining_frames",
     frame_words,
     framed_square(),
     " gsave 9 9 0 0 clipbox\n0 4 m\n0 0 l 4 0 l 4 4 l \ncl\n1 0 0 setrgbcolor sfmx grestore\n",
     {true, "sfm", {{"fill", "sfmx"}}}},
    {"mesh_removal_without_an_outlining_macro",
     relative_words,
     "np 0.1 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\nnp 0.3 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\n",
     " newpath 0.5 0 m\n0.5 0.3 lineto 0.1 0.3 lineto 0.1 0 lineto \ncp p2\n",
     {true, "sfm", {}}},
    // With mesh removal a polygon alone is outlined too, keeping its own text where it can.
    {"mesh_removal_alone",
     relative_words,
     "np 0.1 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\n",
     " newpath np 0.1 0 m 0.2 0 l 0 0.3 l -0.2 0 l sfmx\n",
     {true, "sfm", {{"p2", "sfmx"}}}},
    {"mesh_removal_alone_procedure",
     cairo_words,
     "0 0 1 rg 5 5 1 1 re f 1 rg\n",
     "0 0 1 rg 5 5 1 1 re sfm\n 1 rg\n",
     {true, "sfm", {}}},
    // A framed polygon alone: its frame ends with the restore that balances the saves before its
    // points; one whose fill would come after that restore is no framed polygon.
    {"mesh_removal_alone_in_a_frame",
     frame_words,
     "gsave 9 9 0 0 clipbox\n0 0 m 4 0 l 4 4 l cl 1 0 0 setrgbcolor fill grestore\n",
     " gsave 9 9 0 0 clipbox\n4 0 m\n4 4 l 0 0 l \ncl\n1 0 0 setrgbcolor sfmx grestore\n",
     {true, "sfm", {{"fill", "sfmx"}}}},
    {"mesh_removal_alone_filled_after_the_frame",
     frame_words,
     "gsave 9 9 0 0 clipbox\n0 0 m 4 0 l 4 4 l cl 1 0 0 setrgbcolor grestore fill\n",
     "gsave 9 9 0 0 clipbox\n0 0 m 4 0 l 4 4 l cl 1 0 0 setrgbcolor grestore fill\n",
     {true, "sfm", {{"fill", "sfmx"}}}},
    // GMT's SP: read right to left from the start point, the squares share edges and merge; the
    // merged polygon ends with FO as SP does.
    {"gmt_procedure", gmt_words, "{1 0 0 C} FS\n" + sp_squares({0, 10, 20}),
     "{1 0 0 C} FS\n 30 0 M\n30 10 L 0 10 L 0 0 L \nFO\n"},
    // Another colour (FS redefines fs) ends the run; so does a path left open before the first.
    {"gmt_colour_ends_the_run", gmt_words,
     "{1 0 0 C} FS\n" + sp_squares({0}) + "{0 0 1 C} FS\n" + sp_squares({10}),
     "{1 0 0 C} FS\n" + sp_squares({0}) + "{0 0 1 C} FS\n" + sp_squares({10})},
    {"gmt_open_path_before", gmt_words, "{1 0 0 C} FS 5 5 M\n" + sp_squares({0, 10, 20}),
     "{1 0 0 C} FS 5 5 M\n" + sp_squares({0}) + " 30 0 M\n30 10 L 10 10 L 10 0 L \nFO\n"},
    // FO redefined around each polygon: inside SP it only closes, and the FO after fills.
    {"gmt_end_word_redefined_around", gmt_words,
     "{1 0 0 C} FS\n" + sp_squares({0, 10}, "/FO {P}!\n", "/FO {fs os}!\nFO\n"),
     "{1 0 0 C} FS\n /FO {P}!\n20 0 M\n20 10 L 0 10 L 0 0 L \nFO\n/FO {fs os}!\nFO\n"},
    {"gmt_moveto_and_offsets", gmt_words,
     "{1 0 0 C} FS\n/FO {P}!\n0 0 M\n10 0 D\n0 10 D\n-10 0 D\nP\nFO\n/FO {fs os}!\nFO\n"
     "/FO {P}!\n10 0 M\n10 0 D\n0 10 D\n-10 0 D\nP\nFO\n/FO {fs os}!\nFO\n",
     "{1 0 0 C} FS\n /FO {P}!\n20 0 M\n20 10 L 0 10 L 0 0 L \nP\nFO\n/FO {fs os}!\nFO\n"},
    // Outlined (O1 strokes), unfilled (FQ), or after a definition that cannot be followed: none
    // of these is a filled polygon.
    {"gmt_outlined", gmt_words, "{1 0 0 C} FS O1\n" + sp_squares({0, 10}),
     "{1 0 0 C} FS O1\n" + sp_squares({0, 10})},
    {"gmt_unfilled", gmt_words, "FQ\n" + sp_squares({0, 10}), "FQ\n" + sp_squares({0, 10})},
    {"gmt_lost_track", gmt_words,
     "{1 0 0 C} FS currentdict /fs {V 0 0 1 C F U} put\n" + sp_squares({0, 10}),
     "{1 0 0 C} FS currentdict /fs {V 0 0 1 C F U} put\n" + sp_squares({0, 10})},
    // An end word that leaves a number on the stack: fewer polygons would leave fewer.
    {"gmt_end_word_leaves_a_number", gmt_words,
     "{1 0 0 C} FS /O0 {/os {N 1} def}! O0\n" + sp_squares({0, 10}),
     "{1 0 0 C} FS /O0 {/os {N 1} def}! O0\n" + sp_squares({0, 10})},
    // With -r the word that fills, FO, gives way to the outlining macro made for what it does
    // there: inside SP (the merged polygon ends with SP's FO) and after it; a polygon alone is
    // outlined too, as it came where the fill word stands after its points.
    {"gmt_macro_in_place_of_the_procedure_fill", gmt_words,
     "{1 0 0 C} FS\n" + sp_squares({0, 10, 20}) + "{0 0 1 C} FS\n" + sp_squares({40}),
     "{1 0 0 C} FS\n 30 0 M\n30 10 L 0 10 L 0 0 L \nsfmx\n{0 0 1 C} FS\n 50 10 M\n40 10 L 40 0 L "
     "50 0 L \nsfmx\n",
     gmt_macros},
    {"gmt_macro_in_place_of_the_end_word", gmt_words,
     "{1 0 0 C} FS\n" + sp_squares({0, 10}, "/FO {P}!\n", "/FO {fs os}!\nFO\n") + "{0 0 1 C} FS\n" +
         sp_squares({40}, "/FO {P}!\n", "/FO {fs os}!\nFO\n"),
     "{1 0 0 C} FS\n /FO {P}!\n20 0 M\n20 10 L 0 10 L 0 0 L \nFO\n/FO {fs os}!\nsfmx\n"
     "{0 0 1 C} FS\n /FO {P}!\n-10 0 0 10 10 0 3 40 0 SP\n/FO {fs os}!\nsfmx\n",
     gmt_macros},
    // Where FO does otherwise than the macro was made for, the polygons keep it, and their mesh;
    // what os does is looked up as the macro runs, so another os is no matter.
    {"gmt_macro_made_for_other_words", gmt_words,
     "{1 0 0 C} FS /FO {V fs U os}!\n" + sp_squares({0, 10}),
     "{1 0 0 C} FS /FO {V fs U os}!\n 20 0 M\n20 10 L 0 10 L 0 0 L \nFO\n", gmt_macros},
    {"gmt_macro_with_another_os", gmt_words,
     "{1 0 0 C} FS /O0 {/os {N N} def}! O0\n" + sp_squares({0, 10}),
     "{1 0 0 C} FS /O0 {/os {N N} def}! O0\n 20 0 M\n20 10 L 0 10 L 0 0 L \nsfmx\n", gmt_macros},
    // Counted data is copied as it stands.
    {"counted_data", cairo_words, "<</Length 40>>stream\n0 0 1 1 re f 1 0 1 1 re f\nendstream\n",
     "<</Length 40>>stream\n0 0 1 1 re f 1 0 1 1 re f\nendstream\n"},
};

class FormWalk : public ::testing::TestWithParam<walk_case> {};

TEST_P(FormWalk, WritesGroupsOfTheFormsAndCopiesTheRest) {
  EXPECT_EQ(walked(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormWalk, ::testing::ValuesIn(walk_cases),
                         [](const auto& info) { return info.param.name; });

// A word defined again may mean something else where the polygons stand (GMT redefines its end
// word around every polygon): a form of such words is not learnt.
TEST(PolygonForms, NoFormOfAWordTheFileDefinesAgain) {
  const std::string cells = "0 0 1 1 re f 1 0 1 1 re f\n";
  token_list once(cairo_words + cells);
  EXPECT_EQ(learn_polygon_forms(once).procedures.size(), 1u);
  token_list again(cairo_words + cells + "/f { 0 setgray stroke } def\n" + cells);
  EXPECT_TRUE(learn_polygon_forms(again).procedures.empty());
  // Glyph names in an encoding define nothing, and neither does a literal used as a value.
  token_list names(cairo_words + "/Encoding [ /f/g/h ] def /f where\n" + cells);
  const polygon_forms forms = learn_polygon_forms(names);
  ASSERT_EQ(forms.procedures.size(), 1u);
  EXPECT_EQ(forms.procedures[0].out.end.text, "h");
}

// gnuplot's form is read by the names of the words the frames call: not where the file gives an
// operator's name a procedure, which a procedure bound before would not call.
TEST(PolygonForms, NoFramedRelativeFormWhenTheFileRedefinesAnOperator) {
  token_list plain(gnuplot_words);
  EXPECT_TRUE(learn_polygon_forms(plain).restoring_frame);
  token_list redefined(gnuplot_words + "/stroke {fill} def\n");
  EXPECT_FALSE(learn_polygon_forms(redefined).restoring_frame);
}

TEST(PolygonForms, NoneWhenTheFileRedefinesAWordTheOutputNeeds) {
  token_list list(cairo_words + "/fill { 0 setgray fill } def 0 0 1 1 re f 1 0 1 1 re f\n");
  EXPECT_TRUE(learn_polygon_forms(list).empty());
}

// A polygon of the redefining form takes only the last of the numbers before its word: a run
// is found wherever in a run of numbers its first polygon begins, and nowhere else.
TEST(FormRun, FindsRedefiningPolygonsWhereverTheirNumbersBegin) {
  struct run_case {
    std::string name;
    std::string body;
    bool found;
  };
  const std::string square = "-10 0 0 10 10 0 3 0 0 SP\n";  // 2k+3 = 9 numbers
  const std::string by_offsets = "0 0 M 10 0 D 0 10 D -10 0 D FO\n";
  const std::vector<run_case> cases = {
      {"procedure", square + square, true},
      {"procedure_after_numbers", "7 " + square + square, true},
      {"procedure_after_more_numbers", "7 8 9 " + square + square, true},
      {"moveto", by_offsets + by_offsets, true},
      {"moveto_after_numbers", "5 6 7 " + by_offsets + by_offsets, true},
      // The numbers before M could give a procedure its 2k+3 too.
      {"moveto_after_a_count", "1 1 1 1 1 1 3 " + by_offsets + by_offsets, true},
      {"moveto_after_a_procedure", square + by_offsets + by_offsets, true},
      {"one_polygon", "7 8 " + square, false},
      {"count_too_high", "1 2 -10 0 0 10 10 0 4 0 0 SP\n-10 0 0 10 10 0 4 0 0 SP\n", false},
  };
  for (const run_case& c : cases) {
    token_list list(gmt_words + "{1 0 0 C} FS\n" + c.body);
    list.condense_null_tokens();
    polygon_forms forms;
    forms.redefining = learn_polygon_forms(list).redefining;
    ASSERT_TRUE(forms.redefining) << c.name;
    EXPECT_EQ(has_form_run(list, forms), c.found) << c.name;
  }
}

// The other forms' polygons read a given count of numbers before their word too.
TEST(FormRun, FindsPolygonsOfTheOtherFormsAfterNumbersOfSomethingElse) {
  struct run_case {
    std::string name;
    std::string text;
    bool found;
  };
  const std::string relative = "0.1 0 m 0.2 0 l 0 0.3 l -0.2 0 l cp p2\n";
  const std::string closing = "0 0 m 10 0 l 10 10 l 0 10 l h 0 0 m f\n";
  const std::vector<run_case> cases = {
      {"procedure", cairo_words + "7 0 0 1 1 re f 1 0 1 1 re f\n", true},
      {"procedure_after_more_numbers", cairo_words + "7 8 9 0 0 1 1 re f 1 0 1 1 re f\n", true},
      {"procedure_alone", cairo_words + "7 8 9 0 0 1 1 re f\n", false},
      {"closing_moveto", cairo_words + "5 6 " + closing + closing, true},
      {"relative", relative_words + "5 6 7 " + relative + relative, true},
      {"frames", frame_words + "5 " + framed_square(), true},
  };
  for (const run_case& c : cases) {
    token_list list(c.text);
    list.condense_null_tokens();
    polygon_forms forms = learn_polygon_forms(list);
    forms.redefining.reset();
    ASSERT_FALSE(forms.empty()) << c.name;
    EXPECT_EQ(has_form_run(list, forms), c.found) << c.name;
  }
}

TEST(FormWalk, CountsThePolygonsOfItsGroupsAsReadAndAsWritten) {
  struct count_case {
    std::string body;
    std::int64_t before, after;
  };
  const std::vector<count_case> cases = {
      {"0 0 0.1 1 re f 0.1 0 0.2 1 re f 0.3 0 0.3 1 re f 0.6 0 0.4 1 re f 0 1 1 1 re f\n", 5, 1},
      {"0 0 10 10 re f 10 0 10 10 re f 20 0 10 10 re f 30 0 10 10 re f\n50.001 0 10 10 re f\n", 5,
       2},
      {"0 0 1 1 re f 1 0 1 1 re f\n", 2, 2},  // kept as it came: merged, it would be longer
      {"0 0 1 1 re f\n", 0, 0},               // no group
  };
  for (const count_case& c : cases) {
    token_list list(cairo_words + c.body);
    list.condense_null_tokens();
    output_unit unit;
    std::ostringstream console;
    const polygon_counts counts = walk_forms(list, learn_polygon_forms(list), {}, 0, unit, console);
    EXPECT_EQ(counts.before, c.before) << c.body;
    EXPECT_EQ(counts.after, c.after) << c.body;
  }
}

// The macros a walk with mesh removal draws: for gnuplot's frames the outlining macro of the word
// that fills, and only where its definition and the words it calls mean the same at every
// polygon; none for forms whose polygons stand nowhere.
TEST(FormWalk, FindsTheFillMacrosItsGroupsAreDrawnWith) {
  struct macros_case {
    std::string name;
    std::string text;
    std::set<std::string, std::less<>> keys;
  };
  const std::string squares =
      ".5 g gsave 0 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n"
      ".7 g gsave 10 0 N 10 0 V 0 10 V -10 0 V 1 PolyFill\n";
  const std::string boxes = "0 0 1 C 1 0 0 10 10 BoxColFill\n";
  const std::string density = "/Density {/d exch def currentgray d mul setgray} def\n";
  const std::string relatives = "np 0 0 m 4 0 l 0 4 l cp p2\nnp 4 0 m 4 0 l 0 4 l cp p2\n";
  const std::string triangle_word = "/T { newpath moveto lineto lineto closepath fill } def\n";
  const std::string triangles = "0 0 4 0 4 4 T\n0 0 4 4 0 4 T\n";
  std::string with_density = gnuplot_words;
  with_density.replace(with_density.find("pop fill"), 8, "Density fill");
  const std::vector<macros_case> cases = {
      {"frames_in_runs_and_alone", gnuplot_words + squares, {"PolyFill"}},
      {"box_alone", gnuplot_words + boxes, {"PolyFill"}},
      {"no_polygons", gnuplot_words + "0 g\n", {}},
      // The fill word calls a word of the file, looked up where it runs: only where that word is
      // only ever a procedure (gnuplot's Density).
      {"density", with_density + density + squares, {"PolyFill"}},
      {"density_defined_twice", with_density + density + density + squares, {"PolyFill"}},
      {"density_also_an_alias", with_density + density + "/Density /pop load def\n" + squares, {}},
      // Defined again, the fill word may mean something else where a polygon stands.
      {"fill_word_defined_twice",
       gnuplot_words + "/PolyFill {gsave pop 0 setgray fill grestore grestore} def\n" + squares,
       {}},
      {"relative_form_unused", relative_words + gnuplot_words + squares, {"PolyFill"}},
      // Without frames each form has one key: the keys of the forms whose groups come later are
      // still found once the first form's key is.
      {"two_forms_one_after_the_other",
       relative_words + triangle_word + relatives + relatives + triangles,
       {"", "p2"}},
      {"two_forms_the_second_alone",
       relative_words + triangle_word + relatives + relatives + "0 0 4 0 4 4 T\n",
       {"", "p2"}},
      {"one_form_of_two", relative_words + triangle_word + relatives + relatives, {"p2"}},
  };
  for (const macros_case& c : cases) {
    token_list list(c.text);
    list.condense_null_tokens();
    EXPECT_EQ(fill_macros_in_use(list, learn_polygon_forms(list)), c.keys) << c.name;
  }
}

// The fill words of the frames in the order they first stand, looked for only until each wanted
// one is found: a wanted word that comes late is still listed, after the others.
TEST(FormWalk, ListsTheFrameFillWordsWantedInTheOrderTheyStand) {
  const std::string frame = "gsave 9 9 0 0 clipbox\n0 0 m 4 0 l 4 4 l cl 1 0 0 setrgbcolor ";
  token_list list(frame_words + "/ef {eofill} def\n" + frame + "fill grestore\n" + frame +
                  "fill grestore\n" + frame + "ef grestore\n" + frame + "ef grestore\n" + frame +
                  "eofill grestore\n" + frame + "eofill grestore\n");
  list.condense_null_tokens();
  const polygon_forms forms = learn_polygon_forms(list);
  auto keys_of = [&](const std::set<std::string, std::less<>>* wanted) {
    std::vector<std::string> keys;
    for (const std::vector<token>& words : end_words_to_outline(list, forms, wanted))
      keys.push_back(end_words_key(words));
    return keys;
  };
  using keys = std::vector<std::string>;
  EXPECT_EQ(keys_of(nullptr), (keys{"fill", "ef", "eofill"}));
  const std::set<std::string, std::less<>> late = {"", "eofill"};
  EXPECT_EQ(keys_of(&late), (keys{"fill", "ef", "eofill"}));
  const std::set<std::string, std::less<>> first = {"fill"};
  EXPECT_EQ(keys_of(&first), keys{"fill"});
}

}  // namespace
}  // namespace tilefuse
