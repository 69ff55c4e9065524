// The setup component: which words draw the file's polygons, and the fill macro's name.
//
//   drawing_tokens (dt, out_dt)                                   setup/drawing_tokens.h
//   drawing_token_set, display_dts                                setup/drawing_token_set.h
//   drawing_token_scan                                            setup/drawing_token_scan.h
//   its walks in order, their tallies, and the walks ahead on     setup/scan_chain.h,
//   other threads                                                 setup/scan_tally.h,
//                                                                 setup/scan_in_chunks.h
//   threads that read a text's chunks ahead of their user         setup/chunks_ahead.h
//   the walk over one run of polygons that the scan repeats       setup/run_walk.h
//   the file's own word definitions, and what a word expands to   setup/word_definitions.h,
//                                                                 setup/word_expansion.h
//   whether a set of words fills polygons of absolute points      setup/absolute_fill_check.h
//   sfm_setup                                                     setup/sfm_setup.h
//   the polygon forms of the file's own procedures and frames     setup/polygon_forms.h
//   what a procedure of the file draws from its operands          setup/polygon_procedure.h
//   gnuplot's framed polygons, and what a frame does when repeated setup/restoring_frame_form.h,
//                                                                 setup/frame_effect.h
//   the fill macro that keeps the colours the end words fill with setup/colour_fill_macro.h
//   stretches of counted data, which no run touches               setup/counted_data.h
//   the definitions in force where a polygon of the page stands   setup/definitions_in_force.h
//   what the word that fills comes down to there, for a macro     setup/fill_expansion.h
#pragma once

#include "setup/absolute_fill_check.h"
#include "setup/chunks_ahead.h"
#include "setup/colour_fill_macro.h"
#include "setup/counted_data.h"
#include "setup/definitions_in_force.h"
#include "setup/drawing_token_scan.h"
#include "setup/drawing_token_set.h"
#include "setup/drawing_tokens.h"
#include "setup/fill_expansion.h"
#include "setup/frame_effect.h"
#include "setup/polygon_forms.h"
#include "setup/polygon_procedure.h"
#include "setup/restoring_frame_form.h"
#include "setup/sfm_setup.h"
