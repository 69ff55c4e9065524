// The merge engine with its partner search as a plain linear walk over the strata: every stratum
// from the triangles up, each path in turn, compared edge by edge. It is slow on large groups and
// kept as the reference whose every result the indexed engine reproduces (tests and bench only).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "queues/ps_path_queue.h"

namespace tilefuse::reference {

// Same contract as tilefuse::v3_process (engine/v3_engine.h).
void v3_process(ps_path_queue& q, std::int32_t m, std::ostream& console);

}  // namespace tilefuse::reference
