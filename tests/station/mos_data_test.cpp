// The MOS data source: reports of the bundled sample, of real surface
// bulletins and of upper-air and extended fixtures read through the
// read_report operation, located in the station table of "mos.cty", and
// values, pairs and texts taken out of them with get_data.
#include "station/mos_plt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bulletins/cty_tool.h"
#include "bulletins/mos_read.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/mos_plt_internal.h"
#include "station/raw_tool.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"
#include "../common/realdata.h"

namespace {

constexpr float M = -9999.0f;
constexpr float kAny = 1e30f;  // a value the case does not check

const std::string kSample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
const std::string kFixtures = ZOR_TEST_DATA "/bulletins/";
const std::string kReal = zor_test::realdata() + "/mos/";

// What one report of the open bulletin gave.
struct Read {
    int result;  // read_report's answer
    std::string id;
    CTY_locate station;
};

enum Kind { SFC, UA, EXT };

Kind kind_of(int model) {
    if (model == MOS_NGM_UA || model == MOS_ETA_UA || model == MOS_NAM_UA) return UA;
    if (model == MOS_MRFX) return EXT;
    return SFC;
}

class MosData : public testing::Test {
  protected:
    MOS_report surface{};
    MOSU_report upper{};
    MOSM_report extended{};

    void SetUp() override {
        ZOR_reset_all();
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        if (!zor_test::exists(ZOR_SOURCE_DIR "/etc/mos.cty")) GTEST_SKIP() << "etc/mos.cty not built (scripts/setup.sh)";
        // North America: every station of the bulletins used here lies in it.
        Domain na;
        ASSERT_EQ(DOM_decode("lamb:45:-100:30:60,48,-100,61,45,1.2,1.2", &na), 1);
        MAP_setup(&na);
        ASSERT_EQ(CTY_data_size(120), 0);
        ASSERT_NE(CTY_store("mos.cty", 3, &na, 7), 0);
        DOM_set_prior(7);
    }
    void TearDown() override {
        MOS_close(mos_plt::cvt_fd);
        mos_plt::cvt_fd = -1;
        CTY_clear_data(0);
        CTY_clear();
        ZOR_reset_all();
    }

    // Opens `path` as the bulletin of model `code` issued at `cycle` UTC.
    bool open(const std::string& path, int code, int cycle) {
        MOS_close(mos_plt::cvt_fd);
        FLAG_set(FL_in_kind, code);
        mos_plt::model = code;
        mos_plt::file_date = zor_test::date_of(2026, 12, 10, cycle);
        FILE_set_filename(path.c_str());
        mos_plt::cvt_fd = MOS_open(nullptr);
        return mos_plt::cvt_fd != -1;
    }

    // Every report of the open file from its start, as the station-data
    // layer reads them; `each` sees every used report in its buffer.
    template <typename Report>
    std::vector<Read> read_all(int (*read)(Report*, CTY_locate*), Report* buffer,
                               const std::function<void(const Read&)>& each = nullptr) {
        MOS_rewind(mos_plt::cvt_fd);
        std::vector<Read> out;
        for (int n = 0; n < 5000; n++) {
            CTY_locate st{};
            int r = read(buffer, &st);
            if (r < 0) break;
            out.push_back({r, buffer->id, st});
            if (each && r == 1) each(out.back());
        }
        return out;
    }

