// netCDF grid files (type 11): opening and closing the dataset, and the
// system's own layout, one grid per record of the unlimited dimension
// "grid", written and read back. Files without that dimension are model
// files of other producers (grd_cdf_model.cpp).
//
// The layout is checked when its header is read, so that a record read
// never asks the library for something the file cannot give; problems are
// reported once, naming the file, while the library itself stays quiet.
#include "foundation/cdf_load.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "foundation.h"
#include "foundation/cdf.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/zstring.h"
#include "grid/grd_cdf_internal.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"

namespace {

// Length of the text variables "datim" and "info" (the terminator included).
constexpr int kStringLen = 50;
// Projection parameters stored per record: the domain's param entries.
constexpr int kParamLen = 5;
static_assert(kParamLen == sizeof(Domain::param) / sizeof(float));
// Lengths of the units and of the whole description: the grid record's
// fields, their terminators included.
constexpr int kUnitsLen = GRD_UNITS_LEN;
constexpr int kDescLen = GRD_INFO_LEN;

// A variable's dimensions: the values (grid, x, y), one value per record
// (grid), or per record along a second dimension of its own.
enum Shape { VALUES, RECORD, TEXT, PARAMS, UNITS_TEXT, DESC_TEXT };
enum Group { ALWAYS, COORDS, PROJECTION };

// The second dimension of each per-record shape, its length when written,
// and where its length read from a file is kept: files written before the
// projection parameters, the units or the whole description were kept lack
// their dimensions (length 0 then); "string_len" is always there.
struct SecondDim {
    Shape shape;
    const char* name;
    int len;
    long GRD_cdf_state::*read_len;
};
const SecondDim kSecondDims[] = {
    {TEXT, "string_len", kStringLen, &GRD_cdf_state::str_len},
    {PARAMS, "param_len", kParamLen, &GRD_cdf_state::param_len},
    {UNITS_TEXT, "units_len", kUnitsLen, &GRD_cdf_state::units_len},
    {DESC_TEXT, "desc_len", kDescLen, &GRD_cdf_state::desc_len},
};

const SecondDim* second_dim(Shape shape) {
    for (const SecondDim& d : kSecondDims)
        if (d.shape == shape) return &d;
    return nullptr;
}

// One variable of the layout, in the order of definition.
struct VarDef {
    const char* name;
    nc_type type;
    Shape shape;
    Group group;
    const char* att_name;
    const char* long_name;
    const char* units;   // NULL: no units attribute
    bool fill;           // a float _FillValue of -9999
    int GRD_cdf_state::*id;   // NULL: values_id entry 0
};

const VarDef kVars[] = {
    {"values", NC_FLOAT, VALUES, ALWAYS, "VALUES", "Grid values", nullptr, true, nullptr},
    {"x_coord", NC_FLOAT, VALUES, COORDS, "X_COORD", "X coordinate gridpoint locations", "DEG", true,
     &GRD_cdf_state::x_coord_id},
    {"y_coord", NC_FLOAT, VALUES, COORDS, "Y_COORD", "Y coordinate gridpoint locations", "DEG", true,
     &GRD_cdf_state::y_coord_id},
    {"proj", NC_SHORT, RECORD, PROJECTION, "PROJ", "Projection", nullptr, false, &GRD_cdf_state::proj_id},
    {"lat1", NC_FLOAT, RECORD, PROJECTION, "CLAT", "Grid central latitude", "DEG", false, &GRD_cdf_state::lat1_id},
    {"lat2", NC_FLOAT, RECORD, PROJECTION, "LAT2", "Grid secondary latitude", "DEG", false, &GRD_cdf_state::lat2_id},
    {"lon1", NC_FLOAT, RECORD, PROJECTION, "CLON", "Grid central longitude", "DEG", false, &GRD_cdf_state::lon1_id},
    {"lon2", NC_FLOAT, RECORD, PROJECTION, "LON2", "Grid secondary longitude", "DEG", false, &GRD_cdf_state::lon2_id},
    {"dx", NC_FLOAT, RECORD, PROJECTION, "DX", "Grid spacing in X direction", "100 KM", false, &GRD_cdf_state::dx_id},
    {"dy", NC_FLOAT, RECORD, PROJECTION, "DY", "Grid spacing in Y direction", "100 KM", false, &GRD_cdf_state::dy_id},
    {"datim", NC_CHAR, TEXT, ALWAYS, "DATETIME", "Grid date/time information", nullptr, false, &GRD_cdf_state::datim_id},
    {"info", NC_CHAR, TEXT, ALWAYS, "INFO", "Grid variable information", nullptr, false, &GRD_cdf_state::info_id},
    // The identity is stored as int: time codes, edition-2 variable codes
    // and packed layer levels do not fit a short.
    {"source", NC_INT, RECORD, ALWAYS, "SOURCE", "Grid creation source", nullptr, false, &GRD_cdf_state::source_id},
    {"version", NC_INT, RECORD, ALWAYS, "VERSION", "Grid encoding version", nullptr, false, &GRD_cdf_state::version_id},
    {"model", NC_INT, RECORD, ALWAYS, "MODEL", "Model name", nullptr, false, &GRD_cdf_state::model_id},
    {"type", NC_INT, RECORD, ALWAYS, "TYPE", "Model grid type", nullptr, false, &GRD_cdf_state::type_id},
    {"ltype", NC_INT, RECORD, ALWAYS, "LTYPE", "Vertical level type", nullptr, false, &GRD_cdf_state::ltype_id},
    {"level", NC_INT, RECORD, ALWAYS, "LEVEL", "Vertical level value", nullptr, false, &GRD_cdf_state::level_id},
    {"time", NC_INT, RECORD, ALWAYS, "TIME", "Forecast time", "HOUR", false, &GRD_cdf_state::time_id},
    {"var", NC_INT, RECORD, ALWAYS, "VAR", "Grid variable type", nullptr, false, &GRD_cdf_state::var_id},
    // The rest of the grid's place on the earth (true latitudes, map
    // factor, satellite height; the earth's figure). Older readers find
    // their variables by name and pass these by. They come before the
    // sizes, which stay last in a record: a record cut off at the end of
    // the file loses its sizes and is refused.
    {"param", NC_FLOAT, PARAMS, PROJECTION, "PARAM", "Projection parameters", nullptr, true,
     &GRD_cdf_state::param_id},
    {"ellipse", NC_INT, RECORD, PROJECTION, "ELLIPSE", "Earth figure (0 sphere, 1 ellipsoid)", nullptr, false,
     &GRD_cdf_state::ellipse_id},
    // The units of the values and the whole description; "info" keeps the
    // description as far as it fits for readers that know only it. Files
    // written before these were kept read without units and with "info".
    {"units", NC_CHAR, UNITS_TEXT, ALWAYS, "UNITS", "Units of the grid values", nullptr, false,
     &GRD_cdf_state::units_id},
    {"description", NC_CHAR, DESC_TEXT, ALWAYS, "DESCRIPTION", "Grid description", nullptr, false,
     &GRD_cdf_state::desc_id},
    {"nx", NC_INT, RECORD, ALWAYS, "NX", "Gridpoints in X direction", nullptr, false, &GRD_cdf_state::nx_id},
    {"ny", NC_INT, RECORD, ALWAYS, "NY", "Gridpoints in Y direction", nullptr, false, &GRD_cdf_state::ny_id},
};

// The identity fields stored per record, with their variables.
struct IntField {
    int GRD_cdf_state::*id;
    int GRD_report::*field;
};
const IntField kIntFields[] = {
    {&GRD_cdf_state::source_id, &GRD_report::source}, {&GRD_cdf_state::version_id, &GRD_report::version},
    {&GRD_cdf_state::model_id, &GRD_report::model},   {&GRD_cdf_state::type_id, &GRD_report::type},
    {&GRD_cdf_state::ltype_id, &GRD_report::ltype},   {&GRD_cdf_state::level_id, &GRD_report::level},
    {&GRD_cdf_state::time_id, &GRD_report::time},     {&GRD_cdf_state::var_id, &GRD_report::var},
};

struct FloatField {
    int GRD_cdf_state::*id;
    float Domain::*field;
};
const FloatField kProjFields[] = {
    {&GRD_cdf_state::lat1_id, &Domain::clat}, {&GRD_cdf_state::lat2_id, &Domain::plat}, {&GRD_cdf_state::lon1_id, &Domain::clon},
    {&GRD_cdf_state::lon2_id, &Domain::plon}, {&GRD_cdf_state::dx_id, &Domain::dx},     {&GRD_cdf_state::dy_id, &Domain::dy},
};

bool in_group(const VarDef& v, int grid_type) {
    return v.group == ALWAYS || (v.group == COORDS) == (grid_type == 1);
}

int& id_of(GRD_cdf_state* st, const VarDef& v) { return v.id != nullptr ? st->*(v.id) : st->values_id[0]; }

GRD_cdf_state* state_of(GRD_file* gf) { return static_cast<GRD_cdf_state*>(gf->priv); }

// ---- open and close ----

int cdf_open(GRD_file* gf, const char* filename, int access) {
    auto* st = new GRD_cdf_state();
    st->access = access;
    // Looked at silently: a file that is not netCDF is the caller's to report.
    CDF_print_errors(0);
    int id = CDF_open(filename, access);
    CDF_print_errors(1);
    if (id < 0) {
        delete st;
        return -1;
    }
    gf->fd = id;
    gf->priv = st;
    return 0;
}

int cdf_close(GRD_file* gf) {
    int rc = 0;
    if (gf->fd >= 0) {
        GRD_cdf_quiet quiet;
        CDF_set_fd(gf->fd);
        rc = CDF_close() == -1 ? -1 : 0;
        CDF_set_fd(-1);
    }
    gf->fd = -1;
    delete state_of(gf);
    gf->priv = nullptr;
    return rc;
}

int cdf_rewind(GRD_file* gf) {
    if (GRD_cdf_state* st = state_of(gf)) st->cur_var = -1;
    gf->num = 0;
    return 0;
}

// ---- own layout: header in ----

// Whether variable id has exactly the given dimensions (and a text type
// for text variables, a numeric one otherwise).
bool has_shape(int fd, int id, const int* dims, int nd, bool text) {
    nc_type t;
    int n = 0;
    int got[NC_MAX_VAR_DIMS];
    if (zor_ncvarinq(fd, id, nullptr, &t, &n, got, nullptr) == -1 || n != nd) return false;
    if ((t == NC_CHAR) != text) return false;
    for (int i = 0; i < nd; i++)
        if (got[i] != dims[i]) return false;
    return true;
}

int refuse_header(const GRD_file* gf, const char* what) {
    MESS_print(M_WARN, "GRD_getinfo: %s in grid file: %s\n", what, GRD_cdf_name(gf));
    return -1;
}

int own_getinfo(GRD_file* gf, GRD_cdf_state* st, GRD_info* info, int grid_dim) {
    const int fd = gf->fd;
    // The records the file holds (a damaged count is cut to its bytes).
    st->max_num = std::max(CDF_get_dim_size(grid_dim), 0);
    gf->itype = 0;

    const long gt = CDF_get_att_long(NC_GLOBAL, "grid_type");
    if (gt == ZOR_MISS) return refuse_header(gf, "No grid_type attribute");
    const int x_dim = CDF_get_dim("x"), y_dim = CDF_get_dim("y"), s_dim = CDF_get_dim("string_len");
    if (x_dim < 0 || y_dim < 0 || s_dim < 0) return refuse_header(gf, "Dimension x, y or string_len missing");
    zor_ncdiminq(fd, x_dim, nullptr, &st->x_len);
    zor_ncdiminq(fd, y_dim, nullptr, &st->y_len);
    for (const SecondDim& d : kSecondDims) {
        st->*d.read_len = 0;
        const int dim = CDF_get_dim(d.name);
        if (dim >= 0) zor_ncdiminq(fd, dim, nullptr, &(st->*d.read_len));
    }
    if (st->x_len < 1 || st->y_len < 1 || st->str_len < 1)
        return refuse_header(gf, "Dimension x, y or string_len empty");

    gf->grid = gt == 1 ? 1 : 0;
    for (const VarDef& v : kVars) {
        int& id = id_of(st, v);
        id = in_group(v, gf->grid) ? CDF_get_var(v.name) : -1;
        if (id < 0) continue;
        const SecondDim* second = second_dim(v.shape);
        const int dim2 = second != nullptr ? CDF_get_dim(second->name) : -1;
        const int values_dims[] = {grid_dim, x_dim, y_dim};
        const int record_dims[] = {grid_dim, dim2};
        const bool ok = v.shape == VALUES   ? has_shape(fd, id, values_dims, 3, false)
                        : v.shape == RECORD ? has_shape(fd, id, record_dims, 1, false)
                                            : dim2 >= 0 && has_shape(fd, id, record_dims, 2, v.type == NC_CHAR);
        if (!ok) {
            const std::string what = std::string("Variable ") + v.name + " is not laid out as " +
                                     (v.shape == VALUES   ? "(grid, x, y)"
                                      : v.shape == RECORD ? "(grid)"
                                                          : std::string("(grid, ") + second->name + ")");
            return refuse_header(gf, what.c_str());
        }
    }
    if (st->values_id[0] < 0) return refuse_header(gf, "No variable values");

    DATE_init(&info->date);
    info->grid_type = static_cast<int>(gt);
    info->date.year = static_cast<int>(CDF_get_att_long(NC_GLOBAL, "year"));
    info->date.month = static_cast<int>(CDF_get_att_long(NC_GLOBAL, "month"));
    info->date.day = static_cast<int>(CDF_get_att_long(NC_GLOBAL, "day"));
    info->date.hour = static_cast<int>(CDF_get_att_long(NC_GLOBAL, "hour"));
    char label[DATE_LABEL_LEN] = "";
    DATE_make_label(&info->date, label);
    zor_strlcpy(info->datim, label, sizeof info->datim);
    zor_strlcpy(gf->datim, label, sizeof gf->datim);
    gf->date = info->date;
    st->ready = true;
    return 0;
}

int cdf_getinfo(GRD_file* gf, GRD_info* info) {
    GRD_cdf_state* st = state_of(gf);
    if (st == nullptr || st->access != 0) return -1;
    GRD_cdf_quiet quiet;
    CDF_set_fd(gf->fd);
    st->ready = false;
    gf->num = 0;
    st->cur_var = -1;
    st->max_num = 0;
    const int grid_dim = CDF_get_dim("grid");
    if (grid_dim < 0) return GRD_cdf_model_getinfo(gf, st, info);
    return own_getinfo(gf, st, info, grid_dim);
}

// ---- own layout: record in ----

// A text variable of record num, dim_len characters wide in the file,
// into out (size bytes); empty without the variable.
void get_text(int id, long dim_len, int num, char* out, size_t size) {
    char buf[kDescLen + 1] = "";
    if (id >= 0 && dim_len > 0) {
        CDF_set_pos(1, num);
        const long most = static_cast<long>(size) - 1 < kDescLen ? static_cast<long>(size) - 1 : kDescLen;
        CDF_get_str(id, static_cast<int>(dim_len < most ? dim_len : most), buf);
    }
    zor_strlcpy(out, buf, static_cast<int>(size));
}

// Blanks around a text (units written padded, "  K  ") are no part of it:
// the unit is the word they surround.
void trim_blanks(char* text) {
    const size_t n = std::strlen(text);
    size_t b = 0, e = n;
    while (b < e && (text[b] == ' ' || text[b] == '\t')) b++;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) e--;
    std::memmove(text, text + b, e - b);
    text[e - b] = '\0';
}

