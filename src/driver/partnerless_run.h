// A long run of polygons whose paths share no edge: surveyed without keeping its paths, and then
// written path by path, each built again from the text in its turn, as merging would leave it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "engine/shared_edges.h"
#include "queues/queue_from_tokens.h"
#include "setup/drawing_tokens.h"
#include "tokens/output_unit.h"
#include "tokens/token_list.h"

namespace tilefuse {

// Raised by a survey that has met a repeated edge, to end the reading of every slice: the run
// will be built and merged as usual.
struct survey_stopped {};

// Takes the paths of one slice of a run: notes each one's point count, at its polygon's number
// in the run, and the fingerprints of its edges, and releases it. The first few thousand edges
// are also looked up as they come, so that a run of neighbours ends its survey at once: then it
// raises survey_stopped, as do the other slices' surveys from their next path on.
class edge_survey : public path_sink {
 public:
  // The slice begins with polygon `first_polygon` of the run; `counts` has room for every
  // polygon of the run.
  edge_survey(std::vector<std::int32_t>& counts, std::size_t first_polygon,
              std::atomic<bool>& repeated);
  void take(ps_path* path, std::size_t polygon) override;
  // Room for the fingerprints of a slice of `bytes` of text: a point takes 4 characters at
  // least. The room is claimed from the system only as it fills, so it spares the copies of a
  // growing list without costing memory; where it cannot be had, the list grows as it goes.
  void make_room(std::size_t bytes);

  std::vector<std::uint64_t>& fingerprints() { return fingerprints_; }

 private:
  std::vector<std::int32_t>& counts_;
  std::size_t first_polygon_;
  std::atomic<bool>& repeated_;
  std::vector<std::uint64_t> fingerprints_;
  fingerprint_set first_look_;
};

// Whether two of the surveyed edges may lie on one edge; sorts each survey's fingerprints, on
// threads of their own where they can be had.
bool surveys_share_an_edge(std::span<edge_survey> surveys);

// Writes a run that shares no edge, with its console lines, as merging and writing its queue
// would: the paths in order of their point count, each count's in file order. The run begins at
// `first` of `list`, its polygons end at `ends`, and `counts` holds each polygon's point count
// once cleaned, 0 for a polygon dropped. Gives the paths written.
struct partnerless_run {
  const token_list& list;
  token_position first;
  std::vector<std::size_t> ends;
  std::vector<std::int32_t> counts;
  std::int32_t m;
  const drawing_tokens& out_dt;
  unsigned threads;  // the caller's included

  std::int64_t write(output_unit& unit, std::ostream& console) const;

 private:
  void write_in_passes(std::vector<std::int32_t> kept_counts, output_unit& unit) const;
  void write_pass(std::int32_t count, output_unit& unit) const;
  void write_chunk_of(std::int32_t count, std::size_t k, output_unit& text) const;
  void write_path_by_path(output_unit& unit) const;
};

}  // namespace tilefuse
