/*
 * Feeds one text to one of the library's readers, then asks that reader a fixed set of questions,
 * mostly ignoring the answers. Lookup tables go through lookup_file, which builds a folder around
 * the text and points the file_path resource at it; data files are written with put and opened by
 * name. Readers that draw do so between open_ws and close_ws. Callers reach the functions through
 * the kReaders table, by position or by name.
 */
#include "fuzz/readers.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "bulletins/mos_model.h"
#include "bulletins/par_print.h"
#include "contour/cont.h"
#include "contour/wx_symb.h"
#include "foundation/date.h"
#include "foundation/def_read.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/unittool.h"
#include "fuzz/common.h"
#include "fuzz/grib_make.h"
#include "fuzz/mos_decode.h"
#include "graphics/colors.h"
#include "graphics/gks_meta.h"
#include "graphics/gks_text.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "plot/map.h"
#include "station/mos_prompt.h"
#include "station/raw_read.h"
#include "station/raw_tool.h"
#include "upperair/ua_read.h"
#include "upperair/ua_tool.h"
#include "variables/var_tool.h"

namespace fz {

// Makes `text` the lookup file `name` in a folder where the other lookup files are links to the
// shared ones, so a reader that needs a second table still finds it. Returns the path of the
// written file. The folder is reused when it exists, and files already there under other names are
// kept.
std::string lookup_file(const char* name, std::string_view text) {
    const std::string folder = path("etc");
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    for (const auto& e : std::filesystem::directory_iterator(etc(), ec)) {
        const std::string to = folder + "/" + e.path().filename().string();
        // The file under test is left out here, and names that already exist are skipped, so a
        // second call does not link over what an earlier one wrote.
        if (e.path().filename() != name && !std::filesystem::exists(to, ec)) symlink(e.path().c_str(), to.c_str());
    }
    const std::string file = folder + "/" + name;
    // An earlier call for a different name may have left a link here; opening it with "wb" would
    // follow the link and overwrite the shared file, so it is removed first.
    std::filesystem::remove(file, ec);
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    RES_put("file_path", folder.c_str());
    return file;
}

namespace {

// ---- lookup files ----

void variables(std::string_view text) {
    lookup_file("variable.lup", text);
    VAR_read_varfile();
    VAR_search_var_num("temp");
    VAR_search_var_num("t");
    char buf[200];
    VAR_str(buf, 11, "K");
    VAR_abbr(buf, 11);
    VAR_setup(nullptr, "temp::cf");
}

void models(std::string_view text) {
    lookup_file("mod_name.lup", text);
    char buf[200];
    for (int code : {96, 39, 84, 0, -1, 255}) VAR_model(buf, code);
}

void sources(std::string_view text) {
    lookup_file("source.lup", text);
    char buf[200];
    for (int code : {7, 54, 0, -1}) VAR_source(buf, code);
}

void units(std::string_view text) {
    lookup_file("units.lup", text);
    UNIT_cvt(1.0f, "K", "F");
    UNIT_cvt(10.0f, "m/s", "kts");
    UNIT_cvt(1.0f, "mb", "Pa");
    char out[64];
    UNIT_scale("K", 1e-5f, "m", out);
}

// Asks for 2 x 4 x 3 = 24 combinations, all with the same first argument.
void grib2_params(std::string_view text) {
    lookup_file("grib2_var.lup", text);
    for (int d : {0, 10})
        for (int c : {0, 1, 2, 3})
            for (int p : {0, 1, 2}) GRIB_get_ver2_param(7, d, c, p);
}

void products(std::string_view text) {
    lookup_file("parse.lup", text);
    char infile[FILE_NAME_LEN] = "";
    for (const char* p : {"FOUS21 KWNO", "FEUS21", "FOUE6", "MAVUSA", "x"}) PAR_lookup(p, infile);
}

void variable_menu(std::string_view text) {
    const std::string file = lookup_file("zormos.var", text);
    VAR_open_file(file.c_str());
    VAR_read_menu();
    VAR_print_file();
    char name[200];
    VAR_search_name_file("temp", name);
    // An alias's definition takes up to its full length.
    std::vector<char> def(VAR_DEF_LEN, '\0');
    VAR_lookup("temp", def.data());
}

// The menu's file name is built from the program's name, which therefore has to be fetched before
// the text can be put in place.
void time_menu(std::string_view text) {
    char prog[FILE_NAME_LEN] = "";
    RES_get_progname(prog);
    lookup_file((std::string(prog) + ".tim").c_str(), text);
    MOS_read_time_menu();
    for (int h : {0, 12, 24, 36, 999}) MOS_time_word(h);
}

void colours(std::string_view text) {
    const std::string file = lookup_file("zor.clr", text);
    CLR_read_table(file.c_str());
    for (const char* n : {"red", "white", "black", "", "1"}) CLR_get_ind(n);
    // Starts one below the first index to try a number out of range; the cap of 300 bounds the
    // work when the table declares many colours.
    for (int i = -1; i < CLR_get_num() && i < 300; i++) {
        float r, g, b;
        CLR_get_rgb(i, &r, &g, &b);
        CLR_get_name(i);
    }
    CLR_get_num_fill();
}

void cities(std::string_view text) {
    const std::string file = lookup_file("sao.cty", text);
    int num = 0;
    const int fd = CTY_open_file(file.c_str(), &num);
    if (fd >= 0) {
        CTY_data d;
        // Ends at the first nonzero result; the cap keeps a long file from holding up the run.
        for (int k = 0; k < 100000 && CTY_read(fd, &d) == 0; k++) {
        }
        CTY_close(fd);
    }
    CTY_data d;
    // The same file is searched again by identifier, through calls that take its name rather than
    // the open descriptor.
    CTY_get(file.c_str(), "KMSP", &d);
    float lat, lon;
    CTY_get_loc(file.c_str(), "72349", &lat, &lon);
}

void regions(std::string_view text) {
    const std::string file = lookup_file("zor.reg", text);
    char domstr[80];
    DOM_search_file(file.c_str(), nullptr, domstr);
    DOM_search_file(file.c_str(), "us", domstr);
    DOM_read_menu(file.c_str());
    Domain d;
    DOM_init(&d);
    DOM_decode((file + ":us").c_str(), &d);
    // Sends the same file through the second route, where the region comes from a resource and not
    // from an argument.
    RES_put("region", ("fi:" + file).c_str());
    DOM_get_region(&d, 4);
}

void symbols(std::string_view text) {
    lookup_file("wx.smb", text);
    // The workspace is opened only once the symbol file has loaded, so this early return leaves
    // nothing to close.
    if (WX_symb_file("wx.smb") != 0 || !open_ws("p")) return;
    float x = 5;
    for (const char* t : {"TRW+", "ZR-", "S", "R+", "F", "H", "B", "N", "Z", "", "XYZ"}) {
        WX_symb(x, 40, t, 3);
        // Spaces the symbols out: 11 texts starting at x = 5 end at x = 85.
        x += 8;
    }
    for (char c : {'C', 'F', 'S', 'B', 'O', 'X'}) WX_cloud(50, 20, 2, c);
    close_ws();
}

void contour_levels(std::string_view text) {
    lookup_file("levels.lev", text);
    CONT_set_fill_colors("levels.lev", 1);
    float values[300];
    const int n = CONT_get_values(values);
    // The outer two values lie far beyond ordinary levels, so the search is also tried below and
    // above its range.
    for (float v : {-1e30f, -5.0f, 0.0f, 270.0f, 285.5f, 1e30f}) {
        Gattribs a;
        CONT_get_fill_attrib(v, &a);
    }
    // `values` holds 300 entries, and the index loop keeps to the same limit whatever count was
    // returned.
    for (int i = 0; i < n && i < 300; i++) {
        Gattribs a;
        CONT_get_fill_attrib_ind(i, &a);
    }
}

void variable_text(std::string_view text) {
    // This text is handed over directly, not through a file, and at most its first 199 characters
    // are used.
    std::string t(text.substr(0, 199));
    t.resize(std::strlen(t.c_str()));
    VAR_set_def_type(VT_VALUE);
    VAR_setup(nullptr, t.c_str());
    for (int i = 0; i < VAR_get_num(); i++) VAR_print(M_DEBUG_A, VAR_get_var(i));
}

// ---- set-up files ----

void defaults(std::string_view text) {
    const std::string file = put("zor.cfg", text);
    if (DEF_open(file.c_str()) != 0) return;
    char resrc[50], value[200];
    for (int k = 0; k < 1000000 && DEF_get(resrc, value) == 0; k++) {
    }
    DEF_close();
}

void conventions(std::string_view text) {
    lookup_file("name_conv", text);
    Date date;
    DATE_init(&date);
    // A fixed time, not the clock's, so the same text expands the same way on each run.
    date.year = 2024, date.month = 5, date.day = 15, date.hour = 12, date.min = 0, date.sec = 0;
    char out[FILE_NAME_LEN];
    for (const char* type : {"mos_dat", "upa_snd", "nosuch"}) FILE_expand(type, &date, out);
}

// ---- data files ----

void bulletins(std::string_view text) {
    const std::string file = put("bulletin.txt", text);
    // model wraps its arground, so these three numbers are valid for a table of any nonzero
    // length.
    for (unsigned k : {9u, 1u, 8u}) decode(model(k), file.c_str());
}

// Here the text is the index, not the data: it is paired with a generated GRIB product, so the
// reads follow whatever the index claims about that product.
void grib_index(std::string_view text) {
    const std::string file = put("file.grb", grib_product(1));
    const std::string index = put("file.grb.hdr", text);
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file.c_str(), 0, &type);
    if (fd < 0) return;
    GRD_hdr_open(fd, index.c_str());
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    for (int k = 0; k < 100000; k++) {
        int num = k;
        // A grid the reader refused is stepped over and the next one tried; any other failure ends
        // the loop.
        if (GRD_read(fd, &grid, 1, &num) != 0 && !GRD_read_refused(fd, k)) break;
    }
    // The one report is reused for all reads, so its values are released once, after the last.
    std::free(grid.grid);
    GRD_close(fd);
}

// Reads the same file under three type codes, since each may take a different path through the
// opener; a type that is turned down does not stop the others.
void grid_text(std::string_view text) {
    const std::string file = put("file.zor", text);
    for (int t : {GRD_TYPE_SNIFF, GRD_TYPE_OLD, GRD_TYPE_ZOR4}) {
        // GRD_open takes the type by pointer, so it gets a copy.
        int type = t;
        const int fd = GRD_open(file.c_str(), 0, &type);
        if (fd < 0) continue;
        GRD_info info{};
        GRD_getinfo(fd, &info);
        GRD_report grid{};
        GRD_init(&grid);
        DOM_init(&grid.domain);
        for (int k = 0; k < 100000; k++) {
            int num = k;
            if (GRD_read(fd, &grid, 0, &num) != 0 && !GRD_read_refused(fd, k)) break;
        }
        std::free(grid.grid);
        GRD_close(fd);
    }
}

void upper_air(std::string_view text) {
    const std::string file = put("sounding.upa", text);
    // Success is 1 here, unlike the readers above that return 0 or a descriptor.
    if (UPA_open_file(file.c_str()) != 1) return;
    auto r = std::make_unique<UPA_report>();
    for (int k = 0; k < 100000; k++) {
        UPA_initialize(r.get());
        // Set after UPA_initialize on each pass, so that the initialisation cannot replace it and
        // no type carries over from the previous station.
        r->type = 0;
        if (UPA_read_station(r.get()) != 0) break;
    }
    UPA_close_file();
}

void raw_station(std::string_view text) {
    put("file.raw", text);
    RES_put("raw_path", dir().c_str());
    char spec[] = "file.raw";
    char* field = nullptr;
    char* fmt = nullptr;
    const int fd = RAW_file_open(spec, &field, &fmt, 0);
    if (fd < 0) return;
    RAW_report r{};
    int n = 0;
    const bool every = field == RAW_field_code(1);
    for (int k = 0, res; k < 10000000 && (res = RAW_read(fd, &r, field, &n)) != -1; k++)
        if (!(every && res == 1)) n++;
    RAW_close(fd);
}

void map_lines(std::string_view text) {
    const std::string file = put("lines.map", text);
    Domain d;
    DOM_init(&d);
    // The order matters: a domain that fails to decode returns before the workspace is opened, so
    // each open is matched by the close at the end.
    if (DOM_decode("40,-100,25,17,1", &d) != 1 || !open_ws("p")) return;
    MAP_setup(&d);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f != nullptr) {
        MAP_map(f);
        std::fclose(f);
    }
    close_ws();
}

