#include "pipeline_check.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "driver/polygon_walk.h"
#include "driver/run.h"
#include "held_text.h"
#include "param/fatal.h"
#include "paths/coordinate_key.h"
#include "paths/signed_area.h"
#include "reading_check.h"
#include "setup/counted_data.h"
#include "support/written_back.h"
#include "tokens/string_utils.h"
#include "tokens/token_list.h"

namespace tilefuse::fuzz {
namespace {

using area = __int128;

area absolute(area a) {
  return a < 0 ? -a : a;
}

// A short, printable excerpt of `text` for a report.
std::string excerpt(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, 60)) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\r')
      shown += "\\r";
    else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
      shown += '?';
    else
      shown += c;
  }
  return "\"" + shown + (text.size() > 60 ? "...\"" : "\"");
}

std::string to_string(area a) {
  if (a == 0)
    return "0";
  const bool negative = a < 0;
  std::string digits;
  for (area rest = absolute(a); rest > 0; rest /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
  return negative ? "-" + digits : digits;
}

// -------- the groups as the walk shows them

struct group_seen {
  token_position first;
  token_position end;
  std::size_t output_from = 0;  // where the group's text begins in the repaired file
  std::size_t output_to = 0;
  bool written = false;
  area covered_queued = 0;  // summed over the paths, each counted positive
  area covered_written = 0;
  std::int32_t paths_queued = 0;
  std::int32_t paths_written = 0;
  std::string fault;
};

// The area the queue's paths cover, each path counted positive; checks n_paths on the way.
area covered_area(const ps_path_queue& queue, std::string& fault) {
  area covered = 0;
  std::int32_t paths = 0;
  for (const ps_path* p = queue.head ? queue.head->next : nullptr; p != nullptr; p = p->next) {
    covered += absolute(twice_signed_area(*p));
    ++paths;
  }
  if (paths != queue.n_paths && fault.empty()) {
    fault = "the queue holds " + std::to_string(paths) + " paths but counts " +
            std::to_string(queue.n_paths);
  }
  return covered;
}

class group_recorder : public group_watch {
 public:
  explicit group_recorder(const output_unit& unit) : unit_(unit) {}

  void queued(token_position first, token_position end, const ps_path_queue& queue) override {
    group_seen g;
    g.first = first;
    g.end = end;
    g.output_from = unit_.buffered().size();
    g.covered_queued = covered_area(queue, g.fault);
    g.paths_queued = queue.n_paths;
    groups.push_back(std::move(g));
  }
  void walks_forms() override { forms = true; }
  void written(const ps_path_queue& queue) override {
    group_seen& g = groups.back();
    g.written = true;
    g.output_to = unit_.buffered().size();
    g.covered_written = covered_area(queue, g.fault);
    g.paths_written = queue.n_paths;
  }

  std::vector<group_seen> groups;
  bool forms = false;

 private:
  const output_unit& unit_;
};

// -------- polygons read back from text

struct key_point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

area twice_area(const std::vector<key_point>& ring) {
  area sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const key_point& a = ring[i];
    const key_point& b = ring[(i + 1) % ring.size()];
    sum += static_cast<area>(a.x) * b.y - static_cast<area>(b.x) * a.y;
  }
  return sum;
}

// The fill macro the written paths end with: its name without the "/", and whether it keeps
// the file's colours, when its name alone ends a path.
struct fill_macro {
  std::string name;
  bool keeps_colours = false;
};

// One polygon as read: its points and its words.
struct polygon_read {
  std::vector<key_point> ring;
  std::string_view moveto;
  std::vector<std::string_view> linetos;
  std::vector<std::string_view> end_words;
};

struct polygons_read {
  std::vector<polygon_read> polygons;
  std::string fault;
};

