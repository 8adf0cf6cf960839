// The seed maker of the fuzz targets: writes small valid inputs for every
// target into OUT/<target>/, each led by the choice byte its target takes:
// files the project's own writers make (grid files of every writable type,
// upper-air files of every type, images of every format, metafiles, GRIB
// products), the fixtures of tests/data and data/sample, the lookup files
// of etc/, the real files beside the project (../shared/realdata, or the
// folder $ZOR_REALDATA names) where they are, and the files of the
// folders named after OUT (GRIB and netCDF files made by the test
// fixtures' scripts). Nothing is copied into the project.
//
//   fuzz_seeds OUT [FOLDER...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bulletins/mos_model.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "fuzz/grib_make.h"
#include "fuzz/mos_decode.h"
#include "fuzz/readers.h"
#include "graphics/gif.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_mark.h"
#include "graphics/gks_text.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"
#include "graphics/xdump.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "upperair/ua_read.h"
#include "upperair/ua_tool.h"

// Builds the starting inputs one maker function after another, and every file goes out through
// seed(), which puts it in the target's folder under out_dir and counts it. Makers that need the
// project's own writers hold a Fresh, let the writer make a file in the private folder, close it,
// and slurp() the bytes back into seed(). Other makers cut up fixtures or spell the text out in
// tables. main has to call LLVMFuzzerInitialize and set out_dir before the first maker runs.
// Fixture folders that are not there simply yield fewer seeds.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// Modules back to their start and the private folder emptied, as for an
// input, without the guards: the seeds are written outside the folder.
struct Fresh {
    // Members are built before the constructor's body runs, so guards_on(false) comes after
    // everything Run's own constructor does. Moving the call ahead of Run would let Run have the
    // last word on the guards.
    fz::Run run;
    Fresh() { fz::guards_on(false); }
};

// Empty until main fills it from the first argument; seed() builds each path from it, so no maker
// may run earlier.
std::string out_dir;
const std::string src = ZOR_SOURCE_DIR;
int written = 0;

// The longest seed: what the targets' -max_len lets through.
constexpr size_t kMaxSeed = 64 * 1024;

// Reads at most `max` bytes and shrinks the string to what really arrived. A file that cannot be
// opened gives an empty string and no error, so a caller that wants no seed for a missing file has
// to test for it first. A small `max` may end the text in the middle of a line.
std::string slurp(const fs::path& p, size_t max = kMaxSeed) {
    std::ifstream f(p, std::ios::binary);
    std::string s(max, '\0');
    f.read(s.data(), (std::streamsize)max);
    s.resize((size_t)f.gcount());
    return s;
}

// Lists the regular files directly in `dir`, without its subfolders. `ext` includes the dot and
// must match exactly; left empty, it lets every file through.
std::vector<fs::path> files(const fs::path& dir, const std::string& ext = "") {
    std::vector<fs::path> v;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, which is what makes the optional folders optional.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) v.push_back(e.path());
    // The order of a directory walk is unspecified; sorting makes runs repeatable and gives
    // upper_air() a fixed last fixture.
    std::sort(v.begin(), v.end());
    return v;
}

// Writes one input as the choice byte `pick` followed by `body`, which is cut at kMaxSeed. With
// `lead` false the body is the whole input and `pick` is ignored. The body is written by its
// length, so it may hold zero bytes. A second seed with the same target and name replaces the
// first.
void seed(const char* target, const std::string& name, uint8_t pick, std::string_view body, bool lead = true) {
    const fs::path dir = fs::path(out_dir) / target;
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary);
    if (lead) f.put((char)pick);
    f.write(body.data(), (std::streamsize)std::min(body.size(), kMaxSeed));
    written++;
}

std::string realdata() {
    const char* env = std::getenv("ZOR_REALDATA");
    return env != nullptr ? env : src + "/../shared/realdata";
}

// ---- bulletins: each file with every model whose decoder finds a station ----

