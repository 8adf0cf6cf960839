// Station data plotting with a small fake data source, drawn on the text
// metafile device: values at their stations, station texts, groups drawn
// station by station, decluttering, raw output, map underlay and overlay
// around filled contours, one colour bar per frame.
#include "station/data_plt.h"
#include "station/data_plt_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bulletins/cty_tool.h"
#include "foundation/files.h"
#include "foundation/zstring.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "graphics/gks_x11.h"
#include "grid/grd_tool.h"
#include "plot/map.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "station/data.h"
#include "station/object.h"
#include "tests/common/meta_records.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr float M = -9999.0f;

struct FakeStation {
    const char* id;
    float lat, lon;
    float t, dir, spd;
};

struct Fake {
    std::vector<FakeStation> stations;
    size_t next = 0;
    const FakeStation* current = nullptr;
    int out_raw = 0;
    int reads = 0;
} fake;

int fake_rewind() {
    fake.next = 0;
    return 0;
}

int fake_read(void*, CTY_locate* st) {
    if (fake.next >= fake.stations.size()) return -1;
    fake.current = &fake.stations[fake.next++];
    fake.reads++;
    std::snprintf(st->id, sizeof st->id, "%s", fake.current->id);
    MAP_tran(fake.current->lat, fake.current->lon, &st->x, &st->y);
    return 1;
}

int fake_get_var(VAR_data*) { return 1; }

// t, td (t - 5) and the wind; any other variable is left untouched.
int fake_get_data(void*, VAR_data* item, RAW_data* value) {
    const FakeStation& s = *fake.current;
    if (std::strcmp(item->name, "t") == 0) value->value[0] = s.t;
    if (std::strcmp(item->name, "td") == 0) value->value[0] = s.t == M ? M : s.t - 5;
    if (std::strcmp(item->name, "wind") == 0) {
        value->value[0] = s.dir;
        value->value[1] = s.spd;
    }
    return 1;
}

int fake_out_raw(char* conv) {
    zor_strlcpy(conv, "mos_raw", FILE_NAME_LEN);
    return fake.out_raw;
}

int fake_out_grid(char* conv) {
    zor_strlcpy(conv, "mos_grd", FILE_NAME_LEN);
    return 0;
}

int fake_grid_data(DATA_info* data) {
    if (DATA_setup_grid(data) == 1) {
        OBJ_set_filter(1);
        OBJ_set_rad_inf(3);
        DATA_get_data(data);
        DATA_object_analyze();
    }
    DATA_free();
    return 0;
}

void free_grids() {
    for (int i = 0; i < GRD_MAX_GRIDS; i++) GRD_free(GRD_get_grid(i));
}

// A fill area or marker record whose count is a multiple of four ends in
// a newline and three blanks, so the next record follows on that line:
// such a record gets a line of its own.
std::string unfold(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t lead = line.find_first_not_of(' ');
        if (lead != std::string::npos && lead > 0 && std::isupper(static_cast<unsigned char>(line[lead])))
            line.erase(0, lead);
        out += line + "\n";
    }
    return out;
}

class DataPlt : public testing::Test {
  protected:
    std::string dir, meta;
    Domain dom;
    DATA_info data;

    void SetUp() override {
        free_grids();
        ZOR_reset_all();
        FLAG_reset(-9999);
        MESS_set(0, 0xFF);
        dir = zor_test::make_temp_dir("zor_data_plt_");
        ASSERT_FALSE(dir.empty());
        meta = dir + "/p.meta";
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        RES_put("raw_path", dir.c_str());
        RES_put("device", ("m," + meta).c_str());
        std::ofstream(dir + "/empty.map").close();
        RES_put("map_file", (dir + "/empty.map").c_str());
        ASSERT_EQ(DOM_decode("ll,40,-100,21,11,1,1", &dom), 1);
        fake = Fake{};
        fake.stations = {
            {"KAAA", 40, -100, 10, 270, 15},
            {"KBBB", 43, -95, 12, 180, 25},
            {"KCCC", 37, -106, M, 90, 10},
            {"KDDD", 42, -105, -3, 0, 0},
        };
        std::memset(&data, 0, sizeof data);
        data.model = M;
        data.date = zor_test::date_of(2026, 12, 10, 0);
        data.domain = dom;
        DOM_init(&data.grd_domain);
        data.out_raw = fake_out_raw;
        data.out_grid = fake_out_grid;
        data.get_var = fake_get_var;
        data.read_report = fake_read;
        data.rewind = fake_rewind;
        data.get_data = fake_get_data;
        data.grid_data = fake_grid_data;
    }
    void TearDown() override {
        if (gchk_graphics()) PLT_close();
        CTY_clear_data(0);
        CTY_clear();
        free_grids();
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }

