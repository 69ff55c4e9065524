#include "engine/v3_engine.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/edge_index.h"
#include "engine/huge_pages.h"
#include "engine/shared_edges.h"
#include "param/console.h"
#include "param/fatal.h"
#include "param/param.h"
#include "paths/path_merge.h"
#include "paths/signed_area.h"
#include "paths/superfluous_points.h"
#include "queues/queue_owner.h"
#include "queues/strata.h"
#include "tokens/string_utils.h"

namespace tilefuse {
namespace {

constexpr std::int8_t side_unknown = 2;
constexpr std::uint32_t none = UINT32_MAX;

// The index's slots are loaded this many edges ahead of their use (see edge_index::prefetch).
constexpr std::int32_t batch = 16;

// The first and last path of a queue, as record numbers.
struct queue_ends {
  ps_path_queue* queue = nullptr;
  std::uint32_t first = none;
  std::uint32_t last = none;
  std::uint32_t number = none;  // by which the records name it
};

// Twice the area of a ring of 32-bit keys takes more than 64 bits only for rings across most of
// the key range; such an area is kept apart, and the record's own holds this mark.
constexpr std::int64_t wide_area = INT64_MIN;

// What the engine knows of one path of the group beyond the path itself. The queues are singly
// linked, so the records mirror each queue as a doubly linked list, through which a path found in
// the index is unlinked from the middle of its queue. Positions and searches count appends and
// passes, at most three per path of the group, so 32 bits hold them for any group that fits in
// memory. A group holds a record per path, so the record is kept small.
struct path_record {
  ps_path* path = nullptr;
  // Twice the signed area, valid while `side` is known; wide_area when it needs more bits.
  std::int64_t area = 0;
  std::uint32_t ends = none;    // the number of its queue's ends; none while the path is in hand
  std::uint32_t before = none;  // the paths before and after it in its queue
  std::uint32_t after = none;
  std::uint32_t position = 0;  // grows with every append, so it orders each queue
  // Pairs of its edges and other paths' edges filed under the same hash: every pair that
  // coincides, and rarely one that does not, so never too low (see merge_with).
  std::int32_t shared = 0;
  std::uint32_t search = 0;         // the last search that took it as a candidate
  std::int32_t n_points = 0;        // the path's, kept here so that a search need not load it
  std::int8_t side = side_unknown;  // sign of its area, once `area` is known
};
static_assert(sizeof(void*) != 8 || sizeof(path_record) == 48,
              "a path record should stay at 48 bytes: a group may hold millions of them");

// Groups of at least this many points are far larger than the caches, so their rings are loaded
// ahead of their turn (see ring_lookahead); a smaller group's rings stay in the caches anyway, and
// the walks would only cost their upkeep.
constexpr std::size_t large_group_points = std::size_t{1} << 16;

// Loads the rings of the next paths of the queue being worked ahead of their turn, a few points of
// each at every pass. A ring's points lie anywhere in the pools and are found only by following
// their links, one miss after another; following several rings side by side lets those misses
// overlap, and the path taken then finds its ring in the cache. Only paths still in the queue are
// followed: a ring changes only once its path has left the queue (taken, or unlinked as a
// partner), and each departure drops its walk first, so no released point is ever read.
class ring_lookahead {
 public:
  static constexpr std::size_t rings = 16;

  // Drops every walk: the queue being worked changes.
  void restart() {
    n_ = 0;
    frontier_ = none;
  }

  // The path leaves the queue, `before` being the path before it there.
  void leaves(std::uint32_t id, std::uint32_t before) {
    for (std::size_t i = 0; i < n_; ++i) {
      if (walks_[i].id == id) {
        walks_[i] = walks_[--n_];
        break;
      }
    }
    if (id == frontier_)
      frontier_ = before;
  }