// Valid forms of the layouts that no file above shows: words between an
// id and its tag, an upper-air first line with blanks where its hour may
// stand, a 06 UTC product, CR line ends.
const std::pair<const char*, const char*> kForms[] = {
    {"form_ngm_region",
     "FOUS14 KWBC 261200\nDCA  E    NGM MOS GUIDANCE  01/26/97  1200 UTC\n"
     "HOUR     18 21 00 03 06 09 12 15 18 21 00 03 06 09 12 15 18 21 00\n"
     "MX/MN                    50          35          52          30\n"
     "TEMP   40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58\n"
     "POP06         0    10    20    30    40    50    60    70    80\n"
     "QPF         0/    1/1   2/     /    3/4\n"
     "TSV06     10/20 11/21 12/22 13/23 14/24 15/25 16/26 17/27 18/28\n"
     "PTYPE   R  S  Z  R  S  Z  R  S  Z  R  S  Z  R  S  Z  R  S  Z  R\n\n"
     "BWI   EC   NGM MOS GUIDANCE   3/06/91   0000 UTC\n"
     "TEMP   30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48\n\n"},
    {"form_gfs_06z",
     "FOUS21 KWNO 100600\r\nKMSP   GFS MOS GUIDANCE   12/10/2026  0600 UTC\r\n"
     "X/N              60          61          62          63       64\r\n"
     "TMP  30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50\r\n"
     "DPT  10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\r\n"
     "P06         0     1     2     3     4     5     6     7     8  9 10\r\n"
     "P12               5          15          25          35       45\r\n"
     "T06      0/ 1  1/ 2  2/ 3  3/ 4  4/ 5  5/ 6  6/ 7  7/ 8  8/ 9 10/11\r\n"
     "T12     12/ 2       24/ 4       36/ 6       48/ 8       60/ 0 72/ 2\r\n\r\n"
     "DLH  EC  GFS MOS GUIDANCE 12/10/2026 0600 UTC\r\n"
     "TMP  30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50\r\n\r\n"},
    {"form_ua_blanks",
     "FOUS61 KWNO 121200\rUPPER AIR GUIDANCE\r"
     "DCA  706050 10010 982720 40010203   BOS99605040 00105 200408 20707580\r"
     "06010797969 00101 112101 50100501   06010797969 00101 112101 50100501\r"
     "12020787868 00202 122202 50100501   12020787868 00202 122202 50100501\r"
     "18030777767 00303 132303 50100501   18030777767 00303 132303 50100501\r"
     "24040767666 00404 142404 50100501   24040767666 00404 142404 50100501\r\r"
     "ABQ  706050 10010 982720 40010203   ELP\r"
     "06010797969 00101 112101 50100501   00000797969 00101 112101 50100501\r"
     "12020787868 00202 122202 50100501   06010797969 00101 112101 50100501\r\r"},
};

// Tries each text against each model and keeps the pairs that decode. The model's index k becomes
// the choice byte, so the same number that selected the model here leads the seed.
void bulletins() {
    std::vector<fs::path> paths = files(src + "/data/sample");
    for (const auto& dir : {src + "/tests/data/bulletins", realdata() + "/mos", realdata() + "/stations"})
        for (const fs::path& p : files(dir))
            if (p.extension() == ".txt" || p.extension() == ".mos" || p.extension() == ".bull") paths.push_back(p);
    // The built-in forms join the files here, so both kinds go through the same trial below.
    std::vector<std::pair<std::string, std::string>> all;  // name, text
    for (const fs::path& p : paths) all.push_back({p.stem().string(), slurp(p, 32 * 1024)});
    for (const auto& [name, text] : kForms) all.push_back({name, text});
    int count = 0;
    MOS_models(&count);
    for (const auto& [stem, text] : all) {
        bool any = false;
        for (int k = 0; k < count; k++) {
            // A new Fresh for every pair keeps one decoder's state and its b.txt from reaching the
            // next trial.
            Fresh run;
            const std::string file = fz::put("b.txt", text);
            // An empty result means this model found no station in the text, so the pair is no use
            // as a valid input.
            if (fz::decode(fz::model((unsigned)k), file.c_str()).empty()) continue;
            any = true;
            const std::string name = stem + "_" + fz::model((unsigned)k).word;
            seed("bulletin", name, (uint8_t)k, text);
            // Two more bytes stand between the choice byte and the text for this target. The zeros
            // need the count constructor: the literal "\0\0" would convert to an empty string.
            seed("mos_damage", name, (uint8_t)k, std::string(2, '\0') + text);
            seed("mos_damage", name + "_b", (uint8_t)k, std::string("\x07\x03") + text);
        }
        // A text that no model could decode is still kept once for the bulletin target, under its
        // plain stem.
        if (!any) seed("bulletin", stem, 9, text);
    }
}

// ---- GRIB: the appended product alone in every framing, and files ----

void grib(const std::vector<std::string>& extra) {
    // The body is empty, so each of these 32 files is a single byte, 0 to 31.
    for (int pick = 0; pick < 32; pick++) seed("grib", "appended_" + std::to_string(pick), (uint8_t)pick, "");
    seed("grib", "index", 8,
         "\nZORIDX\n0 HTMA50 KWBC 100000 / GRIB1 S7 M96 G255 T0 L100 H500 V11\n0 / 96 255 0 100 500 11\n");
    // Two products back to back with nothing between them, so the second begins at the byte after
    // the first ends.
    seed("grib", "two", 0, fz::grib_product(1) + fz::grib_product(2));
    std::vector<fs::path> all = files(realdata() + "/grib");
    for (const std::string& d : extra)
        for (const fs::path& p : files(d))
            if (p.extension() == ".grb" || p.extension() == ".grb2" || p.extension() == ".grib" ||
                p.extension() == ".grib2")
                all.push_back(p);
    // The files of the real data folder come in whatever their extension, while those of the extra
    // folders were filtered by it above.
    for (const fs::path& p : all) {
        // Longer files are left out altogether; slurp() alone would have kept their first 64 KB
        // and cut a message short.
        if (fs::file_size(p) > kMaxSeed) continue;
        const std::string bytes = slurp(p);
        for (uint8_t pick : {0, 1, 5, 16}) seed("grib", p.filename().string() + "_" + std::to_string(pick), pick, bytes);
    }
}

// ---- grid files: written by the project's writers, and fixtures ----