// The projection parameters and earth figure of record num; a file
// without them (written before they were kept) gives the defaults that its
// writer meant: no parameters, a sphere. false when the file holds them
// but they cannot be read.
bool read_params(const GRD_cdf_state* st, int num, Domain* d) {
    for (float& p : d->param) p = ZOR_MISS_F;
    d->ellipse = 0;
    if (st->param_id >= 0 && st->param_len > 0) {
        float got[kParamLen];
        const int n = st->param_len < kParamLen ? static_cast<int>(st->param_len) : kParamLen;
        CDF_set_range(2, num, 1, 0, n);
        if (CDF_get_float_array(st->param_id, got) != 0) return false;
        for (int k = 0; k < n; k++) d->param[k] = got[k];
    }
    if (st->ellipse_id >= 0) {
        CDF_set_pos(1, num);
        const long e = CDF_get_long(st->ellipse_id);
        if (e == ZOR_MISS) return false;
        d->ellipse = static_cast<int>(e);
    }
    return true;
}

int own_read(GRD_file* gf, GRD_cdf_state* st, GRD_report* grd, int rep_type, int* grdnum) {
    const int num = gf->num;
    if (num < 0 || num >= st->max_num) return -1;
    get_text(st->datim_id, st->str_len, num, grd->datim, sizeof grd->datim);
    get_text(st->desc_id, st->desc_len, num, grd->info, sizeof grd->info);
    if (grd->info[0] == '\0') get_text(st->info_id, st->str_len, num, grd->info, sizeof grd->info);
    get_text(st->units_id, st->units_len, num, grd->units, sizeof grd->units);
    trim_blanks(grd->units);
    CDF_set_pos(1, num);
    Domain& d = grd->domain;
    if (gf->grid != 1) {
        if (st->proj_id >= 0) d.proj = static_cast<int>(CDF_get_long(st->proj_id));
        for (const FloatField& f : kProjFields) d.*(f.field) = CDF_get_float(st->*(f.id));
        if (!read_params(st, num, &d)) {
            MESS_print(M_WARN, "GRD_read: Unable to read the projection of grid %d from file: %s\n", num,
                       GRD_cdf_name(gf));
            std::free(grd->grid);
            grd->grid = nullptr;
            return -1;
        }
        CDF_set_pos(1, num);
    }
    for (const IntField& f : kIntFields) grd->*(f.field) = static_cast<int>(CDF_get_long(st->*(f.id)));
    if (gf->grid != 1 && st->proj_id < 0) d.proj = grd->model < 10 ? PROJ_POLAR : PROJ_LATLON;
    const long old_n = GRD_domain_points(d);
    d.nx = static_cast<int>(CDF_get_long(st->nx_id));
    d.ny = static_cast<int>(CDF_get_long(st->ny_id));
    if (d.nx < 1 || d.ny < 1 || d.nx > st->x_len || d.ny > st->y_len) {
        MESS_print(M_WARN, "GRD_read: Grid %d of %d x %d points does not fit the %ld x %ld of grid file: %s\n", num,
                   d.nx, d.ny, st->x_len, st->y_len, GRD_cdf_name(gf));
        std::free(grd->grid);
        grd->grid = nullptr;
        return -1;
    }
    if (gf->grid != 1 && !GRD_domain_possible(d)) {
        GRD_print_impossible(d, GRD_cdf_name(gf));
        std::free(grd->grid);
        grd->grid = nullptr;
        return -1;
    }
    if (rep_type == 1 || rep_type == 2) {
        // An array kept for a later full read must fit the new size.
        if (grd->grid != nullptr && old_n != GRD_domain_points(d)) {
            std::free(grd->grid);
            grd->grid = nullptr;
        }
        return 0;
    }
    if (GRD_fit_values(grd, old_n) == nullptr) return -1;
    CDF_set_range(3, num, 1, 0, d.nx, 0, d.ny);
    if (CDF_get_float_array(st->values_id[0], grd->grid) != 0) {
        MESS_print(M_WARN, "GRD_read: Unable to read the values of grid %d from file: %s\n", num, GRD_cdf_name(gf));
        std::free(grd->grid);
        grd->grid = nullptr;
        return -1;
    }
    *grdnum = num;
    return 0;
}

