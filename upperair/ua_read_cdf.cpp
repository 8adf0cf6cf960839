// Upper-air netCDF files: type 11 (record dimension "station", knots and
// feet) and type 12 (record dimension "report", metres per second and
// metres, upper-case level variable names), through the netCDF wrapper.
#include "foundation/cdf_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation.h"
#include "foundation/cdf.h"
#include "foundation/date.h"
#include "foundation/zstring.h"
#include "upperair/ua_read.h"
#include "upperair/ua_read_internal.h"

namespace {

// The speed factors are close to inverses but not exact: 100 knots are written as 51.44 m/s in
// type 12 and read back as about 99.999 knots. Unlike wind heights, speeds are not rounded on
// reading, so compare them with a tolerance.
constexpr float kToKnots = 1.944f;
constexpr float kToMps = 0.5144f;
constexpr float kToMetres = 0.3048f;

// A modifiable array rather than a literal, because UPA_cdf_putinfo stores its address in
// info->cmdline.
char default_history[] = "Upper air converted file from ZOR decoders";

// The variables, in the order they are defined.
enum Var {
    // These values index both kVars and Layout::var_id, so a new variable needs its row at the
    // same place in the table.
    V_ID, V_REGION, V_TYPE, V_IDN, V_LAT, V_LON, V_NUM_MANT, V_NUM_SIGT, V_NUM_SIGW,
    V_P_MAN, V_Z_MAN, V_T_MAN, V_TD_MAN, V_DIR_MAN, V_SPD_MAN,
    V_P_SIGT, V_T_SIGT, V_TD_SIGT, V_Z_SIGW, V_DIR_SIGW, V_SPD_SIGW, V_COUNT
};

// The shape chooses the dimensions in UPA_cdf_putinfo: each variable has the record dimension
// first, and all but S_RECORD add a second one for the characters or the levels.
enum Shape { S_TEXT, S_RECORD, S_MAN, S_SIGT, S_SIGW };
enum Kind { K_CHAR, K_LONG, K_FLOAT };

// One row describes a variable for both file types. The range flag is consulted only for K_LONG
// variables, where it also brings a fill value of 0; K_FLOAT variables get their min and max
// written whatever the flag says.
struct VarDef {
    const char* name11;
    const char* name12;
    Kind kind;
    Shape shape;
    const char* long_name;
    const char* units11;  // NULL: no units
    const char* units12;
    bool range;
    float min, max;
};

// Rows must stand in the order of Var. Units differ between the types only for wind speeds and for
// the significant wind heights; mandatory heights are metres in both.
constexpr VarDef kVars[V_COUNT] = {
    {"id", "id", K_CHAR, S_TEXT, "Station ID", nullptr, nullptr, false, 0, 0},
    {"region", "region", K_CHAR, S_TEXT, "Region ID", nullptr, nullptr, false, 0, 0},
    {"type", "type", K_CHAR, S_TEXT, "Report Origination", nullptr, nullptr, false, 0, 0},
    {"idn", "idn", K_LONG, S_RECORD, "WMO Numeric Station ID", nullptr, nullptr, false, 0, 0},
    {"lat", "lat", K_FLOAT, S_RECORD, "Latitude", "degrees_N", "degrees_N", true, -90, 90},
    {"lon", "lon", K_FLOAT, S_RECORD, "Longitude", "degrees_E", "degrees_E", true, -180, 180},
    // The counts' ranges are the level dimensions, so that readers that
    // honour "valid_range" keep every legal count.
    {"num_mant", "num_mant", K_LONG, S_RECORD, "Number of Mandatory Levels", nullptr, nullptr, true, 0, UPA_MAN_NUM},
    {"num_sigt", "num_sigt", K_LONG, S_RECORD, "Number of Significant Levels wrt T", nullptr, nullptr, true, 0,
     UPA_SIG_NUM},
    {"num_sigw", "num_sigw", K_LONG, S_RECORD, "Number of Significant Levels wrt W", nullptr, nullptr, true, 0,
     UPA_WND_NUM},
    {"p_man", "P_man", K_FLOAT, S_MAN, "Pressure - Mandatory Levels", "hectopascals", "hectopascals", true, 0, 1500},
    {"z_man", "Z_man", K_FLOAT, S_MAN, "Geopotential - Mandatory Levels", "meters", "meters", true, -150, 100000},
    {"t_man", "T_man", K_FLOAT, S_MAN, "Temperature - Mandatory Levels", "celsius", "celsius", true, -100, 100},
    {"td_man", "TD_man", K_FLOAT, S_MAN, "Dew Point - Mandatory Levels", "celsius", "celsius", true, -100, 100},
    {"dir_man", "DIR_man", K_FLOAT, S_MAN, "Wind Direction - Mandatory Levels", "degrees", "degrees", true, 0, 360},
    {"spd_man", "SPD_man", K_FLOAT, S_MAN, "Wind Speed - Mandatory Levels", "knots", "meters/second", true, 0, 300},
    {"p_sigt", "P_sigt", K_FLOAT, S_SIGT, "Pressure - Significant Levels wrt T", "hectopascals", "hectopascals", true,
     0, 1500},
    {"t_sigt", "T_sigt", K_FLOAT, S_SIGT, "Temperature - Significant Levels wrt T", "celsius", "celsius", true, -100,
     100},
    {"td_sigt", "TD_sigt", K_FLOAT, S_SIGT, "Dew Point - Significant Levels wrt T", "celsius", "celsius", true, -100,
     100},
    {"z_sigw", "Z_sigw", K_FLOAT, S_SIGW, "Altitude - Significant Levels wrt W", "feet", "meters", true, -150, 100000},
    {"dir_sigw", "DIR_sigw", K_FLOAT, S_SIGW, "Wind Direction - Significant Levels wrt W", "degrees", "degrees", true,
     0, 360},
    {"spd_sigw", "SPD_sigw", K_FLOAT, S_SIGW, "Wind Speed - Significant Levels wrt W", "knots", "meters/second", true,
     0, 300},
};

// What the open file holds: its variables' identifiers and its number of
// stations.
struct Layout {
    // An identifier of -1 marks an absent variable, since 0 is a valid netCDF identifier;
    // forget_file sets that state.
    int var_id[V_COUNT] = {};
    int num_station = 0;
    bool lon_west = false;  // the file stores longitudes positive west
};

// Shared by all the functions below, so it describes one file at a time. UPA_cdf_getinfo fills it
// for reading and UPA_cdf_putinfo for writing; until then num_station is 0 and UPA_cdf_read
// refuses each record.
Layout lay;

void forget_file() {
    lay = Layout{};
    for (int& v : lay.var_id) v = -1;
}

const char* var_name(int type, int v) { return type == 12 ? kVars[v].name12 : kVars[v].name11; }

// Multiplies a value that is not missing.
float scaled(float x, float factor) { return x == ZOR_MISS_F ? ZOR_MISS_F : x * factor; }

// What a level's value reads as: a finite number within [lo, hi], else
// missing (NaN fills, infinities, and pressures and heights no sounding
// level can have, as every reader takes them).
float within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi ? v : ZOR_MISS_F; }
float finite(float v) { return std::isfinite(v) ? v : ZOR_MISS_F; }
// The lower bound is exclusive, so a stored 0 reads as missing. NaN fails both comparisons and
// needs no test of its own.
float pressure(float p) { return p > 0 && p <= UPA_MAX_PRES ? p : ZOR_MISS_F; }
float height(float h) { return within(h, UPA_MIN_HEIGHT, UPA_MAX_HEIGHT); }