GRD_report small_grid(float base) {
    // Makes a grid of 4 by 3 points with one missing value. The caller owns g.grid and must free
    // it with std::free.
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);
    DOM_decode("40,-100,4,3,2.5", &g.domain);
    g.source = 7, g.model = 96, g.type = 255, g.version = 1, g.ltype = 100, g.level = 500, g.time = 24, g.var = 11;
    std::strcpy(g.units, "K");
    std::strcpy(g.info, "24-500 MB Temperature (K)");
    std::strcpy(g.datim, "12Z 15 JAN 24");
    DATE_init(&g.date);
    g.date.year = 2024, g.date.month = 1, g.date.day = 15, g.date.hour = 12, g.date.min = 0, g.date.sec = 0;
    // Twelve floats for the 4 x 3 points of the domain text above; a change to that text needs the
    // same change in this size and in the loop below.
    g.grid = static_cast<float*>(std::malloc(12 * sizeof(float)));
    // With base 250 the values run from 250 to 261, and point 5, which would be 255, is then
    // overwritten by the missing value.
    for (int i = 0; i < 12; i++) g.grid[i] = base + (float)i;
    g.grid[5] = ZOR_MISS_F;
    return g;
}

// Writes the same two grids in each writable type and seeds the bytes twice, once under choice 0
// and once under a choice for the type. The fixture, the hand-made bulletin and the netCDF files
// of the extra folders follow.
void grids(const std::vector<std::string>& extra) {
    for (int type : {GRD_TYPE_ZOR, GRD_TYPE_ZORB, GRD_TYPE_CDF}) {
        Fresh run;
        const std::string file = fz::path("g.grd");
        // GRD_open takes the type by address, so it gets a copy and `type` stays usable for the
        // names below.
        int t = type;
        const int fd = GRD_open(file.c_str(), 1, &t);
        if (fd < 0) continue;
        GRD_info info{};
        std::strcpy(info.datim, "12Z 15 JAN 24");
        GRD_putinfo(fd, &info);
        // The two grids differ in their values only: the first starts at 250, the second at 260.
        for (int k = 0; k < 2; k++) {
            GRD_report g = small_grid(250.0f + 10.0f * (float)k);
            int num = k;
            GRD_write(fd, &g, 0, &num);
            std::free(g.grid);
        }
        // The file is closed before it is read back, so that whatever the writer still holds has
        // reached it.
        GRD_close(fd);
        const std::string bytes = slurp(file);
        seed("grid", "written_" + std::to_string(type), 0, bytes);
        // The netCDF type goes under choice 5, the same one the .nc files below use; the other
        // types use their own type number.
        seed("grid", "written_" + std::to_string(type) + "_typed", type == GRD_TYPE_CDF ? 5 : (uint8_t)type, bytes);
    }
    const std::string heights = slurp(src + "/tests/data/grid/heights.zor");
    for (uint8_t pick : {0, 1, 2, 4}) seed("grid", "heights_" + std::to_string(pick), pick, heights);
    // A WMO GRID bulletin: the area, the identification and data
    // description groups, 15 rows of 19 values (the last a single value).
    std::string wmo = "GRID 07007 ABCD 101200\n12200 25000 62401 71512 80024 0000 99999\n10000 25000\n";
    for (int r = 0; r < 15; r++) {
        char row[32];
        // Row 0 starts "00000 11111 " and row 14 starts "90014 11111 ": a first digit of 9 marks
        // the last row, and four digits carry the row number.
        std::snprintf(row, sizeof row, "%c%04d 11111 ", r == 14 ? '9' : '0', r);
        wmo += row;
        if (r == 14) {
            wmo += "00005\n";
            continue;
        }
        for (int i = 0; i < 19; i++) wmo += "27015 ";
        wmo += "\n";
    }
    seed("grid", "wmo", 0, wmo);
    // Dropping the first five characters removes "GRID ", so this text starts at "07007" and the
    // kind has to come from the choice byte.
    seed("grid", "wmo_typed", 6, wmo.substr(5));
    for (const std::string& d : extra)
        for (const fs::path& p : files(d, ".nc")) seed("grid", p.filename().string(), 5, slurp(p));
}

void grid_calc() {
    const char* const cmds[] = {"a.zor add b.zor = c.zor", "info a.zor+500:t", "val a.zor ll 41.25,-97.5 2,1",
                                "rvort a.zor b.zor = r.zor", "unit b.zor F", "remap a.zor 40,-100,2,2,1 = m.zor",
                                "avg a.zor b.zor = %v_x.zor", "piece 2x1 a.zor b.zor = p.zor",
                                "cutoff a.zor#1 lower 262 0 = c.zor", "a.zor#1 sub b.zor = d.zor v=tdiff 12Z_15_JAN_24",
                                "#cor mul a.zor", "maxmin a.zor", "loc a.zor ll 40,-100", "thetae a.zor b.zor a.zor",
                                "domain b.zor"};
    int i = 0;
    // The command line is the whole input, with no choice byte. Names follow the position in the
    // list, so a command put in the middle renames all that come after it.
    for (const char* c : cmds) seed("grid_calc", "cmd" + std::to_string(i++), 0, c, false);
}

// ---- upper air: the fixtures, and every type the writers make ----

