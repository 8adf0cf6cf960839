// Station table: selectors, loading filters, searches and text buffers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "bulletins/cty_read.h"
#include "bulletins/cty_read_internal.h"
#include "bulletins/cty_tool.h"
#include "bulletins/cty_tool_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "foundation/table.h"
#include "foundation/tools.h"
#include "map/maptran.h"
#include "map/maptran_internal.h"
#include "map/region.h"
#include "map/region_internal.h"
#include "../common/realdata.h"

namespace {

CTY_data station(const char* name, const char* st, const char* cn, const char* id, int prior, float lat,
                 float lon, float el, int wmo) {
    CTY_data d;
    std::memset(&d, 0, sizeof d);
    std::snprintf(d.name, sizeof d.name, "%s", name);
    std::snprintf(d.state, sizeof d.state, "%s", st);
    std::snprintf(d.region, sizeof d.region, "%s", cn);
    std::snprintf(d.id, sizeof d.id, "%s", id);
    d.prior = prior;
    d.mos = d.ua = ' ';
    d.lat = lat;
    d.lon = lon;
    d.el = el;
    d.wmo = wmo;
    return d;
}

// Splits a comma list as the resource layer does.
struct Ids {
    std::vector<std::string> keep;
    std::vector<char*> ptrs;
    explicit Ids(const std::string& list) {
        size_t i = 0;
        while (i <= list.size()) {
            size_t j = list.find(',', i);
            if (j == std::string::npos) j = list.size();
            keep.push_back(list.substr(i, j - i));
            i = j + 1;
        }
        for (auto& s : keep) ptrs.push_back(s.data());
    }
};

class CtyToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        MESS_set(0, 0xC0);  // warnings only
        ZOR_reset_all();
        RES_put("file_path", ZOR_TEST_DATA "/bulletins");
    }
    void TearDown() override {
        ZOR_reset_all();
    }
    // A latitude/longitude domain of 4 by 4 degrees around 45 N, 93 W;
    // with the margin of three spacings it reaches 41.5 to 48.5 N and
    // 96.5 to 89.5 W.
    static Domain minnesota() {
        Domain d;
        DOM_init(&d);
        d.proj = 2;
        d.clat = 45;
        d.clon = -93;
        d.dx = d.dy = 0.5f;
        d.nx = d.ny = 9;
        d.ellipse = 0;
        return d;
    }
    static std::set<std::string> loaded_ids() {
        std::set<std::string> ids;
        TAB_table* t = CTY_get_table();
        TAB_first(t);
        while (char* rec = TAB_next(t)) ids.insert(reinterpret_cast<CTY_loc_rec*>(rec)->loc.id);
        return ids;
    }
};

