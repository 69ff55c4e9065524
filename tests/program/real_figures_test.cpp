// The built program on figures made by real plotting software (tests/figures/, whose README
// says how each draws its polygons, and examples/). A figure whose polygons are filled with
// absolute points is repaired, and the repaired file must look the same as its input; a figure
// whose runs move relatively or stroke must be refused rather than spoiled.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/program_test_support.h"
#include "support/render_test_support.h"
#include "support/written_back.h"

namespace {

using namespace tilefuse::testing;

const fs::path source_dir = TILEFUSE_SOURCE_DIR;

enum class outcome {
  rewritten,          // status 0, and at least one group rewritten
  unchanged,          // status 0, but no two complete filled polygons stand together
  not_absolute_fill,  // refused: every run moves relatively, strokes or clips
  no_operators,       // refused: no run found
};

struct figure_case {
  std::string file;  // under the source folder
  outcome expected;
  std::vector<std::string> options = {};
  // Colour edges on the 150 dpi pixel grid: there the outline that removes the mesh (-r) takes
  // the pixel row beside the edge whichever polygon it outlines, so with -r a pixel may take the
  // colour across the edge, as its neighbour has it in the input.
  bool edges_on_the_pixel_grid = false;
  // With -r the mesh stays: the end words fill in a colour that no outline is built for.
  bool mesh_left = false;
};

void PrintTo(const figure_case& c, std::ostream* os) {
  *os << c.file;
}

const std::vector<figure_case> figure_cases = {
    // Through pdftops: absolute `x y m x y l ... h f` polygons.
    {"examples/heatmap.eps", outcome::rewritten},
    {"tests/figures/gnuplot_surface.eps", outcome::rewritten},
    {"tests/figures/mpl_tripcolor_pdf.eps", outcome::rewritten},
    // Bands with holes after simple regions of their colour (`A h f B h f C h D h f`): a hole
    // rewritten as a polygon of its own would be filled.
    {"tests/figures/mpl_craters_pdf.eps", outcome::rewritten},
    // With one end word the rings `m l ... h` run on, but `h` only closes them: the fill comes
    // after the last ring of a region, so the set of `h` alone must not win.
    {"tests/figures/mpl_craters_pdf.eps", outcome::rewritten, {"-s1"}},
    {"tests/figures/mpl_contourf_pdf.eps", outcome::unchanged, {"-s1"}},
    // Long runs of one colour whose polygons share their edges (make_merge_figures.py):
    // triangles in height bands, hexagons, squares drawn either way round from any corner, and
    // squares around a hole that no merge may fill.
    {"tests/figures/merge_surface.eps", outcome::rewritten},
    {"tests/figures/merge_hexagons.eps", outcome::rewritten},
    {"tests/figures/merge_squares.eps", outcome::rewritten},
    {"tests/figures/merge_annulus.eps", outcome::rewritten},
    // Cells drawn by the device's rectangle procedure (`x y w h r p2`), whose drawing the file's
    // definitions give; the ticks move relatively and are left alone.
    {"tests/figures/r_image.eps", outcome::rewritten},
    // Each band is one path, its holes further subpaths; no two simple regions follow each other.
    {"tests/figures/mpl_contourf_pdf.eps", outcome::unchanged},
    // Each hexagon is filled and then its outline stroked (`... h f ... h S`): every filled
    // polygon stands alone.
    {"tests/figures/mpl_hexbin_pdf.eps", outcome::unchanged},
    // Open cells ended by `f` alone: no run with two end words, so the scan looks again for
    // runs with one.
    {"tests/figures/mpl_polar_pdf.eps", outcome::rewritten},
    // Ticks as `x y m x y l S`: with one end word they make runs, all stroked.
    {"tests/figures/r_ticks_pdf.eps", outcome::not_absolute_fill},
    {"tests/figures/r_ticks_pdf.eps", outcome::not_absolute_fill, {"-s1"}},
    // A colour before every quadrilateral, whose points are offsets inside `h`; the only run is
    // the border's `M L stroke`, with one end word.
    {"tests/figures/gnuplot_pm3d.eps", outcome::no_operators},
    // matplotlib's own EPS: every cell in its own frame, `gsave w h x y clipbox ... cl r g b
    // setrgbcolor fill grestore`, identical for the cells of one colour. Band regions with holes
    // are compound paths and hexbin's cells are filled and then stroked: only the background and
    // the axes' rectangle make a group there.
    {"tests/figures/mpl_contourf.eps", outcome::rewritten},
    {"tests/figures/mpl_hexbin.eps", outcome::rewritten},
    {"tests/figures/mpl_pcolormesh.eps", outcome::rewritten, {}, true},
    // R's PostScript device: `np x y m dx dy l ... cp p2`, `l` being rlineto; each polygon starts
    // from its own absolute point, and the offsets are added exactly. persp's facets are filled
    // and then stroked (`p3`), the ticks only stroked: refused.
    {"tests/figures/r_filled_contour.eps", outcome::rewritten},
    // With one end word its band rings `m l ... cl` are filled only after the last ring, and the
    // frames hold compound paths: only the background and the axes' rectangle make a group.
    {"tests/figures/mpl_contourf.eps", outcome::rewritten, {"-s1"}},
    {"tests/figures/r_persp.eps", outcome::not_absolute_fill},
    {"tests/figures/r_ticks.eps", outcome::not_absolute_fill},
    // Polygons drawn by a procedure that takes their points, `x1 y1 x2 y2 x3 y3 T` (gl2ps): the
    // procedure's definition gives the triangle, the last pair its moveto.
    {"tests/figures/oct_pcolor.eps", outcome::rewritten},
    {"tests/figures/oct_surf.eps", outcome::rewritten},
    // Through PDF the triangles are open, `m l l f`: runs with one end word, which the scan
    // looks for when none has two.
    {"tests/figures/oct_pcolor_pdf.eps", outcome::rewritten},
    // The same for the surf, whose mesh lines are stroked between its triangles in another
    // colour than they are filled with: with -r each triangle must keep its fill colour.
    {"tests/figures/oct_surf_pdf.eps", outcome::rewritten},
    // Its PDF through eps2write: every triangle inside a stream of counted length, which no
    // run may touch, with one end word or two.
    {"tests/figures/oct_surf_eps2write.eps", outcome::no_operators},
    {"tests/figures/oct_surf_eps2write.eps", outcome::no_operators, {"-s1"}},
    // Rectangles, `x y w h re f`, from the definitions of pdftops and cairo; x+w is computed
    // exactly, and cells whose sums miss their neighbour's edge by a rounding unit stay apart.
    {"tests/figures/r_image_pdf.eps", outcome::rewritten, {}, true},
    {"tests/figures/r_levelplot_pdf.eps", outcome::rewritten},
    {"tests/figures/r_image_cairo.eps", outcome::rewritten},
    {"tests/figures/gnuplot_tiles_pdf.eps", outcome::rewritten},
    {"tests/figures/gnuplot_tiles_cairo.eps", outcome::rewritten},
    {"tests/figures/gnuplot_boxes_pdf.eps", outcome::rewritten},
    {"tests/figures/gnuplot_boxes_cairo.eps", outcome::rewritten},
    {"tests/figures/gnuplot_pm3d_cairo.eps", outcome::rewritten},
    // gnuplot's `r g b C d x y w h BoxColFill`, `/BoxColFill {gsave Rec PolyFill}`: the boxes
    // are read, but a rounding unit lies between neighbours, so none merge.
    {"tests/figures/gnuplot_boxes.eps", outcome::rewritten},
    // The page is counted data inside a stream: left alone.
    {"tests/figures/r_image_eps2write.eps", outcome::no_operators},
    // cairo closes each polygon with a moveto back to its start, `h x y m f`, among `re f` cells.
    {"tests/figures/r_filled_contour_cairo.eps", outcome::rewritten},
    {"tests/figures/gnuplot_surface_cairo.eps", outcome::rewritten},
    {"tests/figures/mpl_tripcolor_cairo.eps", outcome::rewritten},
    // The same, each triangle in its own `q clip q ... Q Q` (Inkscape's EPS), and through PDF
    // `q q cm re W q ... h f Q Q Q`, whose colour words store the colour with `def` inside the
    // dictionary that `q` begins and `Q` ends.
    {"tests/figures/ink_tripcolor.eps", outcome::rewritten},
    {"tests/figures/ink_tripcolor_pdf.eps", outcome::rewritten},
    // matplotlib's own EPS: every triangle in its own frame, as the cells above.
    {"tests/figures/mpl_tripcolor.eps", outcome::rewritten},
    // GMT's relative offsets, read with the words in force where each polygon stands: inside a
    // procedure (`... k x y SP`, FO filling in the colour of the last `{r g b C} FS`), and with
    // `FO` redefined around every polygon (`/FO {P}! ... SP /FO {fs os}! FO`, and the same
    // around `x y M dx dy D ... P FO`). With -r the word that fills, FO, gives way to a macro
    // that does what FO does there, each fill outlined, `fc` still looked up as it runs.
    // Its vertical colour edges at x = 40 and 170 pixels lie on the pixel grid.
    {"tests/figures/gmt_grdview.eps", outcome::rewritten, {}, true},
    {"tests/figures/gmt_hexagons.eps", outcome::rewritten},
    // Squares of 24 pixels at 150 dpi, every edge on the pixel grid (and no seam at 300 dpi).
    {"tests/figures/gmt_squares.eps", outcome::rewritten, {}, true},
    // One colour for a whole triangulation: every triangle merges into one polygon.
    {"tests/figures/gmt_triangles.eps", outcome::rewritten},
    // gnuplot's own filled curves, `v g gsave x y N dx dy V ... 1 PolyFill`: the colour word
    // strokes the path first, which the frame's last grestore has left empty. The hexagons'
    // level edges lie on the pixel grid.
    {"tests/figures/gnuplot_hexagons.eps", outcome::rewritten, {}, true},
    {"tests/figures/gnuplot_triangles.eps", outcome::rewritten},
    // The same at half density: `0.50 PolyFill` lightens the colour the frame set, in every
    // frame written back too.
    {"tests/figures/gnuplot_triangles_half.eps", outcome::rewritten},
    // GMT through PDF: rectangles `re f` among open polygons `m l ... f`.
    {"tests/figures/gmt_grdview_pdf.eps", outcome::rewritten, {}, true},
};

bool is_refusal(outcome o) {
  return o == outcome::not_absolute_fill || o == outcome::no_operators;
}

std::vector<figure_case> cases_refused(bool refused) {
  std::vector<figure_case> cases;
  std::copy_if(figure_cases.begin(), figure_cases.end(), std::back_inserter(cases),
               [refused](const figure_case& c) { return is_refusal(c.expected) == refused; });
  return cases;
}

struct program_run {
  int status = -1;
  std::string console;  // standard output and error
  fs::path input;
  fs::path repaired;
};

// Runs the program on a copy of the figure in `folder`, which keeps the figure's own name.
program_run run_on_copy(const scratch_folder& folder, const figure_case& c, bool remove_mesh) {
  const fs::path source = source_dir / c.file;
  program_run run;
  run.input = folder.path() / source.filename();
  run.repaired = folder.path() / (source.stem().string() + "_r.eps");
  fs::copy_file(source, run.input);
  std::vector<std::string> args = {run.input.filename().string()};
  args.insert(args.end(), c.options.begin(), c.options.end());
  if (remove_mesh)
    args.push_back("-r");
  const program_outcome ran = run_tilefuse(args, folder.path(), error_stream::with_console);
  run.status = ran.status;
  run.console = ran.console;
  return run;
}

std::string last_line(const std::string& text) {
  std::string line;
  std::istringstream in(text);
  for (std::string next; std::getline(in, next);)
    line = next;
  return line;
}

struct line_range {
  int first = 0;
  int last = 0;
};

// The input lines of each group, from the console's "Group" lines.
std::vector<line_range> group_lines(const std::string& console) {
  static const std::regex group(R"(Group +[0-9*]+: lines +([0-9]+) \.\.\. +([0-9]+))");
  std::vector<line_range> ranges;
  for (std::sregex_iterator it(console.begin(), console.end(), group), end; it != end; ++it)
    ranges.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
  return ranges;
}

bool in_a_group(int line_number, const std::vector<line_range>& groups) {
  return std::any_of(groups.begin(), groups.end(), [line_number](const line_range& r) {
    return r.first <= line_number && line_number <= r.last;
  });
}

// The first line of `input` outside the groups that cannot be matched in order in `output`,
// as "line N: text"; empty when all are. Blank lines are passed over, since those that
// follow a group's last line go with the group.
std::string first_line_not_kept(const std::string& input, const std::string& output,
                                const std::vector<line_range>& groups) {
  std::istringstream in(input);
  std::istringstream out(output);
  std::string line;
  std::string written;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    line = line_as_written_back(line);
    if (line.empty() || in_a_group(line_number, groups))
      continue;
    bool found = false;
    while (!found && std::getline(out, written))
      found = line_as_written_back(written) == line;
    if (!found)
      return "line " + std::to_string(line_number) + ": " + line;
  }
  return "";
}