void upper_air() {
    // Only names that begin with "rich.t" are taken; rfind with position 0 is a starts-with test.
    std::vector<fs::path> fixtures;
    for (const fs::path& p : files(src + "/tests/data/upperair"))
        if (p.filename().string().rfind("rich.t", 0) == 0) fixtures.push_back(p);
    for (const fs::path& p : fixtures) seed("upperair", p.filename().string(), 0, slurp(p));
    // The written files below are copies of a fixture's reports, so without a fixture there is
    // nothing to write.
    if (fixtures.empty()) return;
    for (int type : {1, 2, 3, 4, 5, 11, 12}) {
        Fresh run;
        // The last fixture is the last in text order, in which "rich.t3" would follow "rich.t12".
        // It is opened anew for each type because the reports are read through to the end every
        // time.
        if (UPA_open_file(fixtures.back().c_str()) != 1) continue;
        // Room for 20 reports, kept on the heap and freed at the end of each pass; the loop stops
        // at 20 or at the first failed read, and num is then the count of reports read.
        auto reports = std::make_unique<UPA_report[]>(20);
        int num = 0;
        while (num < 20) {
            reports[num].type = 0;
            if (UPA_read_station(&reports[num]) != 0) break;
            num++;
        }
        // The date and time are asked of the open fixture, so this has to come before
        // UPA_close_file.
        UPA_info info;
        std::memset(&info, 0, sizeof info);
        std::snprintf(info.datim, sizeof info.datim, "%s", UPA_get_datim());
        UPA_get_date(&info.date);
        UPA_close_file();
        const std::string out = fz::path("copy.upa");
        int t = type;
        const int fd = UPA_open(out.c_str(), 1, &t);
        if (fd < 0) continue;
        UPA_putinfo(fd, &info);
        for (int i = 0; i < num; i++) {
            // The report's index is handed over by address, and the copy keeps the loop counter
            // out of the call's reach.
            int statnum = i;
            UPA_write(fd, &reports[i], UPA_REQ_ALL, &statnum);
        }
        UPA_close(fd);
        // The remainder leaves types 1 to 5 as they are and turns 11 into 2 and 12 into 3. The
        // name keeps the full type, so the files stay apart.
        seed("upperair", "written_" + std::to_string(type), (uint8_t)(type % 9), slurp(out));
    }
}

void raw_files() {
    for (const fs::path& p : files(src + "/tests/data/station/raw"))
        for (uint8_t pick : {0, 1, 3}) seed("raw", p.filename().string() + "_" + std::to_string(pick), pick, slurp(p));
}

// ---- set-up and lookup files ----

void setup() {
    // Choice 0 leads a plain set-up text; this one also walks through the DEF, IF, ELSE and END
    // lines.
    seed("setup", "device", 0,
         "zormos.device p,|touch MARK\n*color_data red\nzormos.model: gfs\nzormos.label \"ul:My plot\"\n"
         "DEF tag\nIF tag\nzormos.time h24\nELSE\nzormos.region ne\nEND\n");
    seed("setup", "quoted", 0, "*device: \"p,|x\"\nzormos.device p,out.ps,color\n# comment\n\n");
    seed("setup", "named", 1, "zormos.device \"p,|lpr\"\n*plot_domain 40,-100,25,17,1\n*file_path |x\n");
    seed("setup", "crlf", 0, "zormos.device p,|x\r\nzormos.region us\r\n");
    // The key is added straight after the table's text, so the seed carries the table and the name
    // to look up in one body.
    const std::string conv = slurp(src + "/etc/name_conv");
    for (const char* key : {"../U", ".Q", "..", "a/b", "~root", "....", "x"})
        seed("setup", std::string("conv_") + (key[0] == '.' ? "dots" : key[0] == '~' ? "tilde" : "key"), 2, conv + key);
}

void lookup() {
    // The position in this list is the choice byte, and the seeds below repeat it as a bare
    // number: 8 for zor.clr, 9 for sao.cty, 10 for zor.reg, 11 for wx.smb. Add new kinds at the
    // end, or those numbers all have to move.
    const char* const kinds[] = {"variable.lup", "mod_name.lup", "source.lup", "units.lup", "grib2_var.lup",
                                 "parse.lup",    "zormos.var",   "zormos.tim", "zor.clr",   "sao.cty",
                                 "zor.reg",      "wx.smb",       "levels",     "variable"};
    for (uint8_t k = 0; k < std::size(kinds); k++) {
        const fs::path p = src + "/etc/" + kinds[k];
        // The test keeps an absent file from becoming a seed with nothing but its choice byte.
        if (fs::exists(p)) seed("lookup", kinds[k], k, slurp(p, 16 * 1024));
    }
    for (const fs::path& p : files(src + "/tests/data/plot", ".clr")) seed("lookup", p.filename().string(), 8, slurp(p));
    for (const auto& d : {src + "/tests/data/station", src + "/tests/data/bulletins"})
        for (const fs::path& p : files(d, ".cty")) seed("lookup", p.filename().string(), 9, slurp(p));
    for (const fs::path& p : files(src + "/tests/data/contour", ".smb")) seed("lookup", p.filename().string(), 11, slurp(p));
    seed("lookup", "test.var", 6, slurp(src + "/tests/data/variables/test.var"));
    seed("lookup", "mod_name_test", 1, slurp(src + "/tests/data/foundation/mod_name.lup"));
    // Choices 12 and 13 stand for "levels" and "variable" in the list above; these short texts
    // give them seeds whether or not etc/ has such files.
    seed("lookup", "levels", 12, " 0 red\n 270 blue\n 280 green\n 290 yellow\n");
    seed("lookup", "var1", 13, "temp::cf");
    seed("lookup", "var2", 13, "rvort(u,v):850::lcf:in=5");
    seed("lookup", "var3", 13, "t-td:sfc:F:value");
    const fs::path regions = src + "/tests/data/plot/regions";
    if (fs::is_directory(regions))
        for (const fs::path& p : files(regions)) seed("lookup", "region_" + p.filename().string(), 10, slurp(p));
}

