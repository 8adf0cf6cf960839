// Shared records of upper air and thermodynamics.
#ifndef ZOR_UPPERAIR_H
#define ZOR_UPPERAIR_H

#include "foundation.h"

// Slot counts of a reported sounding.
#define UPA_MAN_NUM 25
#define UPA_SIG_NUM 200
#define UPA_WND_NUM 100

// Slots of UPA_report.man besides the mandatory pressures (1 to 16 for
// 1000 to 10 mb, 17 to 21 for levels above 10 mb).
#define UPA_MAN_SFC 0
#define UPA_MAN_TROP 22
#define UPA_MAN_MWND 23

// Texts of UPA_info, terminator included.
#define UPA_DATIM_LEN 40
#define UPA_FILE_LEN 20

// One mandatory-level slot: pressure mb, height m, temperature and dew
// point degrees Celsius, wind direction degrees, speed knots.
struct UPA_man {
    float p;
    float h;
    float t;
    float td;
    float dir;
    float spd;
};

// One significant temperature level.
struct UPA_sig {
    float p;
    float t;
    float td;
};

// One wind level by height in feet.
struct UPA_wnd {
    float h;
    float dir;
    float spd;
};

// A sounding as it was reported. -9999 marks a missing number, an empty
// text an unset one.
struct UPA_report {
    char id[11];
    char area[11];
    int wmo;
    float lat;
    float lon;
    float elev;
    int time;
    int type;
    UPA_man man[UPA_MAN_NUM];
    int numman;
    UPA_sig sig[UPA_SIG_NUM];
    int numsig;  // 0 to UPA_SIG_NUM
    UPA_wnd wnd[UPA_WND_NUM];
    int numwnd;  // 0 to UPA_WND_NUM
};

// One level of a merged sounding; arrays run from the bottom (highest
// pressure) upward.
struct UPA_level {
    float p;    // mb
    float h;    // m
    float t;    // degrees Celsius
    float td;   // degrees Celsius
    float dir;  // degrees, the direction blown from
    float spd;  // knots
};

// A bare wind: direction degrees, speed knots unless a caller says otherwise.
struct WIND {
    float dir;
    float spd;
};

// The information of an upper-air file.
struct UPA_info {
    char datim[UPA_DATIM_LEN];  // date label
    char file[UPA_FILE_LEN];    // file time as yymmddhh
    char* cmdline;              // history text, or NULL
    Date date;                  // decoded from the label
};

#endif