// The fill macros the run defined (those the input does not) that nothing in the output calls.
std::vector<std::string> unused_fill_macros(const std::string& input, const std::string& output) {
  std::vector<std::string> unused;
  const std::regex definition("^/(sfmx*) \\{", std::regex::multiline);
  for (std::sregex_iterator m(output.begin(), output.end(), definition), end; m != end; ++m) {
    const std::string name = (*m)[1];
    if (input.find("/" + name + " ") != std::string::npos)
      continue;
    const std::regex call("(^|[\\s{}])" + name + "($|[\\s{}])", std::regex::multiline);
    const std::string after = output.substr(m->position() + m->length());
    if (!std::regex_search(after, call))
      unused.push_back(name);
  }
  return unused;
}

// Ghostscript crops only to the bounding box of a file that says it is EPS; GMT's and cairo's
// PostScript do not, and would be compared on a page mostly blank. A copy that says so is
// rendered instead.
fs::path as_eps(const fs::path& file) {
  std::string text = read_bytes(file);
  const std::size_t line_end = text.find('\n');
  if (text.substr(0, line_end).find("EPSF") != std::string::npos)
    return file;
  fs::path copy = file;
  copy += ".crop.eps";
  write_bytes(copy, "%!PS-Adobe-3.0 EPSF-3.0" + text.substr(line_end));
  return copy;
}

