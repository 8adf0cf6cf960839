// Station table: the stations of one city database that lie inside a map
// domain, pass a priority threshold and match the station selectors of the
// resource identifier, keyed by id, WMO number and position, each with an
// optional text buffer. Also the station selection language.
#ifndef ZOR_CTY_TOOL_H
#define ZOR_CTY_TOOL_H

#include "bulletins.h"
#include "foundation.h"

// Function that fills a station's new text buffer at loading.
typedef int (*CTY_enter_fn)(CTY_data* data, char* buffer);

// Records of the table as CTY_get_table hands them out: kind 1 keeps the
// whole city record, kinds 2 and 3 the located station (with its position
// in degrees, used by CTY_search_loc).
struct CTY_full_rec {
    CTY_data data;
    char* buffer;
};
struct CTY_loc_rec {
    CTY_locate loc;
    float lat;
    float lon;
    char* buffer;
};

// How the table places stations, lent by the map layer, which knows the
// projections (map/region_hooks.cpp, registered when the library starts:
// ZOR_init): `use` makes a domain the current one (NULL: none), `place`
// projects a station into it and is 1 when the station lies on the grid
// domain, else 0. Without them no table is loaded (an error message). 0.
using CTY_domain_fn = int (*)(Domain* domain);
using CTY_place_fn = int (*)(float lat, float lon, float* x, float* y);
int CTY_set_projection(CTY_domain_fn use, CTY_place_fn place);

int CTY_data_size(int size);
int CTY_enter_func(CTY_enter_fn func);
int CTY_set_id_type(int type);
// The resource stat_prior as an integer, 10 when unset.
int CTY_get_prior(void);
// Loads the table of kind type (1, 2 or 3) from city_file; prior -9999
// takes CTY_get_prior(). Frees a table loaded before and closes the city
// file after loading. Returns 1, or 0 when nothing could be loaded.
int CTY_store(const char* city_file, int type, Domain* domain, int prior);
// Keeps the loaded table when CTY_store would load the same one again
// (the same city file, kind, domain, priority, identifier selection, key
// rule and station buffers) and sets the map transformation of the domain
// as loading does. Returns 1 when kept, 0 when the table must be loaded.
int CTY_reuse(const char* city_file, int type, Domain* domain, int prior);
// Finds station id (WMO number, "b"-number, prefixed id or key id) and
// copies its CTY_data (kind 1) or CTY_locate (kinds 2, 3). 1 found, 0 not.
int CTY_search(const char* id, void* data);
// Nearest station to lat, lon within 4.9 degrees (kind-3 tables). 1 or 0.
int CTY_search_loc(float lat, float lon, CTY_locate* data);
// The same among the stations whose text buffer holds text: the nearest
// station that a plot drew values at. 1 or 0.
int CTY_search_loc_data(float lat, float lon, CTY_locate* data);
void* CTY_get_data(const char* id);
void* CTY_next_data(int next);
// Frees every station's buffer (flag 0) or empties its text (other flag).
int CTY_clear_data(int flag);
// Frees the table, with any buffers left.
int CTY_clear(void);
// A number that changes whenever the table's stations change (loaded,
// added, cleared): a lookup made under one number holds while it stands.
long CTY_generation(void);
TAB_table* CTY_get_table(void);
int CTY_make_entry_simple(const char* id, const char* wmo);
// Index of the first selector entry that holds for data, -1 when none,
// 1 when numid is 0.
int CTY_data_cmp(int numid, char** ids, CTY_data* data);
int CTY_id_cmp(const char* ids, const char* id);
int CTY_ids_cmp(int numid, char** ids, const char* id);

#endif
