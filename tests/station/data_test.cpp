// The station-data layer with a small fake data source: growing station
// arrays, the grid domain, when the source grids, stored grids reused,
// reports into stations, saving.
#include "station/data.h"
#include "station/data_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_internal.h"
#include "foundation/zstring.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "map/region.h"
#include "station/object.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

constexpr float M = -9999.0f;

// The fake source: a few stations with a temperature and a wind pair.
struct FakeStation {
    const char* id;
    float lat, lon;
    float t, u, v;
    int use;  // read_report's answer for it
};

struct Fake {
    std::vector<FakeStation> stations;
    size_t next = 0;
    const FakeStation* current = nullptr;
    int grid_calls = 0;
    int rewinds = 0;
    int grid_type = GRD_TYPE_ZOR;
    Domain plot;
} fake;

int fake_rewind() {
    fake.next = 0;
    fake.rewinds++;
    return 0;
}

int fake_read(void*, CTY_locate* st) {
    if (fake.next >= fake.stations.size()) return -1;
    fake.current = &fake.stations[fake.next++];
    if (fake.current->use != 1) return fake.current->use;
    std::snprintf(st->id, sizeof st->id, "%s", fake.current->id);
    Domain saved;
    MAP_get_domain(&saved);
    MAP_domain(&fake.plot);
    MAP_tran(fake.current->lat, fake.current->lon, &st->x, &st->y);
    MAP_domain(&saved);
    return 1;
}

int fake_get_var(VAR_data* item) {
    return std::strcmp(item->name, "t") == 0 || std::strcmp(item->name, "td") == 0 ||
                   std::strcmp(item->name, "u") == 0
               ? 1
               : 0;
}

int fake_get_data(void*, VAR_data* item, RAW_data* value) {
    if (std::strcmp(item->name, "t") == 0) value->value[0] = fake.current->t;
    if (std::strcmp(item->name, "td") == 0) value->value[0] = fake.current->t - 5;
    if (std::strcmp(item->name, "u") == 0) {
        value->value[0] = fake.current->u;
        value->value[1] = fake.current->v;
    }
    return 0;
}

int fake_out_grid(char* conv) {
    zor_strlcpy(conv, "mos_grd", FILE_NAME_LEN);
    return fake.grid_type;
}

// What the MOS source does: set up, gather and analyse, save, free.
int fake_grid_data(DATA_info* data) {
    fake.grid_calls++;
    if (DATA_setup_grid(data) == 1) {
        OBJ_set_filter(1);
        OBJ_set_rad_inf(3);
        DATA_get_data(data);
        DATA_object_analyze();
    }
    DATA_save_grid(data);
    DATA_free();
    return 0;
}

Domain decoded(const char* s) {
    Domain d;
    EXPECT_EQ(DOM_decode(s, &d), 1) << s;
    return d;
}

void free_grids() {
    for (int i = 0; i < GRD_MAX_GRIDS; i++) GRD_free(GRD_get_grid(i));
}

class Data : public testing::Test {
  protected:
    std::filesystem::path dir;
    DATA_info data;