int cdf_read(GRD_file* gf, GRD_report* grd, int rep_type, int* grdnum) {
    GRD_cdf_state* st = state_of(gf);
    const int k = *grdnum;
    if (st == nullptr || !st->ready || k < -1) return -1;
    GRD_cdf_quiet quiet;
    CDF_set_fd(gf->fd);
    if (gf->itype != 0) return GRD_cdf_model_read(gf, st, grd, rep_type, grdnum);
    if (k != -1) gf->num = k;
    return own_read(gf, st, grd, rep_type, grdnum);
}

// ---- own layout: header and records out ----

bool put_text_att(int fd, int id, const char* name, const char* text) {
    return zor_ncattput(fd, id, name, NC_CHAR, static_cast<int>(std::strlen(text)), text) != -1;
}

bool put_short_att(int fd, const char* name, int value) {
    const short s = static_cast<short>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    return zor_ncattput(fd, NC_GLOBAL, name, NC_SHORT, 1, &s) != -1;
}

int cdf_putinfo(GRD_file* gf, GRD_info* info) {
    GRD_cdf_state* st = state_of(gf);
    if (st == nullptr || st->access != 1 || st->ready) return -1;
    if (info->max_x < 1 || info->max_y < 1 ||
        static_cast<long long>(info->max_x) * info->max_y > GRD_MAX_POINTS) {
        MESS_print(M_WARN, "GRD_putinfo: Invalid grid size %d x %d for grid file: %s\n", info->max_x, info->max_y,
                   GRD_cdf_name(gf));
        return -1;
    }
    GRD_cdf_quiet quiet;
    const int fd = gf->fd;
    CDF_set_fd(fd);
    gf->grid = info->grid_type == 1 ? 1 : 0;
    const int grid_dim = CDF_def_dim("grid", 0);
    const int x_dim = CDF_def_dim("x", info->max_x);
    const int y_dim = CDF_def_dim("y", info->max_y);
    bool ok = grid_dim >= 0 && x_dim >= 0 && y_dim >= 0;
    // The second dimensions, each defined once before the first variable
    // that has it (the projection parameters' only where a projection is
    // stored per record).
    int dims[sizeof kSecondDims / sizeof kSecondDims[0]];
    for (size_t k = 0; k < sizeof kSecondDims / sizeof kSecondDims[0]; k++) {
        dims[k] = -1;
        const SecondDim& d = kSecondDims[k];
        if (d.shape == PARAMS && gf->grid == 1) continue;
        dims[k] = CDF_def_dim(d.name, d.len);
        ok = ok && dims[k] >= 0;
    }
    auto dim_of = [&](Shape shape) {
        for (size_t k = 0; k < sizeof kSecondDims / sizeof kSecondDims[0]; k++)
            if (kSecondDims[k].shape == shape) return dims[k];
        return -1;
    };
    for (const VarDef& v : kVars) {
        if (!ok) break;
        int& id = id_of(st, v);
        id = -1;
        if (!in_group(v, gf->grid)) continue;
        id = v.shape == VALUES   ? CDF_def_var(v.name, v.type, 3, grid_dim, x_dim, y_dim)
             : v.shape == RECORD ? CDF_def_var(v.name, v.type, 1, grid_dim)
                                 : CDF_def_var(v.name, v.type, 2, grid_dim, dim_of(v.shape));
        ok = id >= 0;
    }
    for (const VarDef& v : kVars) {
        if (!ok) break;
        const int id = id_of(st, v);
        if (id < 0) continue;
        ok = put_text_att(fd, id, "name", v.att_name) && put_text_att(fd, id, "long_name", v.long_name) &&
             (v.units == nullptr || put_text_att(fd, id, "units", v.units)) && (!v.fill || CDF_put_fill_att(id) != -1);
    }
    ok = ok && put_text_att(fd, NC_GLOBAL, "source", "ZOR") && put_text_att(fd, NC_GLOBAL, "version", "1.0") &&
         put_short_att(fd, "grid_type", info->grid_type) && put_short_att(fd, "year", info->date.year) &&
         put_short_att(fd, "month", info->date.month) && put_short_att(fd, "day", info->date.day) &&
         put_short_att(fd, "hour", info->date.hour);
    ok = ok && CDF_end_def() != -1;
    if (!ok) {
        MESS_print(M_WARN, "GRD_putinfo: Unable to lay out grid file: %s\n", GRD_cdf_name(gf));
        return -1;
    }
    st->x_len = info->max_x;
    st->y_len = info->max_y;
    st->str_len = kStringLen;
    st->units_len = kUnitsLen;
    st->desc_len = kDescLen;
    st->ready = true;
    return 0;
}