void fonts() {
    for (const auto& d : {src + "/tests/data/graphics", src + "/etc"})
        for (const fs::path& p : files(d, ".fnt")) seed("font", p.filename().string(), 0, slurp(p, 16 * 1024));
    // Choice 1 leads a list of fonts, choice 0 the text of one font.
    seed("font", "list", 1, "modern    modern.fnt\nroman     roman.fnt\nx #fixed\n");
    if (fs::exists(src + "/etc/zor.fnl")) seed("font", "zor.fnl", 1, slurp(src + "/etc/zor.fnl"));
}

void maps() {
    // Two closed lines. Each header gives the number of points and then the lowest and highest
    // latitude and longitude: 5 points within 30 to 40 and -100 to -90, then 4 points within 45 to
    // 55 and 10 to 20. The last point of each repeats its first.
    const std::string small =
        "5 30 40 -100 -90 0\n40 -100\n40 -90\n30 -90\n30 -100\n40 -100\n4 45 55 10 20 0\n50 10\n55 20\n45 20\n50 10\n";
    for (uint8_t d = 0; d < 4; d++) seed("map", "text_" + std::to_string(d), d, small);
    for (const fs::path& p : files(src + "/etc", ".map")) seed("map", p.filename().string(), 0, slurp(p, 8 * 1024));
    const char* lists[] = {"a.map:red,lalo:10:blue", "[20,60,-130,-60,100]b.map:fp=0,s-20:a.map,>5<50:b.map",
                           "-a.map,+b.map:green", "fi:maps.lst,a.map\nb.map"};
    // Choices 0 to 3 lead map texts and 4 to 7 lead map lists, so list 0 goes out under 4 and list
    // 3 under 7.
    for (int i = 0; i < (int)std::size(lists); i++) seed("map", "list" + std::to_string(i), (uint8_t)(4 + (i & 3)), lists[i]);
}

// ---- images and metafiles: the writers' own output ----

IMG_report palette_image() {
    // A 7 by 5 image of one byte per pixel, each an index into three colours. The colours and the
    // pixels are allocated here and released by the caller through IMG_free.
    IMG_report im;
    IMG_init(&im);
    im.width = 7, im.height = 5, im.depth = im.bits_pixel = 8, im.bytes_line = 7, im.color_type = 1;
    im.num_colors = 3;
    im.colors = static_cast<IMG_color*>(std::malloc(3 * sizeof(IMG_color)));
    im.colors[0] = {0, 0, 0}, im.colors[1] = {1, 0, 0}, im.colors[2] = {0.2f, 0.4f, 1};
    im.data = static_cast<unsigned char*>(std::malloc(35));
    // The remainder keeps every index within the three colours. As a row is 7 wide, row 1 starts
    // at 7 % 3 = 1, so neighbouring rows differ.
    for (int k = 0; k < 35; k++) im.data[k] = (unsigned char)(k % 3);
    return im;
}

// A 6 by 4 image without a palette, whose colour masks pick red, green and blue out of each pixel.
// Four bytes per pixel make 24 per line and 96 in all, which the allocation and the loop must
// match. The caller releases it with IMG_free.
IMG_report direct_image() {
    IMG_report im;
    IMG_init(&im);
    im.width = 6, im.height = 4, im.depth = 24, im.bits_pixel = 32, im.bytes_line = 24, im.color_type = 0;
    im.red = 0xFF0000, im.grn = 0xFF00, im.blu = 0xFF;
    im.data = static_cast<unsigned char*>(std::malloc(96));
    // The cast keeps the low byte only, so the values wrap: k = 7 gives 259, stored as 3.
    for (int k = 0; k < 96; k++) im.data[k] = (unsigned char)(k * 37);
    return im;
}

void images() {
    using Writer = int (*)(const char*, IMG_report*);
    // The writers share one signature, so a further format needs only a row here; its name serves
    // as the extension and in the seed's name.
    const struct {
        const char* name;
        Writer write;
    } writers[] = {{"gif", GIF_write}, {"png", PNG_write}, {"xwd", XWD_write}};
    for (int kind = 0; kind < 2; kind++) {
        Fresh run;
        IMG_report im = kind == 0 ? palette_image() : direct_image();
        // Only the direct image gets a map domain, so both images with one and images without one
        // are written.
        if (kind == 1) DOM_decode("40,-100,6,4,1", &im.domain);
        const std::string base = kind == 0 ? "palette" : "direct";
        if (IMG_write(fz::path("i.img").c_str(), &im, 0) != 0) seed("image", base + ".img", 0, slurp(fz::path("i.img")));
        for (const auto& w : writers) {
            const std::string p = fz::path((std::string("i.") + w.name).c_str());
            // These writers return 0 on failure, and a format that cannot take the image then
            // yields no seed.
            if (w.write(p.c_str(), &im) != 0) {
                seed("image", base + "." + w.name, 0, slurp(p));
                seed("image", base + "." + w.name + "_head", 1, slurp(p));
            }
        }
        // Freed only after the last writer, since all of them are given the same image.
        IMG_free(&im);
    }
}