// The polygons of the tokens of `text` from `from` up to the offset `to`, read as a group is
// written: every two numbers and the word after them are a point, and the other words after a
// polygon's points are its end words. Independent of the words themselves, so it reads input
// groups and written groups alike.
polygons_read read_polygons(std::string_view text, token_position from, std::size_t to) {
  polygons_read read;
  polygon_read polygon;
  std::optional<std::string_view> x;
  bool after_pair = false;
  token t;
  for (token_position at = from; at.offset < to && read_token(text, true, at, t);) {
    if (t.kind == number_token) {
      if (!polygon.end_words.empty())
        read.polygons.push_back(std::exchange(polygon, polygon_read()));
      if (!x) {
        x = t.text;
        continue;
      }
      const std::optional<std::int32_t> kx = coordinate_key(*x);
      const std::optional<std::int32_t> ky = coordinate_key(t.text);
      if (!kx || !ky) {
        read.fault = "unusable coordinate " + excerpt(kx ? t.text : *x);
        return read;
      }
      polygon.ring.push_back({*kx, *ky});
      x.reset();
      after_pair = true;
    } else if (x || polygon.ring.empty()) {
      read.fault = "a word out of place: " + excerpt(t.text);
      return read;
    } else if (after_pair) {
      (polygon.ring.size() == 1 ? polygon.moveto : polygon.linetos.emplace_back()) = t.text;
      after_pair = false;
    } else {
      polygon.end_words.push_back(t.text);
    }
  }
  if (x || (!polygon.ring.empty() && polygon.end_words.empty()))
    read.fault = "the text ends inside a polygon";
  else if (!polygon.ring.empty())
    read.polygons.push_back(std::move(polygon));
  return read;
}

std::string_view first_lineto(const polygons_read& read) {
  for (const polygon_read& p : read.polygons) {
    if (!p.linetos.empty())
      return p.linetos.front();
  }
  return {};
}

area covered_area(const polygons_read& read) {
  area covered = 0;
  for (const polygon_read& polygon : read.polygons)
    covered += absolute(twice_area(polygon.ring));
  return covered;
}

// The words of the group's first polygon and its first lineto word, which every polygon of a
// group uses: in the input only the last may end without the last end word, which is then
// optional; written paths carry every end word, with the fill macro (`macro` not null) its name
// in place of the first, or alone.
std::string words_fault(const polygons_read& read, const polygon_read& model,
                        std::string_view lineto, bool input, const fill_macro* macro) {
  std::vector<std::string_view> ends = model.end_words;
  if (macro && macro->keeps_colours)
    ends = {macro->name};
  else if (macro)
    ends[0] = macro->name;
  for (std::size_t i = 0; i < read.polygons.size(); ++i) {
    const polygon_read& p = read.polygons[i];
    const bool last = i + 1 == read.polygons.size();
    const bool optional_left_out = last && input && p.end_words.size() + 1 == ends.size() &&
                                   std::equal(p.end_words.begin(), p.end_words.end(), ends.begin());
    if (p.end_words != ends && !optional_left_out)
      return "polygon " + std::to_string(i + 1) + " ends with other words";
    if (p.moveto != model.moveto || std::any_of(p.linetos.begin(), p.linetos.end(),
                                                [&](std::string_view w) { return w != lineto; }))
      return "polygon " + std::to_string(i + 1) + " is drawn with other words";
  }
  return "";
}

// -------- the repaired file, piece by piece

// Where the list's front stands once the leading comment and blank lines are written: the start
// of the first line whose first token does not begin with "%".
std::size_t leading_comments_end(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos && line[first] != '%')
      return start;
    if (end == std::string_view::npos)
      return text.size();
    start = end + 1;
  }
  return start;
}

bool is_fill_macro_name(std::string_view name) {
  return name.substr(0, 4) == "/sfm" && name.find_first_not_of('x', 4) == std::string_view::npos;
}

// The tokens of `text` from `from` through the first "def", or up to 64 of them.
std::vector<token> definition_tokens(std::string_view text, std::size_t from) {
  std::vector<token> tokens;
  token t;
  for (token_position at{from, 1}; tokens.size() < 64 && read_token(text, true, at, t);) {
    tokens.push_back(t);
    if (t.kind == word_token && t.text == "def")
      break;
  }
  return tokens;
}

