// Shared records and constants of the variables and surface observations.
#ifndef ZOR_VARIABLES_H
#define ZOR_VARIABLES_H

#include "foundation.h"

// ---- variable table (VAR_data and its constants) ----

// Capacities of the variable table and of its text fields (bytes, with NUL).
#define VAR_MAX 60
#define VAR_NAME_LEN 20
#define VAR_UNITS_LEN 15
#define VAR_CODES 5
#define VAR_TUNITS_LEN 5
#define VAR_LUNITS_LEN 5
#define VAR_FORMAT_LEN 101

// One item of the variable table.
struct VAR_data {
    int type;                     // plot type code (VT_*); -9999 unset
    char name[VAR_NAME_LEN];      // word as written, or description by number
    char units[VAR_UNITS_LEN];    // output units; empty: the variable's own
    int var[VAR_CODES];           // alternative variable codes; -9999 empty
    int tstat;                    // how the time was given (0, 1, 2)
    int time;                     // time code; -9999 unset
    char tunits[VAR_TUNITS_LEN];  // time unit text (never filled)
    int lstat;                    // how the level was given (1, 2)
    int ltype;                    // level type; -9999 unset
    int level;                    // level or packed layer; -9999 unset
    char lunits[VAR_LUNITS_LEN];  // level unit text (never filled)
    char format[VAR_FORMAT_LEN];  // plot format text
    int flag;                     // function depth * 10 + entry kind
};

// Entry kinds: the last decimal digit of VAR_data.flag.
enum {
    VK_REG = 0,          // plain variable
    VK_SUBREG = 1,       // plain variable inside a group or vector
    VK_FUNC = 2,         // function
    VK_SUBFUNC = 3,      // sub-function (grid calculator only)
    VK_LAYOUT = 4,       // map, plot, frame, panel
    VK_COMP = 5,         // group
    VK_VECT = 6,         // vector
    VK_FUNC_VECT = 8,    // partner of a two-component function
    VK_SUBFUNC_VECT = 9  // vector sub-function (grid calculator only)
};

// Plot type codes.
enum {
    VT_DATA = 1,
    VT_VALUE = 2,
    VT_TEXT = 3,
    VT_MARK = 4,
    VT_INT = 5,
    VT_MAP = 6,
    VT_FRAME = 7,
    VT_PANEL = 8,
    VT_GRID = 10,
    VT_CONT = 11,
    VT_LCONT = 12,
    VT_DLN = 13,
    VT_NDLN = 14,
    VT_FCONT = 15,
    VT_BCONT = 16,
    VT_GVALUE = 17,
    VT_WIND = 20,
    VT_VECT = 21,
    VT_BARB = 22,
    VT_STRM = 23,
    VT_PLOT = 30,
    VT_CLOUD = 31,
    VT_WBARB = 32,
    VT_CBARB = 33,
    VT_DBARB = 34,
    VT_VBARB = 35,
    VT_SYMB = 36,
    VT_LINE = 37,
    VT_CONST = 40
};

// Time statistics of a time code.
enum {
    VS_RNG = 2,
    VS_AVG = 3,
    VS_ACC = 4,
    VS_DIF = 5,
    VS_MAX = 6,
    VS_MIN = 7,
    VS_IAVG = 13,
    VS_VAR = 18,
    VS_UAVG = 23
};

// Time code: statistic * 1,000,000 + start hour * 1000 + end hour.
inline int VAR_time_code(int stat, int start, int end) { return stat * 1000000 + start * 1000 + end; }
inline int VAR_time_stat(int time) { return time / 1000000; }
inline int VAR_time_start(int time) { return (time % 1000000) / 1000; }
inline int VAR_time_end(int time) { return time % 1000; }

// ---- surface reports (SFC_report, SFC_info) ----
#define SFC_NUM_CLD 5      // cloud layers of a report
#define SFC_ID_LEN 11      // id and area texts, with the terminator
#define SFC_WX_LEN 21      // weather text, with the terminator
#define SFC_COMMENT_LEN 100

// One surface observation of one station at one time. Numbers are -9999
// and codes blank when not reported (SFC_initialize).
struct SFC_report {
    char id[SFC_ID_LEN];              // station identifier
    char area[SFC_ID_LEN];            // area text of the station
    int type;                         // bits: 1 "SA", 2 "SP", both "RS"; 4 marker "*"
    int wmo;                          // WMO block and station number
    float lat;                        // degrees north
    float lon;                        // degrees east
    float elev;                       // m
    int prior;                        // station priority
    int time;                         // hhmm UTC
    float cld_height[SFC_NUM_CLD];    // feet above ground, lowest layer first
    char cld_cover[SFC_NUM_CLD];      // cover code of each layer
    int num_cld;                      // layers in use, 0..5
    float vis;                        // statute miles
    char weather[SFC_WX_LEN];         // WMO number, '!' and METAR groups, or letter code
    float pmb;                        // sea-level pressure, mb
    float t;                          // temperature, F
    float td;                         // dew point, F
    float w_dir;                      // degrees
    float w_spd;                      // knots
    float w_gust;                     // knots
    float alt;                        // altimeter setting, inches of mercury
    int ptend_t;                      // pressure tendency characteristic 0..9
    float ptend;                      // pressure tendency, mb
    float rain1;                      // precipitation amounts, inches
    float rain3;
    float rain6;
    float rain12;
    float rain24;
    float rain;                       // amount of the period rain_per
    int rain_per;
    char cld_low;                     // amount of low cloud
    char cld_type[3];                 // low, middle and high cloud types
    float max_t;                      // extreme temperatures, F
    float min_t;
    float max6_t;
    float min6_t;
    float scover;                     // snow cover depth, inches
    float solar;                      // sunshine duration, minutes
    float sst;                        // sea surface temperature, C
    float wav_per;                    // wave period, s
    float wav_hgt;                    // wave height, m
    char comment[SFC_COMMENT_LEN];    // remarks
    int flag;                         // bit 1: t and td win a merge
};

// Header of a set of surface reports.
struct SFC_info {
    char datim[40];   // date-time label
    char file[20];    // file name
    char* cmdline;    // command-line text
    Date date;        // date and time of the set
    int num_stat;     // number of stations
};

#endif
