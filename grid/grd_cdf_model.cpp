// Model netCDF files of other producers (type 11 without the dimension
// "grid"), read only: the value variables recognised by name, their grids
// numbered over time and level, each grid's identity, projection and date,
// and its rows turned so that the first row of the array is the northern
// one.
#include "foundation/cdf_load.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/cdf.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "grid/grd_cdf_internal.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"
#include "grid/grd_tool_internal.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// ---- recognised variables ----

bool same(const char* a, const char* b) { return stricmp(a, b) == 0; }
bool begins(const char* s, const char* prefix) {
    return strnicmp(s, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

int pressure_units(const char* u) { return same(u, "pascals") || same(u, "Pa") ? 101 : 1; }
int height_units(const char* u) { return same(u, "geopotential meters") || same(u, "gp m") ? 102 : 2; }
int temp_units(const char* u) { return begins(u, "kelvin") || same(u, "degK") ? 104 : 4; }
int omega_units(const char* u) {
    return same(u, "pascals/second") || same(u, "Pa/second") || same(u, "Pa/s") ? 140 : 40;
}
int sst_units(const char* u) {
    if (same(u, "degC") || same(u, "celsius")) return 62;
    return same(u, "degK") ? 161 : 61;
}
int wave_units(const char* u) { return same(u, "meters") ? 164 : 64; }
int direction_units(const char* u) { return begins(u, "degrees") ? 175 : 75; }

struct Recognised {
    const char* names[6];
    int code;
    int (*by_units)(const char* units);  // NULL: the code as it is
};

const Recognised kRecognised[] = {
    {{"pressure", "Psl", "Ptrop", "Pmaxwind", "P"}, 1, pressure_units},
    {{"gpt_hgt", "H", "Zsfc", "Ztrop", "Zwind", "Z"}, 2, height_units},
    {{"temp", "Ttrop", "T"}, 4, temp_units},
    {{"rel_hum", "RH"}, 13, nullptr},
    {{"lift_indx", "LI"}, 15, nullptr},
    {{"u_wind", "Utrop", "Umaxwind", "Usfc", "U"}, 23, nullptr},
    {{"v_wind", "Vtrop", "Vmaxwind", "Vsfc", "V"}, 24, nullptr},
    {{"vert_vel", "omega"}, 40, omega_units},
    {{"precip"}, 50, nullptr},
    {{"snow"}, 51, nullptr},
    {{"sea_temp", "SST"}, 61, sst_units},
    {{"wave_hgt"}, 64, wave_units},
    {{"wave_per"}, 76, nullptr},
    {{"wave_dir"}, 75, direction_units},
};

// The variable code of a value variable, or -1 when its name is not known.
int code_of(int id, const char* name) {
    for (const Recognised& r : kRecognised)
        for (const char* n : r.names) {
            if (n == nullptr || !same(n, name)) continue;
            if (r.by_units == nullptr) return r.code;
            char units[100];
            CDF_get_att_text(id, "units", units, sizeof units);
            return r.by_units(units);
        }
    return -1;
}

// ---- reading single values ----

// The rank of variable id and its dimension ids; -1 when it cannot be asked.
int rank_of(int fd, int id, int* dims = nullptr) {
    if (id < 0) return -1;
    int nd = 0;
    int d[NC_MAX_VAR_DIMS];
    if (zor_ncvarinq(fd, id, nullptr, nullptr, &nd, d, nullptr) == -1 || nd < 0 || nd > CDF_MAX_DIM) return -1;
    if (dims != nullptr) std::memcpy(dims, d, sizeof(int) * static_cast<size_t>(nd));
    return nd;
}

void set_pos(int nd, const long* p) {
    long q[CDF_MAX_DIM] = {};
    for (int i = 0; i < nd; i++) q[i] = p[i];
    CDF_set_pos(nd, (int)q[0], (int)q[1], (int)q[2], (int)q[3], (int)q[4], (int)q[5], (int)q[6], (int)q[7],
                (int)q[8], (int)q[9]);
}

void set_range(int nd, const long* s, const long* c) {
    long a[CDF_MAX_DIM] = {}, b[CDF_MAX_DIM] = {};
    for (int i = 0; i < nd; i++) a[i] = s[i], b[i] = c[i];
    CDF_set_range(nd, (int)a[0], (int)b[0], (int)a[1], (int)b[1], (int)a[2], (int)b[2], (int)a[3], (int)b[3],
                  (int)a[4], (int)b[4], (int)a[5], (int)b[5], (int)a[6], (int)b[6], (int)a[7], (int)b[7],
                  (int)a[8], (int)b[8], (int)a[9], (int)b[9]);
}

// Element idx along the last dimension of variable id (the others at 0);
// -9999 when the variable is missing or has no such element.
double value_at(int fd, int id, long idx) {
    const int nd = rank_of(fd, id);
    if (nd < 0 || (nd == 0 && idx != 0)) return ZOR_MISS;
    long p[CDF_MAX_DIM] = {};
    if (nd > 0) p[nd - 1] = idx;
    set_pos(nd, p);
    return CDF_get_double(id);
}

int as_int(double v) {
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return ZOR_MISS;
    return static_cast<int>(v);
}

// The first text of a character variable, at most max characters.
std::string first_text(int fd, int id, int max) {
    int dims[CDF_MAX_DIM];
    const int nd = rank_of(fd, id, dims);
    if (nd < 1) return "";
    long len = 0;
    zor_ncdiminq(fd, dims[nd - 1], nullptr, &len);
    long p[CDF_MAX_DIM] = {};
    set_pos(nd - 1, p);
    std::vector<char> buf(static_cast<size_t>(max) + 1, '\0');
    CDF_get_str(id, len < max ? static_cast<int>(len) : max, buf.data());
    return buf.data();
}

// The reference year, month, day and hour: from the variables "year" to
// "hour", else the first four numbers of "reftime" ("1996-05-21 00:00" or
// "1996 5 21 0"). false when the file has neither.
bool reference_numbers(int fd, int v[4]) {
    const int year = CDF_get_var("year");
    if (year >= 0) {
        const char* names[] = {"year", "month", "day", "hour"};
        for (int i = 0; i < 4; i++) v[i] = as_int(value_at(fd, CDF_get_var(names[i]), 0));
        return true;
    }
    const int ref = CDF_get_var("reftime");
    if (ref < 0) return false;
    const std::string text = first_text(fd, ref, 16);
    int n = 0;
    for (size_t i = 0; i < text.size() && n < 4;) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            i++;
            continue;
        }
        long x = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && x < 100000)
            x = x * 10 + (text[i++] - '0');
        v[n++] = static_cast<int>(x);
    }
    while (n < 4) v[n++] = ZOR_MISS;
    return true;
}

