// Shared records of bulletins, stations and MOS decoding.
#ifndef ZOR_BULLETINS_H
#define ZOR_BULLETINS_H

#include "foundation.h"
#include "variables.h"

// ---- column scanner and bulletin files (parse_param, ...) ----

// State of the column scanner over one line of text (bulletins/scanp.h).
struct parse_param {
    char* ptr;     // text being scanned; owned by the caller
    int length;    // length of the text, taken by scanp_set
    int off;       // column where the next scan starts; moved only by the caller
    int len;       // characters consumed by the last scan, counted from off
    int assigned;  // values stored by the last scan
    int matched;   // conversions that succeeded in the last scan
    int done;      // 1 when the last scan used up the whole pattern
};

// Status bits of a line of a bulletin product (PAR_end, PAR_get_status).
#define PAR_ST_LINE 0x0UL       // an ordinary line
#define PAR_ST_FOUND 0x1UL      // a product was just found
#define PAR_ST_NEW 0x4UL        // end of file, SOH or ETX: search again
#define PAR_ST_HEADING 0x5UL    // a "** " heading line
#define PAR_ST_LIMIT 0x10UL     // line limit passed
#define PAR_ST_BLANK 0x100UL    // a blank line ended the product
#define PAR_ST_BLANK3 0x200UL   // the third blank line in a row
#define PAR_ST_DOLLAR 0x400UL   // a "$$" line
#define PAR_ST_EQUAL 0x800UL    // a line ending in "="


// ---- MOS report records (MOS_report, MOSU_report, MOSM_report) ----

// MOS model codes (flag slot FL_in_kind).
enum {
    MOS_NGM = 2,
    MOS_NGM_UA = 4,
    MOS_MRF = 5,
    MOS_MRFX = 6,
    MOS_ETA = 7,
    MOS_ETA_UA = 8,
    MOS_NAM = 9,
    MOS_NAM_UA = 10,
    MOS_AVN = 11,
    MOS_GFS = 12,
    MOS_GFSX = 13
};

// One station of a surface MOS bulletin. The 21 arrays from hour to qsf12
// are parallel: slot i belongs to forecast column i. Letter fields hold
// the character code; -9999 marks a value the bulletin did not give.
struct MOS_report {
    char id[7];
    float elev;
    int model;
    int num;
    int hour[25];
    int t[25];
    int td[25];
    int w_dir[25];
    int w_spd[25];
    int pop6[25];
    int pop12[25];
    int pot6[25];
    int pot12[25];
    int post6[25];
    int post12[25];
    int ptype[25];
    int ext_t[25];  // MRF/GFSX: slot 15 normal minimum, slot 16 normal maximum
    int cover[25];
    int hght[25];
    int vis[25];
    int obvis[25];
    int qpf6[25];
    int qpf12[25];
    int qsf6[25];
    int qsf12[25];
};

// One station of an upper-air MOS bulletin; layers 1 to 3 of t and rh.
struct MOSU_report {
    char id[5];
    int hour[13];
    int t[13][4];
    int rh[13][4];
    int vert[13];
    int li[13];
    int hght[13];
    int dir[13];
    int spd[13];
    int psl[13];
    int prec[13];
};

// One station of an extended-range MOS bulletin: days 0 to 7, two
// 12-hour halves per day in the pair arrays.
struct MOSM_report {
    char id[5];
    int day[9];
    int max[9];
    int nmax[9];
    int min[9];
    int nmin[9];
    int t[9][2];
    int td[9][2];
    int cover[9][2];
    int w_spd[9][2];
    int pop12[9][2];
    int pos12[9][2];
    int pop24[9];
};

static_assert(sizeof(MOS_report) == 2120, "MOS_report layout");
static_assert(sizeof(MOSU_report) == 840, "MOSU_report layout");
static_assert(sizeof(MOSM_report) == 656, "MOSM_report layout");


// ---- city database and station table (CTY_data, CTY_locate) ----

// One record of a city database file (bulletins/cty_read.h).
struct CTY_data {
    char name[21];    // one word, at most 20 characters
    char state[3];    // state or province code
    char region[3];   // country or region code; "B_" keys by WMO number
    char id[10];      // station identifier
    int prior;        // plot priority 0 to 9, smaller is more important
    char mos;         // '*' for a station with MOS guidance, else ' '
    char ua;          // '*' for an upper-air station, else ' '
    float lat;        // degrees, north positive
    float lon;        // degrees, east positive
    float el;         // elevation; -9999 missing
    int wmo;          // WMO block and station number; -9999 unset
    int num;          // count given by the file; 0 when absent
};

// What CTY_getinfo tells about the open city file.
struct CTY_info {
    int dtype;
};

// One station of the station table as plotting sees it
// (bulletins/cty_tool.h).
struct CTY_locate {
    char id[11];  // key id
    int wmo;      // WMO number
    float x;      // projected position in the domain given at loading
    float y;
    float el;     // elevation; -9999 missing
    int pr;       // plot priority
};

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

extern PDB pdb;

#endif