// "/sfm... {closepath ... } bind def", as the program defines its fill macros.
bool is_fill_macro_definition(const std::vector<token>& d) {
  return d.size() >= 5 && d[0].kind == word_token && is_fill_macro_name(d[0].text) &&
         d[1].text == "{" && d[2].text == "closepath" && d[d.size() - 2].text == "bind" &&
         d.back().text == "def";
}

fill_macro macro_of(const std::vector<token>& d) {
  fill_macro macro{std::string(d[0].text.substr(1))};
  macro.keeps_colours =
      std::any_of(d.begin(), d.end(), [](const token& t) { return t.text == "upath"; });
  return macro;
}

bool same_tokens(const std::vector<token>& a, const std::vector<token>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const token& x, const token& y) { return tok_eq_tok(x, y); });
}

// With mesh removal the fill macro's definition line stands at the cursor, unless the file's own
// copy of it comes next; `from` is the list's front.
std::optional<fill_macro> take_fill_macro(std::string_view text, std::size_t from,
                                          std::string_view out, std::size_t& at) {
  const std::size_t line_end = out.find('\n', at);
  const std::string_view line =
      line_end == std::string_view::npos ? std::string_view() : out.substr(at, line_end + 1 - at);
  const std::vector<token> written = definition_tokens(line, 0);
  const std::vector<token> own = definition_tokens(text, from);
  if (is_fill_macro_definition(written) && line.ends_with("bind def\n") &&
      !same_tokens(written, own)) {
    at += line.size();
    return macro_of(written);
  }
  if (is_fill_macro_definition(own))
    return macro_of(own);
  return std::nullopt;
}

std::string processing_comment_fault(std::string_view out, std::size_t& at, std::int32_t m) {
  const std::string head =
      "%%Processed by " + std::string(version_string) + " with m = " + right_aligned(m, 8) + " at ";
  const std::string_view pattern = "00:00 on 00/00/0000\n";
  const std::string_view found = out.substr(at, head.size() + pattern.size());
  bool same = found.size() == head.size() + pattern.size() && found.substr(0, head.size()) == head;
  for (std::size_t i = 0; same && i < pattern.size(); ++i) {
    const char c = found[head.size() + i];
    same = pattern[i] == '0' ? c >= '0' && c <= '9' : c == pattern[i];
  }
  if (!same)
    return "no processing comment at output byte " + std::to_string(at) + ": " + excerpt(found);
  at += found.size();
  return "";
}

class layout_check {
 public:
  layout_check(std::string_view text, std::string_view out) : text_(text), out_(out) {}

  // `want` must stand at the cursor; the cursor moves past it.
  bool expect(const std::string& want, const std::string& what) {
    if (out_.substr(at, want.size()) == want) {
      at += want.size();
      return true;
    }
    fault = what + " is not kept: expected " + excerpt(want) + " at output byte " +
            std::to_string(at) + ", found " + excerpt(out_.substr(at));
    return false;
  }

  std::string_view text_;
  std::string_view out_;
  std::size_t at = 0;
  std::string fault;
};