// ---- header in ----

struct DimName {
    const char* first;
    const char* second;
    long GRD_cdf_state::*size;
    int GRD_cdf_state::*dim;
};
const DimName kDims[] = {
    {"lon", "x", &GRD_cdf_state::x_size, &GRD_cdf_state::x_dim},
    {"lat", "y", &GRD_cdf_state::y_size, &GRD_cdf_state::y_dim},
    {"level", "plevl", &GRD_cdf_state::z_size, &GRD_cdf_state::z_dim},
    {"frtime", "anltime", &GRD_cdf_state::t_size, &GRD_cdf_state::t_dim},
};

int either_var(const char* a, const char* b) {
    int id = CDF_get_var(a);
    return id >= 0 || b == nullptr ? id : CDF_get_var(b);
}

// The model-file kind from the title and the record dimension.
int kind_of(const char* title, bool has_rtime) {
    int kind = 1;
    if (std::strncmp(title, "NMC Early", 8) == 0)
        kind = 10;
    else if (std::strncmp(title, "NMC Exten", 8) == 0)
        kind = 20;
    else if (std::strncmp(title, "ECMWF:", 6) == 0)
        kind = 30;
    else if (std::strncmp(title, "NMC Globa", 8) == 0)
        kind = 40;
    if (std::strstr(title, "Trop") != nullptr) kind += 1;
    if (std::strstr(title, "Maximum") != nullptr) kind += 2;
    if (std::strstr(title, "72 hours") != nullptr) kind += 3;
    if (!has_rtime) kind += 100;
    return kind;
}

// ---- record in ----

