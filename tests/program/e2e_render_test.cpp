// The end-to-end figures (tests/e2e/) repaired and then rendered: wherever a run succeeds, the
// repaired file must draw exactly what its input draws, as it stands and with -r. Most of these
// figures use the words m, l, h and f without defining them and are only a few points wide, so
// input and repaired file are rendered through the same header: a page box blown up to a few
// hundred points, the definitions of the words the input uses but does not define, the scale,
// then the file itself.
//
// With -r each rewritten polygon strokes its outline at line width 0 before it fills, which
// paints the pixels that its edges cross and the fill leaves out. The input is then rendered
// with every fill drawn that way (and so is the repaired file, for the polygons it copies), so
// that the two pictures still have to agree pixel for pixel: the hairlines of the edges that a
// merge removes lie inside the merged polygon's fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/e2e_case_support.h"
#include "support/program_test_support.h"
#include "support/render_test_support.h"

namespace {

using namespace tilefuse::testing;

// Cases left out, with the reason.
const std::vector<std::string> cases_not_compared = {
    // A coordinate written as ".", which is no number: Ghostscript stops on it.
    "unusable_coordinate",
    // Polygons whose points lie on one line are dropped, as they have no area; Ghostscript
    // still paints a line of pixels for such a fill.
    "collapsed_polygons",
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

struct render_run {
  std::string name;
  bool add_remove_mesh = false;  // run once more with -r added
};

// The cases that repair fig.eps into fig_r.eps and end with status 0, each as it stands and,
// unless its arguments remove the mesh already, with -r added.
std::vector<render_run> repairing_runs() {
  std::vector<render_run> runs;
  for (const fs::directory_entry& entry : fs::directory_iterator(cases_root)) {
    const fs::path& folder = entry.path();
    const bool succeeds = expected_status(folder) == 0;
    const std::string name = folder.filename().string();
    if (entry.is_directory() && fs::exists(folder / "input.eps") &&
        fs::exists(folder / "expected_r.eps") && succeeds && !contains(cases_not_compared, name)) {
      runs.push_back({name, false});
      if (!contains(arguments_of(folder), "-r"))
        runs.push_back({name, true});
    }
  }
  std::sort(runs.begin(), runs.end(), [](const render_run& a, const render_run& b) {
    return std::tie(a.name, a.add_remove_mesh) < std::tie(b.name, b.add_remove_mesh);
  });
  return runs;
}

// Tokens as far as this test needs them: split at spaces and braces, comments left out.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_comment = false;
  for (const char c : text) {
    const bool ends_word =
        c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '%';
    if (ends_word && !word.empty() && !in_comment)
      words.push_back(word);
    if (ends_word)
      word.clear();
    if (c == '%')
      in_comment = true;
    else if (c == '\n' || c == '\r')
      in_comment = false;
    else if (!ends_word)
      word += c;
  }
  if (!word.empty() && !in_comment)
    words.push_back(word);
  return words;
}

bool parse_number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

struct box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The file's own %%BoundingBox, else the box around every point placed by a moveto or lineto
// word.
box page_box(const std::string& input) {
  for (const std::string& line : lines_of(input)) {
    box b;
    if (std::sscanf(line.c_str(), "%%%%BoundingBox: %lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1) ==
        4)
      return b;
  }
  static const std::set<std::string> point_words = {"m", "l", "moveto", "lineto"};
  const std::vector<std::string> words = words_of(input);
  box b{1e300, 1e300, -1e300, -1e300};
  for (std::size_t at = 2; at < words.size(); ++at) {
    double x = 0;
    double y = 0;
    if (point_words.count(words[at]) == 0 || !parse_number(words[at - 2], x) ||
        !parse_number(words[at - 1], y))
      continue;
    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  }
  return b.x0 <= b.x1 ? b : box{};
}

// The scale that blows the box up to about 250,000 square points, at least 1 and at most 100.
int scale_for(const box& b) {
  const double area = std::max(b.x1 - b.x0, 1.0) * std::max(b.y1 - b.y0, 1.0);
  return std::clamp(static_cast<int>(std::sqrt(250000.0 / area)), 1, 100);
}

// Definitions of the words the figures use unseen, for those `input` uses and does not define.
std::string missing_definitions(const std::string& input) {
  static const std::vector<std::pair<std::string, std::string>> meanings = {
      {"m", "moveto"}, {"l", "lineto"}, {"h", "closepath"}, {"f", "fill"}};
  const std::vector<std::string> words = words_of(input);
  std::string definitions;
  for (const auto& [word, meaning] : meanings)
    if (contains(words, word) && !contains(words, "/" + word))
      definitions += "/" + word + " {" + meaning + "} def\n";
  return definitions;
}

// Bound before the new `fill` is defined, the old one inside stays the fill operator.
const std::string hairline_fill = "/fill {gsave 0 setlinewidth stroke grestore fill} bind def\n";

long whole(double value) {
  return static_cast<long>(value);
}

// The header that both renderings share; the file's own %%BoundingBox lines are left out of
// the copy, as the box is this header's. A margin keeps the points on the box's border on the
// page, and a tinted page shows what is filled in white.
std::string rendering_header(const std::string& input, bool hairlines) {
  const box b = page_box(input);
  const int s = scale_for(b);
  const double margin = 0.05 * s * std::max({b.x1 - b.x0, b.y1 - b.y0, 1.0});
  std::ostringstream header;
  header << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " << whole(std::floor(b.x0 * s - margin))
         << ' ' << whole(std::floor(b.y0 * s - margin)) << ' '
         << whole(std::ceil(b.x1 * s + margin)) << ' ' << whole(std::ceil(b.y1 * s + margin))
         << "\n%%EndComments\n"
         << "0.8 0.9 1 setrgbcolor clippath fill 0 setgray\n"
         << missing_definitions(input) << (hairlines ? hairline_fill : "") << s << ' ' << s
         << " scale\n";
  return header.str();
}

std::string without_bounding_box(const std::string& text) {
  std::string result;
  for (const std::string& line : lines_of(text))
    if (line.rfind("%%BoundingBox", 0) != 0)
      result += line + '\n';
  return result;
}

rendering render_with_header(const fs::path& eps, const std::string& header) {
  fs::path copy = eps;
  copy += ".render.eps";
  write_bytes(copy, header + without_bounding_box(read_bytes(eps)));
  return render_eps(copy);
}

void PrintTo(const render_run& run, std::ostream* os) {
  *os << run.name << (run.add_remove_mesh ? " with -r" : "");
}

// The program keeps at most 8 characters of a coordinate, so a longer one may move a boundary
// pixel; with none, the pixels must be the same.
bool has_long_number(const std::string& input) {
  const std::vector<std::string> words = words_of(input);
  return std::any_of(words.begin(), words.end(), [](const std::string& word) {
    double value = 0;
    return word.size() > 8 && parse_number(word, value);
  });
}

bool is_uniform(const rendering& image) {
  for (std::size_t at = 3; at + 3 <= image.rgb.size(); at += 3)
    if (image.rgb.compare(at, 3, image.rgb, 0, 3) != 0)
      return false;
  return true;
}

class EndToEndRendered : public needs_ghostscript<::testing::TestWithParam<render_run>> {};

TEST_P(EndToEndRendered, RepairedFileDrawsWhatItsInputDraws) {
  const render_run& run = GetParam();
  const fs::path case_folder = cases_root / run.name;
  std::vector<std::string> args = arguments_of(case_folder);
  if (run.add_remove_mesh)
    args.push_back("-r");
  scratch_folder folder;
  const std::string input = read_bytes(case_folder / "input.eps");
  write_bytes(folder.path() / "fig.eps", input);

  const program_outcome ran = run_tilefuse(args, folder.path(), error_stream::with_console);

  ASSERT_EQ(ran.status, 0) << ran.console;
  ASSERT_TRUE(fs::exists(folder.path() / "fig_r.eps"));
  const std::string header = rendering_header(input, contains(args, "-r"));
  const rendering before = render_with_header(folder.path() / "fig.eps", header);
  const comparison pixels =
      compare(before, render_with_header(folder.path() / "fig_r.eps", header));
  RecordProperty("differing_pixels", std::to_string(pixels.differing));
  EXPECT_FALSE(is_uniform(before)) << "the input draws nothing on the page";
  EXPECT_TRUE(pixels.same_size) << "page size changed";
  if (has_long_number(input))
    EXPECT_TRUE(renderings_agree(pixels)) << pixels.differing << " of " << pixels.total;
  else
    EXPECT_EQ(pixels.differing, 0) << "of " << pixels.total << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndRendered, ::testing::ValuesIn(repairing_runs()),
                         [](const ::testing::TestParamInfo<render_run>& info) {
                           return info.param.name + (info.param.add_remove_mesh ? "_r" : "");
                         });

}  // namespace