  // Takes every walk one point on, and starts walks on the paths after those walked already
  // until there are `rings` again: a pass can take two paths from the queue, the path in hand and
  // its partner, and with only one walk started a pass the walks would fall back to the paths next
  // in turn. A path that shares no edge gets no walk, and at most `rings` paths are looked at a
  // pass. Each walk's next load is one it asked for a pass before, so none waits on another.
  template <typename Records>
  void advance(const Records& records, std::uint32_t first) {
    for (std::size_t i = 0; i < n_; ++i) {
      walk& w = walks_[i];
      if (w.left == 0)
        continue;
      w.point = w.point == nullptr ? w.path->current : w.point->next;
      __builtin_prefetch(w.point);
      --w.left;
    }
    for (std::size_t looked = 0; n_ < rings && looked < rings; ++looked) {
      const std::uint32_t id = frontier_ == none ? first : records[frontier_].after;
      if (id == none)
        return;
      frontier_ = id;
      if (records[id].shared == 0)
        continue;  // as things stand, its search will look nothing up
      const ps_path* path = records[id].path;
      __builtin_prefetch(path);
      walks_[n_++] = walk{id, path, nullptr, records[id].n_points};
    }
  }

 private:
  struct walk {
    std::uint32_t id = none;
    const ps_path* path = nullptr;
    const ps_point* point = nullptr;  // null until the path record has been loaded
    std::int32_t left = 0;            // points not yet loaded
  };
  walk walks_[rings];
  std::size_t n_ = 0;
  std::uint32_t frontier_ = none;  // the last path of the queue that was given a walk
};

// A path that shares an edge with the path in hand, and the first edge of pp that it shares.
struct candidate {
  std::uint32_t id = none;
  bool several = false;               // more than one edge of the path lies on that edge
  ps_point* own_start = nullptr;      // the start of pp's edge
  ps_point* partner_start = nullptr;  // the start of an edge of the path on it
  // The index's hashes of pp's edge and of the edge before it, which the merge erases.
  std::uint32_t own_hash = 0;
  std::uint32_t before_hash = 0;
};

// The cursor-up sequence makes each progress line overwrite the line above it on a terminal.
void write_progress(std::ostream& console, std::int32_t mergers) {
  console << '\x1b' << "[1A  Processing ... mergers :" << right_aligned(mergers, 7) << nl
          << show_now;
}

std::int8_t sign_of(__int128 area) {
  return static_cast<std::int8_t>((area > 0) - (area < 0));
}

bool same_point(const ps_point& p, const ps_point& q) {
  return p.x == q.x && p.y == q.y;
}

// Calls `work` on each point of the ring from its cursor, a batch at a time, the index's slots of
// a batch's edges loaded before the batch is worked.
template <typename Work>
void for_each_point_in_batches(const ps_path& path, const edge_index& edges, Work work) {
  ps_point* point = path.current;
  for (std::int32_t done = 0; done < path.n_points; done += batch) {
    const std::int32_t n = std::min(batch, path.n_points - done);
    const ps_point* ahead = point;
    for (std::int32_t i = 0; i < n; ++i, ahead = ahead->next)
      edges.prefetch(ahead);
    for (std::int32_t i = 0; i < n; ++i, point = point->next)
      work(point);
  }
}

// Calls work(point, hash) on each point of the ring from its cursor, with the index's hash of the
// edge it starts; the slots of the edges `ahead` points on are loaded meanwhile. `work` may
// neither change the ring nor insert an edge.
template <typename Work>
void for_each_edge_looked_ahead(const ps_path& path, const edge_index& edges, Work work) {
  constexpr std::int32_t ahead = batch;
  std::uint32_t hashes[ahead];
  ps_point* point = path.current;
  const ps_point* lead = point;
  const std::int32_t n = path.n_points;
  for (std::int32_t i = 0; i < std::min(ahead, n); ++i, lead = lead->next) {
    hashes[i] = edges.hash_of(lead);
    edges.prefetch_hashed(hashes[i]);
  }
  for (std::int32_t i = 0; i < n; ++i, point = point->next) {
    const std::uint32_t hash = hashes[i % ahead];
    if (i + ahead < n) {
      hashes[i % ahead] = edges.hash_of(lead);
      edges.prefetch_hashed(hashes[i % ahead]);
      lead = lead->next;
    }
    work(point, hash);
  }
}

// Every edge of every path of the group (the one in hand included) is in an index of edges, so
// the search for a partner looks up the edges of the path in hand instead of comparing it with
// every path. Among the paths that share an edge with it, the one taken is the one a walk over
// the strata would reach first: strata from the triangles up, each in its order, then the
// unmatched queue. The result is the same as that walk's in every respect: which partner, which
// edge, both cursors, the order of every queue.
class v3_engine {
 public:
  v3_engine(ps_path_queue& chain, std::int32_t limit, std::ostream& out,
            std::size_t points_loaded_ahead)
      : q(chain), m(limit), console(out), current_path_queue(chain.next_queue) {
    index_chain(points_loaded_ahead);
    unmatched_ends = &ends_of(*unmatched_path_queue);
  }
  v3_engine(const v3_engine&) = delete;
  v3_engine& operator=(const v3_engine&) = delete;

