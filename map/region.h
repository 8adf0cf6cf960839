// Domain record and domain strings and regions.
#ifndef ZOR_REGION_H
#define ZOR_REGION_H

#include <cstddef>

#include "foundation.h"
#include "foundation/domain.h"

int DOM_decode(const char* str, Domain* domain);
// The domain as a domain string that decodes to every field of it (the
// form image files write): 1, or 0 when none does (a projection word that
// takes no fields, a fifth parameter, a domain that does not decode) or it
// does not fit in n bytes.
int DOM_exact_text(const Domain* domain, char* buf, size_t n);
// Why a domain cannot carry a grid that is analysed or drawn on it, or
// nullptr when it can: fewer than `least` points a side, a spacing that is
// 0, below 0 or no number; on a map a spacing wider than the earth (360
// degrees, or its circumference in 100 km) or a centre the projection
// makes no map around; on a diagram extents too large for a float.
// Grid files may hold other domains (a spacing below 0 runs a grid
// backwards): DOM_decode takes them.
const char* DOM_grid_fault(const Domain* domain, int least);
int DOM_set_params(int paramc, char** paramv, Domain* domain, int i1, int i2, int i3, int i4, int i5,
                   int i6, int i7, int i8);
int DOM_proj_str(const char* proj);
int DOM_print(M_type mess, Domain* domain);
int DOM_comp(Domain* dom1, Domain* dom2);
int DOM_comp_proj(Domain* dom1, Domain* dom2);
float DOM_aspect(Domain* domain);
int DOM_set_base_prior(float size);
int DOM_set_prior(int prior);
int DOM_get_prior();
int DOM_set_loc_prior(int prior);
int DOM_get_loc_prior();

// Region file and built-in regions.
// Built-in region: 1 and the built-in domain; 0 when the name is not built in.
int DOM_get_def_region(const char* region, Domain* domain);
// Copies the domain string of region str (NULL: the first entry) of region
// file file into domstr (80 bytes); 1 found, 0 not.
int DOM_search_file(const char* file, const char* str, char* domstr);

// The plot domain from the resources plot_domain or region, else (flag 4)
// the first entry of the region menu; DOM_decode's result, or 0.
int DOM_get_region(Domain* domain, int flag);
// The grid domain from grid_domain, region or plot_domain; DOM_decode's
// result, or 0.
int DOM_get_grid_domain(Domain* domain);
// The plot domain from the resources, else asked on the terminal with the
// region menu (batch mode: its first entry). A given domain that does not
// decode ends the program with status 43; five bad answers give -1.
int DOM_prompt_region(Domain* domain, int flag);
int DOM_set_prompt_region(int val);
// Loads a region file into the region menu; 1, or 0 when it cannot be opened.
int DOM_read_menu(const char* file);
int DOM_print_file(const char* file);
// The name of region menu entry region (NULL beyond the menu's end).
const char* DOM_get_region_name(int region);

#endif