// A wind height in metres as whole feet: the inverse of the writer's factor,
// rounded, so that 45000 ft written as 13716 m reads back as 45000 ft (a
// factor of 3.2808 gives 44999.45, which the text layouts' wind slots of
// whole thousands of feet then miss or take for the slot below).
float metres_to_feet(float m) {
    return m == ZOR_MISS_F ? ZOR_MISS_F : static_cast<float>(std::round(m / static_cast<double>(kToMetres)));
}

// A global text attribute into `out` (size bytes, cut to fit); false when
// it is absent.
bool glob_text(const char* name, char* out, int size) {
    // An attribute of length 0 counts as present and gives an empty string. The buffer has one
    // byte more than the attribute because netCDF text need not be stored with a terminator.
    int len = CDF_get_glob_att_len(name);
    if (len < 0) return false;
    std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
    if (len > 0 && CDF_get_glob_att(name, buf.data()) == -1) return false;
    buf[len] = '\0';
    zor_strlcpy(out, buf.data(), size);
    return true;
}

// A text variable of record n into field (11 bytes); the field stays as it
// was when the variable is absent.
void get_text(int var, int n, char* field) {
    // At most ten characters are asked for, which with the terminator fill the 11 bytes of the
    // field and match the string_len dimension that UPA_cdf_putinfo defines.
    char buf[16];
    CDF_set_pos(1, n);
    if (CDF_get_str(var, 10, buf) == 1) zor_strlcpy(field, buf, 11);
}

