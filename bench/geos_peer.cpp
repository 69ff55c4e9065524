// A peer that dissolves the runs of a figure with GEOS's coverage union, for timing the whole
// program against. It reads figures of the form bench/make_figure.py writes: every polygon
// `x y m x y l ... h f` and any other word (a colour) between runs. Each run of consecutive
// polygons is handed to GEOSCoverageUnion_r, and the result replaces the run in the copy;
// all other text is copied as it stands.
//
// Usage: geos_peer INPUT OUTPUT
// Prints on standard error the runs, the polygons read and written, and the seconds spent in the
// union itself.
#include <geos_c.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("geos_peer: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

struct totals {
  std::uint64_t runs = 0;
  std::uint64_t polygons_in = 0;
  std::uint64_t polygons_out = 0;
  double union_seconds = 0;
};

// The text of the figure, split into words on white space, with each word's place kept so that
// the text around the runs can be copied.
struct word_reader {
  std::string_view text;
  std::size_t at = 0;

  bool next(std::string_view& word, std::size_t& start) {
    while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr)
      ++at;
    if (at == text.size())
      return false;
    start = at;
    while (at < text.size() && std::strchr(" \t\r\n", text[at]) == nullptr)
      ++at;
    word = text.substr(start, at - start);
    return true;
  }
};

bool number_of(std::string_view word, double& value) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

void append_number(std::string& out, double value) {
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// One ring as `x y m x y l ... h`, without the closing point GEOS repeats.
void append_ring(GEOSContextHandle_t geos, const GEOSGeometry* ring, std::string& out) {
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(geos, ring);
  unsigned size = 0;
  GEOSCoordSeq_getSize_r(geos, sequence, &size);
  std::vector<double> xy(2 * std::size_t{size});
  GEOSCoordSeq_copyToBuffer_r(geos, sequence, xy.data(), 0, 0);
  for (unsigned i = 0; i + 1 < size; ++i) {
    append_number(out, xy[2 * i]);
    out += ' ';
    append_number(out, xy[2 * i + 1]);
    out += i == 0 ? " m " : " l ";
  }
  out += "h\n";
}

// A polygon with holes is filled by the even-odd rule: GEOS does not promise ring orientations.
void append_polygon(GEOSContextHandle_t geos, const GEOSGeometry* polygon, std::string& out) {
  append_ring(geos, GEOSGetExteriorRing_r(geos, polygon), out);
  const int holes = GEOSGetNumInteriorRings_r(geos, polygon);
  for (int i = 0; i < holes; ++i)
    append_ring(geos, GEOSGetInteriorRingN_r(geos, polygon, i), out);
  out += holes == 0 ? "f\n" : "eofill\n";
}

GEOSGeometry* polygon_of(GEOSContextHandle_t geos, std::vector<double>& xy) {
  // A closed ring repeats its first point.
  xy.push_back(xy[0]);
  xy.push_back(xy[1]);
  const unsigned size = static_cast<unsigned>(xy.size() / 2);
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(geos, xy.data(), size, 0, 0);
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(geos, sequence);
  if (shell == nullptr)
    fail("a polygon of %u points is not a ring", size - 1);
  return GEOSGeom_createPolygon_r(geos, shell, nullptr, 0);
}

// The coverage union of one run, written in its place.
void dissolve(GEOSContextHandle_t geos, std::vector<GEOSGeometry*>& run, std::string& out,
              totals& t) {
  const auto n = static_cast<unsigned>(run.size());
  GEOSGeometry* coverage = GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, run.data(), n);
  run.clear();
  const auto start = std::chrono::steady_clock::now();
  GEOSGeometry* dissolved = GEOSCoverageUnion_r(geos, coverage);
  t.union_seconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (dissolved == nullptr)
    fail("the coverage union of run %llu failed", static_cast<unsigned long long>(t.runs + 1));
  const int parts = GEOSGetNumGeometries_r(geos, dissolved);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(geos, dissolved, i);
    if (GEOSGeomTypeId_r(geos, part) == GEOS_POLYGON) {
      append_polygon(geos, part, out);
      ++t.polygons_out;
    }
  }
  ++t.runs;
  GEOSGeom_destroy_r(geos, dissolved);
  GEOSGeom_destroy_r(geos, coverage);
}

totals rewrite(GEOSContextHandle_t geos, std::string_view text, std::string& out) {
  totals t;
  word_reader reader{text};
  std::vector<GEOSGeometry*> run;
  std::vector<double> ring;    // points of the polygon being read
  double pending[2] = {0, 0};  // the last two numbers read
  std::size_t pending_start[2] = {0, 0};
  int pending_count = 0;
  std::size_t copied = 0;  // text before this is in the copy
  std::size_t polygon_start = 0;
  std::size_t run_start = 0;
  std::size_t run_end = 0;

  auto end_run = [&] {
    if (run.empty())
      return;
    out.append(text.substr(copied, run_start - copied));
    t.polygons_in += run.size();
    dissolve(geos, run, out, t);
    // The union's text ends in a line end of its own.
    copied = run_end < text.size() && text[run_end] == '\n' ? run_end + 1 : run_end;
  };

  std::string_view word;
  std::size_t start = 0;
  while (reader.next(word, start)) {
    double value = 0;
    if (number_of(word, value)) {
      pending[0] = pending[1];
      pending_start[0] = pending_start[1];
      pending[1] = value;
      pending_start[1] = start;
      ++pending_count;
      continue;
    }
    const bool point = (word == "m" || word == "l") && pending_count >= 2;
    if (point) {
      if (word == "m") {
        ring.clear();
        polygon_start = pending_start[0];
      }
      ring.push_back(pending[0]);
      ring.push_back(pending[1]);
    } else if (word == "f" && ring.size() >= 6) {
      if (run.empty())
        run_start = polygon_start;
      run.push_back(polygon_of(geos, ring));
      run_end = reader.at;
      ring.clear();
    } else if (word != "h") {
      end_run();
      ring.clear();
    }
    pending_count = 0;
  }
  end_run();
  out.append(text.substr(copied));
  return t;
}

std::string contents_of(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in)
    fail("cannot open %s: %s", name, std::strerror(errno));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void notice(const char* message, void*) {
  std::fprintf(stderr, "geos: %s\n", message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: geos_peer INPUT OUTPUT\n");
    return 2;
  }
  const std::string text = contents_of(argv[1]);
  GEOSContextHandle_t geos = GEOS_init_r();
  GEOSContext_setErrorMessageHandler_r(geos, notice, nullptr);
  std::string out;
  out.reserve(text.size() / 4);
  const totals t = rewrite(geos, text, out);
  GEOS_finish_r(geos);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0)
    fail("cannot write %s: %s", argv[2], std::strerror(errno));
  std::fprintf(stderr, "%llu runs, %llu polygons in, %llu out, union %.3f s\n",
               static_cast<unsigned long long>(t.runs),
               static_cast<unsigned long long>(t.polygons_in),
               static_cast<unsigned long long>(t.polygons_out), t.union_seconds);
  return 0;
}
