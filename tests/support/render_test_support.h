// Helpers for the tests that check a repaired figure by its pixels: rendering an EPS file with
// Ghostscript and comparing two renderings.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_test_support.h"

namespace tilefuse::testing {

inline bool ghostscript_found() {
  static const bool found =
      run_command({"gs", "--version"}, fs::temp_directory_path(), "/dev/null", "/dev/null") == 0;
  return found;
}

// Base of the tests that render. Without Ghostscript they cannot check anything: under CI (the
// CI variable set) that is a failure, since CI installs it; elsewhere they are skipped.
template <class base = ::testing::Test>
class needs_ghostscript : public base {
 protected:
  void SetUp() override {
    if (ghostscript_found())
      return;
    if (std::getenv("CI") != nullptr)
      FAIL() << "gs not found: the render checks need Ghostscript (apt-get install ghostscript)";
    GTEST_SKIP() << "gs not found: render checks skipped (apt-get install ghostscript)";
  }
};

// Pixels as RGB byte triples, row by row from the top.
struct rendering {
  int width = 0;
  int height = 0;
  std::string rgb;
};

// An 8-bit binary PPM (P6): four header fields separated by white space, comments allowed
// between them, then one white-space character and the pixels.
inline rendering read_ppm(const std::string& data) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < 4 && at < data.size()) {
    if (std::isspace(static_cast<unsigned char>(data[at]))) {
      ++at;
    } else if (data[at] == '#') {
      at = data.find('\n', at);
    } else {
      std::size_t end = at;
      while (end < data.size() && !std::isspace(static_cast<unsigned char>(data[end])))
        ++end;
      fields.push_back(data.substr(at, end - at));
      at = end;
    }
  }
  if (fields.size() < 4 || fields[0] != "P6" || std::stoi(fields[3]) > 255)
    throw std::runtime_error("not an 8-bit binary PPM");
  rendering image;
  image.width = std::stoi(fields[1]);
  image.height = std::stoi(fields[2]);
  const std::size_t size = 3 * static_cast<std::size_t>(image.width) * image.height;
  if (at + 1 + size > data.size())
    throw std::runtime_error("PPM shorter than its header says");
  image.rgb = data.substr(at + 1, size);
  return image;
}

// Renders at 150 dpi with antialiasing off, so that equal areas give equal pixels, on a page the
// size of the bounding box. The PPM and Ghostscript's messages are left beside `eps`.
inline rendering render_eps(const fs::path& eps, int dpi = 150, bool antialiased = false) {
  const std::string suffix = antialiased ? "_aa" + std::to_string(dpi) : "";
  fs::path ppm = eps;
  ppm += suffix + ".ppm";
  fs::path log = eps;
  log += suffix + ".gs.log";
  const std::string alpha_bits = antialiased ? "4" : "1";
  const int status = run_command(
      {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r" + std::to_string(dpi),
       "-dGraphicsAlphaBits=" + alpha_bits, "-dTextAlphaBits=" + alpha_bits, "-dEPSCrop",
       "-sOutputFile=" + ppm.string(), eps.string()},
      eps.parent_path(), log, log);
  if (status != 0 || !fs::exists(ppm))
    throw std::runtime_error("gs failed on " + eps.string() + " (status " + std::to_string(status) +
                             "): " + read_bytes(log));
  return read_ppm(read_bytes(ppm));
}

struct comparison {
  bool same_size = false;
  std::int64_t differing = 0;  // pixels whose RGB triples differ
  std::int64_t total = 0;
};

inline comparison compare(const rendering& a, const rendering& b) {
  comparison result;
  result.same_size = a.width == b.width && a.height == b.height && a.rgb.size() == b.rgb.size();
  result.total = static_cast<std::int64_t>(a.width) * a.height;
  if (!result.same_size)
    return result;
  for (std::size_t at = 0; at + 3 <= a.rgb.size(); at += 3) {
    if (a.rgb.compare(at, 3, b.rgb, at, 3) != 0)
      ++result.differing;
  }
  return result;
}

// The pixels that differ in `b` from `a` and whose colour is not that of one of their four
// neighbours in `a` either: what no colour edge moved by one pixel explains.
inline std::int64_t pixels_not_from_a_neighbour(const rendering& a, const rendering& b) {
  std::int64_t count = 0;
  auto same = [&](int x, int y, std::size_t at) {
    if (x < 0 || y < 0 || x >= a.width || y >= a.height)
      return false;
    return a.rgb.compare(3 * (static_cast<std::size_t>(y) * a.width + x), 3, b.rgb, at, 3) == 0;
  };
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * b.width + x);
      if (!same(x, y, at) && !same(x - 1, y, at) && !same(x + 1, y, at) && !same(x, y - 1, at) &&
          !same(x, y + 1, at))
        ++count;
    }
  }
  return count;
}

// Seam pixels of an anti-aliased rendering: not white, lighter by more than 12 (red, green and
// blue summed) than both neighbours left and right, or above and below, which are of one colour
// (within 8 in each component), as where two polygons of one colour meet and the background
// shows through their partly covered edge pixels.
inline std::int64_t seam_pixels(const rendering& r) {
  auto at = [&](int x, int y) { return 3 * (static_cast<std::size_t>(y) * r.width + x); };
  auto sum = [&](std::size_t i) {
    return static_cast<unsigned char>(r.rgb[i]) + static_cast<unsigned char>(r.rgb[i + 1]) +
           static_cast<unsigned char>(r.rgb[i + 2]);
  };
  auto alike = [&](std::size_t i, std::size_t j) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (std::abs(static_cast<unsigned char>(r.rgb[i + k]) -
                   static_cast<unsigned char>(r.rgb[j + k])) > 8)
        return false;
    }
    return true;
  };
  auto seam_between = [&](std::size_t p, std::size_t q, std::size_t s) {
    return alike(q, s) && sum(p) > sum(q) + 12 && sum(p) > sum(s) + 12;
  };
  std::int64_t count = 0;
  for (int y = 1; y + 1 < r.height; ++y) {
    for (int x = 1; x + 1 < r.width; ++x) {
      const std::size_t p = at(x, y);
      if (sum(p) < 735 && (seam_between(p, at(x - 1, y), at(x + 1, y)) ||
                           seam_between(p, at(x, y - 1), at(x, y + 1))))
        ++count;
    }
  }
  return count;
}

// A boundary pixel may flip where a coordinate was shortened or an outline is rasterized whole.
inline bool renderings_agree(const comparison& c) {
  return c.same_size && c.differing * 10000 <= c.total;
}

}  // namespace tilefuse::testing