  // A stop in the middle of a pass (running out of memory) finds a path in hand.
  ~v3_engine() {
    if (pp != nullptr) {
      destroy(*pp);
      delete pp;
    }
  }

  void run();

 private:
  void index_chain(std::size_t points_loaded_ahead);
  bool take_path();
  void swap_in_unmatched();
  bool searched(const path_record& r) const;
  bool comes_before(std::uint32_t a, std::uint32_t b) const;
  void gather_candidates();
  bool accepts(const candidate& c, bool& opposite);
  void know_side(std::uint32_t id);
  __int128 area_of(std::uint32_t id) const;
  void set_area(std::uint32_t id, __int128 area);
  std::uint32_t find_partner(bool& opposite);
  void put_away();
  queue_ends& ends_of(ps_path_queue& queue);
  void link_last(std::uint32_t id, queue_ends& e);
  void append(ps_path_queue& queue);
  ps_path* unlink(std::uint32_t id);
  void count_shared(const edge_index::entry& a, const edge_index::entry& b);
  void prefetch_edges(const ps_path& path) const;
  void index_edges(ps_path& path, std::uint32_t id);
  void index_edge(ps_point* point);
  void clean_up_joined_ring();
  void merge_with(std::uint32_t partner, bool opposite);
  void join_areas(std::uint32_t partner, bool opposite);
  [[noreturn]] void collapse();

  ps_path_queue& q;
  const std::int32_t m;
  std::ostream& console;

  ps_path_queue* current_path_queue;
  owned_queue unmatched_path_queue = new_queue();  // never in the chain
  ps_path* pp = nullptr;                           // the path in hand
  std::uint32_t pp_id = 0;
  std::int32_t stratum_points = 3;
  std::int32_t mergers = 0;
  bool grown = false;  // pp has absorbed a partner since it was taken