// The file's stem, then each option without its "-".
std::string case_name(const figure_case& c, bool remove_mesh) {
  std::string name = fs::path(c.file).stem().string();
  for (const std::string& option : c.options)
    name.append("_").append(option, 1);
  return name.append(remove_mesh ? "_mesh_removed" : "");
}

using figure_run = std::tuple<figure_case, bool>;

std::string figure_run_name(const ::testing::TestParamInfo<figure_run>& info) {
  return case_name(std::get<0>(info.param), std::get<1>(info.param));
}

class RealFiguresRepaired : public needs_ghostscript<::testing::TestWithParam<figure_run>> {};

TEST_P(RealFiguresRepaired, RendersAsItsInputAndKeepsTheTextAroundTheGroups) {
  const auto& [c, remove_mesh] = GetParam();
  scratch_folder folder;
  const program_run run = run_on_copy(folder, c, remove_mesh);
  const std::string input = read_bytes(source_dir / c.file);

  ASSERT_EQ(run.status, 0) << run.console;
  if (remove_mesh) {
    EXPECT_EQ(run.console.find("the mesh is left as it is") != std::string::npos, c.mesh_left)
        << run.console;
  }
  const std::vector<line_range> groups = group_lines(run.console);
  RecordProperty("groups", std::to_string(groups.size()));
  EXPECT_EQ(groups.empty(), c.expected == outcome::unchanged) << run.console;
  EXPECT_EQ(read_bytes(run.input), input) << "input changed";
  const std::string output = read_bytes(run.repaired);
  RecordProperty("repaired_bytes", std::to_string(output.size()));
  EXPECT_EQ(first_line_not_kept(input, output, groups), "");
  // The drawing-word scan writes its macro whether or not a group calls it; the forms write only
  // those they call.
  if (run.console.find("drawn with the file's own procedures") != std::string::npos) {
    EXPECT_EQ(unused_fill_macros(input, output), std::vector<std::string>{});
  }

  const rendering before = render_eps(as_eps(run.input));
  const rendering after = render_eps(as_eps(run.repaired));
  comparison pixels = compare(before, after);
  RecordProperty("differing_pixels", std::to_string(pixels.differing));
  ASSERT_TRUE(pixels.same_size) << "page size changed";
  if (remove_mesh && c.edges_on_the_pixel_grid) {
    pixels.differing = pixels_not_from_a_neighbour(before, after);
    RecordProperty("pixels_not_from_a_neighbour", std::to_string(pixels.differing));
  }
  EXPECT_TRUE(renderings_agree(pixels))
      << pixels.differing << " of " << pixels.total << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Figures, RealFiguresRepaired,
                         ::testing::Combine(::testing::ValuesIn(cases_refused(false)),
                                            ::testing::Bool()),
                         figure_run_name);