TEST_F(CtyToolTest, SelectorEntries) {
    CTY_data msp = station("MINNEAPOLIS", "MN", "US", "KMSP", 1, 44.88f, -93.22f, 256, 72658);
    CTY_data dlh = station("DULUTH", "MN", "US", "KDLH", 2, 46.84f, -92.19f, 432, 72745);
    CTY_data rst = station("ROCHESTER", "MN", "US", "KRST", 3, 43.91f, -92.50f, 402, 72644);
    CTY_data ord = station("CHICAGO", "IL", "US", "KORD", 1, 41.98f, -87.90f, 201, 72530);
    struct Case {
        const char* list;
        int msp, dlh, rst, ord;  // index of the first entry that holds, -1 none
    } cases[] = {
        {"KMSP,KDLH", 0, 1, -1, -1},
        {"kmsp", 0, -1, -1, -1},
        {"ST=MN:P<2", 0, 0, -1, -1},
        {"ST=mn:P>3", -1, -1, 0, -1},
        {"ST:MN", 0, 0, 0, -1},
        {"ST=MN_US", 0, 0, 0, -1},
        {"ST:IL_US", -1, -1, -1, 0},
        {"CN=US", 0, 0, 0, 0},
        {"CN:US:P=1", 0, -1, -1, 0},
        {"72658", 0, -1, -1, -1},
        {"WMO=72745", -1, 0, -1, -1},
        {"WMO<72644", -1, -1, 0, 0},
        {"WMO>72650", 0, 0, -1, -1},
        {"Minneapolis", 0, -1, -1, -1},
        {"Minn", -1, -1, -1, -1},  // whole-entry name test needs more than 4 characters
        {"Name=Minn", 0, -1, -1, -1},
        {"Name=d", -1, 0, -1, -1},
        {"ID=kdlh", -1, 0, -1, -1},
        {"RA<45:-93:100", 0, -1, -1, -1},  // KRST lies 128 km away
        {"RA<45:-93:1000", 0, 0, 0, 0},
        {"Lat>44:Lat<45", 0, -1, -1, -1},
        {"Lon<-93", 0, -1, -1, -1},
        {"Elev<260", 0, -1, -1, 0},
        {"Elev=432", -1, 0, -1, -1},
        {"XYZ,P=3", -1, -1, 1, -1},
        {"P<3:XYZ", -1, -1, -1, -1},
        // Entries whose last condition lacks its value items do not hold.
        {"RA<45:-93", -1, -1, -1, -1},
        {"RA<45", -1, -1, -1, -1},
        {"ST", -1, -1, -1, -1},
        {"P<3:CN", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        Ids ids(c.list);
        int n = static_cast<int>(ids.ptrs.size());
        EXPECT_EQ(CTY_data_cmp(n, ids.ptrs.data(), &msp), c.msp) << c.list;
        EXPECT_EQ(CTY_data_cmp(n, ids.ptrs.data(), &dlh), c.dlh) << c.list;
        EXPECT_EQ(CTY_data_cmp(n, ids.ptrs.data(), &rst), c.rst) << c.list;
        EXPECT_EQ(CTY_data_cmp(n, ids.ptrs.data(), &ord), c.ord) << c.list;
    }
    EXPECT_EQ(CTY_data_cmp(0, nullptr, &msp), 1);
}

TEST_F(CtyToolTest, IdComparisons) {
    EXPECT_EQ(CTY_id_cmp("kmsp", "KMSP"), 1);
    EXPECT_EQ(CTY_id_cmp("KDLH", "KMSP"), 0);
    EXPECT_EQ(CTY_id_cmp("st:MN", "KMSP"), 1);
    EXPECT_EQ(CTY_id_cmp("Elev<300", "KMSP"), 1);
    EXPECT_EQ(CTY_id_cmp("Stuff", "KMSP"), 0);
    Ids a("KDLH,kmsp"), b("KDLH,KRST"), c("KDLH,P<3");
    EXPECT_EQ(CTY_ids_cmp(2, a.ptrs.data(), "KMSP"), 1);
    EXPECT_EQ(CTY_ids_cmp(2, b.ptrs.data(), "KMSP"), 0);
    EXPECT_EQ(CTY_ids_cmp(2, c.ptrs.data(), "KMSP"), 1);
    EXPECT_EQ(CTY_ids_cmp(0, nullptr, "KMSP"), 1);
}

TEST_F(CtyToolTest, StoreAppliesPriorityDomainAndSelectors) {
    Domain dom = minnesota();
    struct Case {
        const char* identifier;  // nullptr: not set
        int prior;
        std::set<std::string> want;
    } cases[] = {
        {nullptr, 7, {"KMSP", "KDLH", "KRST", "KSTC", "KFCM", "KEAU"}},
        {"all", 7, {"KMSP", "KDLH", "KRST", "KSTC", "KFCM", "KEAU"}},
        {"ALL", 10, {"KMSP", "KDLH", "KRST", "KSTC", "KFCM", "KSML", "KEAU"}},
        {"all", 3, {"KMSP", "KDLH", "KRST", "KEAU"}},
        {"KMSP,KDLH,KORD", 7, {"KMSP", "KDLH"}},  // KORD lies outside the domain
        {"ST=MN:P<3", 7, {"KMSP", "KDLH", "KRST"}},
        {"72658", 7, {"KMSP"}},
        {"Minneapolis", 7, {"KMSP", "KFCM"}},
        {"RA<45:-93:100", 7, {"KMSP", "KFCM"}},
    };
    for (const Case& c : cases) {
        if (c.identifier) RES_put("identifier", c.identifier);
        ASSERT_EQ(CTY_store("table.cty", 3, &dom, c.prior), 1);
        EXPECT_EQ(loaded_ids(), c.want) << (c.identifier ? c.identifier : "(unset)");
        // The file is closed after loading.
        CTY_data d;
        EXPECT_EQ(CTY_read(0, &d), -1);
    }
    // prior -9999 takes the resource stat_prior (10 when unset).
    RES_put("identifier", "ST=MN");
    RES_put("stat_prior", "2");
    ASSERT_EQ(CTY_store("table.cty", 2, &dom, -9999), 1);
    EXPECT_EQ(loaded_ids(), (std::set<std::string>{"KMSP", "KDLH"}));
    RES_put("stat_prior", "");
    EXPECT_EQ(CTY_get_prior(), 10);
    CTY_clear();
}

// A table is kept for a second load only when every setting it is made
// from is the same, and then as loading leaves it: station texts empty.
TEST_F(CtyToolTest, ReuseKeepsOnlyTheSameTable) {
    Domain dom = minnesota();
    CTY_data_size(16);
    ASSERT_EQ(CTY_store("table.cty", 3, &dom, 7), 1);
    char* text = static_cast<char*>(CTY_get_data("KMSP"));
    ASSERT_NE(text, nullptr);
    std::snprintf(text, 16, "72");
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 1);
    EXPECT_STREQ(static_cast<char*>(CTY_get_data("KMSP")), "");
    EXPECT_EQ(CTY_search("KMSP", nullptr), 1);

    Domain east = dom;
    east.clon = -88;
    EXPECT_EQ(CTY_reuse("table.cty", 3, &east, 7), 0);
    EXPECT_EQ(CTY_reuse("table.cty", 2, &dom, 7), 0);
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 3), 0);
    EXPECT_EQ(CTY_reuse("no_such.cty", 3, &dom, 7), 0);
    RES_put("identifier", "KMSP");
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 0);
    RES_put("identifier", "");
    CTY_set_id_type(1);
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 0);
    CTY_set_id_type(0);
    CTY_data_size(0);
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 0);
    CTY_data_size(16);
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 1);

    // A table whose buffers were freed, or that a caller may have changed,
    // or that is gone, is loaded again.
    CTY_clear_data(0);
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 0);
    ASSERT_EQ(CTY_store("table.cty", 3, &dom, 7), 1);
    CTY_get_table();
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 0);
    ASSERT_EQ(CTY_store("table.cty", 3, &dom, 7), 1);
    CTY_clear();
    EXPECT_EQ(CTY_reuse("table.cty", 3, &dom, 7), 0);
}

