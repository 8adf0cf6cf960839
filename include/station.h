// Shared records of station data and MOS plotting.
#ifndef ZOR_STATION_H
#define ZOR_STATION_H

#include "bulletins.h"
#include "foundation.h"
#include "graphics.h"
#include "plot.h"
#include "variables.h"

// ---- raw station files ----

// The header of a raw station file.
struct RAW_info {
    char datim[50];  // date label (line 2)
    char info[50];   // description (line 3 without its "!")
    char file[20];   // file name text; not used by the raw-file routines
    char* cmdline;   // command text; not used by the raw-file routines
    Date date;       // the date decoded from datim
    int num_stat;    // number of stations; -9999 once a header is read
};

// One value of a raw-file record, as read or written.
struct RAW_report {
    char id[30];      // station identifier
    int type;         // writing: plot type code; reading by value: field index;
                      // reading by field: the column just past the token read
    int wmo;          // WMO number from an identifier of more than 4 characters
    float lat;        // latitude, or pressure in the id-pressure layout; -9999 missing
    float lon;        // longitude; -9999 missing
    float elev;       // elevation; not set by the reader
    int prior;        // station priority; not set by the reader
    float value[2];   // the value, or direction and speed; -9999 missing
    char data[30];    // the value text
    char format[40];  // plot format of the value
};

// One item drawn at a station: position, plot type, attributes, plot
// format, text and value pair.
struct RAW_data {
    float x;          // plot position in projected units; -9999 unset
    float y;
    int type;         // plot type code
    Gattribs attr;    // per-item drawing attributes; -9999 fields change nothing
    char format[80];  // plot-format string; empty for none
    char data[40];    // text of the item; empty for none
    float value[2];   // value, or direction and speed (knots); -9999 missing
};

// Length of a station's text buffer (the station table's buffer size of
// the MOS plot) and of a value text (RAW_data_to_string).
#define RAW_VAR_STRING_LEN 120
#define RAW_VALUE_TEXT_LEN 100

// How station items are drawn: colour and sizes, plot type, number format,
// placement, marker, bar, line or constant text, limits and value bands.
// The head is the record every plot kind shares: attrib (colour, width,
// height, expansion, style, fill, font), intrvl (band interval; -9999
// none), scale (size factor of text, markers, symbols, barbs, offsets),
// base (band base value), min and max (lower and upper drawing limits;
// -9999 none) and type (plot type code chosen by a format), in that order.
struct RAW_attribs : PLT_attribs {
    char symbol[40];  // weather-symbol file to open; empty none
    char text[10];    // constant text drawn instead of the item; empty none
    char format[60];  // number format ("%" form); empty: the built-in one
    int bar;          // y (plot units) of the bars' base line; -9999 no bars
    int marker;       // 0 none, marker type 1 to 9, 1001 sky-cover circle
    int hor;          // horizontal alignment: 1 left, 2 centre, 3 right
    int vert;         // vertical alignment: 1 top, 2 cap, 3 half, 4 base, 5 bottom
    float x;          // offset from the station, fraction of the vertical extent
    float y;
    int line;         // 1: draw the line from the previous station instead
    int skip;         // raw-file plots and grids use every skip-th station
};

// ---- the station-data layer ----

struct DATA_info;

// read_report's result for a report whose station the source cannot place
// (its station list lacks it): the station's id is filled in and its
// position is missing. Never drawn or analysed; raw files keep its values
// without a position.
enum { DATA_REPORT_UNPLACED = 2 };

// A data source: its frame, dates and domains, and the operations through
// which the station-data layer reads its reports and values.
struct DATA_info {
    int plot;          // index of the frame being drawn (0 the first)
    int model;         // model number of the date labels; -9999: 1
    Date date;         // reference date: names and dates the grid and raw files
    // Names the raw naming convention (a data-type name, into a buffer of
    // FILE_NAME_LEN bytes); non-zero: write raw files.
    int (*out_raw)(char* conv);
    // Names the grid naming convention as out_raw; the grid file type (0 none).
    int (*out_grid)(char* conv);
    Domain domain;     // the plot domain: station positions are in its map units
    Domain grd_domain; // the grid domain of the analysis
    void* report;      // the source's report buffer, handed back to it
    // Completes a variable-table item for this source; 1 when it knows it.
    int (*get_var)(VAR_data* item);
    // Reads the next report and locates its station: 1 use, 0 skip, -1 end,
    // or DATA_REPORT_UNPLACED.
    int (*read_report)(void* report, CTY_locate* station);
    int (*rewind)();
    // Puts the item's value for the current report into the value record.
    int (*get_data)(void* report, VAR_data* item, RAW_data* value);
    // Optional (may be NULL): non-zero when the source drew the item itself.
    int (*plot_data)(int ind, DATA_info* data);
    // Makes the grids of the fitted items for the current frame.
    int (*grid_data)(DATA_info* data);
    // The plot's event callback.
    void (*callback)(int type, char* text, float x, float y);
};

#endif