// Opens listed variable idx: its dimensions, grid count and the kind it
// implies. false (with a warning) for a variable that cannot be read as
// grids.
bool open_variable(GRD_file* gf, GRD_cdf_state* st, int idx) {
    const int fd = gf->fd;
    const int id = st->values_id[idx];
    char name[NC_MAX_NAME + 1] = "";
    int nd = 0;
    int dims[NC_MAX_VAR_DIMS];
    if (zor_ncvarinq(fd, id, name, nullptr, &nd, dims, nullptr) == -1) return false;
    if (nd > CDF_MAX_DIM) {
        MESS_print(M_WARN, "GRD_read: Variable %s has more than %d dimensions in grid file: %s\n", name, CDF_MAX_DIM,
                   GRD_cdf_name(gf));
        return false;
    }
    GRD_cdf_shape sh;
    sh.nd = nd;
    for (int i = 0; i < nd; i++) {
        if (dims[i] == st->t_dim) sh.t_at = i;
        if (dims[i] == st->z_dim) sh.z_at = i;
        if (dims[i] == st->y_dim) sh.y_at = i;
        if (dims[i] == st->x_dim) sh.x_at = i;
    }
    if (nd < 2 || sh.y_at != nd - 2 || sh.x_at != nd - 1) {
        MESS_print(M_WARN, "GRD_read: Variable %s does not end in the latitude and longitude dimensions in grid file: %s\n",
                   name, GRD_cdf_name(gf));
        return false;
    }
    long count = 1;
    if (sh.t_at >= 0 && sh.z_at >= 0)
        count = st->t_size * st->z_size;
    else if (sh.t_at >= 0)
        count = st->t_size;
    else if (sh.z_at >= 0)
        count = st->z_size;
    st->shape[idx] = sh;
    st->first[idx] = st->max_num;
    st->count[idx] = count < 0 ? 0 : count;
    st->max_num += st->count[idx];
    st->cur_var = idx;
    // Files of the tropopause and maximum-wind kinds tell them apart by
    // the variable's name.
    const int low = gf->itype % 100;
    if ((low >= 10 && low % 10 == 0) || (low >= 40 && low <= 49)) {
        const int hundreds = gf->itype - low;
        const char* rest = name[0] != '\0' ? name + 1 : name;
        gf->itype = hundreds + (same(rest, "trop") ? 41 : same(rest, "maxwind") ? 42 : 40);
    }
    return true;
}

// The fixed polar stereographic grid of files without coordinates.
void polar_83(Domain* d) {
    d->proj = PROJ_POLAR;
    d->clat = 50.8936f;
    d->clon = -103.1524f;
    d->plon = -105;
    d->nx = d->ny = 83;
    d->dx = d->dy = 0.9075464f;
}

void lambert_211(Domain* d) {
    d->proj = PROJ_LAMBERT;
    d->clat = 40.62f;
    d->clon = -100.51f;
    d->nx = 93;
    d->ny = 65;
    d->dx = d->dy = 0.6263f;
    d->plon = -95;
    d->param[0] = 25;
    d->param[1] = 25;
    d->param[2] = 1.277f;
}

int refuse(const GRD_file* gf, int num, const char* what) {
    MESS_print(M_WARN, "GRD_read: Grid %d: %s in grid file: %s\n", num, what, GRD_cdf_name(gf));
    return -1;
}

}  // namespace