    // The station table of the fake stations, with text buffers.
    void load_stations() {
        std::string cty = dir + "/st.cty";
        std::ofstream out(cty);
        for (const FakeStation& s : fake.stations)
            out << "NAME XX US " << s.id << " 1 " << s.lat << " " << s.lon << " 100 72000 1\n";
        out.close();
        CTY_data_size(120);
        ASSERT_EQ(CTY_store(cty.c_str(), 3, &dom, 7), 1);
    }

    // Draws one frame of the variable text as the plot driver does and
    // returns the metafile.
    zor_test::MetaFile plot(const char* vars) {
        EXPECT_EQ(VAR_setup(nullptr, vars), 1) << vars;
        EXPECT_EQ(PLT_open(DOM_aspect(&dom)), 0);
        MAP_setup(&dom);
        DATA_plot_init();
        MAP_fill_cont(0);
        DATA_new_frame();
        DATA_map_underlay();
        DATA_new_grid();
        DATA_fit_grid(&data);
        for (int i = 0; i < VAR_get_num(); i++) {
            i = DATA_plot_grid(i, &data);
            i = DATA_plot_raw(i, &data);
            DATA_plot_map(i);
        }
        DATA_map_overlay();
        PLT_labels();
        PLT_close();
        zor_test::MetaFile m = zor_test::read_meta(unfold(zor_test::slurp(meta)));
        EXPECT_TRUE(m.header);
        EXPECT_EQ(m.error, "");
        return m;
    }

  public:
    // The station's position in plot units.
    Gpt at(const FakeStation& s) {
        Gpt p{M, M};
        Domain saved;
        MAP_get_domain(&saved);
        MAP_domain(&dom);
        MAP_tran(s.lat, s.lon, &p.x, &p.y);
        MAP_domain(&saved);
        return p;
    }
};

// The station values drawn, in order: their text and the station nearest to
// where each one is drawn (in plot units, transformation 2).
struct Drawn {
    std::string text;
    std::string id;
};

std::vector<Drawn> values_drawn(const zor_test::MetaFile& m, DataPlt& t, const std::vector<FakeStation>& st) {
    std::vector<Drawn> out;
    int tran = -1;
    for (const zor_test::MetaRecord& r : m.records) {
        if (r.key == "TR" && !r.numbers.empty()) tran = static_cast<int>(r.numbers[0]);
        if (r.key != "TE" || tran != 2 || r.points.empty()) continue;
        std::string id;
        double best = 1.0;  // a value stands within 1 unit (100 km) of its station
        for (const FakeStation& s : st) {
            Gpt p = t.at(s);
            double d = std::hypot(r.points[0].first - p.x, r.points[0].second - p.y);
            if (d < best) {
                best = d;
                id = s.id;
            }
        }
        out.push_back({r.text, id});
    }
    return out;
}

std::string joined(const std::vector<Drawn>& d) {
    std::string s;
    for (const Drawn& x : d) s += x.id + ":" + x.text + " ";
    return s;
}

