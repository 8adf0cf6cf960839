// Domain record and domain strings (Part 5.105), regions (Part 5.113).
#include "plot/region.h"

#include <cstring>

#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"

// Fills domain records with missing values, derives their aspect from the mesh, and holds two
// priority settings that keep their values until they are set again or the module is reset.
static int base_prior = 3;
static int loc_prior = 4;

void DOM_reset_module() {
    base_prior = 3;
    loc_prior = 4;
}

// The missing point counts set here make DOM_aspect fall back to 1; a null record is accepted and
// left alone.
int DOM_init(Domain* domain) {
    if (domain == nullptr) return 0;
    domain->proj = -9999;
    domain->plat = domain->plon = -9999;
    for (float& p : domain->param) p = -9999;
    domain->clat = domain->clon = -9999;
    domain->dx = domain->dy = -9999;
    domain->nx = domain->ny = -9999;
    domain->ellipse = 0;
    return 0;
}

int DOM_decode(const char* str, Domain* domain) {
    DOM_init(domain);
    // The record is already cleared, so an absent text or "miss" in either case gives -9999
    // without a message or a change to FL_region.
    if (str == nullptr || *str == '\0' || stricmp(str, "miss") == 0) return -9999;
    MESS_print(192, "DOM_decode: Invalid plot domain\n");
    FLAG_set(FL_region, -1);
    return -1;
}

int DOM_set_params(int, char**, Domain*, int, int, int, int, int, int, int, int) { return -1; }
int DOM_proj_str(const char*) { return -1; }
int DOM_print(M_type, Domain*) { return 0; }
int DOM_comp(Domain*, Domain*) { return 0; }
int DOM_comp_proj(Domain*, Domain*) { return 0; }
float DOM_aspect(Domain* d) {
    // Counts intervals, not points: 101 by 51 points give 100/50 = 2. Requiring two points each
    // way avoids a zero divisor.
    if (d && d->nx > 1 && d->ny > 1) return (float)(d->nx - 1) / (float)(d->ny - 1);
    return 1;
}
int DOM_set_base_prior(float) { return 0; }
int DOM_set_prior(int prior) {
    base_prior = prior;
    return 0;
}
// CTY_plot skips cities whose priority is above this value: at 3, a city of 4 is left out.
int DOM_get_prior() { return base_prior; }
int DOM_set_loc_prior(int prior) {
    loc_prior = prior;
    return 0;
}
int DOM_get_loc_prior() { return loc_prior; }
int DOM_get_def_region(const char*, Domain* domain) {
    DOM_init(domain);
    return -1;
}