int GRD_cdf_model_getinfo(GRD_file* gf, GRD_cdf_state* st, GRD_info* info) {
    const int fd = gf->fd;
    for (const DimName& d : kDims) {
        st->*(d.size) = -1;
        st->*(d.dim) = CDF_get_dim(d.first);
        if (st->*(d.dim) < 0) st->*(d.dim) = CDF_get_dim(d.second);
        // A record dimension's length is the records the file holds.
        const int len = st->*(d.dim) >= 0 ? CDF_get_dim_size(st->*(d.dim)) : -1;
        if (len >= 0) st->*(d.size) = len;
    }
    const char* env = std::getenv("GRIDVAR");
    zor_strlcpy(st->var_nm, env != nullptr ? env : "", sizeof st->var_nm);

    int nvars = 0;
    zor_ncinquire(fd, nullptr, &nvars, nullptr, nullptr);
    const int chosen = st->var_nm[0] != '\0' ? CDF_get_var(st->var_nm) : -1;
    st->var_num = 0;
    if (chosen >= 0) {
        st->var[0] = 0;
        st->values_id[0] = chosen;
        st->var_num = 1;
    }
    for (int id = 0; id < nvars; id++) {
        char name[NC_MAX_NAME + 1] = "";
        if (zor_ncvarinq(fd, id, name, nullptr, nullptr, nullptr, nullptr) == -1) continue;
        MESS_print(M_DEBUG_B, "VAR: %d %s\n", id, name);
        if (id == chosen || st->var_num >= GRD_CDF_MAX_VARS) continue;
        const int code = code_of(id, name);
        if (code < 0) continue;
        st->var[st->var_num] = code;
        st->values_id[st->var_num] = id;
        st->var_num++;
    }
    st->cur_var = -1;
    st->max_num = 0;
    if (st->var_num == 0) {
        MESS_print(M_WARN, "GRD_getinfo: No grid variables in grid file: %s\n", GRD_cdf_name(gf));
        return -1;
    }

    st->lat1_id = CDF_get_var("lat");
    st->lon1_id = CDF_get_var("lon");
    st->source_id = CDF_get_var("grib_center");
    st->model_id = CDF_get_var("grib_model");
    st->level_id = either_var("level", "plevl");
    st->time_id = either_var("frtime", "anlhour");

    DATE_init(&info->date);
    int v[4];
    if (CDF_get_var("year") >= 0 && reference_numbers(fd, v)) {
        info->date.year = v[0];
        info->date.month = v[1];
        info->date.day = v[2];
        info->date.hour = v[3];
    } else if (CDF_get_var("reftime") >= 0) {
        const std::string text = first_text(fd, CDF_get_var("reftime"), 16);
        DATE_decode_label(text.c_str(), &info->date);
        if (info->date.year == ZOR_MISS && reference_numbers(fd, v) && v[0] != ZOR_MISS) {
            info->date.year = v[0];
            info->date.month = v[1];
            info->date.day = v[2];
            info->date.hour = v[3];
        }
    }
    info->grid_type = 0;
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label(&info->date, label);
    zor_strlcpy(info->datim, label, sizeof info->datim);
    zor_strlcpy(gf->datim, label, sizeof gf->datim);
    gf->date = info->date;

    char title[100];
    CDF_get_att_text(NC_GLOBAL, "title", title, sizeof title);
    gf->itype = kind_of(title, CDF_get_dim("rtime") >= 0);
    st->ready = true;
    return 0;
}