// The layout fixes the width of each text: one longer than its dimension
// holds with its terminator is refused rather than cut inside a word or a
// unit (the record's own fields always fit). true when every one fits.
bool texts_fit(const GRD_file* gf, const GRD_report* grd, int n) {
    const struct {
        const char* what;
        const char* text;
        size_t size;
        int room;
    } texts[] = {{"date label", grd->datim, sizeof grd->datim, kStringLen},
                 {"description", grd->info, sizeof grd->info, kDescLen},
                 {"units", grd->units, sizeof grd->units, kUnitsLen}};
    for (const auto& [what, text, size, room] : texts) {
        const size_t len = strnlen(text, size);
        if (len < static_cast<size_t>(room)) continue;
        MESS_print(M_WARN,
                   "GRD_write: The %s of grid %d has %d characters, more than the %d a netCDF grid file holds; the "
                   "grid is not written to file: %s: %.*s\n",
                   what, n, static_cast<int>(len), room - 1, GRD_cdf_name(gf), static_cast<int>(len), text);
        return false;
    }
    return true;
}

// The description as far as its whole words fit the "info" text, for
// readers of files that know only it; the "description" text keeps it
// whole.
std::string short_info(const char* info) {
    std::string text = info;
    const size_t room = kStringLen - 1;
    if (text.size() <= room) return text;
    size_t cut = text.rfind(' ', room);
    if (cut == std::string::npos || cut == 0) cut = room;
    text.resize(cut);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int cdf_write(GRD_file* gf, GRD_report* grd, int, int* grd_num) {
    GRD_cdf_state* st = state_of(gf);
    if (st == nullptr || st->access != 1) return -1;
    if (!st->ready) {
        MESS_print(M_WARN, "GRD_write: Grid file is not laid out: %s\n", GRD_cdf_name(gf));
        return -1;
    }
    const int n = *grd_num;
    const Domain& d = grd->domain;
    if (n < 0) {
        MESS_print(M_WARN, "GRD_write: Invalid record number %d for grid file: %s\n", n, GRD_cdf_name(gf));
        return -1;
    }
    if (d.nx != st->x_len || d.ny != st->y_len) {
        MESS_print(M_WARN, "GRD_write: Grid of %d x %d points does not match the %ld x %ld of grid file: %s\n", d.nx,
                   d.ny, st->x_len, st->y_len, GRD_cdf_name(gf));
        return -1;
    }
    if (!texts_fit(gf, grd, n)) return -1;
    GRD_cdf_quiet quiet;
    CDF_set_fd(gf->fd);
    CDF_set_range(3, n, 1, 0, d.nx, 0, d.ny);
    bool ok = CDF_put_float_array(st->values_id[0], grd->grid) != -1;
    CDF_set_pos(1, n);
    ok = ok && CDF_put_str(st->datim_id, grd->datim) != -1;
    CDF_set_pos(1, n);
    ok = ok && CDF_put_str(st->info_id, short_info(grd->info).c_str()) != -1;
    CDF_set_pos(1, n);
    ok = ok && CDF_put_str(st->desc_id, grd->info) != -1;
    CDF_set_pos(1, n);
    ok = ok && CDF_put_str(st->units_id, grd->units) != -1;
    CDF_set_pos(1, n);
    if (gf->grid != 1) {
        ok = ok && CDF_put_short(st->proj_id, static_cast<short>(d.proj)) != -1;
        for (const FloatField& f : kProjFields) ok = ok && CDF_put_float(st->*(f.id), d.*(f.field)) != -1;
        float params[kParamLen];
        for (int k = 0; k < kParamLen; k++) params[k] = d.param[k];
        CDF_set_range(2, n, 1, 0, kParamLen);
        ok = ok && CDF_put_float_array(st->param_id, params) != -1;
        CDF_set_pos(1, n);
        ok = ok && CDF_put_long(st->ellipse_id, d.ellipse) != -1;
        CDF_set_pos(1, n);
    }
    for (const IntField& f : kIntFields) ok = ok && CDF_put_long(st->*(f.id), grd->*(f.field)) != -1;
    ok = ok && CDF_put_long(st->nx_id, d.nx) != -1 && CDF_put_long(st->ny_id, d.ny) != -1;
    if (!ok) {
        MESS_print(M_WARN, "GRD_write: Unable to write grid %d to file: %s\n", n, GRD_cdf_name(gf));
        return -1;
    }
    return 0;
}

}  // namespace

const char* GRD_cdf_name(const GRD_file* gf) { return gf->name[0] != '\0' ? gf->name : "-"; }

namespace {

int cdf_identify(const unsigned char* b, size_t n) { return GRD_head_starts(b, n, "CDF") ? 2 : 0; }

}  // namespace

const GRD_backend GRD_backend_cdf = {GRD_TYPE_CDF, 0, 1, cdf_identify, cdf_open, cdf_getinfo, cdf_putinfo,
                                     cdf_read, cdf_write, cdf_rewind, cdf_close, nullptr, nullptr};