    // Every used report of the open file of the model's kind, handed to
    // take(read, report buffer, its get_data function).
    template <typename Take>
    void read_each(int model, Take take) {
        switch (kind_of(model)) {
            case SFC:
                read_all(MOS_read_report, &surface, [&](const Read& r) { take(r, &surface, MOS_get_data); });
                break;
            case UA:
                read_all(MOSU_read_report, &upper, [&](const Read& r) { take(r, &upper, MOSU_get_data); });
                break;
            case EXT:
                read_all(MOSM_read_report, &extended, [&](const Read& r) { take(r, &extended, MOSM_get_data); });
                break;
        }
    }
};

VAR_data item(const char* name, int time, const char* units = "") {
    VAR_data v;
    std::memset(&v, 0, sizeof v);
    v.type = 2;
    std::snprintf(v.name, sizeof v.name, "%s", name);
    std::snprintf(v.units, sizeof v.units, "%s", units);
    v.time = time;
    v.ltype = v.level = -9999;
    return v;
}

// Kinds of bulletin of the table.

struct Case {
    std::string file;  // path
    bool real;         // from the real data beside the project
    int model;         // MOS model code
    int cycle;         // hour of the bulletin
    const char* station;
    const char* name;   // variable item name
    const char* units;  // units asked ("" the variable's own)
    int time;           // time code
    int result;         // get_data's result
    float v0, v1;       // expected values (kAny: not checked)
    const char* text;   // expected text (nullptr: not checked)
    const char* units_after;
};

#define SAMPLE kSample, false
#define REAL(f) kReal + f, true
#define FIX(f) kFixtures + f, false

// Expected values are read off the bulletins' rows by hand.
TEST_F(MosData, ValuesOfStationsByVariableAndHour) {
    const Case cases[] = {
        // GFS sample, 00 UTC: column 6 is hour 24.
        {SAMPLE, 12, 0, "KMSP", "temp", "", 24, 1, 31, M, "", "F"},
        {SAMPLE, 12, 0, "KMSP", "temp-x", "C", 24, 1, (31 - 32) * 5 / 9.0f, M, "", "C"},
        {SAMPLE, 12, 0, "KMSP", "dewd", "", 24, 1, 9, M, "", "dF"},
        {SAMPLE, 12, 0, "KMSP", "wind", "", 24, 1, 310, 12, "", "knt"},
        {SAMPLE, 12, 0, "KMSP", "hwind", "", 24, 1, 310, 0, "", "knt"},
        {SAMPLE, 12, 0, "KMSP", "city", "", 24, 1, M, M, "KMSP", ""},
        // pop at a column without a 6-hour probability takes the next one.
        {SAMPLE, 12, 0, "KMSP", "pop", "", 9, 1, 10, M, "", "%"},
        {SAMPLE, 12, 0, "KMSP", "pop6", "", 9, 1, M, M, "", "%"},
        {SAMPLE, 12, 0, "KMSP", "cldcv", "", 36, 1, 67, M, "B", "%"},
        {SAMPLE, 12, 0, "KMSP", "cldcv", "", 6, 1, 0, M, "C", "%"},
        // A 00 UTC cycle: maxima at hours 0 modulo 24, minima at 12.
        {SAMPLE, 12, 0, "KMSP", "maxt", "", 24, 1, 34, M, "", "F"},
        {SAMPLE, 12, 0, "KMSP", "mint", "", 24, 1, M, M, "", "F"},
        {SAMPLE, 12, 0, "KMSP", "mint", "", 36, 1, 19, M, "", "F"},
        {SAMPLE, 12, 0, "KMSP", "maxt", "", 36, 1, M, M, "", "F"},
        // Broken, ceiling code 5 (2,500 ft), visibility code 5 (4 miles): MVFR.
        {SAMPLE, 12, 0, "KMSP", "fr", "", 33, 1, 1, M, "MVFR", ""},
        {SAMPLE, 12, 0, "KMSP", "vis", "", 33, 1, 4, M, "4", "mi"},
        {SAMPLE, 12, 0, "KDLH", "temp", "", 60, 1, 10, M, "", "F"},
        // An hour the bulletin lacks: no value, not column 0's.
        {SAMPLE, 12, 0, "KMSP", "temp", "", 7, 0, M, M, "", "F"},
        {SAMPLE, 12, 0, "KMSP", "wind", "", 0, 0, M, M, "", "knt"},
        {SAMPLE, 12, 0, "KMSP", "temp", "", -9999, 0, M, M, "", "F"},
        // Real GFS MOS (MAV), 00 UTC.
        {REAL("pyiem_MAVWC0.txt"), 12, 0, "KEED", "temp", "", 24, 1, 67, M, "", "F"},
        {REAL("pyiem_MAVWC0.txt"), 12, 0, "KEED", "maxt", "", 24, 1, 68, M, "", "F"},
        {REAL("pyiem_MAVWC0.txt"), 12, 0, "KEED", "pop12", "", 24, 1, 2, M, "", "%"},
        {REAL("pyiem_MAVWC0.txt"), 12, 0, "KEED", "fr", "", 24, 1, 0, M, "VFR", ""},
        {REAL("pyiem_MAVWC0.txt"), 12, 0, "KEED", "temp", "", 72, 1, 66, M, "", "F"},
        // Real NAM MOS (MET), 12 UTC: minima at hours 0 modulo 24.
        {REAL("pyiem_METNC1.txt"), 9, 12, "KFOZ", "mint", "", 24, 1, 47, M, "", "F"},
        {REAL("pyiem_METNC1.txt"), 9, 12, "KFOZ", "maxt", "", 24, 1, M, M, "", "F"},
        {REAL("pyiem_METNC1.txt"), 9, 12, "KFOZ", "maxt", "", 36, 1, 68, M, "", "F"},
        {REAL("pyiem_METNC1.txt"), 9, 12, "KFOZ", "dewp", "", 66, 1, 52, M, "", "F"},
        // Overcast at 1 (below 200 ft), visibility 2: IFR.
        {REAL("pyiem_METNC1.txt"), 9, 12, "KFOZ", "fr", "", 45, 1, 2, M, "IFR", ""},
        {REAL("pyiem_METNC1.txt"), 9, 12, "KFOZ", "cldcl", "", 45, 1, 1, M, "1", "100 ft"},
        // Real GFSX MOS (MEX), 12-hourly columns with normals.
        {REAL("pyiem_MEXNC1.txt"), 13, 12, "KY63", "temp", "", 36, 1, 71, M, "", "F"},
        {REAL("pyiem_MEXNC1.txt"), 13, 12, "KY63", "maxt", "", 36, 1, 73, M, "", "F"},
        {REAL("pyiem_MEXNC1.txt"), 13, 12, "KY63", "mint", "", 48, 1, 61, M, "", "F"},
        {REAL("pyiem_MEXNC1.txt"), 13, 12, "KY63", "nmaxt", "", 48, 1, 82, M, "", "F"},
        {REAL("pyiem_MEXNC1.txt"), 13, 12, "KY63", "dmaxt", "", 60, 1, 78 - 82, M, "", "F"},
        {REAL("pyiem_MEXNC1_winter.txt"), 13, 0, "KTVK", "nmint", "", 48, 1, 56, M, "", "F"},
        {REAL("pyiem_MEXNC1_winter.txt"), 13, 0, "KTVK", "dmaxt", "", 48, 1, 83 - 79, M, "", "F"},
        {REAL("pyiem_MEXNC1_winter.txt"), 13, 0, "KTVK", "pop12", "", 24, 1, 85, M, "", "%"},
        // NGM: the bulletin's "DCA" is "KDCA" in the station table.
        {FIX("ngm_mos.txt"), 2, 0, "DCA", "temp", "", 6, 1, 40, M, "", "F"},
        {FIX("ngm_mos.txt"), 2, 0, "BWI", "dewp", "", 30, 1, 28, M, "", "F"},
        // Upper air: two stations a line; the bulletin gives no level 0,
        // so temp and rhum take level 1.
        {FIX("ua_mos.txt"), 8, 12, "OUN", "city", "", 12, 1, M, M, "OUN", ""},
        {FIX("ua_mos.txt"), 8, 12, "DEN", "rhum", "", 0, 1, 50, M, "", "%"},
        {FIX("ua_mos.txt"), 8, 12, "OUN", "temp", "", 6, 1, -20, M, "", "C"},
        {FIX("ua_mos.txt"), 8, 12, "OUN", "wind", "", 0, 1, 270, 15, "", "knt"},
        {FIX("ua_mos.txt"), 8, 12, "OUN", "vvel", "", 0, 1, 1.2f, M, "", "-ub/s"},
        // Precipitation accumulated over hours 0 to 24 sums the hours
        // above 0 and up to 24: 0.05 + 0.10 + 0.00 + 0.00.
        {FIX("ua_mos.txt"), 8, 12, "OUN", "prec", "", 4000024, 1, 0.15f, M, "", "in"},
        {FIX("ua_mos.txt"), 8, 12, "OUN", "prec", "", 12, 1, 0.10f, M, "", "in"},
        {FIX("ua_mos.txt"), 8, 12, "OUN", "temp", "", 7, 0, M, M, "", "C"},
        // Extended: day index and half from the hour.
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "maxt", "", 48, 1, 55, M, "", "F"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "mint", "", 36, 1, 38, M, "", "F"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "pop12", "", 36, 1, 20, M, "", "%"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "pop12", "", 48, 1, 30, M, "", "%"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "cldcv", "", 132, 1, 100, M, "100", "%"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "wx", "", 48, 1, M, M, "R-", ""},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "pop", "", 48, 1, 30, M, "", "%"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "maxt", "", 216, 0, M, M, "", "F"},
        {FIX("ext_mos.txt"), 6, 0, "KMSP", "maxt", "", 0, 0, M, M, "", "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.station + " " + c.name + " h" + std::to_string(c.time));
        if (c.real && !zor_test::exists(c.file)) {
            std::printf("skipped: %s is not there\n", c.file.c_str());
            continue;
        }
        ASSERT_TRUE(open(c.file, c.model, c.cycle));
        VAR_data var = item(c.name, c.time, c.units);
        int got = -1, seen = 0;
        RAW_data data;
        auto take = [&](const Read& r, auto* report, auto get) {
            if (r.id != c.station) return;
            seen++;
            RAW_data_init(&data);
            data.x = r.station.x;
            data.y = r.station.y;
            got = get(report, &var, &data);
        };
        read_each(c.model, take);
        ASSERT_EQ(seen, 1);
        EXPECT_EQ(got, c.result);
        if (c.v0 != kAny) {
            EXPECT_NEAR(data.value[0], c.v0, 1e-4);
        }
        if (c.v1 != kAny) {
            EXPECT_NEAR(data.value[1], c.v1, 1e-4);
        }
        if (c.text) {
            EXPECT_STREQ(data.data, c.text);
        }
        EXPECT_STREQ(var.units, c.units_after);
    }
}