TEST_F(CtyToolTest, SearchByIdWmoNumberAndKeyForms) {
    EXPECT_EQ(CTY_search("KMSP", nullptr), 0);  // no table yet
    EXPECT_EQ(CTY_store("table.cty", 3, nullptr, 9), 1);  // no domain: no projection, every station
    CTY_locate loc;
    struct Case {
        const char* key;
        const char* id;
        int wmo;
    } cases[] = {
        {"KMSP", "KMSP", 72658}, {"72745", "KDLH", 72745}, {"K2644", "KRST", 72644},
        {"b01234", "b01234", 1234},  // region B_ without an id: keyed by its WMO text
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CTY_search(c.key, &loc), 1) << c.key;
        EXPECT_STREQ(loc.id, c.id);
        EXPECT_EQ(loc.wmo, c.wmo);
    }
    ASSERT_EQ(CTY_search("KORD", &loc), 1);
    // Without a projection the position is latitude and longitude.
    EXPECT_FLOAT_EQ(loc.x, 41.98f);
    EXPECT_FLOAT_EQ(loc.y, -87.90f);
    EXPECT_FLOAT_EQ(loc.el, 201);
    EXPECT_EQ(loc.pr, 1);
    EXPECT_EQ(CTY_search("KXYZ", &loc), 0);
    EXPECT_EQ(CTY_search("01234", &loc), 0);  // the B_ station's key is "b01234"
    // 99999 names no station: neither the number nor an id that converts
    // to no number finds one of the stations without a WMO number.
    int wmo = 0;
    ASSERT_EQ(id_to_wmo("QQ123", &wmo), -1);
    ASSERT_EQ(wmo, 99999);
    EXPECT_EQ(CTY_search("99999", &loc), 0);
    EXPECT_EQ(CTY_search("QQ123", &loc), 0);
    EXPECT_EQ(CTY_get_data("99999"), nullptr);
    ASSERT_EQ(CTY_search("KFCM", &loc), 1);  // found by its id
    EXPECT_EQ(loc.wmo, 99999);

    // Id rule 1: WMO texts, but the id for number 99999.
    CTY_set_id_type(1);
    ASSERT_EQ(CTY_store("table.cty", 3, nullptr, 9), 1);
    EXPECT_EQ(CTY_search("KMSP", &loc), 0);
    ASSERT_EQ(CTY_search("72658", &loc), 1);
    EXPECT_STREQ(loc.id, "72658");
    ASSERT_EQ(CTY_search("KFCM", &loc), 1);
    EXPECT_STREQ(loc.id, "KFCM");

    // Kind 1 keeps the whole record.
    CTY_set_id_type(0);
    ASSERT_EQ(CTY_store("table.cty", 1, nullptr, 9), 1);
    CTY_data d;
    ASSERT_EQ(CTY_search("KEAU", &d), 1);
    EXPECT_STREQ(d.name, "EAU_CLAIRE");
    EXPECT_EQ(d.mos, '*');
    CTY_make_entry_simple("XTRA", "12345");
    ASSERT_EQ(CTY_search("12345", &d), 1);
    EXPECT_STREQ(d.id, "XTRA");
    EXPECT_EQ(d.lat, -9999);
    CTY_clear();
    EXPECT_EQ(CTY_search("KMSP", &d), 0);

    // A missing database loads nothing and the searches find nothing.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CTY_store("no_such.cty", 3, nullptr, 9), 0);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("CTY_open_file: Database file not found:"), std::string::npos) << out;
    EXPECT_EQ(CTY_search("KMSP", &loc), 0);
    EXPECT_EQ(CTY_search_loc(44.88f, -93.22f, &loc), 0);
    EXPECT_EQ(CTY_get_data("KMSP"), nullptr);
}

