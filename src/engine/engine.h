// The engine component: the paths of a stratified group merged with their neighbours.
//
//   v3_process                                                    engine/v3_engine.h
//   edge_index (the group's edges by their end points' keys)      engine/edge_index.h
//   huge_page_allocator (storage for the largest tables)          engine/huge_pages.h
#pragma once

#include "engine/edge_index.h"
#include "engine/huge_pages.h"
#include "engine/v3_engine.h"