std::string group_fault(const group_seen& g, std::string_view text, std::string_view out,
                        const fill_macro* macro) {
  if (!g.fault.empty())
    return g.fault;
  const polygons_read input = read_polygons(text, g.first, g.end.offset);
  if (!input.fault.empty())
    return "the group's input does not read as polygons: " + input.fault;
  if (input.polygons.size() < 2)
    return "a group of " + std::to_string(input.polygons.size()) + " polygon";
  if (std::string fault = words_fault(input, input.polygons[0], first_lineto(input), true, nullptr);
      !fault.empty())
    return "the group's input is not one run: " + fault;
  const std::string_view written = out.substr(g.output_from, g.output_to - g.output_from);
  if (written.empty() || written.front() != ' ' || (written.size() > 1 && written[1] == ' '))
    return "the group's text does not begin with one space: " + excerpt(written);
  if (g.paths_written > 0 && written.back() != '\n')
    return "the group's text does not end its line: " + excerpt(written);
  const polygons_read output = read_polygons(written, token_position{1, 1}, written.size());
  if (!output.fault.empty())
    return "the group's text does not read back as paths: " + output.fault;
  if (static_cast<std::int32_t>(output.polygons.size()) != g.paths_written)
    return "the group's text holds " + std::to_string(output.polygons.size()) + " paths, not " +
           std::to_string(g.paths_written);
  for (const polygon_read& path : output.polygons) {
    if (path.ring.size() < 3)
      return "a path of " + std::to_string(path.ring.size()) + " points is written";
  }
  if (std::string fault = words_fault(output, input.polygons[0], first_lineto(input), false, macro);
      !fault.empty())
    return "the group's paths are not written with its words: " + fault;
  if (covered_area(input) != g.covered_queued)
    return "cleaning the polygons changed the area they cover: " + to_string(covered_area(input)) +
           " became " + to_string(g.covered_queued);
  if (g.covered_written != g.covered_queued)
    return "merging changed the area the paths cover: " + to_string(g.covered_queued) + " became " +
           to_string(g.covered_written);
  if (covered_area(output) != g.covered_written)
    return "the written paths cover " + to_string(covered_area(output)) + ", the merged ones " +
           to_string(g.covered_written);
  return "";
}

// The text of [from, to) outside the groups as the walk writes it: counted data byte for byte,
// the rest as lines are written back. `list` holds the text, its front where the walk began.
std::string outside_text(const token_list& list, const counted_data& data, std::size_t from,
                         std::size_t to, bool ends_file) {
  const std::string_view text = list.text();
  std::string written;
  std::size_t copied = from;
  token t;
  for (token_position at{from, 1}; at.offset < to && list.next_token(at, t);) {
    if (!data.begins_stretch(t))
      continue;
    const std::size_t start = static_cast<std::size_t>(t.text.data() - text.data()) -
                              static_cast<std::size_t>(t.leading_spaces);
    written += testing::as_written_back(text.substr(copied, start - copied), false);
    at = data.after_stretch(t);
    written += text.substr(start, at.offset - start);
    copied = at.offset;
  }
  return written + testing::as_written_back(text.substr(copied, to - copied), ends_file);
}

// Everything after the processing comment; `from` is the list's front.
std::string walk_fault(const run_settings& s, int status, std::string_view text, std::size_t from,
                       const std::vector<group_seen>& groups, bool mesh_left, layout_check& check) {
  token_list list{std::string(text)};
  list.set_front({from, 1});
  list.condense_null_tokens();
  const counted_data data(list);
  const std::string_view out = check.out_;
  // Without a fill macro (when the end words fill inside a graphics state of their own, the mesh
  // is left as it is and the run says so) the paths are written with the group's own words; the
  // file's own text may then look like a fill macro's definition.
  std::optional<fill_macro> macro;
  if (s.remove_mesh && !mesh_left)
    macro = take_fill_macro(text, from, out, check.at);
  std::size_t before = from;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const group_seen& g = groups[k];
    const std::string number = "group " + std::to_string(k + 1);
    if (g.first.offset < before || g.end.offset <= g.first.offset)
      return number + " is out of order";
    if (!check.expect(outside_text(list, data, before, g.first.offset, false),
                      "the text before " + number))
      return check.fault;
    if (check.at != g.output_from)
      return number + " is written at output byte " + std::to_string(g.output_from) +
             ", after its text before at " + std::to_string(check.at);
    if (!g.written) {
      if (status != exit_fatal || k + 1 != groups.size())
        return number + " is not written";
      return check.at == out.size() ? "" : "output follows the stop in " + number;
    }
    if (std::string fault = group_fault(g, text, out, macro ? &*macro : nullptr); !fault.empty())
      return number + ": " + fault;
    check.at = g.output_to;
    before = g.end.offset;
  }
  if (status != exit_success)
    return "a fatal stop outside every merge";
  if (!check.expect(outside_text(list, data, before, text.size(), true), "the text at the end"))
    return check.fault;
  return check.at == out.size()
             ? ""
             : "output follows the input's end: " + excerpt(out.substr(check.at));
}

