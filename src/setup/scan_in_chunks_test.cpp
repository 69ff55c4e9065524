#include "setup/scan_in_chunks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "setup/drawing_token_scan.h"
#include "setup/word_definitions.h"
#include "tokens/cleanup.h"
#include "tokens/output_unit.h"

namespace tilefuse {
namespace {

// Every field of the token, its text by place in the list.
void describe(const token_list& list, const token& t, std::ostream& out) {
  out << '[' << (t.has_text() ? t.text.data() - list.text().data() : -1) << '+' << t.text.size()
      << " k" << t.kind << " l" << t.line_number << " s" << t.leading_spaces << " e" << t.line_ends
      << ']';
}

void describe(const token_list& list, const drawing_tokens& dt, std::ostream& out) {
  describe(list, dt.moveto, out);
  describe(list, dt.lineto, out);
  describe(list, dt.end, out);
  for (const token& t : dt.further_end_words)
    describe(list, t, out);
}

// What the scan writes, returns and stops with; with `one_word`, the scan for two end words that
// learns the scan for one beside it.
std::string outcome(const token_list& list, std::int32_t min_sep_toks, bool one_word, bool verbose,
                    const scan_threads& threads) {
  const counted_data data(list);
  const word_definitions definitions = find_word_definitions(list, data);
  std::ostringstream out;
  one_end_word_scan one_end_word;
  try {
    const drawing_tokens dt =
        one_word ? drawing_token_scan(list, data, definitions, min_sep_toks, verbose, out,
                                      one_end_word, threads)
                 : drawing_token_scan(list, data, definitions, min_sep_toks, verbose, out, threads);
    describe(list, dt, out);
  } catch (const no_drawing_operators& stop) {
    out << "stop: " << stop.what();
  }
  if (one_word) {
    out << "\n(one end word)\n" << one_end_word.console;
    if (one_end_word.dt)
      describe(list, *one_end_word.dt, out);
    if (one_end_word.stop)
      out << "stop: " << one_end_word.stop->what();
  }
  return out.str();
}

// Runs of polygons with one to three end words, some refused by a definition, broken across
// lines anywhere, with blank lines, numbers, stray words and counted data between them.
std::string random_figure(std::mt19937& random) {
  static const char* const definitions[] = {"", "/l {rlineto} def", "/f {stroke} def",
                                            "/h {fill} def"};
  static const char* const ends[] = {"f", "h f", "h", "h f n", "S"};
  static const char* const strays[] = {
      "1",
      "2.5 -3 4 5 6 7",
      "x",
      "gsave",
      "{",
      "}",
      "m",
      "h",
      "f",
      "<</Length 30>>stream\n1 2 m 3 4 l h f 5 6 m 7 8 l h f\nendstream",
      "<<>>\nstream 1 2 m",
      "endstream"};
  static const char* const gaps[] = {" ", " ", " ", "  ", "\n", "\n", "\n\n", " \n  \n", "\r\n"};
  std::uniform_int_distribution<int> die(0, 99);
  auto pick = [&](const auto& from) { return std::string(from[die(random) % std::size(from)]); };
  std::string text = pick(definitions);
  const auto gap = [&] { text += pick(gaps); };
  gap();
  for (int n = die(random) % 40; n > 0; --n) {
    if (die(random) < 25) {
      text += pick(strays);
      gap();
      continue;
    }
    const bool upper = die(random) < 20;
    for (const char* word : {"1", "2", upper ? "M" : "m", "3", "4", upper ? "L" : "l"}) {
      text += word;
      gap();
    }
    for (int k = die(random) % 3; k > 0; --k) {
      text += "5 6 l";
      gap();
    }
    text += pick(ends);
    gap();
  }
  return text;
}

TEST(ScanInChunks, SameAsOneThreadOnRandomFigures) {
  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> die(0, 99);
  const scan_threads alone{1, 0, 0};
  int found = 0, stopped = 0;
  for (int i = 0; i < 1500; ++i) {
    token_list list(random_figure(random));
    if (die(random) < 80)
      list.condense_null_tokens();
    // Chunks of a few tokens: their bounds fall inside runs, numbers, counted data and
    // definitions alike.
    const scan_threads spread{static_cast<unsigned>(2 + die(random) % 4),
                              static_cast<std::size_t>(1 + die(random) % 60), 0};
    const bool verbose = die(random) < 50;
    for (auto [min_sep_toks, one_word] : {std::pair{1, false}, {2, false}, {3, false}, {2, true}}) {
      const std::string expected = outcome(list, min_sep_toks, one_word, verbose, alone);
      ASSERT_EQ(outcome(list, min_sep_toks, one_word, verbose, spread), expected)
          << "chunks of " << spread.chunk_bytes << " on " << spread.threads << " threads:\n"
          << list.text();
      ++(expected.find("stop:") == std::string::npos ? found : stopped);
    }
  }
  // Both outcomes must be common for the comparison to mean something.
  EXPECT_GT(found, 1000);
  EXPECT_GT(stopped, 1000);
}

// The figures read as a run reads them: comments purged, blank lines condensed.
token_list figure_list(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  token_list list(std::string(std::istreambuf_iterator<char>(in), {}));
  output_unit unit;
  purge_comments(list, unit);
  list.condense_null_tokens();
  return list;
}

TEST(ScanInChunks, SameAsOneThreadOnCommittedFigures) {
  const std::filesystem::path root(TILEFUSE_SOURCE_DIR);
  int figures = 0;
  for (const auto& folder : {root / "tests" / "figures", root / "examples"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".eps")
        continue;
      ++figures;
      const token_list list = figure_list(entry.path());
      for (bool one_word : {false, true}) {
        const std::string expected = outcome(list, 2, one_word, true, {1, 0, 0});
        for (std::size_t chunk_bytes : {std::size_t{97}, std::size_t{4096}}) {
          ASSERT_EQ(outcome(list, 2, one_word, true, {4, chunk_bytes, 0}), expected)
              << entry.path() << " in chunks of " << chunk_bytes;
        }
      }
    }
  }
  EXPECT_GT(figures, 20);
}

}  // namespace
}  // namespace tilefuse
