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

// The heights (m) and pressures (mb) a sounding level can have: from below
// the deepest land depressions to far above any balloon's burst, and up to
// above the highest sea-level pressure ever measured (pressures also
// above 0). Readers take values outside as missing.
constexpr float UPA_MIN_HEIGHT = -1000.0f;
constexpr float UPA_MAX_HEIGHT = 100000.0f;
constexpr float UPA_MAX_PRES = 1100.0f;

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

// Theta-e index: the largest fall of equivalent potential temperature (K)
// over one layer of falling values at or below 700 mb, the layer's base
// and top (mb), and the largest and smallest values met with their
// pressures.
struct THETAE_params {
    float index;
    float base;
    float top;
    float max;
    float maxp;
    float min;
    float minp;
};

// A lifted parcel: the saturated adiabat (K) above the condensation level,
// the condensation level (mb, K), the cap (degrees), the levels of free
// convection, equilibrium and maximum parcel height (mb), the net energies
// at the last two, the positive area above and the negative area below the
// level of free convection (J/kg; both 0 without one) and the largest
// updraft (m/s).
struct PARCEL_params {
    float Satad;
    float plcl;
    float tlcl;
    float cap;
    float lfc;
    float el;
    float mpl;
    float Bel;
    float Bmpl;
    float Bplus;
    float Bminus;
    float wmax;
};

// Storm-relative helicity of a layer: turning of the storm-relative wind
// (degrees), positive, negative, total (m2/s2) and mean (m/s2) helicity,
// relative helicity and the mean total and streamwise shears (1/s).
struct HELICITY_params {
    float dir_shr;
    float pos_hel;
    float neg_hel;
    float tot_hel;
    float ave_hel;
    float rel_hel;
    float hor_vort;
    float stm_vort;
};

// Hodograph shear of a layer split into veering and other steps (1/s).
struct SHEAR_params {
    float pos_shr;
    float neg_shr;
};

// Every index of the analysed sounding; -9999 marks a missing value.
struct THERM_values {
    int wmo;
    float lat;
    float lon;
    float elev;
    float plcl;     // mb, lifting condensation level of the surface air
    float tlcl;     // K
    float frz;      // mb freezing level, -1 when the surface is below freezing
    float wb0;      // mb wet-bulb zero, -1 when below ground
    float lapse57;  // degrees Celsius per km, 700 to 500 mb
    float max_t;    // degrees Celsius
    float precip;   // inches
    float mean_rh;  // %, surface to 500 mb
    float thick;    // m, 1000 to 500 mb
    THETAE_params thetae;
    float ccl;      // mb, -1 none
    float wbar;     // g/kg, lowest 100 mb
    float ct;       // K convective temperature
    float li;       // degrees Celsius
    float cap;      // degrees Celsius
    float si;       // degrees Celsius
    float tt;
    float k;
    float sweat;
    float ei;
    UPA_level par_lev;  // not filled by the analysis
    PARCEL_params parcel;
    HELICITY_params helicity;  // lowest 3000 m
    SHEAR_params shear;        // lowest 3000 m
    float brn;
    float bshear;  // m/s
    float ehi;
};

#endif