// Fills the identity and position of the station but no levels. A file without a region variable
// gives the area "UN". Latitude and longitude outside their limits become missing.
void get_station(int n, UPA_report* r) {
    get_text(lay.var_id[V_ID], n, r->id);
    if (lay.var_id[V_REGION] == -1)
        zor_strlcpy(r->area, "UN", sizeof r->area);
    else
        get_text(lay.var_id[V_REGION], n, r->area);
    CDF_set_pos(1, n);
    long wmo = CDF_get_long(lay.var_id[V_IDN]);
    r->wmo = static_cast<int>(wmo);
    r->lat = within(CDF_get_float(lay.var_id[V_LAT]), -90, 90);
    float lon = within(CDF_get_float(lay.var_id[V_LON]), -360, 360);
    // Reports hold longitudes positive east, so 75 from a positive-west file becomes -75. The test
    // for missing keeps the marker from being negated into what would look like a value.
    r->lon = lay.lon_west && lon != ZOR_MISS_F ? -lon : lon;
    // The elevation is the height of level 0, the surface level of the mandatory set.
    CDF_set_pos(2, n, 0);
    r->elev = height(CDF_get_float(lay.var_id[V_Z_MAN]));
}

// Whether record n lacks 925 mb: its level 2 holds 850 mb.
bool without_925(int n) {
    // The comparison can be exact because 850 has an exact float representation. The raw value is
    // tested, before pressure() filters it.
    CDF_set_pos(2, n, 2);
    return CDF_get_float(lay.var_id[V_P_MAN]) == 850;
}

// Values of a level variable of record n, `len` of them, missing where the
// variable is absent.
std::vector<float> get_levels(int var, int n, int len) {
    std::vector<float> v(static_cast<size_t>(len), ZOR_MISS_F);
    // The arguments are pairs of start and count: one record from n, then len levels from 0.
    CDF_set_range(2, n, 1, 0, len);
    CDF_get_float_array(var, v.data());
    return v;
}

int get_count(int var, int n, int max) {
    CDF_set_pos(1, n);
    long c = CDF_get_long(var);
    // Clamping to the array size keeps a damaged count from driving the caller's loops past the
    // report's arrays; a missing count means no levels.
    return c == ZOR_MISS ? 0 : static_cast<int>(std::clamp<long>(c, 0, max));
}

// The vector's size decides how many levels are written, so callers size it first. With no levels
// nothing is written and the call succeeds; the stored count of 0 tells readers that there are
// none.
bool put_levels(int var, int n, std::vector<float>& v) {
    if (v.empty()) return true;
    CDF_set_range(2, n, 1, 0, static_cast<int>(v.size()));
    return CDF_put_float_array(var, v.data()) != -1;
}

}  // namespace

