// One input through the whole repair in memory, and the checks that must hold for any input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/settings.h"

namespace tilefuse::fuzz {

// What the checked inputs reached, so that a run can show its checks were not idle.
struct check_tally {
  std::int64_t inputs = 0;
  std::int64_t fatal_stops = 0;
  std::int64_t with_groups = 0;  // inputs with a group whose paths were written
  std::int64_t with_merges = 0;  // inputs where merging left fewer paths than it was given
  std::int64_t groups = 0;
  std::int64_t mergers = 0;  // paths absorbed by merging, over all groups
  // Inputs repaired by the walk for the forms of the file's own words, whose groups are not
  // shown to the checks: only the text before the line of the first group it reports is checked
  // (all of it where it reports none), after the fill macros written for mesh removal.
  std::int64_t form_walks = 0;
  // Inputs whose text the repair gave back in steps, as it gives back a mapped file.
  std::int64_t given_back = 0;
};

// The settings an input's first byte selects: m from bits 0-2; min_sep_toks from bits 3-4 (0:
// the default, 1 to 3: given as 2, 1 and 3); remove_mesh bit 5; verbose bit 6. With bit 7 the
// rest of the input is not the file itself but describes tiles, as polygons_text reads them.
run_settings settings_for(unsigned char byte);

// A file of at most 300 tiles "x y m x y l ... h f", one to a line, made from `bytes`: per tile
// a head byte (its shape and cell; bit 6: the next byte changes one corner and may change the
// end words; bit 7 alone: a colour change before it). Shared edges, overlaps, spikes and collinear
// points come far more often than from text.
std::string polygons_text(std::string_view bytes);

// Repairs `input` (its first byte the settings, the rest the file) and checks the result: the
// exit status is 0 or a reported fatal stop; the text outside the groups reaches the repaired
// file in order, as the tokenizer writes a line back (counted data byte for byte); each group is
// one run of polygons, written in its place after one space, and reads back as the paths that
// were merged, with the group's words; cleaning, merging and writing leave the area the group's
// polygons cover unchanged (exactly, on the integer keys). After a fatal stop the file holds
// what was written before it. The file is held as held_text holds it, and its fast readers must
// read it as the plain ones do (reading_check.h). Returns what went wrong; empty when all held.
std::string check_input(std::string_view input, check_tally& tally);

// One line: the tally's counts.
std::string describe(const check_tally& tally);

}  // namespace tilefuse::fuzz