void metafiles() {
    const fs::path fixture = src + "/tests/data/graphics/picture.meta";
    if (fs::exists(fixture))
        for (uint8_t pick : {0, 1, 2, 4}) seed("metafile", "picture_" + std::to_string(pick), pick, slurp(fixture));
    Fresh run;
    // Without a workstation nothing can be drawn; the fixture's seeds are already written by then.
    if (!fz::open_ws("m")) return;
    // Five points for four corners: a polyline does not close itself, so the first point is
    // repeated. The triangle below needs no such point, because a fill area is closed implicitly.
    Gpt border[5] = {{2, 2}, {98, 2}, {98, 78}, {2, 78}, {2, 2}};
    // GKS attributes apply to the output that follows them, so each setting stands ahead of the
    // figure it is meant for.
    gset_linewidth(2);
    gpolyline(5, border);
    gset_fill_int_style(GSOLID);
    gset_fill_colr_ind(3);
    Gpt tri[3] = {{10, 8}, {45, 8}, {27.5f, 38}};
    gfill_area(3, tri);
    gset_marker_type(3);
    Gpt m = {50, 42};
    gpolymarker(1, &m);
    gset_char_ht(3);
    Gpt at = {70, 42};
    gtext(&at, "AB");
    fz::close_ws();
    // Read only after the workstation is closed, when the metafile has been finished.
    const std::string drawn = slurp(fz::path("out.meta"));
    for (uint8_t pick : {0, 2, 4}) seed("metafile", "drawn_" + std::to_string(pick), pick, drawn);
}

void domains() {
    // Besides ordinary domains the list holds extreme ones: a centre at latitude 89.9, a size of
    // 1e30, a NaN and all zeros.
    const char* const texts[] = {"40,-100,25,17,1", "ps,90,0,25,17,1", "merc,89.9,-100,25,17,1.2,1.2",
                                 "moll,0,0,0,51,26,5.2,5.2", "ps,42,-76,0.9", "us", "ne", "40,-100,2,2,0.001",
                                 "lc,25,-95,25,40,-95,25,17,2,2", "cat,0,0,10,10,1", "fi:zor.reg:us",
                                 "40,-100,1e30,1,1", "nan,0,2,2,1", "0,0,0,0,0"};
    int i = 0;
    for (const char* t : texts) seed("domain", "d" + std::to_string(i++), 0, t, false);
}

// Appends the four raw bytes of `f` in the machine's own byte order. The length is given, so zero
// bytes inside the number are kept.
void append_float(std::string& s, float f) {
    char b[4];
    std::memcpy(b, &f, 4);
    s.append(b, 4);
}

void draws() {
    // Each of the three arrays must hold eight floats, four x and y pairs, because the loop below
    // reads that many through a bare pointer.
    const float normal[] = {10, 10, 90, 10, 90, 70, 10, 70};
    // 1e30, 3e9 and -7e12 do not fit a 32-bit int, and 1e-30 is next to zero without being zero.
    const float far[] = {1e30f, -1e30f, 3e9f, 5, -7e12f, 1e-30f, 0, 0};
    // Every comparison with a NaN is false, so a range test can let it by, depending on which way
    // round it is written.
    const float bad[] = {NAN, 1, INFINITY, -INFINITY, 5, NAN, 2, 3};
    int i = 0;
    for (const float* pts : {normal, far, bad}) {
        for (uint8_t op : {0, 1, 2, 12, 14}) {
            std::string s;
            s += (char)op;
            // Operation 14 has its own layout: four floats and then seven single bytes, 24 bytes
            // with the operation itself. The others take one byte and eight floats, 34 bytes, and
            // operation 12 adds one more.
            if (op == 14) {
                for (int k = 0; k < 4; k++) append_float(s, pts[k]);
                s += (char)3;
                s += (char)0;
                for (int k = 0; k < 4; k++) s += (char)0;
                s += (char)4;
            } else {
                s += (char)3;
                for (int k = 0; k < 8; k++) append_float(s, pts[k]);
                if (op == 12) s += (char)2;
            }
            // The same operation goes out under choices 0, 1 and 2. The number i runs on across
            // all the loops, so 3 arrays, 5 operations and 3 choices give ops0 to ops44.
            for (uint8_t dev = 0; dev < 3; dev++) seed("draw", "ops" + std::to_string(i++), dev, s);
        }
    }
    // Stations close together, each figure kind (with a barb beside it)
    // under values in each place.
    const uint8_t places[][6] = {{50, 100, 20, 40, 25, 60}, {52, 104, 25, 200, 15, 100},
                                 {49, 106, 30, 120, 0, 30}, {60, 100, 5, 255, 10, 0}};
    for (uint8_t figure = 0; figure < 8; figure++)
        for (uint8_t word = 0; word < 10; word++) {
            // The first byte is the number of places less one, here 3 for four places; it follows
            // the table if rows are added.
            std::string s(1, (char)(std::size(places) - 1));
            for (const auto& p : places) s.append(reinterpret_cast<const char*>(p), sizeof p);
            s += (char)figure;
            s += (char)1;
            s += (char)word;
            // The second word is the one after the first, and the remainder brings word 9 round to
            // 0.
            s += (char)((word + 1) % 10);
            seed("draw", "stations" + std::to_string(figure) + "_" + std::to_string(word), 0xF0, s);
        }
}