// Figures whose polygons the file's own forms draw with end words that set the fill colour (R's
// `p2`, pdftops' `f`, the frames of matplotlib and Inkscape, gnuplot's `PolyFill` after its
// `Density`, GMT's `FO`) or that only fill (cairo, gl2ps): with -r the seams that anti-aliasing
// shows where two polygons meet must go, those of merged polygons and those beside the polygons
// that merged with nothing alike.
const std::vector<std::string> outlined_figures = {
    "r_image",       "r_image_pdf",       "r_levelplot_pdf",   "r_filled_contour",
    "r_image_cairo", "gnuplot_tiles_pdf", "gnuplot_boxes_pdf", "gnuplot_pm3d_cairo",
    "mpl_tripcolor", "mpl_pcolormesh",    "ink_tripcolor",     "ink_tripcolor_pdf",
    "oct_pcolor",    "gnuplot_hexagons",  "gnuplot_triangles", "gnuplot_triangles_half",
    "gnuplot_boxes", "gmt_grdview",       "gmt_hexagons",
};

class RealFiguresMeshRemoved : public needs_ghostscript<::testing::TestWithParam<std::string>> {};

TEST_P(RealFiguresMeshRemoved, SeamsGoWithTheMesh) {
  const figure_case c{"tests/figures/" + GetParam() + ".eps", outcome::rewritten};
  scratch_folder plain_folder;
  scratch_folder mesh_folder;
  const program_run plain = run_on_copy(plain_folder, c, false);
  const program_run mesh = run_on_copy(mesh_folder, c, true);
  ASSERT_EQ(plain.status, 0) << plain.console;
  ASSERT_EQ(mesh.status, 0) << mesh.console;
  constexpr int dpi = 300;
  const std::int64_t input = seam_pixels(render_eps(as_eps(plain.input), dpi, true));
  const std::int64_t merged = seam_pixels(render_eps(as_eps(plain.repaired), dpi, true));
  const std::int64_t outlined = seam_pixels(render_eps(as_eps(mesh.repaired), dpi, true));
  RecordProperty("seams", std::to_string(input) + " " + std::to_string(merged) + " " +
                              std::to_string(outlined));
  EXPECT_LT(outlined * 3, input) << "seams: " << input << " in the input, " << merged << " merged, "
                                 << outlined << " with -r";
  EXPECT_LT(outlined * 3, merged * 2)
      << "seams: " << input << " in the input, " << merged << " merged, " << outlined << " with -r";
}