TEST_F(CtyToolTest, IdRuleTwoMakesIdsFromWmoNumbers) {
    CTY_set_id_type(2);
    ASSERT_EQ(CTY_store("table.cty", 2, nullptr, 9), 1);
    CTY_locate loc;
    ASSERT_EQ(CTY_search("b01234", &loc), 1);
    EXPECT_STREQ(loc.id, "b01234");
    ASSERT_EQ(CTY_search("KMSP", &loc), 1);
    EXPECT_STREQ(loc.id, "KMSP");
}

TEST_F(CtyToolTest, NearestStation) {
    ASSERT_EQ(CTY_store("table.cty", 3, nullptr, 9), 1);
    struct Case {
        float lat, lon;
        const char* id;  // nullptr: none within reach
    } cases[] = {
        {44.88f, -93.22f, "KMSP"},  // its own position: ring 0
        {45.25f, -94.05f, "KSTC"},  // 0.3 degrees north of the query
        // Ring 3 holds KNPA (first probed cell) and KNPB, which is nearer.
        {47.0f, -97.0f, "KNPB"},
        // The south-west corner cell of a ring is probed as well.
        {40.0f, -100.0f, "KCRN"},
        // Cells next to the equator are one cell, from either side.
        {0.0f, 10.0f, "EQST"},
        // Halfway between two cells (352.5 tenths): ring 1 holds the
        // station 0.05 degrees north; the one 0.25 degrees south lies in
        // ring 2.
        {35.25f, -105.0f, "TIEN"},
        {-30.0f, -30.0f, nullptr},
    };
    for (const Case& c : cases) {
        CTY_locate loc;
        std::memset(&loc, 0, sizeof loc);
        int got = CTY_search_loc(c.lat, c.lon, &loc);
        if (c.id) {
            EXPECT_EQ(got, 1) << c.lat << "," << c.lon;
            EXPECT_STREQ(loc.id, c.id);
        } else {
            EXPECT_EQ(got, 0);
        }
    }
    // Only tables of kind 3 hold positions.
    ASSERT_EQ(CTY_store("table.cty", 2, nullptr, 9), 1);
    CTY_locate loc;
    EXPECT_EQ(CTY_search_loc(44.88f, -93.22f, &loc), 0);
}