// ---- the timing target: runs of one byte, a line without end, and a
// line of each reader's kind ----

void lines() {
    // The index in the readers' table is the choice byte. The stretched seeds use its high bit as
    // a flag, so the table has to stay below 128 entries.
    int count = 0;
    const fz::TextReader* readers = fz::text_readers(&count);
    const char* const runs[] = {"\r", "\n", " ", "x", "\r\n", "\n\r", "9"};
    // Kept as a std::string because the literal "\0" would convert to an empty text.
    const std::string nul(1, '\0');
    const fs::path bulletin = src + "/data/sample/26121000.mos";
    for (int k = 0; k < count; k++) {
        int j = 0;
        for (const char* r : runs) seed("lines", std::string(readers[k].name) + "_run" + std::to_string(j++), (uint8_t)k, r);
        seed("lines", std::string(readers[k].name) + "_nul", (uint8_t)k, nul);
        // Stretched (the high bit): a run of carriage returns, of line
        // feeds or of blanks that grows with the text, and a long line.
        j = 0;
        for (const char* r : {"\rx", "\nx", " \n", "x\n", "\r\nx"})
            seed("lines", std::string(readers[k].name) + "_stretched" + std::to_string(j++), (uint8_t)(k | 0x80), r);
    }
    // Pairs a reader's name with a piece of its usual input. The files are cut to a few hundred
    // bytes or so, which may leave the last line incomplete.
    const struct {
        const char* reader;
        std::string line;
    } typical[] = {
        {"bulletin", slurp(bulletin, 1500)},
        {"defaults", "zormos.model gfs\n"},
        {"name_conv", "mos_dat   %D/%y%m%d%6h.mos\n"},
        {"variable.lup", slurp(src + "/etc/variable.lup", 200)},
        {"zor.clr", slurp(src + "/etc/zor.clr", 200)},
        {"zor.reg", slurp(src + "/etc/zor.reg", 200)},
        {"wx.smb", slurp(src + "/etc/wx.smb", 300)},
        {"grib_index", "0 HTMA50 KWBC 100000 / GRIB1 S7 M96 G255 T0 L100 H500 V11\n"},
        {"grid_text", slurp(src + "/tests/data/grid/heights.zor")},
        {"raw", slurp(src + "/tests/data/station/raw/rt_latlon.raw", 600)},
        {"map_lines", "2 30 40 -100 -90 0\n40 -100\n30 -90\n"},
        {"map_list", "a.map,"},
        {"metafile", slurp(src + "/tests/data/graphics/picture.meta", 600)},
        {"upper_air", slurp(src + "/tests/data/upperair/rich.t3", 1500)},
        {"sao.cty", slurp(src + "/tests/data/station/cities.cty", 300)},
    };
    for (const auto& t : typical) {
        // The choice byte is found by name, so reordering the readers does no harm here. A name
        // that matches no reader gives no seed and no message.
        for (int k = 0; k < count; k++)
            if (std::strcmp(readers[k].name, t.reader) == 0) seed("lines", std::string(t.reader) + "_lines", (uint8_t)k, t.line);
    }
}

// ---- the command line: every option with a value it takes, lists long and
// bad, options given again, a defaults file, zorcurtime, the raw-file
// calculator and plot formats ----