INSTANTIATE_TEST_SUITE_P(Figures, RealFiguresMeshRemoved, ::testing::ValuesIn(outlined_figures));

// Where GMT's FO does what no macro can be written for (here it also defines a word), -r names
// it and keeps it, and the picture.
TEST(RealFigures, GmtMeshLeftWhereTheFillWordCannotBeWrittenOut) {
  std::string text = read_bytes(source_dir / "tests/figures/gmt_hexagons.eps");
  const std::string fo = "/FO {fs os}!";
  for (std::size_t at = text.find(fo); at != std::string::npos; at = text.find(fo, at))
    text.replace(at, fo.size(), "/FO {fs /x 1 def os}!");
  scratch_folder folder;
  write_bytes(folder.path() / "fig.eps", text);
  const program_outcome ran =
      run_tilefuse({"fig.eps", "-r"}, folder.path(), error_stream::with_console);
  ASSERT_EQ(ran.status, 0) << ran.console;
  EXPECT_NE(ran.console.find("The word FO that fills the polygons drawn with the words in force "
                             "is not defined plainly enough to outline its fill; the mesh is left "
                             "as it is around their polygons."),
            std::string::npos)
      << ran.console;
  const std::string output = read_bytes(folder.path() / "fig_r.eps");
  EXPECT_EQ(output.find("sfmx"), std::string::npos);
  const comparison pixels = compare(render_eps(as_eps(folder.path() / "fig.eps")),
                                    render_eps(as_eps(folder.path() / "fig_r.eps")));
  EXPECT_TRUE(renderings_agree(pixels)) << pixels.differing << " pixels differ";
}

