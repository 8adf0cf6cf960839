// Map backgrounds: the latitude/longitude line settings.
#ifndef ZOR_MAP_H
#define ZOR_MAP_H

// Latitude and longitude line spacings in degrees (0 none), the spacing of
// the dot grid and of the extra labels along the lines. 0.
int MAP_latlon(float dlat, float dlon, int dot, int lab);
// The latitude and longitude spacings (0 when none). 0.
int MAP_get_latlon(float* lat, float* lon);

#endif