TEST_F(CtyToolTest, TinyDatabaseStillGetsBuckets) {
    // Fewer than 59 bytes estimate no record at all.
    char dir[] = "/tmp/cty_tiny_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/tiny.cty";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ONE MN US KONE 1 45 -93 300 72000 0\n", f);
    std::fclose(f);
    RES_put("file_path", dir);
    ASSERT_EQ(CTY_store("tiny.cty", 3, nullptr, 9), 1);
    CTY_locate loc;
    ASSERT_EQ(CTY_search("KONE", &loc), 1);
    EXPECT_EQ(CTY_search_loc(45.05f, -93.05f, &loc), 1);
    CTY_clear();
    std::remove(path.c_str());
    rmdir(dir);
}

int entered = 0;
int fill_buffer(CTY_data* data, char* buffer) {
    ++entered;
    std::snprintf(buffer, 120, "%s:", data->id);
    return 0;
}

TEST_F(CtyToolTest, TextBuffersPerStation) {
    Domain dom = minnesota();
    CTY_data_size(120);
    ASSERT_EQ(CTY_store("table.cty", 3, &dom, 7), 1);
    auto* msp = static_cast<char*>(CTY_get_data("KMSP"));
    auto* dlh = static_cast<char*>(CTY_get_data("72745"));
    ASSERT_NE(msp, nullptr);
    ASSERT_NE(dlh, nullptr);
    EXPECT_NE(msp, dlh);
    EXPECT_STREQ(msp, "");
    std::strcat(msp, "t=20 ");
    std::strcat(dlh, "t=15 ");
    EXPECT_STREQ(static_cast<char*>(CTY_get_data("KMSP")), "t=20 ");
    EXPECT_EQ(CTY_get_data("KORD"), nullptr);  // not loaded

    // Emptying reaches every station, not only the last one loaded.
    CTY_clear_data(1);
    int n = 0;
    for (char* b = static_cast<char*>(CTY_next_data(0)); b; b = static_cast<char*>(CTY_next_data(1))) {
        EXPECT_STREQ(b, "");
        ++n;
    }
    EXPECT_EQ(n, 6);
    CTY_clear_data(0);
    EXPECT_EQ(CTY_get_data("KMSP"), nullptr);
    EXPECT_EQ(CTY_next_data(0), nullptr);
    CTY_clear();

    // The fill function sees each stored station once.
    entered = 0;
    CTY_enter_func(fill_buffer);
    ASSERT_EQ(CTY_store("table.cty", 3, &dom, 7), 1);
    EXPECT_EQ(entered, 6);
    EXPECT_STREQ(static_cast<char*>(CTY_get_data("KRST")), "KRST:");
    // A new load frees the old table and its buffers itself.
    ASSERT_EQ(CTY_store("table.cty", 3, &dom, 1), 1);
    EXPECT_STREQ(static_cast<char*>(CTY_get_data("KMSP")), "KMSP:");
    EXPECT_EQ(CTY_get_data("KRST"), nullptr);
}

// Positions (degrees) of a fixed-column station table with latitude and
// longitude in hundredths of a degree at columns 55 and 61.
std::map<std::string, std::pair<double, double>> reference_positions(const std::string& path) {
    std::map<std::string, std::pair<double, double>> pos;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '!' || line.size() < 68) continue;
        std::string id = line.substr(0, 8);
        id.erase(id.find_last_not_of(' ') + 1);
        if (id.empty()) continue;
        try {
            double lat = std::stoi(line.substr(55, 6)) / 100.0;
            double lon = std::stoi(line.substr(61, 7)) / 100.0;
            pos.emplace(id, std::make_pair(lat, lon));
        } catch (...) {
        }
    }
    return pos;
}

