// Shared records of station data and MOS plotting.
#ifndef ZOR_STATION_H
#define ZOR_STATION_H

#include "foundation.h"
#include "graphics.h"

// A product description, compared with product headers by the bulletin layer.
struct PDB {
    int version;
    int source;
    int model;
    int type;
    int year;
    int month;
    int day;
    int hour;
    int min;
    int time;
    int ltype;
    int level;
    int var;
    char param[20];
    char units[20];
};

// Defined by the main program file.
extern PDB pdb;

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

#endif