// The leading comments (the text before `front`) written back as they stand, then the processing
// comment; `check` moves past both.
std::string head_fault(const run_settings& s, std::string_view text, std::size_t front,
                       std::string_view out, layout_check& check) {
  if (!check.expect(testing::as_written_back(text.substr(0, front), front == text.size()),
                    "the leading comments"))
    return check.fault;
  return processing_comment_fault(out, check.at, s.m);
}

std::string layout_fault(const run_settings& s, int status, std::string_view text,
                         std::string_view out, const std::vector<group_seen>& groups,
                         bool mesh_left) {
  layout_check check(text, out);
  const std::size_t front = leading_comments_end(text);
  if (std::string fault = head_fault(s, text, front, out, check); !fault.empty())
    return fault;
  if (status == exit_fatal && groups.empty()) {  // the scan or the fill macro stopped the run
    return check.at == out.size()
               ? ""
               : "output follows a stop before the walk: " + excerpt(out.substr(check.at));
  }
  return walk_fault(s, status, text, front, groups, mesh_left, check);
}

// A coordinate in thousandths as the file writes it: "2", "2.5", "2.001".
std::string coordinate_text(int thousandths) {
  std::string text = std::to_string(thousandths / 1000);
  if (const int fraction = thousandths % 1000; fraction != 0) {
    std::string digits = std::to_string(1000 + fraction).substr(1);
    text += "." + digits.substr(0, digits.find_last_not_of('0') + 1);
  }
  return text;
}

struct grid_point {
  int x = 0;  // thousandths
  int y = 0;
};

// The tile of a head byte: its shape from bits 0-1 (a square either way round, or one of the
// square's two halves), its cell from bits 2-5 on a 4 by 4 grid.
std::vector<grid_point> tile(unsigned char head) {
  const int x = 1000 * ((head >> 2) & 3);
  const int y = 1000 * ((head >> 4) & 3);
  const grid_point a{x, y}, b{x + 1000, y}, c{x + 1000, y + 1000}, d{x, y + 1000};
  switch (head & 3) {
    case 0:
      return {a, b, c, d};
    case 1:
      return {a, d, c, b};
    case 2:
      return {a, b, c};
    default:
      return {a, c, d};
  }
}

// Changes the tile at one corner (bits 0-1 of `change` pick it among the points, bits 2-4 say
// how): moved a thousandth or half a unit, doubled, a collinear point put after it, the ring
// started there, or moved onto the next point.
void change_tile(std::vector<grid_point>& ring, unsigned char change) {
  const std::size_t i = (change & 3) % ring.size();
  const grid_point next = ring[(i + 1) % ring.size()];
  switch ((change >> 2) & 7) {
    case 0:
      ring[i].x += 1;
      break;
    case 1:
      ring[i].y += 500;
      break;
    case 2:
      ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(i), ring[i]);
      break;
    case 3:
      ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  grid_point{(ring[i].x + next.x) / 2, (ring[i].y + next.y) / 2});
      break;
    case 4:
      std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
      break;
    case 5:
      ring[i] = next;
      break;
    case 6:
      ring[i].x -= 1;
      ring[i].y -= 1;
      break;
    default:
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// How a changed tile ends, from bits 5-7 of its change byte: mostly as the others do; now and
// then without the fill, so that the next tile may continue its path, or without any end word.
std::string_view tile_end(unsigned char change) {
  static constexpr std::array<std::string_view, 8> ends = {"h f\n", "h f\n", "h f\n", "h f\n",
                                                           "h f\n", "h\n",   "\n",    "f\n"};
  return ends[change >> 5];
}