void UPA_cdf_reset() { forget_file(); }

int UPA_cdf_open(const char* filename, int f_access) {
    CDF_print_errors(0);
    int fd = CDF_open(filename, f_access);
    if (fd < 0) return -1;
    CDF_print_errors(1);
    return fd;
}

// Tells the type by the record dimension: a file with "station" is type 11, and whatever else
// opens as netCDF is type 12, without a check for "report". The result is -1 when the file does
// not open. The wrapper's current file is put back at the end, so a file already open can still be
// used.
int UPA_cdf_kind(const char* filename) {
    int saved = CDF_open(nullptr, -1);  // the current file, unchanged
    CDF_print_errors(0);
    int fd = CDF_open(filename, 0);
    int type = -1;
    if (fd >= 0) {
        type = CDF_get_dim("station") >= 0 ? 11 : 12;
        zor_ncclose(fd);
    }
    CDF_print_errors(1);
    CDF_set_fd(saved);
    return type;
}

int UPA_cdf_getinfo(int cdf_fd, int type, UPA_info* info) {
    CDF_set_fd(cdf_fd);
    // Messages are off during the lookups because a file may lack some variables and attributes;
    // those variables are then treated as absent.
    CDF_print_errors(0);
    lay.num_station = std::max(CDF_get_dim_size(-1), 0);
    for (int v = 0; v < V_COUNT; v++) lay.var_id[v] = CDF_get_var(var_name(type, v));
    info->datim[0] = '\0';
    // "datetime" is tried only when "filetime" is absent or unreadable. The label is emptied
    // beforehand, so with neither attribute an empty string is decoded rather than old text.
    if (!glob_text("filetime", info->datim, UPA_DATIM_LEN)) glob_text("datetime", info->datim, UPA_DATIM_LEN);
    DATE_decode_label(info->datim, &info->date);
    // A file without a "version" attribute is taken to store longitudes positive west.
    // UPA_cdf_putinfo always writes that attribute, so files made here read back without a change
    // of sign.
    lay.lon_west = CDF_get_glob_att_len("version") < 0;
    CDF_print_errors(1);
    return 1;
}

// Defines the whole file and must come before the first UPA_cdf_write, which relies on the
// identifiers stored here. Dimensions come before the variables that use them, and all attributes
// are put before CDF_end_def ends the definitions.
int UPA_cdf_putinfo(int cdf_fd, int type, UPA_info* info) {
    CDF_set_fd(cdf_fd);
    forget_file();
    // A length of 0 makes this the unlimited dimension, so the number of records need not be known
    // in advance.
    int rec = CDF_def_dim(type == 12 ? "report" : "station", 0);
    int man = CDF_def_dim("mant_level", UPA_MAN_NUM);
    int sigt = CDF_def_dim("sigt_level", UPA_SIG_NUM);
    int sigw = CDF_def_dim("sigw_level", UPA_WND_NUM);
    int str = CDF_def_dim("string_len", 11);
    if (rec < 0 || man < 0 || sigt < 0 || sigw < 0 || str < 0) return -1;
    for (int v = 0; v < V_COUNT; v++) {
        const VarDef& d = kVars[v];
        switch (d.shape) {
        case S_TEXT:
            CDF_set_shape(2, rec, str);
            break;
        case S_RECORD:
            CDF_set_shape(1, rec);
            break;
        case S_MAN:
            CDF_set_shape(2, rec, man);
            break;
        case S_SIGT:
            CDF_set_shape(2, rec, sigt);
            break;
        case S_SIGW:
            CDF_set_shape(2, rec, sigw);
            break;
        }
        const char* name = var_name(type, v);
        int id = d.kind == K_CHAR ? CDF_def_char_var(name) : d.kind == K_LONG ? CDF_def_long_var(name)
                                                                               : CDF_def_float_var(name);
        if (id < 0) return -1;
        lay.var_id[v] = id;
        CDF_put_base_att(id, d.long_name, type == 12 ? d.units12 : d.units11);
        if (d.kind == K_LONG && d.range) {
            CDF_put_long_range_att(id, static_cast<long>(d.min), static_cast<long>(d.max));
            // A count never written then reads as 0, which means no levels.
            CDF_put_long_fill_att(id, 0);
        } else if (d.kind == K_FLOAT) {
            CDF_put_float_range_att(id, d.min, d.max);
            CDF_put_fill_att(id);
        }
    }
    // This changes the caller's structure and leaves it pointing at static storage, which must not
    // be freed.
    if (info->cmdline == nullptr) info->cmdline = default_history;
    char datim[UPA_DATIM_LEN], file[UPA_FILE_LEN];
    zor_strlcpy(datim, info->datim, sizeof datim);
    zor_strlcpy(file, info->file, sizeof file);
    CDF_put_glob_att("title", "Upper Air Observations");
    CDF_put_glob_att("version", "2.0");
    CDF_put_glob_att("history", info->cmdline);
    CDF_put_glob_att("filetime", datim);
    CDF_put_glob_att("yymmddhh", file);
    if (CDF_end_def() == -1) return -1;
    lay.num_station = 0;
    lay.lon_west = false;
    return 0;
}