// The rows of the shipped variable menu, each with its display condition
// and the variable names of its definition.
struct MenuRow {
    std::string abbr, cond;
    std::vector<std::string> names;
};

std::vector<MenuRow> shipped_menu() {
    std::vector<MenuRow> rows;
    std::ifstream in(ZOR_SOURCE_DIR "/etc/zormos.var");
    std::string line, def;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        MenuRow r;
        std::string name;
        w >> r.abbr >> name >> r.cond >> def;
        while (!def.empty() && def.back() == '\\' && std::getline(in, line)) {
            def.pop_back();
            def += line.substr(line.find_first_not_of(' '));
        }
        std::istringstream items(def);
        for (std::string item; std::getline(items, item, ',');) r.names.push_back(item.substr(0, item.find(':')));
        rows.push_back(r);
    }
    return rows;
}

// Whether a station value draws: a value, a text, a wind with its
// direction (or calm).
bool drawn(const RAW_data& v) {
    if (v.value[1] != -9999) return v.value[0] != -9999 || v.value[1] == 0;
    return v.value[0] != -9999 || v.data[0] != '\0';
}

// The variable menu of a model shows the rows whose variables its
// bulletins carry: every variable of a row shown has a value at some
// station and forecast hour of the model's bulletins here; a row hidden
// has a variable without any. Snowfall is the exception one way: no snow
// reads as missing, and no bulletin here has snow.
TEST_F(MosData, VariableMenuShowsWhatTheModelsBulletinsCarry) {
    struct Bulletin {
        std::string file;
        bool real;
        int cycle;
    };
    const struct {
        const char* word;
        int model;
        std::vector<Bulletin> bulletins;
    } cases[] = {
        {"ngm", 2, {{FIX("ngm_mos.txt"), 0}}},
        {"eta", 7, {{FIX("eta_mos.txt"), 12}}},
        {"avn", 11, {{FIX("avn_mos.txt"), 0}}},
        {"mrf", 5, {{FIX("mrf_mos.txt"), 0}}},
        {"mrfx", 6, {{FIX("ext_mos.txt"), 0}}},
        {"eta_ua", 8, {{FIX("ua_mos.txt"), 12}}},
        {"gfs", 12, {{SAMPLE, 0}, {REAL("pyiem_MAVWC0.txt"), 0}}},
        {"nam", 9, {{REAL("pyiem_METNC1.txt"), 12}}},
        {"gfsx", 13, {{REAL("pyiem_MEXNC1.txt"), 12}, {REAL("pyiem_MEXNC1_winter.txt"), 0}}},
    };
    const std::vector<MenuRow> menu = shipped_menu();
    ASSERT_GE(menu.size(), 10u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::set<std::string> held;
        bool read = false;
        bool whole = true;  // every bulletin of the model was read
        for (const Bulletin& b : c.bulletins) {
            if (b.real && !zor_test::exists(b.file)) {
                whole = false;
                continue;
            }
            ASSERT_TRUE(open(b.file, c.model, b.cycle)) << b.file;
            read = true;
            auto take = [&](const Read& r, auto* report, auto get) {
                for (const MenuRow& row : menu)
                    for (const std::string& name : row.names) {
                        for (int h = 0; h <= 240 && !held.count(name); h += 3) {
                            VAR_data var = item(name.c_str(), h);
                            RAW_data data;
                            RAW_data_init(&data);
                            data.x = r.station.x;
                            data.y = r.station.y;
                            if (get(report, &var, &data) == 1 && drawn(data)) held.insert(name);
                        }
                    }
            };
            read_each(c.model, take);
        }
        if (!read) {
            std::printf("skipped: no bulletin of %s is there\n", c.word);
            continue;
        }
        for (const MenuRow& row : menu) {
            const bool shown = row.cond == "1" || (row.cond.rfind("mo=", 0) == 0 &&
                                                   VAR_menu_display(row.cond.c_str() + 3, c.word) == 1);
            bool all = true;
            for (const std::string& name : row.names) all = all && held.count(name) > 0;
            if (shown && row.names.front().rfind("snwfl", 0) == 0) continue;
            // Without the real bulletins a row shown may hold what only
            // they carry (the sample has no thunderstorm row): only rows
            // the bulletins read carry must be shown.
            if (!whole && shown && !all) {
                std::printf("skipped: %s of %s is in no bulletin that is there\n", row.abbr.c_str(), c.word);
                continue;
            }
            EXPECT_EQ(shown, all) << row.abbr;
        }
    }
}

}  // namespace