  bool partnerless = false;  // no path of the worked strata shares an edge with another
  std::size_t paths_worked = 0;
  edge_index edges;
  std::vector<path_record, huge_page_allocator<path_record>> records;
  std::unordered_map<const ps_path_queue*, queue_ends> ends;  // of every queue that held a path
  std::vector<queue_ends*> ends_by_number;                    // the same, by number
  std::unordered_map<std::uint32_t, __int128> wide_areas;     // by record, those marked wide_area
  queue_ends* unmatched_ends = nullptr;                       // the unmatched queue's
  queue_ends* current_ends = nullptr;                         // the ends of the queue worked last
  std::uint32_t next_position = 0;
  std::uint32_t search = 0;
  std::vector<candidate> candidates;
  candidate accepted;                     // the one find_partner returned last
  std::vector<ps_point*> unindexed;       // points of the joined ring whose edges are to be entered
  std::vector<const ps_point*> released;  // points the clean-up released
  // The partner's edges from the common one on, as the merge hands them to pp.
  struct handed_edge {
    ps_point* point = nullptr;
    std::uint32_t hash = 0;
    std::size_t slot = 0;  // found once the edges that leave the index are gone
  };
  std::vector<handed_edge> handed;
  bool loading_ahead = false;
  ring_lookahead lookahead;
};

// Strata beyond the m limit are never worked, and their paths can never be partners, so they
// stay out of the index; a path that grows past the limit later is merely kept in it.
void v3_engine::index_chain(std::size_t points_loaded_ahead) {
  const std::int32_t worked = last_worked_stratum(m);
  std::size_t paths = 0;
  std::size_t points = 0;
  std::int32_t k = 3;
  for (const ps_path_queue* s = q.next_queue; s != nullptr && k <= worked; s = s->next_queue, ++k) {
    paths += static_cast<std::size_t>(s->n_paths);
    points += static_cast<std::size_t>(s->n_points);
  }
  // Without a shared edge no search would find anything, so neither the index nor the records
  // are made (see run_without_partners): together they would take more memory than the points.
  paths_worked = paths;
  partnerless = paths == 0 || !may_share_an_edge(q.next_queue, worked - 2, points);
  if (partnerless)
    return;
  records.reserve(paths);
  loading_ahead = points >= points_loaded_ahead;
  edge_index::region where{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  k = 3;
  for (ps_path_queue* s = q.next_queue; s != nullptr && k <= worked; s = s->next_queue, ++k) {
    queue_ends& e = ends_of(*s);
    for (ps_path* p = s->head->next; p != nullptr; p = p->next) {
      records.push_back(path_record{.path = p, .n_points = p->n_points});
      link_last(static_cast<std::uint32_t>(records.size() - 1), e);
      where.x_min = std::min<std::int64_t>(where.x_min, p->x_min);
      where.y_min = std::min<std::int64_t>(where.y_min, p->y_min);
      where.x_max = std::max<std::int64_t>(where.x_max, p->x_max);
      where.y_max = std::max<std::int64_t>(where.y_max, p->y_max);
    }
  }
  edges = edge_index(points, where);
  // A few paths ahead, so that the misses of one path's slots overlap with the work on another.
  constexpr std::size_t ahead = 4;
  for (std::size_t id = 0; id < records.size(); ++id) {
    if (id + ahead < records.size())
      prefetch_edges(*records[id + ahead].path);
    index_edges(*records[id].path, static_cast<std::uint32_t>(id));
  }
}

// A pass either puts the path in hand away or merges it with one partner. The call ends only
// with no path in hand, when no stratum is left to work.
void v3_engine::run() {
  if (partnerless) {
    write_passes_without_partners(paths_worked, console);
    return;
  }
  console << "  Processing " << nl;
  for (;;) {
    if (mergers % 100 == 0)
      write_progress(console, mergers);
    if (pp == nullptr && !take_path())
      return;
    bool opposite = false;
    const std::uint32_t partner = find_partner(opposite);
    if (partner != none)
      merge_with(partner, opposite);
    else
      put_away();
  }
}

// Takes the first path of the stratum being worked, moving on to the next stratum while this one
// is empty. False when the chain is done, or the next stratum lies beyond the m limit.
bool v3_engine::take_path() {
  while (is_empty(*current_path_queue)) {
    if (!is_empty(*unmatched_path_queue))
      swap_in_unmatched();
    if (current_path_queue->next_queue == nullptr)
      return false;
    current_path_queue = current_path_queue->next_queue;
    ++stratum_points;
    if (m >= 1 && stratum_points > m)
      return false;
  }
  if (current_ends == nullptr || current_ends->queue != current_path_queue) {
    current_ends = &ends_of(*current_path_queue);
    lookahead.restart();
  }
  queue_ends& e = *current_ends;
  pp_id = e.first;
  remove_head(*current_path_queue, pp);
  path_record& r = records[pp_id];
  e.first = r.after;
  if (e.first != none)
    records[e.first].before = none;
  else
    e.last = none;
  r.ends = none;
  r.after = none;
  grown = false;
  if (loading_ahead) {
    lookahead.leaves(pp_id, none);
    lookahead.advance(records, e.first);
  }
  return true;
}

// The paths that found no partner stay in the chain as the finished stratum: their queue takes
// the place of the emptied one, which serves as the next unmatched queue. The records and ends
// name the queue, not its place, so none of them changes.
void v3_engine::swap_in_unmatched() {
  ps_path_queue* tmp_path_queue = unmatched_path_queue.release();
  tmp_path_queue->previous_queue = current_path_queue->previous_queue;
  tmp_path_queue->next_queue = current_path_queue->next_queue;
  tmp_path_queue->previous_queue->next_queue = tmp_path_queue;
  if (tmp_path_queue->next_queue != nullptr)
    tmp_path_queue->next_queue->previous_queue = tmp_path_queue;
  unmatched_path_queue.reset(current_path_queue);
  unmatched_path_queue->previous_queue = nullptr;
  unmatched_path_queue->next_queue = nullptr;
  current_path_queue = tmp_path_queue;
  unmatched_ends = &ends_of(*unmatched_path_queue);
}

// The ends of a queue, which stay where they are for as long as the engine runs.
queue_ends& v3_engine::ends_of(ps_path_queue& queue) {
  queue_ends& e = ends[&queue];
  if (e.queue == nullptr) {
    e.queue = &queue;
    e.number = static_cast<std::uint32_t>(ends_by_number.size());
    ends_by_number.push_back(&e);
  }
  return e;
}

// The search covers the strata up to the one being worked and, for a path that has grown, the
// unmatched queue. A path in a stratum holds that stratum's point count, one in the unmatched
// queue the count of the stratum being worked.
bool v3_engine::searched(const path_record& r) const {
  const std::int32_t n = r.n_points;
  if (n != stratum_points)
    return n < stratum_points;
  return r.ends != unmatched_ends->number || grown;
}

// The order in which the walk over the strata meets paths.
bool v3_engine::comes_before(std::uint32_t a, std::uint32_t b) const {
  const path_record& ra = records[a];
  const path_record& rb = records[b];
  if (ra.n_points != rb.n_points)
    return ra.n_points < rb.n_points;
  const bool a_unmatched = ra.ends == unmatched_ends->number;
  const bool b_unmatched = rb.ends == unmatched_ends->number;
  if (a_unmatched != b_unmatched)
    return b_unmatched;
  return ra.position < rb.position;
}

// One walk round pp from its cursor, looking each edge up: every searched path that shares an
// edge with pp becomes a candidate, with the first of pp's edges that it shares (the edge on which
// an edge-by-edge comparison would stop).
void v3_engine::gather_candidates() {
  ++search;
  candidates.clear();
  if (records[pp_id].shared == 0)
    return;
  // The hash of the edge before the walk's first is the walk's last; it is filled in at the end.
  std::uint32_t before_hash = 0;
  for_each_edge_looked_ahead(*pp, edges, [&](ps_point* own, std::uint32_t hash) {
    const std::uint32_t hash_before = before_hash;
    before_hash = hash;
    const std::size_t found_before = candidates.size();
    // The entry's points are loaded only for a path that would become a candidate: a `several`
    // that an entry off the edge sets only makes accepts() look for the edge itself.
    edges.for_each_hashed(hash, [&](const edge_index::entry& e) {
      if (e.path == pp_id)
        return;
      path_record& r = records[e.path];
      if (r.search == search) {
        for (std::size_t k = found_before; k < candidates.size(); ++k) {
          if (candidates[k].id == e.path)
            candidates[k].several = true;
        }
        return;
      }
      if (!searched(r) || !edge_index::lies_on(e, *own, *own->next))
        return;
      r.search = search;
      candidates.push_back(candidate{e.path, false, own, e.point, hash, hash_before});
    });
  });
  for (candidate& c : candidates) {
    if (c.own_start == pp->current)
      c.before_hash = before_hash;
  }
}

// Settles the candidate's edge as an edge-by-edge comparison would: of its edges on pp's edge,
// the first from its cursor on, the same direction tested before the opposite one. Polygons on
// the same side of that edge overlap and are refused; both cursors then stay where they are.
bool v3_engine::accepts(const candidate& c, bool& opposite) {
  path_record& r = records[c.id];
  const ps_point& p1 = *c.own_start;
  const ps_point& p2 = *p1.next;
  ps_point* start = c.partner_start;
  if (c.several) {
    start = r.path->current;
    while (!((same_point(*start, p1) && same_point(*start->next, p2)) ||
             (same_point(*start, p2) && same_point(*start->next, p1))))
      start = start->next;
  }
  opposite = !(same_point(*start, p1) && same_point(*start->next, p2));
  know_side(c.id);
  know_side(pp_id);
  const std::int8_t sa = records[pp_id].side;
  const std::int8_t sb = opposite ? r.side : static_cast<std::int8_t>(-r.side);
  if (sa != 0 && sb != 0 && sa != sb)
    return false;
  pp->current = c.own_start;
  r.path->current = start;
  return true;
}

// The first candidate in search order that is not refused; its cursor and pp's are on the common
// edge. none when there is none.
std::uint32_t v3_engine::find_partner(bool& opposite) {
  gather_candidates();
  std::sort(candidates.begin(), candidates.end(),
            [this](const candidate& a, const candidate& b) { return comes_before(a.id, b.id); });
  for (const candidate& c : candidates) {
    if (accepts(c, opposite)) {
      accepted = c;
      return c.id;
    }
  }
  opposite = false;
  return none;
}

// Makes the record the last of the queue's records, `e` being the queue's ends; the path itself
// is not moved.
void v3_engine::link_last(std::uint32_t id, queue_ends& e) {
  path_record& r = records[id];
  r.ends = e.number;
  r.position = next_position++;
  r.before = e.last;
  if (e.last != none)
    records[e.last].after = id;
  else
    e.first = id;
  e.last = id;
}

void v3_engine::append(ps_path_queue& queue) {
  link_last(pp_id, &queue == unmatched_path_queue.get() ? *unmatched_ends : ends_of(queue));
  add_after_last(queue, pp);
}

// A path of the stratum's own count waits in the unmatched queue; a smaller one goes back to its
// stratum, already worked, where paths taken later still find it.
void v3_engine::put_away() {
  if (pp->n_points == stratum_points) {
    append(*unmatched_path_queue);
    return;
  }
  ps_path_queue* tmp_path_queue = current_path_queue;
  for (std::int32_t i = 0; i < stratum_points - pp->n_points; ++i)
    tmp_path_queue = tmp_path_queue->previous_queue;
  append(*tmp_path_queue);
}

// Takes the path out of the middle of its queue, through the path before it.
ps_path* v3_engine::unlink(std::uint32_t id) {
  path_record& r = records[id];
  queue_ends& e = *ends_by_number[r.ends];
  if (loading_ahead && &e == current_ends)
    lookahead.leaves(id, r.before);
  ps_path_queue& queue = *e.queue;
  queue.previous = r.before != none ? records[r.before].path : queue.head;
  queue.current = r.path;
  ps_path* taken = nullptr;
  remove_this_path(queue, taken);
  if (r.before != none)
    records[r.before].after = r.after;
  else
    e.first = r.after;
  if (r.after != none)
    records[r.after].before = r.before;
  else
    e.last = r.before;
  r.ends = none;
  r.before = none;
  r.after = none;
  return taken;
}

// Keeps count, for each path, of its edges that may coincide with edges of other paths: a path
// with none cannot have a partner, and its search looks nothing up. An entry under the same hash
// is counted without loading its points to tell whether it lies on the same edge: those points lie
// anywhere in memory, and a count too high costs only a search that finds nothing.
void v3_engine::count_shared(const edge_index::entry& a, const edge_index::entry& b) {
  ++records[a.path].shared;
  ++records[b.path].shared;
}

void v3_engine::prefetch_edges(const ps_path& path) const {
  const ps_point* point = path.current;
  for (std::int32_t i = 0; i < std::min(batch, path.n_points); ++i, point = point->next)
    edges.prefetch(point);
}

void v3_engine::index_edges(ps_path& path, std::uint32_t id) {
  for_each_point_in_batches(path, edges, [this, id](ps_point* point) {
    edges.insert_telling_alike(
        point, id,
        [this](const edge_index::entry& a, const edge_index::entry& b) { count_shared(a, b); });
  });
}

void v3_engine::index_edge(ps_point* point) {
  edges.insert_telling_alike(
      point, pp_id,
      [this](const edge_index::entry& a, const edge_index::entry& b) { count_shared(a, b); });
}

// Absorbs the partner. A path still no larger than the stratum stays in hand to grow further; a
// larger one moves up to the stratum of its count and waits its turn. Only the edges the merge
// changes leave the index: on each ring the common edge and the edge before it; the partner's
// other edges pass to pp where they are, named by their other end if its ring turns round.
//
// The shared counts stay upper bounds, which is all a search needs: an edge that leaves the index
// or changes owner leaves the counts alone, the joined path takes the sum of both counts, and only
// the edges the merge and its clean-up link anew are counted, against the entries they meet.
void v3_engine::merge_with(std::uint32_t partner, bool opposite) {
  ps_path* pp2 = unlink(partner);
  // pp2's cursor starts the common edge. The edge that the merge links to P2 is the one before it,
  // or once the ring is turned round, the one after it.
  ps_point* const common = pp2->current;
  ps_point* const relinked = opposite ? common->previous : common->next;
  // One walk works out the hashes of pp2's edges, from the common one on; its slots are found
  // once the two edges that leave the index are gone, for erasing shifts entries.
  handed.clear();
  for_each_edge_looked_ahead(*pp2, edges, [&](ps_point* point, std::uint32_t hash) {
    handed.push_back(handed_edge{point, hash});
  });
  const std::size_t relinked_at = opposite ? handed.size() - 1 : 1;
  edges.erase_hashed(common, handed[0].hash);
  edges.erase_hashed(relinked, handed[relinked_at].hash);
  // Every slot is found before any entry is handed over (see edge_index::hand_over).
  for (std::size_t i = 1; i < handed.size(); ++i) {
    if (i != relinked_at)
      handed[i].slot = edges.slot_of(handed[i].point, handed[i].hash);
  }
  for (std::size_t i = 1; i < handed.size(); ++i) {
    const handed_edge& h = handed[i];
    if (i != relinked_at)
      edges.hand_over(h.slot, pp_id, opposite ? h.point : h.point->next);
  }
  ps_point* const joint = pp->current->previous;
  edges.erase_hashed(joint, accepted.before_hash);
  edges.erase_hashed(pp->current, accepted.own_hash);
  if (!opposite) {
    reverse(*pp2);
    step_back(*pp2);
  }
  unindexed.assign({joint, pp2->current->previous});
  merge_postscript_paths(pp, pp2);
  clean_up_joined_ring();
  if (pp->n_points < 3)
    collapse();
  records[pp_id].n_points = pp->n_points;
  records[pp_id].shared += records[partner].shared;
  join_areas(partner, opposite);
  ++mergers;
  if (pp->n_points <= stratum_points) {
    grown = true;
    return;
  }
  ps_path_queue* tmp_path_queue = current_path_queue;
  for (std::int32_t i = 0; i < pp->n_points - stratum_points; ++i)
    tmp_path_queue = &next_stratum(*tmp_path_queue);
  append(*tmp_path_queue);
}

// Drops the joined ring's superfluous points, taking each changed edge out of the index first;
// then enters every edge of the ring that is not in it, counting each against those it meets.
void v3_engine::clean_up_joined_ring() {
  released.clear();
  remove_superfluous_points(*pp, [this](ps_point* p, const ps_point* c) {
    if (edges.erase_if_present(p))
      unindexed.push_back(p);
    edges.erase_if_present(c);
    released.push_back(c);
  });
  if (pp->n_points < 3)
    return;
  std::sort(released.begin(), released.end());
  for (ps_point* p : unindexed) {
    if (!std::binary_search(released.begin(), released.end(), p))
      index_edge(p);
  }
}

// The joined ring's edges are the two rings' edges but the common one, taken once in each
// direction, and a dropped superfluous point spans a triangle of no area: so the joined area is
// the sum of the two, the partner's turned round when its ring was. Exact in 128 bits.
void v3_engine::join_areas(std::uint32_t partner, bool opposite) {
  if (records[pp_id].side == side_unknown || records[partner].side == side_unknown) {
    records[pp_id].side = side_unknown;
    return;
  }
  const __int128 area = area_of(partner);
  set_area(pp_id, area_of(pp_id) + (opposite ? area : -area));
}

// The area is worked out once a ring is first tested and then carried through its merges.
void v3_engine::know_side(std::uint32_t id) {
  if (records[id].side == side_unknown)
    set_area(id, twice_signed_area(*records[id].path));
}

__int128 v3_engine::area_of(std::uint32_t id) const {
  const std::int64_t area = records[id].area;
  return area != wide_area ? area : wide_areas.at(id);
}

void v3_engine::set_area(std::uint32_t id, __int128 area) {
  path_record& r = records[id];
  r.side = sign_of(area);
  if (area > wide_area && area <= INT64_MAX) {
    r.area = static_cast<std::int64_t>(area);
    return;
  }
  r.area = wide_area;
  wide_areas[id] = area;
}

// The path in hand goes before the stop, the unmatched queue with the engine; the chain keeps
// every other path.
void v3_engine::collapse() {
  destroy(*pp);
  delete pp;
  pp = nullptr;
  throw fatal("collapsed path!");
}

}  // namespace

std::int32_t last_worked_stratum(std::int32_t m) {
  return m >= 1 ? std::max(m, 3) : INT32_MAX;
}

// Every pass takes a path, finds no partner and puts it in the unmatched queue, which then takes
// the emptied stratum's place with the same paths in the same order; the merger count stays 0, so
// every pass writes its progress line, and so does the last look for a path.
// Those lines are all alike, so they go out in blocks of a thousand.
void write_passes_without_partners(std::size_t paths_worked, std::ostream& console) {
  console << "  Processing " << nl;
  std::ostringstream one;
  write_progress(one, 0);
  const std::string line = one.str();
  std::size_t left = paths_worked + 1;
  const std::size_t lines_a_block = std::min<std::size_t>(1000, left);
  std::string block;
  for (std::size_t k = 0; k < lines_a_block; ++k)
    block += line;
  for (; left >= lines_a_block; left -= lines_a_block)
    console << block;
  console << std::string_view(block).substr(0, left * line.size()) << show_now;
}

void v3_process(ps_path_queue& q, std::int32_t m, std::ostream& console) {
  v3_process(q, m, console, large_group_points);
}

void v3_process(ps_path_queue& q, std::int32_t m, std::ostream& console,
                std::size_t points_loaded_ahead) {
  v3_engine engine(q, m, console, points_loaded_ahead);
  engine.run();
}

}  // namespace tilefuse