// A line "/sfm... { ... } def" as the run with mesh removal writes its fill macros: for the forms
// the macro may open with words of the file's own before its closepath, and one that draws the
// words in force (GMT's) is not bound.
bool is_written_macro_line(std::string_view line) {
  const std::vector<token> d = definition_tokens(line, 0);
  return d.size() >= 4 && d[0].kind == word_token && is_fill_macro_name(d[0].text) &&
         d[1].text == "{" && d.back().text == "def" && line.ends_with(" def\n");
}

// The first input line of a group the walk for the forms reports ("Group   1: lines  L ..."),
// if it reports one.
std::optional<std::int32_t> first_group_line(std::string_view console) {
  const std::string_view head = "Group ";
  for (std::size_t at = 0; (at = console.find(head, at)) != std::string_view::npos; ++at) {
    if (at != 0 && console[at - 1] != '\n')
      continue;
    const std::size_t lines = console.find(": lines ", at);
    if (lines == std::string_view::npos || console.find('\n', at) < lines)
      continue;
    std::size_t digit = console.find_first_not_of(' ', lines + 8);
    std::int64_t line = 0;
    for (; digit < console.size() && console[digit] >= '0' && console[digit] <= '9'; ++digit)
      line = line * 10 + (console[digit] - '0');
    return static_cast<std::int32_t>(line);
  }
  return std::nullopt;
}

// The offset of the start of the input line `line` (as the tokens count lines) that holds a
// token, the text's end if none does.
std::size_t line_start(std::string_view text, std::int32_t line) {
  token t;
  for (token_position at{0, 1}; read_token(text, true, at, t);) {
    if (t.line_number >= line) {
      const std::size_t start =
          text.rfind('\n', static_cast<std::size_t>(t.text.data() - text.data()));
      return start == std::string_view::npos ? 0 : start + 1;
    }
  }
  return text.size();
}

// The walk for the forms of the file's own words shows no groups, but says where the first
// begins (with mesh removal a lone polygon, outlined, is a group too): the text before that line,
// or the whole file where no group is reported, is written as the tokenizer writes it back; with
// mesh removal after the fill macros' definition lines that the run puts before it.
std::string forms_fault(const run_settings& s, int status, std::string_view text,
                        std::string_view out, std::string_view console) {
  layout_check check(text, out);
  const std::size_t front = leading_comments_end(text);
  if (std::string fault = head_fault(s, text, front, out, check); !fault.empty())
    return fault;
  if (status != exit_success)
    return "";
  const std::optional<std::int32_t> group_line = first_group_line(console);
  const std::size_t to = group_line ? std::max(front, line_start(text, *group_line)) : text.size();
  token_list list{std::string(text)};
  list.set_front({front, 1});
  list.condense_null_tokens();
  const counted_data data(list);
  const std::string before = outside_text(list, data, front, to, !group_line);
  // The file's own text may begin with such a definition: each number of lines is tried.
  while (s.remove_mesh && !out.substr(check.at).starts_with(before)) {
    const std::size_t line_end = out.find('\n', check.at);
    if (line_end == std::string_view::npos)
      break;
    const std::string_view line = out.substr(check.at, line_end + 1 - check.at);
    if (!is_written_macro_line(line))
      break;
    check.at += line.size();
  }
  if (!check.expect(before,
                    group_line ? "the text before the first group" : "the text without groups"))
    return check.fault;
  return group_line || check.at == out.size()
             ? ""
             : "output follows the input's end: " + excerpt(out.substr(check.at));
}

}  // namespace