// Regular items are drawn item by item over all stations, a group station
// by station; each value stands at its station and shows the source's
// value; a missing value draws nothing; every station's text buffer
// collects its items.
TEST_F(DataPlt, ValuesAtTheirStationsItemByItemOrGroupByStation) {
    struct Case {
        const char* vars;
        const char* drawn;
    };
    const Case cases[] = {
        {"t::value:ul,td::value:ll", "KAAA:10 KBBB:12 KDDD:-3 KAAA:5 KBBB:7 KDDD:-8 "},
        {"stn{t::value:ul,td::value:ll}", "KAAA:10 KAAA:5 KBBB:12 KBBB:7 KDDD:-3 KDDD:-8 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vars);
        load_stations();
        zor_test::MetaFile m = plot(c.vars);
        EXPECT_EQ(joined(values_drawn(m, *this, fake.stations)), c.drawn);
        EXPECT_STREQ(static_cast<char*>(CTY_get_data("KAAA")), "t=10 td=5 ");
        EXPECT_STREQ(static_cast<char*>(CTY_get_data("KCCC")), "t= td= ");
        CTY_clear_data(0);
        CTY_clear();
    }
}

// An item the source has no value for draws nothing at a station, even
// right after an item that had one.
TEST_F(DataPlt, ItemWithoutValueDoesNotShowThePreviousOne) {
    zor_test::MetaFile m = plot("stn{t::value,nosuch::value}");
    EXPECT_EQ(joined(values_drawn(m, *this, fake.stations)), "KAAA:10 KBBB:12 KDDD:-3 ");
}

// A group ends before the next entry of its own (a regular item, a group
// or a vector); a regular item is a group of one; a group's head draws
// only its labels.
TEST_F(DataPlt, GroupBounds) {
    ASSERT_EQ(VAR_setup(nullptr, "a{t::value,td::value},w<u,v>,t::value,b{t::value}"), 1);
    // 0 a, 1 t, 2 td, 3 w, 4 u, 5 v, 6 t, 7 b, 8 t
    ASSERT_EQ(VAR_get_num(), 9);
    ASSERT_EQ(PLT_open(DOM_aspect(&dom)), 0);
    MAP_setup(&dom);
    DATA_plot_init();
    struct Case {
        int ind, last;
    };
    const Case cases[] = {{0, 0}, {1, 2}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(DATA_plot_raw(c.ind, &data), c.last) << c.ind;
    // A vector item is no station item.
    EXPECT_EQ(DATA_plot_raw(3, &data), 3);
}

// A station whose place on the declutter grid is taken gets no value, no
// text and no raw line; every drawn station gets one raw line.
TEST_F(DataPlt, DeclutteredStationGetsNoValueAndNoRawLine) {
    fake.stations.push_back({"KEEE", 39.9f, -99.9f, 50, 0, 0});
    load_stations();
    fake.out_raw = 1;
    RES_put("plot_param", "plt_grid");
    zor_test::MetaFile m = plot("t::value");
    EXPECT_EQ(joined(values_drawn(m, *this, fake.stations)), "KAAA:10 KBBB:12 KDDD:-3 ");
    EXPECT_STREQ(static_cast<char*>(CTY_get_data("KEEE")), "");

    std::vector<std::string> raws;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".raw") raws.push_back(e.path().string());
    ASSERT_EQ(raws.size(), 1u);
    std::string text = zor_test::slurp(raws[0]);
    std::vector<std::string> ids;
    std::istringstream in(text);
    std::string line;
    bool body = false;
    while (std::getline(in, line)) {
        if (line == "$") {
            body = true;
            continue;
        }
        if (body && !line.empty()) ids.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"KAAA", "KBBB", "KCCC", "KDDD"})) << text;
}

// Each station group of the frame writes a raw file of its own, named by
// its first item, with one column per item and one line per station that
// holds the values drawn; no file is asked about twice.
TEST_F(DataPlt, EachStationGroupWritesItsOwnRawFile) {
    fake.out_raw = 1;
    RES_put("con_interval", "4");
    CaptureStderr();
    plot("t::value,stn{td::value,wind::wbarb},t::cf");
    EXPECT_EQ(GetCapturedStderr().find("overwrite"), std::string::npos);
    std::vector<std::string> raws;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".raw") raws.push_back(e.path().filename().string());
    std::sort(raws.begin(), raws.end());
    ASSERT_EQ(raws, (std::vector<std::string>{"026121000_0_t.raw", "026121000_0_td.raw"}));

    // Header field lines between "id lat lon" and "$", then the station lines.
    auto read = [&](const std::string& name, std::vector<std::string>* fields) {
        std::vector<std::string> lines;
        std::istringstream in(zor_test::slurp(dir + "/" + name));
        std::string line;
        int part = 0;
        while (std::getline(in, line)) {
            if (line == "id lat lon") part = 1;
            else if (line == "$") part = 2;
            else if (part == 1) fields->push_back(line.substr(0, line.find(':')));
            else if (part == 2 && !line.empty()) lines.push_back(line);
        }
        return lines;
    };
    std::vector<std::string> f1, f2;
    std::vector<std::string> t = read(raws[0], &f1), td = read(raws[1], &f2);
    EXPECT_EQ(f1, (std::vector<std::string>{"t"}));
    EXPECT_EQ(f2, (std::vector<std::string>{"td", "wind"}));
    ASSERT_EQ(t.size(), 4u);
    ASSERT_EQ(td.size(), 4u);
    EXPECT_EQ(t[0], "KAAA  40.00 -100.00 10.000000");
    std::istringstream words(td[1]);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    ASSERT_EQ(w.size(), 5u) << td[1];
    EXPECT_EQ(w[0], "KBBB");
    EXPECT_EQ(std::stof(w[3]), 7.0f);
}

// A group whose first item's file is kept (the policy says use the
// existing file) is written under its next item's name, still with a
// column for each value of its lines.
TEST_F(DataPlt, GroupFileHandedToTheNextItem) {
    std::ofstream(dir + "/026121000_0_td.raw") << "kept\n";
    FLAG_set(15, 3);
    fake.out_raw = 1;
    CaptureStderr();
    plot("stn{td::value,t::value}");
    EXPECT_NE(GetCapturedStderr().find("026121000_0_td.raw exists and is kept as it is; -pf over replaces it"),
              std::string::npos);
    EXPECT_EQ(zor_test::slurp(dir + "/026121000_0_td.raw"), "kept\n");
    std::string text = zor_test::slurp(dir + "/026121000_0_t.raw");
    EXPECT_NE(text.find("id lat lon\ntd:"), std::string::npos) << text;
    EXPECT_NE(text.find("\nt:"), std::string::npos) << text;
    EXPECT_NE(text.find("KAAA  40.00 -100.00 5.000000 10.000000\n"), std::string::npos) << text;
}

