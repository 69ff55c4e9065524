// The postscript_path_queue component: the paths of one polygon group.
//
//   ps_path_queue, init, add_after_last, move_to_start, step_forward, remove_head,
//   remove_this_path, is_empty, output, destroy                   queues/ps_path_queue.h
//   tokens_to_ps_path_queue, add_cleaned_path,                    queues/queue_from_tokens.h
//   group_queue_builder, run_queue_builder (a group as it is read)
//   stratify, gather                                              queues/strata.h
//   queue_owner, owned_queue, new_queue (release on every exit)   queues/queue_owner.h
#pragma once

#include "queues/ps_path_queue.h"
#include "queues/queue_from_tokens.h"
#include "queues/queue_owner.h"
#include "queues/strata.h"