namespace {

// Finds the listed variable that holds grid num (st->cur_var), opening the
// variables in turn; false when none does.
bool find_variable(GRD_file* gf, GRD_cdf_state* st, int num) {
    // Grid numbers below the variable being read start the list again.
    if (num < 1 || (st->cur_var >= 0 && num < st->first[st->cur_var])) st->cur_var = -1;
    if (st->cur_var == -1) st->max_num = 0;
    while ((st->cur_var == -1 || num >= st->max_num) && st->cur_var + 1 < st->var_num)
        if (!open_variable(gf, st, st->cur_var + 1)) return false;
    return st->cur_var >= 0 && num < st->max_num;
}

// The time and level index of a grid within its variable.
struct ModelSlot {
    long t_index = 0;
    long z_index = 0;
};

// The level type of a grid that has a time but no level dimension.
int surface_ltype(int code, int model, int kind) {
    int ltype;
    if (code == 1 || code == 101)
        ltype = 12;
    else if (code == 2 || code == 102 || code == 50)
        ltype = 1;
    else if (model == 10)
        ltype = code == 23 ? 1 : 12;
    else
        ltype = 9;
    if (kind >= 10 && kind % 10 == 1) ltype = 7;
    if (kind >= 10 && kind % 10 == 2) ltype = 6;
    return ltype;
}

// The identity of grid r of the current variable (variable code, level,
// time, source, model and level type) and where it lies; kind is the file's
// model-file kind.
ModelSlot read_identity(int fd, const GRD_cdf_state* st, long r, int kind, GRD_report* grd) {
    const GRD_cdf_shape& sh = st->shape[st->cur_var];
    const int code = st->var[st->cur_var];
    ModelSlot at;
    grd->var = code;
    grd->datim[0] = '\0';
    grd->info[0] = '\0';
    grd->type = 1;
    if (sh.t_at >= 0 && sh.z_at >= 0) {
        at.t_index = st->z_size > 0 ? r / st->z_size : 0;
        at.z_index = st->z_size > 0 ? r % st->z_size : 0;
        grd->ltype = 10;
        grd->level = as_int(value_at(fd, st->level_id, at.z_index));
        grd->time = as_int(value_at(fd, st->time_id, at.t_index));
    } else if (sh.t_at >= 0) {
        at.t_index = r;
        grd->level = 0;
        grd->time = as_int(value_at(fd, st->time_id, at.t_index));
    } else if (sh.z_at >= 0) {
        at.z_index = r;
        grd->ltype = 10;
        grd->level = as_int(value_at(fd, st->level_id, at.z_index));
        grd->time = 0;
    } else {
        grd->ltype = 1;
        grd->level = 0;
        grd->time = 0;
        if (kind == 13) {
            grd->ltype = 10;
            grd->level = 500;
            grd->time = 72;
        }
    }
    grd->source = as_int(value_at(fd, st->source_id, at.t_index));
    grd->model = as_int(value_at(fd, st->model_id, at.t_index));
    if (sh.t_at >= 0 && sh.z_at < 0) grd->ltype = surface_ltype(code, grd->model, kind);
    return at;
}

// The least spacing (degrees) of a latitude/longitude grid: about a metre.
constexpr float kMinSpacing = 1e-5f;

// How a grid's values lie in the file.
struct ModelLayout {
    bool flip = true;   // the file's rows run from the south
    bool wrap = false;  // a repeated first column closes the globe
    int cols = 0;       // columns read
    bool fits = false;  // the grid lies within the file's rows and columns
};

// The grid's projection, grid type and version from its coordinates and
// model, and how its values lie.
ModelLayout read_domain(int fd, const GRD_cdf_state* st, GRD_report* grd) {
    Domain& d = grd->domain;
    DOM_init(&d);
    ModelLayout l;
    if (st->lat1_id >= 0) {
        d.proj = PROJ_LATLON;
        d.nx = static_cast<int>(st->x_size);
        d.ny = static_cast<int>(st->y_size);
        const double lat0 = value_at(fd, st->lat1_id, 0), lon0 = value_at(fd, st->lon1_id, 0);
        const double dlat = d.ny > 1 ? value_at(fd, st->lat1_id, 1) - lat0 : 0;
        const double dlon = d.nx > 1 ? value_at(fd, st->lon1_id, 1) - lon0 : 0;
        d.clat = static_cast<float>(lat0 + dlat * (d.ny - 1) / 2);
        d.clon = static_cast<float>(lon0 + dlon * (d.nx - 1) / 2);
        // Rows from the north already run the array's way.
        l.flip = dlat >= 0;
        d.dy = static_cast<float>(std::fabs(dlat));
        d.dx = static_cast<float>(dlon);
    } else if (st->x_size == 83) {
        polar_83(&d);
    }
    const int model = grd->model;
    if (model == 39 || model == 64) {
        grd->type = 50;
    } else if (model == 83 && d.proj == ZOR_MISS) {
        grd->type = 211;
        lambert_211(&d);
    } else if ((model == 69 || model == 78) && grd->time > 72) {
        grd->type = 11;
        l.wrap = true;
    } else if (model == 69 || model == 78 || model == 77 || model == 10 || model == 25 || model == 44 ||
               model == 31 || model == 40) {
        grd->type = 11;
    }
    grd->version = 1;
    if (l.wrap && st->x_size == 72) {
        // The 72 columns of the file and a repeated first one.
        d.nx = 73;
        d.clon += d.dx / 2;
    }
    l.cols = l.wrap ? d.nx - 1 : d.nx;
    l.fits = d.nx > 0 && d.ny > 0 && l.cols <= st->x_size && d.ny <= st->y_size &&
             GRD_domain_points(d) <= GRD_MAX_POINTS;
    return l;
}

// The file's reference time, made sound, into grd->date; its seconds.
long reference_time(int fd, GRD_report* grd) {
    int v[4] = {ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};
    reference_numbers(fd, v);
    struct tm tm{};
    tm.tm_year = (v[0] < 1900 ? 1980 : v[0]) - 1900;
    tm.tm_mon = (v[1] < 1 || v[1] > 12 ? 1 : v[1]) - 1;
    tm.tm_mday = v[2] < 1 || v[2] > 31 ? 1 : v[2];
    tm.tm_hour = v[3] < 0 || v[3] > 23 ? 0 : v[3];
    long secs = DATE_num_sec_tm(&tm);
    DATE_get_gmdate(&secs, &grd->date);
    return secs;
}

// The description (the variable's own long name and units for a variable
// named by GRIDVAR, code 0) and the date label.
void label_grid(int values_id, int code, long secs, GRD_report* grd) {
    char label[VAR_LABEL_LEN] = "";
    if (code == 0) {
        char long_name[VAR_LABEL_LEN], units[VAR_LABEL_LEN];
        CDF_get_att_text(values_id, "long_name", long_name, sizeof long_name);
        CDF_get_att_text(values_id, "units", units, sizeof units);
        std::string text = std::string(long_name).append(" (").append(units).append(")");
        GRD_fit_info(grd, text.c_str(), "GRD_read");
    } else {
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, label);
        zor_strlcpy(grd->info, label, sizeof grd->info);
    }
    char dlabel[DATE_LABEL_LEN] = "";
    DATE_make_label_for(grd->time, grd->model, static_cast<time_t>(secs), dlabel);
    zor_strlcpy(grd->datim, dlabel, sizeof grd->datim);
}