// A raw file that cannot be opened costs the raw output only: the values
// are drawn.
TEST_F(DataPlt, UnopenableRawFileStillDrawsTheValues) {
    std::ofstream(dir + "/blocker") << "x";
    RES_put("raw_path", (dir + "/blocker/sub").c_str());
    fake.out_raw = 1;
    CaptureStderr();
    zor_test::MetaFile m = plot("t::value");
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("RAW_date_open: Unable to"), std::string::npos) << err;
    EXPECT_EQ(joined(values_drawn(m, *this, fake.stations)), "KAAA:10 KBBB:12 KDDD:-3 ");
}

// Where the map entries go: with filled contours only the "-" entries
// under the data and the plain and "+" ones over it (after the station
// values); without, the "-" and plain ones under and the "+" ones over.
// The colour bar is drawn once in the frame, however many items have one.
TEST_F(DataPlt, MapUnderAndOverlayAndOneColourBar) {
    for (const char* f : {"under.map", "plain.map", "over.map"}) std::ofstream(dir + "/" + f).close();
    RES_put("con_interval", "4");
    RES_put("map_file", ("-" + dir + "/under.map," + dir + "/plain.map,+" + dir + "/over.map").c_str());

    // Events in order: map entries ("U", "P", "O"), station values ("v").
    auto events = [&](const zor_test::MetaFile& m) {
        std::string s;
        int tran = -1;
        for (const zor_test::MetaRecord& r : m.records) {
            if (r.key == "TR" && !r.numbers.empty()) tran = static_cast<int>(r.numbers[0]);
            if (r.key == "ME" && r.text.find("under.map") != std::string::npos) s += "U";
            if (r.key == "ME" && r.text.find("plain.map") != std::string::npos) s += "P";
            if (r.key == "ME" && r.text.find("over.map") != std::string::npos) s += "O";
            if (r.key == "TE" && tran == 2 && (r.text == "10" || r.text == "12" || r.text == "-3")) {
                if (s.empty() || s.back() != 'v') s += "v";
            }
        }
        return s;
    };
    // Fill areas drawn in the whole-display transformation: the bar's boxes.
    auto bar_boxes = [](const zor_test::MetaFile& m) {
        int n = 0, tran = -1;
        for (const zor_test::MetaRecord& r : m.records) {
            if (r.key == "TR" && !r.numbers.empty()) tran = static_cast<int>(r.numbers[0]);
            if (r.key == "FA" && tran == 1) n++;
        }
        return n;
    };

    zor_test::MetaFile lines = plot("t::value");
    EXPECT_EQ(DATA_get_fill(), 0);
    EXPECT_EQ(events(lines), "UPvO");
    EXPECT_EQ(bar_boxes(lines), 0);

    FLAG_set(11, 15);
    free_grids();
    zor_test::MetaFile one = plot("t::cf:bar,t::value");
    EXPECT_EQ(DATA_get_fill(), 1);
    EXPECT_EQ(events(one), "UvPO");
    const int boxes = bar_boxes(one);
    EXPECT_GT(boxes, 0);

    free_grids();
    zor_test::MetaFile two = plot("t::cf:bar,td::cf:bar,t::value");
    EXPECT_EQ(events(two), "UvPO");
    EXPECT_EQ(bar_boxes(two), boxes);
}

// The plot's modes from the table and flag 11; a bad plot scale is
// refused with a message.
TEST_F(DataPlt, PlotModes) {
    struct Case {
        const char* vars;
        int flag11, fill, map;
    };
    const Case cases[] = {
        {"t::value", -9999, 0, 0}, {"t::value", 16, 1, 0}, {"t::value", 52, 1, 0}, {"t::value", 12, 0, 0},
        {"map,t::value", -9999, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vars);
        FLAG_set(11, c.flag11);
        ASSERT_EQ(VAR_setup(nullptr, c.vars), 1);
        DATA_plot_init();
        EXPECT_EQ(DATA_get_fill(), c.fill);
        EXPECT_EQ(DATA_get_map(), c.map);
    }
    RES_put("plot_scale", "-2");
    CaptureStderr();
    DATA_plot_init();
    EXPECT_NE(GetCapturedStderr().find("A positive plot_scale expected"), std::string::npos);
    EXPECT_EQ(DATA_plot_map(VAR_get_num()), -1);
    EXPECT_EQ(DATA_plot_control(-1, &dom), -1);
}

}  // namespace