void commands() {
    // One argument per line: a bulletin file and a few common options. It follows the option under
    // test, so "-mo nam" is later met by "-mo gfs" and that option is given twice.
    const char* const run = "b.mos\n-mo\ngfs\n-pr\n7\n-ft\nh24\n";
    const char* const options[] = {
        "-h", "-na\nzorplot", "-me\nwarn,fi:log", "-me\nmess", "-dp\nd", "-cp\nd", "-gp\nd", "-rp\nd", "-ip\nd",
        "-wp\nd", "-tp\nd", "-mp\nd", "-sp\nd", "-cf\nmos.cty", "-mf\nzor.map,cont.map", "-nc\nname_conv",
        "-if\nmos_dat", "-of\nzor", "-pf\nuse", "-mo\nnam", "-cu\nla", "-cu\n-12", "-ho\n12", "-nh\n24,6",
        "-pd\nus", "-pd\nps,42,-76,25,17,1", "-gd\nne", "-re\nus", "-pr\n+1", "-ft\nh12,h24,h36",
        "-va\ntemp::cf,temp::value:ul,dewp::value:ll,wind::wbarb", "-gn\n2", "-gt\n3", "-oa\n1,2,3,4,5", "-pl\ncf",
        "-sc\n1.5", "-fm\n%3.0f:ul", "-pp\nbar,lalo=10", "-dr\ntext,data,map", "-la\nul:My_plot,lr:_", "-in\n5",
        "-cb\n>0,<100", "-fl\nmodern.fnt", "-ct\nzor.clr", "-cot\nred", "-cod\nblue", "-com\n3", "-cogr\n4",
        "-coln\ngreen", "-cocm\n#102030", "-coco\nblack", "-cof\nred,green,blue", "-cola\nred", "-cocl\nred",
        "-cowd\nred", "-cocd\nred", "-cowx\nred", "-copp\nred", "-de\np,o.ps,color", "-ti\ntitle", "-ic",
        "-bg\nwhite", "-ge\n1000x800+0+0", "-ba\nno", "-df\nzor.cfg"};
    int i = 0;
    for (const char* o : options) {
        seed("cmdline", "option" + std::to_string(i), 0, std::string(o) + "\n" + run);
        i++;
    }
    // Three hundred entries each: bad_list becomes "b0,b1,...,b299", 1389 characters, and unknown
    // one line for each of -z0 to -z299.
    std::string bad_list, colours, unknown;
    for (int k = 0; k < 300; k++) {
        bad_list += (k > 0 ? "," : "") + std::string("b") + std::to_string(k);
        unknown += "-z" + std::to_string(k) + "\n";
    }
    for (const char* o : {"-la", "-cb", "-pp", "-if", "-me", "-cof", "-dr", "-of", "-nh", "-oa", "-mf", "-fl"})
        seed("cmdline", std::string("list") + o, 0, std::string(o) + "\n" + bad_list + "\n" + run);
    seed("cmdline", "list-fm", 0, "-fm\nb1:b2:b3:b4:b5:b6:b7:b8\n" + std::string(run));
    seed("cmdline", "list-va", 0, "-va\ntemp::x1,temp::x2,dewp::value:x3,wind::wbarb:x4\n" + std::string(run));
    seed("cmdline", "unknown", 0, unknown + run);
    seed("cmdline", "again", 0, "-la\nxx\n-la\nyy\n-ft\nh12\n-ft\nbad\n-mo\nnone\n" + std::string(run));
    seed("cmdline", "files", 0, std::string(run) + "c.mos\nd.mos\ne.mos\n");
    // Under choice 1 the lines of a defaults file come first, then a line "--", then the
    // arguments.
    seed("cmdline", "defaults", 1,
         "zormos.model: gfs\n*label: ul:x,zz\nzormos*plot_param: bar,bogus\n*device: p,o.ps\n--\n" + std::string(run));
    // Under choice 2 the first line is the time and the rest are arguments.
    seed("cmdline", "zorcurtime", 2, "2026121000\n-cu\nla#3\n-mo\ngfs\n");
    seed("cmdline", "zorcurtime-offset", 2, "#202612100000\n-cu\n-12\n");
    const char* const calc[] = {"sum a.raw b.raw = c.raw", "max a.raw b.raw = c.raw sums -",
                                "a.raw add #5 - c.raw", "ext t.raw - c.raw", "series a.raw:x b.raw:y = c.raw",
                                "a.raw div b.raw - c.raw"};
    i = 0;
    // Choices 3 and 4 lead a bare text, a calculator command or plot formats, without the common
    // arguments.
    for (const char* c : calc) seed("cmdline", "calc" + std::to_string(i++), 3, c);
    const char* const fmt[] = {"%3.0f:ul\nbar\nvalue:co=red:hi=0.02", "\nul\nwbarb:sk=2:sc=2",
                               "ta=lt:%4.1f\n\nmk=3:text:tx=ab", "fm=%z.1f\nlalo=10\nxy=-1 2:cbarb"};
    i = 0;
    for (const char* f : fmt) seed("cmdline", "format" + std::to_string(i++), 4, f);
}

// Every name form, access and end once, with a few bytes written; the
// standard output on a full device.
void outputs() {
    // Form 7 steps by 12 and so gets end 0 alone, while the others get all twelve: 7 x 3 x 12 + 3
    // = 255 seeds.
    for (int form = 0; form < 8; form++)
        for (int access = 0; access < 3; access++)
            for (int end = 0; end < 12; end += form == 7 ? 12 : 1) {
                const char lead[] = {(char)form, (char)access, (char)end};
                // The three numbers are themselves the head of the input, so no choice byte is put
                // before them. They may be zero, which is why the string is built with its length.
                seed("outputs", "o" + std::to_string(form) + std::to_string(access) + "_" + std::to_string(end), 0,
                     std::string(lead, 3) + "%!PS page\nshowpage\n", false);
            }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT [FOLDER...]\n");
        return 2;
    }
    // Runs before any maker uses the project's modules or the private folder. It is given the
    // addresses of argc and argv, so the arguments are read only after it returns.
    LLVMFuzzerInitialize(&argc, &argv);
    out_dir = argv[1];
    // The folders after OUT; with OUT alone the range is empty, and grib() and grids() do without
    // them.
    std::vector<std::string> extra(argv + 2, argv + argc);
    bulletins();
    grib(extra);
    grids(extra);
    grid_calc();
    upper_air();
    raw_files();
    setup();
    lookup();
    fonts();
    maps();
    images();
    metafiles();
    domains();
    draws();
    lines();
    commands();
    outputs();
    std::printf("%d seeds in %s\n", written, out_dir.c_str());
    return 0;
}