namespace {

// The cells of row `tag` of station `id`'s block in a 3-hourly surface
// bulletin: cell i stands at columns 4 + 3i to 6 + 3i.
std::vector<std::string> row_cells(const std::string& text, const std::string& id, const std::string& tag) {
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(id + " ", 0) == 0) inside = true;
        if (inside && line.rfind(tag, 0) == 0) {
            std::vector<std::string> cells;
            for (size_t at = 4; at + 3 <= line.size(); at += 3) cells.push_back(line.substr(at, 3));
            return cells;
        }
    }
    return {};
}

// u and v of every station and hour of the sample and of a real GFS
// bulletin against the direction (tens of degrees) and speed (knots) of
// the bulletin's rows.
TEST_F(MosData, WindComponentsFromTheBulletinRows) {
    for (const std::string& file : {kSample, kReal + "pyiem_MAVWC0.txt"}) {
        if (!zor_test::exists(file)) {
            std::printf("skipped: %s is not there\n", file.c_str());
            continue;
        }
        SCOPED_TRACE(file);
        const std::string text = zor_test::slurp(file);
        ASSERT_TRUE(open(file, MOS_GFS, 0));
        int checked = 0;
        read_all(MOS_read_report, &surface, [&](const Read& r) {
            const auto dirs = row_cells(text, r.id, "WDR ");
            const auto spds = row_cells(text, r.id, "WSP ");
            ASSERT_EQ(dirs.size(), 21u) << r.id;
            ASSERT_EQ(spds.size(), 21u) << r.id;
            for (int i = 0; i < 21; i++) {
                const int hour = surface.hour[i];
                const double d = std::stoi(dirs[i]) * 10 * M_PI / 180, s = std::stoi(spds[i]);
                for (const char* name : {"uwnd", "vwnd"}) {
                    VAR_data var = item(name, hour);
                    RAW_data data;
                    RAW_data_init(&data);
                    ASSERT_EQ(MOS_get_data(&surface, &var, &data), 1);
                    const double want = name[0] == 'u' ? -0.5144 * s * std::sin(d) : -0.5144 * s * std::cos(d);
                    EXPECT_NEAR(data.value[0], want, 1e-4) << r.id << " " << name << " h" << hour;
                    EXPECT_STREQ(var.units, "m/s");
                    checked++;
                }
            }
        });
        EXPECT_GT(checked, 100);
    }
}

