// Soundings from grids: the isobaric and surface fields of a model grid
// file taken at one point and put on a ladder of pressure levels, with the
// surface inserted, in the units of the upper-air levels.
#ifndef ZOR_GRD_SOUND_H
#define ZOR_GRD_SOUND_H

#include "grid.h"
#include "upperair.h"

// The plot parameter "dpres" with 25 sets the ladder step. Returns 0.
int GRD_snd_param();
// The ladder step becomes dp when dp is 25; any other value is ignored.
// Returns 0.
int GRD_set_sound_dp(float dp);
// Builds the sounding at (lat, lon) from the open grid file grd_fd (header
// read) into sm, which holds GRD_SOUND_LEVELS levels; *num receives the
// number of levels, *sfcp the surface pressure in mb (1000 without one).
// 1, or 0 when fewer than ten values were found.
int GRD_get_sound(int grd_fd, float lat, float lon, UPA_level* sm, int* num, float* sfcp);

#endif