std::string polygons_text(std::string_view bytes) {
  // Enough for groups that merge in many ways; the merge search is linear in the group, so many
  // more would only slow the fuzzer down.
  constexpr int max_tiles = 300;
  std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n";
  for (std::size_t i = 0, tiles = 0; i < bytes.size() && tiles < max_tiles; ++tiles) {
    const auto head = static_cast<unsigned char>(bytes[i++]);
    std::vector<grid_point> ring = tile(head);
    std::string_view end = "h f\n";
    if ((head & 0x40) && i < bytes.size()) {
      const auto change = static_cast<unsigned char>(bytes[i++]);
      change_tile(ring, change);
      end = tile_end(change);
    }
    if ((head & 0xc0) == 0x80)
      text += "0.5 setgray\n";
    for (std::size_t k = 0; k < ring.size(); ++k) {
      text +=
          coordinate_text(ring[k].x) + ' ' + coordinate_text(ring[k].y) + (k == 0 ? " m " : " l ");
    }
    text += end;
  }
  return text + "showpage\n";
}

run_settings settings_for(unsigned char byte) {
  static constexpr std::array<std::int32_t, 8> m_values = {0, 0, 0, 1, 3, 4, 5, 8};
  static constexpr std::array<std::int32_t, 4> min_sep_toks_values = {2, 2, 1, 3};
  run_settings s;
  s.filename = "fuzz.eps";
  s.repaired_filename = "fuzz_r.eps";
  s.m = m_values[byte & 7];
  s.min_sep_toks = min_sep_toks_values[(byte >> 3) & 3];
  s.min_sep_toks_given = ((byte >> 3) & 3) != 0;
  s.remove_mesh = (byte & 0x20) != 0;
  s.verbose = (byte & 0x40) != 0;
  return s;
}

std::string check_input(std::string_view input, check_tally& tally) {
  ++tally.inputs;
  if (input.empty())
    return "";
  const run_settings s = settings_for(static_cast<unsigned char>(input.front()));
  const std::string generated =
      (input.front() & 0x80) ? polygons_text(input.substr(1)) : std::string();
  const std::string_view text = (input.front() & 0x80) ? generated : input.substr(1);
  give_back_record record;
  if (std::string fault = reading_fault(text, record); !fault.empty())
    return "reading: " + fault;
  record = {};
  output_unit unit;
  std::ostringstream console;
  group_recorder recorder(unit);
  const int status = repair_in_memory(
      s, std::make_unique<const held_text>(text, give_back_step_for(text.size()), record), unit,
      console, &recorder);
  if (!record.fault.empty())
    return "the repair: " + record.fault;
  tally.given_back += record.give_backs > 0;
  if (status != exit_success && status != exit_fatal && status != exit_usage)
    return "exit status " + std::to_string(status);
  if (status != exit_success)
    ++tally.fatal_stops;

  std::int64_t mergers = 0;
  std::int64_t written = 0;
  for (const group_seen& g : recorder.groups) {
    if (g.written) {
      ++written;
      mergers += g.paths_queued - g.paths_written;
    }
  }
  tally.groups += written;
  tally.with_groups += written > 0;
  tally.mergers += mergers;
  tally.with_merges += mergers > 0;

  std::string fault = recorder.forms
                          ? forms_fault(s, status, text, unit.buffered(), console.str())
                          : layout_fault(s, status, text, unit.buffered(), recorder.groups,
                                         console.str().find(mesh_left_line) != std::string::npos);
  tally.form_walks += recorder.forms;
  if (!fault.empty())
    fault += " (exit status " + std::to_string(status) + "; console ends " +
             excerpt(console.str().substr(console.str().size() -
                                          std::min<std::size_t>(console.str().size(), 60))) +
             ")";
  return fault;
}

std::string describe(const check_tally& t) {
  return std::to_string(t.inputs) + " inputs: " + std::to_string(t.fatal_stops) + " fatal stops, " +
         std::to_string(t.with_groups) + " with groups (" + std::to_string(t.groups) +
         " groups), " + std::to_string(t.with_merges) + " with merges (" +
         std::to_string(t.mergers) + " paths absorbed), " + std::to_string(t.form_walks) +
         " walked for forms, " + std::to_string(t.given_back) + " given back in steps";
}

}  // namespace tilefuse::fuzz