// Which reports are used: stations missing from the station table and
// stations above the priority threshold are skipped; reading the file
// again from its start gives the same reports, however many were read
// before, and the count of reports of the run goes on.
TEST_F(MosData, ReportsLocatedInTheStationTable) {
    const std::string dir = zor_test::make_temp_dir("zor_mosdata_");
    ASSERT_FALSE(dir.empty());
    // The sample with its second station renamed to one no table holds.
    std::string text = zor_test::slurp(kSample);
    const size_t at = text.find("KDLH   GFS MOS");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 4, "KQQQ");
    const std::string renamed = dir + "/renamed.mos";
    std::ofstream(renamed) << text;

    struct {
        std::string file;
        int model;
        int prior;
        std::vector<std::pair<std::string, int>> reads;
    } cases[] = {
        {renamed, MOS_GFS, 7, {{"KMSP", 1}, {"KQQQ", 0}, {"KORD", 1}}},
        {renamed, MOS_GFS, 0, {{"KMSP", 0}, {"KQQQ", 0}, {"KORD", 0}}},
        // NGM ids lack the "K".
        {kFixtures + "ngm_mos.txt", MOS_NGM, 7, {{"DCA", 1}, {"BWI", 1}}},
        // Upper air: MPX is not in the table; the last line group has no
        // second station.
        {kFixtures + "ua_mos.txt", MOS_ETA_UA, 7, {{"OUN", 1}, {"MPX", 0}, {"DEN", 1}, {"ABQ", 1}, {"INL", 1}, {"", 0}}},
        {kFixtures + "ext_mos.txt", MOS_MRFX, 7, {{"KMSP", 1}, {"KDLH", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " prior " + std::to_string(c.prior));
        DOM_set_prior(c.prior);
        ASSERT_TRUE(open(c.file, c.model, 0));
        std::vector<Read> first;
        // Three passes, the first two broken off after an odd number of
        // reports, as the station plots and the gridding rewind the file.
        for (int pass = 0; pass < 3; pass++) {
            const int before = mos_plt::stat_num;
            std::vector<Read> got;
            switch (kind_of(c.model)) {
                case SFC: got = read_all(MOS_read_report, &surface); break;
                case UA: got = read_all(MOSU_read_report, &upper); break;
                case EXT: got = read_all(MOSM_read_report, &extended); break;
            }
            if (pass < 2) {
                // Stop part-way: one report only, then start over.
                MOS_rewind(mos_plt::cvt_fd);
                CTY_locate st{};
                if (kind_of(c.model) == UA) MOSU_read_report(&upper, &st);
                if (kind_of(c.model) == SFC) MOS_read_report(&surface, &st);
                if (kind_of(c.model) == EXT) MOSM_read_report(&extended, &st);
            }
            EXPECT_EQ(mos_plt::stat_num - before, static_cast<int>(got.size()) + (pass < 2 ? 1 : 0));
            ASSERT_GE(got.size(), c.reads.size()) << "pass " << pass;
            for (size_t i = 0; i < c.reads.size(); i++) {
                EXPECT_EQ(got[i].id, c.reads[i].first) << "pass " << pass << " report " << i;
                EXPECT_EQ(got[i].result, c.reads[i].second) << "pass " << pass << " report " << i;
            }
            if (pass == 0) first = got;
            EXPECT_EQ(got.size(), first.size()) << "pass " << pass;
        }
    }
    // A used surface report takes the station's elevation.
    DOM_set_prior(7);
    ASSERT_TRUE(open(kFixtures + "ngm_mos.txt", MOS_NGM, 0));
    CTY_locate st{};
    MOS_rewind(mos_plt::cvt_fd);
    ASSERT_EQ(MOS_read_report(&surface, &st), 1);
    EXPECT_STREQ(st.id, "KDCA");
    EXPECT_EQ(surface.elev, st.el);
    std::filesystem::remove_all(dir);
}

// The surface reports of a bulletin are decoded on the first pass over it
// and taken again on later passes, also across new openings of the file as
// every frame of a plot makes; the file rewritten (same size, new values)
// or another file is decoded anew.
TEST_F(MosData, DecodedReportsKeptUntilTheFileChanges) {
    const std::string dir = zor_test::make_temp_dir("zor_moskeep_");
    ASSERT_FALSE(dir.empty());
    const std::string text = zor_test::slurp(kSample);
    const size_t at = text.find("TMP  23 21");
    ASSERT_NE(at, std::string::npos);
    // Files a plot reads were written well before it: one changed within
    // the last moments is decoded on every pass, so each write here is
    // given time to settle.
    auto write = [&](const std::string& path, const char* first_temp) {
        std::string t = text;
        t.replace(at + 5, 2, first_temp);
        std::ofstream(path) << t;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    const std::string file = dir + "/26121000.mos", other = dir + "/other.mos";
    write(file, "23");
    write(other, "55");

    // The first temperature of KMSP on a pass over the open file, and the
    // passes that decoded the file.
    auto pass = [&]() {
        int t = 0;
        std::vector<Read> got = read_all(MOS_read_report, &surface, [&](const Read& r) {
            if (r.id == "KMSP") t = surface.t[0];
        });
        EXPECT_EQ(got.size(), 12u);
        return std::make_pair(t, mos_plt::surface_decodes());
    };
    struct Step {
        const char* what;
        const std::string* path;
        const char* rewrite;  // new first temperature written before, or nullptr
        int temp;
        long decodes;
    } steps[] = {
        {"first pass", &file, nullptr, 23, 1},
        {"rewound", nullptr, nullptr, 23, 1},
        {"opened again", &file, nullptr, 23, 1},
        {"rewritten", &file, "47", 47, 2},
        {"rewound after the rewrite", nullptr, nullptr, 47, 2},
        {"another file", &other, nullptr, 55, 3},
        {"the other file again", &other, nullptr, 55, 3},
        {"the first file again", &file, nullptr, 47, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.rewrite != nullptr) write(*s.path, s.rewrite);
        if (s.path != nullptr) {
            ASSERT_TRUE(open(*s.path, MOS_GFS, 0));
        }
        const auto [temp, decodes] = pass();
        EXPECT_EQ(temp, s.temp);
        EXPECT_EQ(decodes, s.decodes);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A GFS report of three columns, hours 6, 9 and 12, every row missing but
// what a case sets.
MOS_report gfs_report() {
    MOS_report r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.id, "KXYZ");
    MOS_initialize(&r);
    r.model = MOS_GFS;
    r.num = 3;
    for (int i = 0; i < 3; i++) r.hour[i] = 6 + 3 * i;
    return r;
}

// Rows of a surface report that the bulletins at hand do not show:
// digit cloud covers, high winds, the flight-rule limits, probabilities two
// columns on, visibility texts, a speed in other units and unknown names.
TEST_F(MosData, SurfaceValuesOfHandMadeColumns) {
    struct {
        const char* what;
        std::function<void(MOS_report&)> set;
        const char* name;
        const char* units;
        int hour;
        float v0, v1;
        const char* text;
    } cases[] = {
        {"four eighths", [](MOS_report& r) { r.cover[0] = '4'; }, "cldcv", "", 6, 50, M, "4"},
        {"sky obscured", [](MOS_report& r) { r.cover[0] = 'X'; }, "cldcv", "", 6, 100, M, "X"},
        {"few clouds", [](MOS_report& r) { r.cover[0] = 'F'; }, "cldcv", "", 6, M, M, "F"},
        {"high wind", [](MOS_report& r) { r.w_dir[1] = 200, r.w_spd[1] = 30; }, "hwind", "", 9, 200, 30, ""},
        // A wind without speed or direction is no calm.
        {"no speed", [](MOS_report& r) { r.w_dir[1] = 200; }, "hwind", "", 9, 200, M, ""},
        {"no high-wind direction", [](MOS_report& r) { r.w_spd[1] = 10; }, "hwind", "", 9, M, M, ""},
        {"speed in m/s", [](MOS_report& r) { r.w_dir[1] = 200, r.w_spd[1] = 10; }, "wind", "m/s", 9, 200, 5.144444f, ""},
        {"calm", [](MOS_report& r) { r.w_dir[1] = 0, r.w_spd[1] = 0; }, "uwnd", "", 9, 0, M, ""},
        {"no direction", [](MOS_report& r) { r.w_spd[1] = 10; }, "vwnd", "", 9, M, M, ""},
        // Ceiling code 3 is 700 ft: under a broken sky IFR.
        {"low ceiling", [](MOS_report& r) { r.cover[0] = 'B', r.hght[0] = 3; }, "fr", "", 6, 2, M, "IFR"},
        // The same ceiling under a scattered sky does not count; 4 miles.
        {"scattered", [](MOS_report& r) { r.cover[0] = 'S', r.hght[0] = 3, r.vis[0] = 5; }, "fr", "", 6, 1, M, "MVFR"},
        {"visibility 2 mi", [](MOS_report& r) { r.vis[0] = 4; }, "fr", "", 6, 2, M, "IFR"},
        // Without ceiling and visibility there are no flight rules.
        {"nothing known", [](MOS_report&) {}, "fr", "", 6, M, M, ""},
        {"clear, visibility over 6 mi", [](MOS_report& r) { r.cover[0] = 'C', r.vis[0] = 7; }, "fr", "", 6, 0, M, "VFR"},
        {"pot12 two on", [](MOS_report& r) { r.pot12[2] = 40; }, "pot12", "", 6, 40, M, ""},
        {"pot12 past the end", [](MOS_report& r) { r.pot12[2] = 40; }, "pot12", "", 9, M, M, ""},
        {"post next", [](MOS_report& r) { r.post6[2] = 15; }, "post", "", 9, 15, M, ""},
        {"vis code 1", [](MOS_report& r) { r.vis[0] = 1; }, "vis", "", 6, 0.125f, M, "0.1"},
        {"vis code 2", [](MOS_report& r) { r.vis[0] = 2; }, "vis", "", 6, 0.375f, M, "0.4"},
        {"vis code 7", [](MOS_report& r) { r.vis[0] = 7; }, "vis", "", 6, 10, M, "10"},
        {"ptype", [](MOS_report& r) { r.ptype[0] = 'Z'; }, "ptype", "", 6, M, M, "Z"},
        {"blank ptype", [](MOS_report& r) { r.ptype[0] = ' '; }, "ptype", "", 6, M, M, ""},
        {"normals of GFS", [](MOS_report& r) { r.ext_t[16] = 50; }, "nmaxt", "", 6, M, M, ""},
        {"dew point missing", [](MOS_report& r) { r.t[0] = 50; }, "rhum", "", 6, M, M, ""},
        {"relative humidity", [](MOS_report& r) { r.t[0] = 50, r.td[0] = 50; }, "rhum", "", 6, 100, M, ""},
        {"unknown name", [](MOS_report& r) { r.t[0] = 50; }, "nosuch", "", 6, M, M, ""},
    };
    mos_plt::model = MOS_GFS;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MOS_report r = gfs_report();
        c.set(r);
        const MOS_report before = r;
        VAR_data var = item(c.name, c.hour, c.units);
        RAW_data data;
        RAW_data_init(&data);
        MOS_get_data(&r, &var, &data);
        EXPECT_NEAR(data.value[0], c.v0, c.v0 == 100 ? 0.5 : 1e-4);
        EXPECT_NEAR(data.value[1], c.v1, 1e-4);
        EXPECT_STREQ(data.data, c.text);
        EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0) << "the report changed";
    }
    // What the surface kind names, with its default units: every name of
    // the table but hwind and wchill2.
    struct {
        const char* name;
        int known;
        const char* units;
    } names[] = {{"temp", 1, "F"}, {"TEMP-1", 1, "F"}, {"cldcl", 1, "100 ft"}, {"wchilf", 1, "W/m^2"},
                 {"city", 1, ""},  {"hwind", 0, ""},    {"wchill2", 0, ""},    {"nosuch", 0, ""}};
    for (const auto& n : names) {
        VAR_data var = item(n.name, 6);
        EXPECT_EQ(MOS_get_var(&var), n.known) << n.name;
        EXPECT_STREQ(var.units, n.units) << n.name;
        VAR_data asked = item(n.name, 6, "C");
        MOS_get_var(&asked);
        EXPECT_STREQ(asked.units, "C") << n.name;
    }
    // Upper-air items get the level or time the kind fixes.
    VAR_data pres = item("pres", 6), cprec = item("cprec", 6), thick = item("thick", 6);
    EXPECT_EQ(MOSU_get_var(&pres), 1);
    EXPECT_EQ(pres.ltype, 102);
    EXPECT_EQ(MOSU_get_var(&cprec), 1);
    EXPECT_EQ(cprec.time, 4000060);
    EXPECT_EQ(MOSU_get_var(&thick), 1);
    EXPECT_EQ(thick.ltype, 101);
    EXPECT_EQ(thick.level, 100050);
    VAR_data pos12 = item("pos12", 36);
    EXPECT_EQ(MOSM_get_var(&pos12), 1);
    EXPECT_STREQ(pos12.units, "%");
}

}  // namespace

