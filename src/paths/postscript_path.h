// The postscript_path component: one polygon as a ring of points with integer keys.
//
//   ps_point                                                      paths/ps_point.h
//   ps_path, step_back, reverse, destroy                          paths/ps_path.h
//   the coordinate key (value times 1000, rounded)                paths/coordinate_key.h
//   tokens_to_ps_path, path_reader, unusable_coordinate           paths/path_from_tokens.h
//   remove_superfluous_points_v2                                  paths/superfluous_points.h
//   compare_postscript_paths                                      paths/path_comparison.h
//   merge_postscript_paths                                        paths/path_merge.h
//   the exact signed area of a ring                               paths/signed_area.h
//   output (a path as PostScript text)                            paths/path_output.h
//   the pools that points and paths come from, arenas of them     paths/pool.h
//   one polygon of a learnt form as coordinate tokens             paths/form_polygon.h
//   gnuplot's framed polygons of relative points                  paths/restoring_frame_polygon.h
//   one polygon of the form read with the definitions in force    paths/redefining_polygon.h
//   exact sums of decimal coordinates                             paths/exact_decimal.h
#pragma once

#include "paths/coordinate_key.h"
#include "paths/exact_decimal.h"
#include "paths/form_polygon.h"
#include "paths/path_comparison.h"
#include "paths/path_from_tokens.h"
#include "paths/path_merge.h"
#include "paths/path_output.h"
#include "paths/ps_path.h"
#include "paths/ps_point.h"
#include "paths/redefining_polygon.h"
#include "paths/restoring_frame_polygon.h"
#include "paths/signed_area.h"
#include "paths/superfluous_points.h"