// Reads record n, counted from 0, in the units of the report: knots, and feet for significant wind
// heights. It needs the layout set up first and returns -1 only when n is out of range; single
// values that are absent or unusable come back as missing with a result of 0.
int UPA_cdf_read(int cdf_fd, int type, UPA_report* r, int rep_type, int n) {
    if (n < 0 || n >= lay.num_station) return -1;
    CDF_set_fd(cdf_fd);
    float spd_factor = type == 12 ? kToKnots : 1;
    // A request for one level puts its result in man[0], whichever slot was asked for. The level
    // counts are neither read nor set here.
    if ((rep_type >= 0 && rep_type <= 16) || rep_type == 22 || rep_type == 23) {
        get_station(n, r);
        int level = rep_type;
        bool shifted = without_925(n);
        UPA_man* m = &r->man[0];
        // Slot 2 is 925 mb, which this record does not have, so the answer is a missing level and
        // not the 850 mb stored there.
        if (shifted && rep_type == 2) {
            *m = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
            return 0;
        }
        // Without 925 mb the levels from slot 2 on are stored one place lower: a request for slot
        // 3 reads level 2, and 22 reads level 21. Slots 0 and 1 stay where they are.
        if (shifted && rep_type > 1) level--;
        CDF_set_pos(2, n, level);
        m->p = pressure(CDF_get_float(lay.var_id[V_P_MAN]));
        m->h = height(CDF_get_float(lay.var_id[V_Z_MAN]));
        m->t = finite(CDF_get_float(lay.var_id[V_T_MAN]));
        m->td = finite(CDF_get_float(lay.var_id[V_TD_MAN]));
        m->dir = finite(CDF_get_float(lay.var_id[V_DIR_MAN]));
        m->spd = scaled(finite(CDF_get_float(lay.var_id[V_SPD_MAN])), spd_factor);
        return 0;
    }
    switch (rep_type) {
    case UPA_REQ_ALL: {
        get_station(n, r);
        r->numman = get_count(lay.var_id[V_NUM_MANT], n, UPA_MAN_NUM);
        r->numsig = get_count(lay.var_id[V_NUM_SIGT], n, UPA_SIG_NUM);
        r->numwnd = get_count(lay.var_id[V_NUM_SIGW], n, UPA_WND_NUM);
        std::vector<float> p = get_levels(lay.var_id[V_P_MAN], n, UPA_MAN_NUM);
        std::vector<float> h = get_levels(lay.var_id[V_Z_MAN], n, UPA_MAN_NUM);
        std::vector<float> t = get_levels(lay.var_id[V_T_MAN], n, UPA_MAN_NUM);
        std::vector<float> td = get_levels(lay.var_id[V_TD_MAN], n, UPA_MAN_NUM);
        std::vector<float> dir = get_levels(lay.var_id[V_DIR_MAN], n, UPA_MAN_NUM);
        std::vector<float> spd = get_levels(lay.var_id[V_SPD_MAN], n, UPA_MAN_NUM);
        // A file without 925 mb has 850 mb at level 2: its levels move up
        // one slot and slot 2 stays missing.
        bool shifted = p[2] == 850;
        // The loop below skips slot 2 in a shifted record, which would otherwise keep whatever the
        // report held before.
        if (shifted && r->numman > 2) r->man[2] = {ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F, ZOR_MISS_F};
        for (int k = 0; k < r->numman; k++) {
            // With 925 mb lacking, level 1 stays in slot 1 and level 2 goes to slot 3. The last
            // stored level would then land one past the array, which the next test stops.
            int slot = shifted && k >= 2 ? k + 1 : k;
            if (slot >= UPA_MAN_NUM) break;
            r->man[slot] = {pressure(p[k]), height(h[k]), finite(t[k]), finite(td[k]), finite(dir[k]),
                            scaled(finite(spd[k]), spd_factor)};
        }
        std::vector<float> sp = get_levels(lay.var_id[V_P_SIGT], n, UPA_SIG_NUM);
        std::vector<float> st = get_levels(lay.var_id[V_T_SIGT], n, UPA_SIG_NUM);
        std::vector<float> sd = get_levels(lay.var_id[V_TD_SIGT], n, UPA_SIG_NUM);
        for (int k = 0; k < r->numsig; k++) r->sig[k] = {pressure(sp[k]), finite(st[k]), finite(sd[k])};
        std::vector<float> wz = get_levels(lay.var_id[V_Z_SIGW], n, UPA_WND_NUM);
        std::vector<float> wd = get_levels(lay.var_id[V_DIR_SIGW], n, UPA_WND_NUM);
        std::vector<float> ws = get_levels(lay.var_id[V_SPD_SIGW], n, UPA_WND_NUM);
        // Type 12 heights are checked in metres and then turned into feet. Type 11 heights are
        // already feet, so the limits are converted instead.
        for (int k = 0; k < r->numwnd; k++)
            r->wnd[k] = {type == 12 ? metres_to_feet(height(wz[k])) : within(wz[k], UPA_MIN_HEIGHT / kToMetres,
                                                                                  UPA_MAX_HEIGHT / kToMetres),
                         finite(wd[k]), scaled(finite(ws[k]), spd_factor)};
        return 0;
    }
    // Fetches only the identifier and the WMO number, which is enough to search for a station
    // without reading its position or levels.
    case UPA_REQ_STATION:
        get_text(lay.var_id[V_ID], n, r->id);
        CDF_set_pos(1, n);
        r->wmo = static_cast<int>(CDF_get_long(lay.var_id[V_IDN]));
        return 0;
    case UPA_REQ_LOCATE:
        get_station(n, r);
        return 0;
    default:
        return 0;
    }
}