// The macro's outline is read back as the fill it outlines: a GMT file repaired with -r is
// repaired again, with -r or without, and keeps its picture.
TEST(RealFigures, GmtRepairedWithTheMeshRemovedIsRepairedAgain) {
  for (const char* name : {"gmt_grdview", "gmt_hexagons"}) {
    scratch_folder folder;
    fs::copy_file(source_dir / "tests/figures" / (std::string(name) + ".eps"),
                  folder.path() / "fig.eps");
    const program_outcome first = run_tilefuse({"fig.eps", "-r"}, folder.path());
    ASSERT_EQ(first.status, 0) << first.console;
    for (bool remove_mesh : {false, true}) {
      std::vector<std::string> args = {"fig_r.eps", "-o", "again.eps"};
      if (remove_mesh)
        args.push_back("-r");
      const program_outcome again = run_tilefuse(args, folder.path(), error_stream::with_console);
      ASSERT_EQ(again.status, 0) << name << again.console;
      EXPECT_NE(again.console.find("Group"), std::string::npos) << name << again.console;
      const comparison pixels = compare(render_eps(as_eps(folder.path() / "fig_r.eps")),
                                        render_eps(as_eps(folder.path() / "again.eps")));
      EXPECT_TRUE(renderings_agree(pixels)) << name << ": " << pixels.differing << " pixels differ";
    }
  }
}

class RealFiguresRefused : public ::testing::TestWithParam<figure_run> {};

TEST_P(RealFiguresRefused, StopsWithTheReason) {
  const auto& [c, remove_mesh] = GetParam();
  scratch_folder folder;
  const program_run run = run_on_copy(folder, c, remove_mesh);

  EXPECT_EQ(run.status, 1) << run.console;
  EXPECT_EQ(last_line(run.console),
            c.expected == outcome::not_absolute_fill
                ? "tilefuse: fatal error --- no drawing operators detected that fill absolute "
                  "polygons."
                : "tilefuse: fatal error --- no drawing operators detected.");
}

INSTANTIATE_TEST_SUITE_P(Figures, RealFiguresRefused,
                         ::testing::Combine(::testing::ValuesIn(cases_refused(true)),
                                            ::testing::Bool()),
                         figure_run_name);

TEST(RealFigures, EveryCommittedFigureHasACase) {
  std::vector<std::string> committed = {"examples/heatmap.eps"};
  for (const fs::directory_entry& entry : fs::directory_iterator(source_dir / "tests/figures"))
    if (entry.path().extension() == ".eps")
      committed.push_back("tests/figures/" + entry.path().filename().string());
  std::vector<std::string> listed;
  for (const figure_case& c : figure_cases)
    listed.push_back(c.file);
  std::sort(committed.begin(), committed.end());
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  EXPECT_EQ(listed, committed);
}

}  // namespace