// The installed MOS database, as the converter builds it, loads for a map
// of the United States the way the MOS plot loads it (priority 7 or less,
// inside the domain), and the priorities it assigns thin that set for the
// wide map's threshold.
TEST_F(CtyToolTest, GeneratedMosDatabaseLoadsForTheUsMap) {
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    if (!std::filesystem::exists(etc + "/mos.cty")) GTEST_SKIP() << "etc/mos.cty not built (tools/make_cty.py)";
    RES_put("file_path", etc.c_str());
    Domain us;
    DOM_init(&us);
    ASSERT_EQ(DOM_get_def_region("us", &us), 1);
    const int threshold = DOM_get_prior();
    ASSERT_EQ(CTY_store("mos.cty", 3, &us, 7), 1);
    int all = 0, shown = 0;
    TAB_table* t = CTY_get_table();
    TAB_first(t);
    while (char* rec = TAB_next(t)) {
        const CTY_locate& loc = reinterpret_cast<CTY_loc_rec*>(rec)->loc;
        EXPECT_LE(loc.pr, 7) << loc.id;
        ++all;
        if (loc.pr <= threshold) ++shown;
    }
    EXPECT_GT(all, 1000);
    EXPECT_GE(shown, 30) << "threshold " << threshold;
    EXPECT_LE(shown, all / 5) << "threshold " << threshold;
    for (const char* id : {"KMSP", "KORD", "KJFK", "KDEN", "KSEA", "KMIA"}) {
        CTY_locate loc;
        EXPECT_EQ(CTY_search(id, &loc), 1) << id;
    }
}

// Every station that the generated database marks as a US MOS station lies
// in the United States or its territories; the source's errors (a station
// with the wrong sign of longitude, Russian stations whose ICAO letters
// read "US") must not put one elsewhere.
TEST(GeneratedCityDatabase, UsMosStationsLieInTheUs) {
    const std::string path = ZOR_SOURCE_DIR "/etc/mos.cty";
    std::ifstream in(path);
    if (!in) GTEST_SKIP() << "etc/mos.cty not built (tools/make_cty.py)";
    struct Box {
        const char* name;
        double lat0, lat1, lon0, lon1;
    };
    const Box boxes[] = {
        {"CONUS", 24, 50, -125, -66},        {"Alaska", 51, 72, -180, -129},
        {"Aleutians", 51, 54, 172, 180},     {"Hawaii", 18, 23, -161, -154},
        {"Puerto Rico", 17.5, 18.8, -68, -64.4}, {"Guam and Marianas", 13, 21, 144, 146.5},
        {"American Samoa", -15, -11, -171, -168}, {"Wake", 19, 19.5, 166, 167},
        {"Midway", 28, 28.5, -177.5, -177},
    };
    std::string line;
    int us = 0;
    std::set<std::string> ids;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string name, state, region, id, prior;
        double lat = 0, lon = 0;
        ASSERT_TRUE(f >> name >> state >> region >> id >> prior >> lat >> lon) << line;
        if (region != "US" || prior[0] != '*') continue;
        ++us;
        ids.insert(id);
        bool inside = false;
        for (const Box& b : boxes) inside = inside || (lat >= b.lat0 && lat <= b.lat1 && lon >= b.lon0 && lon <= b.lon1);
        EXPECT_TRUE(inside) << line;
    }
    EXPECT_GT(us, 1000);
    EXPECT_TRUE(ids.count("PAOR")) << "Northway, Alaska";
    for (const char* russian : {"USCC", "USHH", "USNN", "USPP", "USRR", "USSS"}) EXPECT_FALSE(ids.count(russian)) << russian;
}