// Reads the values of the hyperslab from start: every row turned so that
// the northern one comes first, 1e30 and above missing, the wrapped column
// repeated.
bool read_values(int values_id, const GRD_cdf_shape& sh, const long* start, const ModelLayout& l, GRD_report* grd) {
    const Domain& d = grd->domain;
    long count[CDF_MAX_DIM] = {};
    for (int i = 0; i < sh.nd; i++) count[i] = 1;
    count[sh.y_at] = d.ny;
    count[sh.x_at] = l.cols;
    set_range(sh.nd, start, count);
    const int cols = l.cols;
    std::vector<float> slab(static_cast<size_t>(d.ny) * static_cast<size_t>(cols));
    if (CDF_get_float_array(values_id, slab.data()) != 0) return false;
    for (int j = 0; j < d.ny; j++) {
        float* row = grd->grid + static_cast<size_t>(l.flip ? d.ny - 1 - j : j) * d.nx;
        const float* in = slab.data() + static_cast<size_t>(j) * cols;
        for (int i = 0; i < cols; i++) row[i] = in[i] > 1e30f ? ZOR_MISS_F : in[i];
        if (l.wrap) row[d.nx - 1] = row[0];
    }
    return true;
}

}  // namespace

int GRD_cdf_model_read(GRD_file* gf, GRD_cdf_state* st, GRD_report* grd, int rep_type, int* grdnum) {
    const int fd = gf->fd;
    if (*grdnum != -1) gf->num = *grdnum;
    const int num = gf->num;
    if (!find_variable(gf, st, num)) return -1;
    const int cv = st->cur_var;
    const GRD_cdf_shape& sh = st->shape[cv];
    const int code = st->var[cv];
    const ModelSlot at = read_identity(fd, st, num - st->first[cv], gf->itype % 100, grd);
    const long old_n = GRD_domain_points(grd->domain);
    const ModelLayout l = read_domain(fd, st, grd);

    // The grid's place: one time, one level, from the first row and column.
    long start[CDF_MAX_DIM] = {};
    if (sh.t_at >= 0) start[sh.t_at] = at.t_index;
    if (sh.z_at >= 0) start[sh.z_at] = at.z_index;
    const int values_id = st->values_id[cv];
    // A first value of 1e30 or more marks a grid without data.
    set_pos(sh.nd, start);
    if (CDF_get_double(values_id) >= 1e30) grd->source = grd->var = grd->ltype = grd->level = grd->time = 0;

    // Coordinates that give no spacing (two equal latitudes or longitudes,
    // or two closer than any grid's points lie, which no grid file can
    // write) or none at all make no grid, as in the system's own files.
    const Domain& dom = grd->domain;
    const bool too_fine = dom.proj == PROJ_LATLON && ((dom.nx > 1 && std::fabs(dom.dx) < kMinSpacing) ||
                                                       (dom.ny > 1 && std::fabs(dom.dy) < kMinSpacing));
    if (too_fine || !GRD_domain_possible(grd->domain)) {
        GRD_print_impossible(grd->domain, GRD_cdf_name(gf));
        std::free(grd->grid);
        grd->grid = nullptr;
        return -1;
    }
    const long secs = reference_time(fd, grd);
    if (code == 50) {
        const char* qp = std::getenv("GRIBQP");
        if (qp != nullptr) grd->time += std::atoi(qp);
    }
    if (rep_type == 1 || rep_type == 2) {
        if (grd->grid != nullptr && old_n != GRD_domain_points(grd->domain)) {
            std::free(grd->grid);
            grd->grid = nullptr;
        }
        return 0;
    }
    label_grid(values_id, code, secs, grd);
    if (!l.fits) {
        std::free(grd->grid);
        grd->grid = nullptr;
        return refuse(gf, num,
                      grd->domain.proj == ZOR_MISS ? "no projection for the grid" : "grid larger than the file's rows and columns");
    }
    if (GRD_fit_values(grd, old_n) == nullptr) return -1;
    if (!read_values(values_id, sh, start, l, grd)) {
        std::free(grd->grid);
        grd->grid = nullptr;
        return refuse(gf, num, "unable to read the values");
    }
    *grdnum = num;
    return 0;
}