// Writes the report as record n, converting units for type 12 only. After a failed put the
// remaining ones are still tried, and the result is -1 if one of them failed.
int UPA_cdf_write(int cdf_fd, int type, const UPA_report* r, int n) {
    if (n < 0) return -1;
    CDF_set_fd(cdf_fd);
    float spd_factor = type == 12 ? kToMps : 1;
    char text[11];
    bool ok = true;
    // The position holds for the text and single values that follow. The level arrays set ranges
    // of their own, so a new single value belongs before them or needs the position set again.
    CDF_set_pos(1, n);
    zor_strlcpy(text, r->id, sizeof text);
    ok &= CDF_put_str(lay.var_id[V_ID], text) != -1;
    zor_strlcpy(text, r->area, sizeof text);
    ok &= CDF_put_str(lay.var_id[V_REGION], text) != -1;
    ok &= CDF_put_str(lay.var_id[V_TYPE], "LAND") != -1;
    ok &= CDF_put_long(lay.var_id[V_IDN], r->wmo) != -1;
    ok &= CDF_put_float(lay.var_id[V_LAT], r->lat) != -1;
    ok &= CDF_put_float(lay.var_id[V_LON], r->lon) != -1;
    int nsig = std::clamp(r->numsig, 0, UPA_SIG_NUM);
    int nwnd = std::clamp(r->numwnd, 0, UPA_WND_NUM);
    // The whole mandatory array is written below, with missing slots in place, so the count is the
    // full array size for a report with mandatory levels and not r->numman. 925 mb thus keeps its
    // slot even when it is missing.
    ok &= CDF_put_long(lay.var_id[V_NUM_MANT], r->numman != 0 ? UPA_MAN_NUM : 0) != -1;
    ok &= CDF_put_long(lay.var_id[V_NUM_SIGT], nsig) != -1;
    ok &= CDF_put_long(lay.var_id[V_NUM_SIGW], nwnd) != -1;

    std::vector<float> v(UPA_MAN_NUM);
    auto man_field = [&](int var, float UPA_man::*field, float factor) {
        for (int k = 0; k < UPA_MAN_NUM; k++) v[k] = scaled(r->man[k].*field, factor);
        ok &= put_levels(lay.var_id[var], n, v);
    };
    man_field(V_P_MAN, &UPA_man::p, 1);
    man_field(V_Z_MAN, &UPA_man::h, 1);
    man_field(V_T_MAN, &UPA_man::t, 1);
    man_field(V_TD_MAN, &UPA_man::td, 1);
    man_field(V_DIR_MAN, &UPA_man::dir, 1);
    man_field(V_SPD_MAN, &UPA_man::spd, spd_factor);

    // Resizing matters as much as clearing: put_levels writes as many values as the vector holds,
    // and this one last had the mandatory size.
    v.assign(static_cast<size_t>(nsig), 0);
    auto sig_field = [&](int var, float UPA_sig::*field) {
        for (int k = 0; k < nsig; k++) v[k] = r->sig[k].*field;
        ok &= put_levels(lay.var_id[var], n, v);
    };
    sig_field(V_P_SIGT, &UPA_sig::p);
    sig_field(V_T_SIGT, &UPA_sig::t);
    sig_field(V_TD_SIGT, &UPA_sig::td);

    v.assign(static_cast<size_t>(nwnd), 0);
    auto wnd_field = [&](int var, float UPA_wnd::*field, float factor) {
        for (int k = 0; k < nwnd; k++) v[k] = scaled(r->wnd[k].*field, factor);
        ok &= put_levels(lay.var_id[var], n, v);
    };
    // Reports hold these heights in feet: 45000 ft goes into a type 12 file as 13716 m, while type
    // 11 keeps the feet.
    wnd_field(V_Z_SIGW, &UPA_wnd::h, type == 12 ? kToMetres : 1);
    wnd_field(V_DIR_SIGW, &UPA_wnd::dir, 1);
    wnd_field(V_SPD_SIGW, &UPA_wnd::spd, spd_factor);
    // The maximum lets a record be written again without shrinking the count. Writing record 5
    // into an empty file makes it 6.
    if (ok) lay.num_station = std::max(lay.num_station, n + 1);
    return ok ? 0 : -1;
}

int UPA_cdf_close(int cdf_fd) {
    // The layout is dropped even when closing fails, so no identifier of this file can be applied
    // to the next one.
    forget_file();
    CDF_set_fd(cdf_fd);
    const int rc = CDF_close();
    CDF_set_fd(-1);
    return rc == -1 ? -1 : 0;
}