// Every station of the MOS developers' station tables is in the installed
// MOS database within 10 km of the table's position: the GFS table's
// stations (MAV, MET, MEX) by their ids, and the NGM table's that the GFS
// table lacks by the id the NGM bulletins are looked up by ("K" before a
// three-letter id). Each station placed farther, or not at all, is named.
TEST_F(CtyToolTest, EveryStationOfTheMosStationTablesIsPlacedWithin10Km) {
    namespace fs = std::filesystem;
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string real = zor_test::realdata() + "/stations/";
    if (!fs::exists(etc + "/mos.cty")) GTEST_SKIP() << "etc/mos.cty not built (tools/make_cty.py)";
    if (!fs::exists(real + "gempak_gfsmos.stn") || !fs::exists(real + "gempak_ngmmos.stn"))
        GTEST_SKIP() << "the MOS station tables are not beside the project at " << real;
    auto want = reference_positions(real + "gempak_gfsmos.stn");
    ASSERT_GT(want.size(), 2000u);
    size_t ngm_only = 0;
    for (const auto& [id, pos] : reference_positions(real + "gempak_ngmmos.stn"))
        if (want.emplace(id.size() == 3 ? "K" + id : id, pos).second) ngm_only++;
    EXPECT_GT(ngm_only, 20u);

    RES_put("file_path", etc.c_str());
    ASSERT_EQ(CTY_store("mos.cty", 1, nullptr, 9), 1);
    constexpr double kEarthKm = 6371.0, kRad = M_PI / 180.0;
    std::string missing, far;
    for (const auto& [id, pos] : want) {
        CTY_data d;
        if (CTY_search(id.c_str(), &d) != 1) {
            missing += " " + id;
            continue;
        }
        EXPECT_EQ(d.mos, '*') << id;
        const double la1 = pos.first * kRad, la2 = d.lat * kRad, dlo = (d.lon - pos.second) * kRad;
        const double h = std::pow(std::sin((la2 - la1) / 2), 2) + std::cos(la1) * std::cos(la2) * std::pow(std::sin(dlo / 2), 2);
        const double km = 2 * kEarthKm * std::asin(std::min(1.0, std::sqrt(h)));
        if (km > 10) far += " " + id + " (" + std::to_string(static_cast<int>(km)) + " km)";
    }
    EXPECT_EQ(missing, "") << "not in mos.cty";
    EXPECT_EQ(far, "") << "more than 10 km from the MOS station tables' position";
}

TEST_F(CtyToolTest, EveryStationOfTheRealMosBulletinsIsInMosDatabase) {
    namespace fs = std::filesystem;
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string real = zor_test::realdata();
    if (!fs::exists(etc + "/mos.cty")) GTEST_SKIP() << "etc/mos.cty not built (tools/make_cty.py)";
    if (!fs::exists(real + "/mos") || !fs::exists(real + "/stations/gempak_gfsmos.stn"))
        GTEST_SKIP() << "real bulletins or station tables absent";

    auto gfs = reference_positions(real + "/stations/gempak_gfsmos.stn");
    auto sfc = reference_positions(real + "/stations/gempak_sfstns.tbl");
    // Station tag lines: the id (after any control or mark characters) and
    // a MOS model name.
    std::regex tag("^[^A-Z0-9]*([A-Z0-9]{3,4}) +(NGM|ETA|NAM|AVN|GFS|GFSX|MRF) +MOS");
    std::set<std::string> ids;
    for (const auto& e : fs::directory_iterator(real + "/mos")) {
        if (e.path().extension() != ".txt") continue;
        std::ifstream in(e.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, tag)) ids.insert(m[1]);
    }
    ASSERT_GT(ids.size(), 10u);

    RES_put("file_path", etc.c_str());
    ASSERT_EQ(CTY_store("mos.cty", 1, nullptr, 9), 1);
    for (const std::string& id : ids) {
        CTY_data d;
        ASSERT_EQ(CTY_search(id.c_str(), &d), 1) << id << " not in mos.cty";
        EXPECT_EQ(d.mos, '*') << id;
        const std::pair<double, double>* ref = nullptr;
        if (auto it = gfs.find(id); it != gfs.end())
            ref = &it->second;
        else if (auto is = sfc.find(id); is != sfc.end())
            ref = &is->second;
        ASSERT_NE(ref, nullptr) << id << " in no reference table";
        EXPECT_LE(std::fabs(d.lat - ref->first), 0.1) << id;
        EXPECT_LE(std::fabs(d.lon - ref->second), 0.1) << id;
    }
}

}  // namespace