    void SetUp() override {
        free_grids();
        ZOR_reset_all();
        FLAG_reset(-9999);
        std::string made = zor_test::make_temp_dir("zor_data_");
        ASSERT_FALSE(made.empty());
        dir = made;
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        RES_put("grid_path", dir.c_str());
        fake = Fake{};
        // A polar stereographic plot domain; the stations lie inside it.
        fake.plot = decoded("ps,-100,40,-100,21,15,2,2");
        fake.stations = {
            {"AAA", 40, -100, 10, 1, 2, 1}, {"BBB", 41, -98, 12, 3, 4, 1}, {"SKIP", 39, -99, 99, 9, 9, 0},
            {"CCC", 39, -101, M, M, M, 1},  {"DDD", 42, -102, 8, 5, 6, 1},
        };
        std::memset(&data, 0, sizeof data);
        data.plot = 0;
        data.model = M;
        data.date = zor_test::date_of(2024, 3, 5, 12);
        data.domain = fake.plot;
        DOM_init(&data.grd_domain);
        data.out_grid = fake_out_grid;
        data.get_var = fake_get_var;
        data.read_report = fake_read;
        data.rewind = fake_rewind;
        data.get_data = fake_get_data;
        data.grid_data = fake_grid_data;
    }
    void TearDown() override {
        DATA_free();
        free_grids();
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }

    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

RAW_data value_of(float a, float b = M) {
    RAW_data r;
    std::memset(&r, 0, sizeof r);
    r.value[0] = a;
    r.value[1] = b;
    return r;
}

// 800 stations fit; the 801st grows every array to 1200, and what was
// stored stays.
TEST_F(Data, ArraysGrowBy400) {
    ASSERT_EQ(VAR_setup(nullptr, "t::cont,u::cont"), 1);
    CaptureStdout();
    ASSERT_EQ(DATA_init(0, 2), 0);
    ASSERT_EQ(DATA_add_field(1, VAR_get_var(1)), 0);
    for (int s = 0; s < 800; s++) {
        ASSERT_EQ(DATA_add_loc(s, s, -s), 0);
        RAW_data r = value_of((float)s, (float)-s);
        ASSERT_EQ(DATA_add_raw(s, 1, &r), 0);
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(DATA_get_limit(), 800);
    CaptureStdout();
    ASSERT_EQ(DATA_add_loc(800, 1.5, 2.5), 0);
    EXPECT_EQ(GetCapturedStdout(), "Increasing arrays to 1200\n");
    EXPECT_EQ(DATA_get_limit(), 1200);
    RAW_data r = value_of(7, 8);
    ASSERT_EQ(DATA_add_raw(800, 1, &r), 0);
    EXPECT_EQ(DATA_get_num_stats(), 801);
    RAW_data got;
    ASSERT_EQ(DATA_get_raw(800, 1, &got), 1);
    EXPECT_EQ(got.x, 1.5f);
    EXPECT_EQ(got.y, 2.5f);
    EXPECT_EQ(got.value[0], 7);
    EXPECT_EQ(got.value[1], 8);
    EXPECT_EQ(got.type, VAR_get_type(1));
    ASSERT_EQ(DATA_get_raw(799, 1, &got), 1);
    EXPECT_EQ(got.x, 799);
    EXPECT_EQ(got.y, -799);
    EXPECT_EQ(got.value[0], 799);
    EXPECT_EQ(got.value[1], -799);

    // Out of range: station num_stats, negative indices, a field past the last.
    const int bad[][2] = {{801, 1}, {-1, 1}, {0, -1}, {0, 2}};
    for (const auto& b : bad) EXPECT_EQ(DATA_get_raw(b[0], b[1], &got), 0) << b[0] << "," << b[1];
    EXPECT_EQ(DATA_chk_field(1), 1);
    EXPECT_EQ(DATA_chk_field(0), 0);
    EXPECT_EQ(DATA_chk_field(60), 0);

    // A station index past the capacity grows the arrays far enough.
    CaptureStdout();
    EXPECT_EQ(DATA_add_loc(2000, 1, 1), 0);
    EXPECT_EQ(GetCapturedStdout(), "Increasing arrays to 2400\n");
    CaptureStderr();
    EXPECT_EQ(DATA_add_loc(-1, 1, 1), -1);
    EXPECT_EQ(DATA_add_field(60, VAR_get_var(0)), -1);
    EXPECT_NE(GetCapturedStderr(), "");
}

// The grid domain: grid_domain, else region, else plot_domain, else the
// plot domain of the record; slot 0 always takes it.
TEST_F(Data, GridDomainChoice) {
    const char* g = "ll,40,-100,21,11,1,1";
    const char* r = "ll,38,-95,11,9,2,2";
    const char* p = "ll,35,-90,9,7,3,3";
    struct Case {
        const char *grid_domain, *region, *plot_domain, *want;
    };
    const Case cases[] = {{g, r, p, g}, {nullptr, r, p, r}, {nullptr, nullptr, p, p}, {nullptr, nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want ? c.want : "plot domain");
        free_grids();
        ZOR_reset_all();
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        RES_put("grid_path", dir.c_str());
        if (c.grid_domain) RES_put("grid_domain", c.grid_domain);
        if (c.region) RES_put("region", c.region);
        if (c.plot_domain) RES_put("plot_domain", c.plot_domain);
        ASSERT_EQ(VAR_setup(nullptr, "t::cont"), 1);
        fake.grid_type = 0;
        EXPECT_EQ(DATA_setup_grid(&data), 1);
        Domain want = c.want ? decoded(c.want) : fake.plot;
        EXPECT_EQ(DOM_comp(&data.grd_domain, &want), 1);
        EXPECT_EQ(DOM_comp(&GRD_get_grid(0)->domain, &want), 1);
        EXPECT_EQ(GRD_get_grid(0)->domain.nx, want.nx);
        DATA_free();
    }
}

TEST_F(Data, GridDataOncePerFrameOnlyForFittedItems) {
    struct Case {
        const char* spec;
        int calls;
    };
    const Case cases[] = {{"t", 0}, {"t:plot", 0}, {"t::cont", 1}, {"t,u::cont", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        ASSERT_EQ(VAR_setup(nullptr, c.spec), 1);
        fake.grid_calls = 0;
        fake.grid_type = 0;
        DATA_new_grid();
        CaptureStdout();
        DATA_fit_grid(&data);
        DATA_fit_grid(&data);  // a zoom re-entry draws the same grids
        GetCapturedStdout();
        EXPECT_EQ(fake.grid_calls, c.calls);
        free_grids();
    }
    DATA_new_grid();
    CaptureStdout();
    DATA_fit_grid(&data);
    GetCapturedStdout();
    EXPECT_EQ(fake.grid_calls, 2);  // a new frame grids again
}

// Frames of an animation grid again into the same slots; the values of
// the frame before are released, not lost (the leak checker watches).
TEST_F(Data, FramesReuseTheirSlots) {
    fake.grid_type = 0;
    ASSERT_EQ(VAR_setup(nullptr, "t::cont"), 1);
    CaptureStdout();
    for (int frame = 0; frame < 3; frame++) {
        DATA_new_grid();
        DATA_fit_grid(&data);
        ASSERT_NE(GRD_get_grid(0)->grid, nullptr);
        EXPECT_EQ(GRD_get_grid(0)->source, 1);
    }
    GetCapturedStdout();
    EXPECT_EQ(fake.grid_calls, 3);
}

// Every used report is one station, values missing or not; positions go
// from the plot domain to the grid domain; the analysis fills the slot.
TEST_F(Data, ReportsIntoStations) {
    RES_put("grid_domain", "ll,40,-100,21,15,0.5,0.5");
    ASSERT_EQ(VAR_setup(nullptr, "t::cont,u::cont"), 1);
    CaptureStdout();
    ASSERT_EQ(DATA_setup_grid(&data), 1);
    ASSERT_EQ(DATA_get_data(&data), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Reading in data from converted file...\n"), std::string::npos);
    EXPECT_EQ(fake.rewinds, 1);
    ASSERT_EQ(DATA_get_num_stats(), 4);
    Domain grid = decoded("ll,40,-100,21,15,0.5,0.5");
    const FakeStation* used[] = {&fake.stations[0], &fake.stations[1], &fake.stations[3], &fake.stations[4]};
    MAP_domain(&grid);
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE(used[s]->id);
        float x, y;
        MAP_tran(used[s]->lat, used[s]->lon, &x, &y);
        RAW_data t, u;
        ASSERT_EQ(DATA_get_raw(s, 0, &t), 1);
        ASSERT_EQ(DATA_get_raw(s, 1, &u), 1);
        EXPECT_NEAR(t.x, x, 1e-3);
        EXPECT_NEAR(t.y, y, 1e-3);
        EXPECT_EQ(t.value[0], used[s]->t);
        EXPECT_EQ(u.value[0], used[s]->u);
        EXPECT_EQ(u.value[1], used[s]->v);
    }
    CaptureStdout();
    EXPECT_EQ(DATA_print(), 0);
    const std::string printed = GetCapturedStdout();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
    EXPECT_NE(printed.find(" = 10.000000 -9999.000000\n"), std::string::npos) << printed;

    OBJ_set_rad_inf(1000);
    OBJ_set_filter(100);
    CaptureStdout();
    ASSERT_EQ(DATA_object_analyze(), 0);
    GetCapturedStdout();
    const GRD_report* g = GRD_get_grid(0);
    EXPECT_EQ(g->source, 1);
    EXPECT_EQ(g->domain.nx, 21);
    ASSERT_NE(g->grid, nullptr);
    for (int k = 0; k < 21 * 15; k++) {
        ASSERT_GE(g->grid[k], 8);  // between the lowest and highest station
        ASSERT_LE(g->grid[k], 12);
    }
}

// Saving writes from the last grid item to the first; type 0 writes
// nothing. A stored
// grid of the same domain is read instead of analysed, another domain is
// computed again.
TEST_F(Data, SavedGridsAreReused) {
    RES_put("grid_domain", "ll,40,-100,21,15,0.5,0.5");
    ASSERT_EQ(VAR_setup(nullptr, "t::cont,td::cont"), 1);
    fake.grid_type = 0;
    CaptureStdout();
    DATA_fit_grid(&data);
    GetCapturedStdout();
    EXPECT_EQ(fake.grid_calls, 1);
    EXPECT_TRUE(files().empty());

    fake.grid_type = GRD_TYPE_ZOR;
    DATA_new_grid();
    CaptureStdout();
    DATA_fit_grid(&data);
    const std::string out = GetCapturedStdout();
    const std::vector<std::string> names = files();
    ASSERT_EQ(names.size(), 2u) << out;
    const size_t td = out.find("Creating grid file: " + (dir / names[1]).string());
    const size_t t = out.find("Creating grid file: " + (dir / names[0]).string());
    ASSERT_NE(td, std::string::npos) << out;
    ASSERT_NE(t, std::string::npos) << out;
    EXPECT_NE(names[1].find("td"), std::string::npos);
    EXPECT_LT(td, t) << "the last item is written first";
    std::vector<float> first(GRD_get_grid(0)->grid, GRD_get_grid(0)->grid + 21 * 15);
    for (const std::string& n : names) {
        int type = 0;
        const int fd = GRD_open((dir / n).c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        GRD_report back{};
        GRD_init(&back);
        int k = 0;
        EXPECT_EQ(GRD_read(fd, &back, 0, &k), 0);
        GRD_close(fd);
        EXPECT_EQ(back.domain.nx, 21) << n;
        EXPECT_EQ(back.domain.ny, 15) << n;
        GRD_free(&back);
    }

    // The file of td goes: only td is analysed, t is read; but not by the
    // run that wrote it, for which the file is its own output: there t is
    // analysed again. A later run (here: the files written forgotten) reads
    // it.
    std::filesystem::remove(dir / names[1]);
    fake.grid_type = 0;
    free_grids();
    DATA_new_grid();
    CaptureStdout();
    EXPECT_EQ(DATA_setup_grid(&data), 1);
    GetCapturedStdout();
    EXPECT_EQ(DATA_chk_field(0), 1);
    DATA_free();
    FILE_reset_module();
    free_grids();
    DATA_new_grid();
    CaptureStdout();
    EXPECT_EQ(DATA_setup_grid(&data), 1);
    GetCapturedStdout();
    EXPECT_EQ(DATA_chk_field(0), 0);
    EXPECT_EQ(DATA_chk_field(1), 1);
    ASSERT_NE(GRD_get_grid(0)->grid, nullptr);
    for (int k = 0; k < 21 * 15; k++) ASSERT_NEAR(GRD_get_grid(0)->grid[k], first[(size_t)k], 1e-4);
    DATA_free();

    // Another grid domain: the stored grid does not fit and t is analysed.
    RES_put("grid_domain", "ll,40,-100,11,9,1,1");
    free_grids();
    DATA_new_grid();
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(DATA_setup_grid(&data), 1);
    GetCapturedStdout();
    EXPECT_NE(GetCapturedStderr().find("does not correspond to selected region"), std::string::npos);
    EXPECT_EQ(DATA_chk_field(0), 1);
    EXPECT_EQ(DATA_chk_field(1), 1);
    EXPECT_EQ(GRD_get_grid(0)->domain.nx, 11);
}

// An analysis that fails (a grid domain spaced backwards, as grid files
// may hold it) leaves no values behind: the slots it was to fill hold no
// grid to draw, and no grid file is written of them.
TEST_F(Data, FailedAnalysisLeavesNoGrid) {
    RES_put("grid_domain", "ll,40,-100,21,15,-0.5,-0.5");
    ASSERT_EQ(VAR_setup(nullptr, "t::cont,u::cont"), 1);
    CaptureStdout();
    CaptureStderr();
    DATA_fit_grid(&data);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("OBJ_analyze: Unusable analysis grid: 21 x 15 points spaced -0.5 x -0.5"), std::string::npos)
        << err;
    for (int f = 0; f < 2; f++) {
        EXPECT_EQ(GRD_get_grid(f)->grid, nullptr) << f;
        EXPECT_EQ(GRD_get_grid(f)->source, 0) << f;
    }
    EXPECT_TRUE(files().empty());
}

// A variable the source does not know is gathered all the same, with one
// warning per item that names it; its values stay missing.
TEST_F(Data, UnknownVariableIsNamed) {
    fake.grid_type = 0;
    ASSERT_EQ(VAR_setup(nullptr, "tmpx::cont,t::cont"), 1);
    CaptureStdout();
    CaptureStderr();
    DATA_fit_grid(&data);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    const std::string warning = "DATA_setup_grid: Variable not known to the data source: tmpx\n";
    ASSERT_NE(err.find(warning), std::string::npos) << err;
    EXPECT_EQ(err.find(warning, err.find(warning) + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("source: t\n"), std::string::npos) << err;
    const GRD_report* g = GRD_get_grid(0);
    ASSERT_NE(g->grid, nullptr);
    for (int k = 0; k < g->domain.nx * g->domain.ny; k++) ASSERT_EQ(g->grid[k], M);
    const GRD_report* t = GRD_get_grid(1);
    EXPECT_NE(std::count_if(t->grid, t->grid + t->domain.nx * t->domain.ny, [](float v) { return v != M; }), 0);
}

// No report at all: no stations, every analysed value missing.
TEST_F(Data, NoReports) {
    fake.stations.clear();
    fake.grid_type = 0;
    ASSERT_EQ(VAR_setup(nullptr, "t::cont"), 1);
    CaptureStdout();
    DATA_fit_grid(&data);
    GetCapturedStdout();
    const GRD_report* g = GRD_get_grid(0);
    ASSERT_NE(g->grid, nullptr);
    for (int k = 0; k < g->domain.nx * g->domain.ny; k++) ASSERT_EQ(g->grid[k], M);
}

// A "miss" word in a grid item's format counts missing station values as
// that number.
TEST_F(Data, FormatMissWord) {
    fake.grid_type = 0;
    ASSERT_EQ(VAR_setup(nullptr, "t[:cont:miss=0]"), 1);
    ASSERT_NE(std::strstr(VAR_get_format(0), "miss=0"), nullptr) << VAR_get_format(0);
    CaptureStdout();
    ASSERT_EQ(DATA_setup_grid(&data), 1);
    DATA_get_data(&data);
    DATA_object_analyze();
    GetCapturedStdout();
    RAW_data r;
    ASSERT_EQ(DATA_get_raw(2, 0, &r), 1);  // station CCC, reported without a value
    EXPECT_EQ(r.value[0], 0);
}

}  // namespace
