// City-name plotting: the stations of the city database drawn on the
// current map as labelled station items.
//
// Stations of high enough priority (at most DOM_get_prior()) are drawn, or
// with the resource identifier only those its selectors pick. A selector
// may carry a label after its first ':': "lat:lon:text" places the station
// there with that text ('_' for a blank), any other label is the text.
// Labels with coordinates whose station was not drawn are drawn at the end.
//
// Plot parameters (plot_param): "mark=" marker at every station, "wmo"
// five-digit WMO numbers, "num" the count field, "id" identifiers (the
// default), "nzero" (or "nzero=N", N not 0) leaves out stations whose count
// is 0; the station-plot words apply as well.
#ifndef ZOR_CTY_PLT_H
#define ZOR_CTY_PLT_H

// Draws the stations on the map set up before (transformation 2). 0, also
// when the city database cannot be opened.
int CTY_plot();
// Reads the plot parameters above. 0.
int CTY_plot_param();

#endif