namespace {

// The bundled sample over the contiguous US: every station is one of the
// station table's and lies in the domain; temperatures of neighbouring
// columns change smoothly.
TEST_F(MosData, UsSampleStationsAreInTheTable) {
    ASSERT_TRUE(open(ZOR_SOURCE_DIR "/data/sample/26120900.mos", MOS_GFS, 0));
    int used = 0;
    const auto reads = read_all(MOS_read_report, &surface, [&](const Read&) {
        used++;
        for (int i = 1; i < surface.num; i++) {
            ASSERT_NE(surface.t[i], ZOR_MISS);
            EXPECT_LE(std::abs(surface.t[i] - surface.t[i - 1]), 12) << surface.id << " column " << i;
        }
    });
    EXPECT_GE(used, 300);
    EXPECT_EQ(used, static_cast<int>(reads.size()));
}

}  // namespace

namespace {

// The sample generator: it writes both bundled samples again byte for byte
// and refuses bad arguments with status 2, a database it cannot read with 1.
TEST(SampleGenerator, WritesTheBundledSamplesAndRefusesBadArguments) {
    const std::string tool = "/usr/bin/python3 " ZOR_SOURCE_DIR "/tools/make_sample_mos.py";
    const std::string cty = ZOR_SOURCE_DIR "/etc/mos.cty";
    std::string out;
    ASSERT_EQ(zor_test::run_command(tool, &out), 0);
    EXPECT_TRUE(out == zor_test::slurp(kSample)) << "the twelve-station sample differs from the generator's";
    if (zor_test::exists(cty)) {
        ASSERT_EQ(zor_test::run_command(tool + " -cty " + cty + " -prior 4", &out), 0);
        EXPECT_TRUE(out == zor_test::slurp(ZOR_SOURCE_DIR "/data/sample/26120900.mos"))
            << "data/sample/26120900.mos is not what the generator writes from etc/mos.cty";
        ASSERT_EQ(zor_test::run_command(tool + " -cty " + cty + " -n 3 -date 26120912", &out), 0);
        // A 12 UTC cycle: three stations with their minima first.
        size_t blocks = 0;
        for (size_t at = out.find("GFS MOS GUIDANCE"); at != std::string::npos; at = out.find("GFS MOS GUIDANCE", at + 1))
            blocks++;
        EXPECT_EQ(blocks, 3u);
        EXPECT_NE(out.find("\nN/X "), std::string::npos);
        EXPECT_NE(out.find("1200 UTC"), std::string::npos);
    }
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"-n 3", 2},          {"-cty " + cty + " -n 0", 2}, {"-cty " + cty + " -date 26120906", 2},
        {"-cty", 2},          {"-bogus", 2},                {"a b", 2},
        {"-cty /nonexistent", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(zor_test::run_command(tool + " " + c.args + " 2>/dev/null", &out), c.status) << c.args;
}

}  // namespace