void map_list(std::string_view text) {
    lookup_file("maps.lst", text);
    Domain d;
    DOM_init(&d);
    if (DOM_decode("40,-100,25,17,1", &d) != 1 || !open_ws("p")) return;
    MAP_setup(&d);
    // Drawing is tried only when the list was accepted; the workspace is closed either way.
    if (MAP_file("fi:maps.lst") == 0) MAP_draw(7);
    close_ws();
}

void font(std::string_view text) {
    lookup_file("f.fnt", text);
    if (!open_ws("p")) return;
    read_font("f.fnt");
    close_ws();
}

void font_list(std::string_view text) {
    lookup_file("zor.fnl", text);
    if (!open_ws("p")) return;
    gsetup_fonts();
    close_ws();
}

void metafile(std::string_view text) {
    const std::string file = put("picture.meta", text);
    if (!open_ws("p")) return;
    gread_metafile(file.c_str());
    close_ws();
}

// Pairs each name with its function. A name is a key for text_reader and need not be the file
// written: "levels" writes levels.lev. Names must stay unique, because the first match wins.
const TextReader kReaders[] = {
    {"variable.lup", variables}, {"mod_name.lup", models},   {"source.lup", sources},
    {"units.lup", units},        {"grib2_var.lup", grib2_params}, {"parse.lup", products},
    {"zormos.var", variable_menu}, {"zormos.tim", time_menu}, {"zor.clr", colours},
    {"sao.cty", cities},         {"zor.reg", regions},       {"wx.smb", symbols},
    {"levels", contour_levels},  {"variable", variable_text}, {"defaults", defaults},
    {"name_conv", conventions},  {"bulletin", bulletins},    {"grib_index", grib_index},
    {"grid_text", grid_text},    {"upper_air", upper_air},   {"raw", raw_station},
    {"map_lines", map_lines},    {"map_list", map_list},     {"font", font},
    {"font_list", font_list},    {"metafile", metafile},
};

}  // namespace

// The table has static storage, so the pointer stays valid and the caller must not free it.
const TextReader* text_readers(int* count) {
    *count = static_cast<int>(std::size(kReaders));
    return kReaders;
}

// The match is exact and case-sensitive; an unknown name gives null, which the caller has to
// check.
const TextReader* text_reader(const char* name) {
    for (const TextReader& r : kReaders)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

}  // namespace fz
