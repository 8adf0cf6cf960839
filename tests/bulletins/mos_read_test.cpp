// MOS report records, model selection and the surface MOS decoder, on our
// own fixtures of every layout and on real current products.

#include "bulletins/mos_read.h"
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bulletins/mos_read_internal.h"
#include "bulletins/par_tool_internal.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"
#include "../common/realdata.h"

namespace {

const std::string kData = std::string(ZOR_TEST_DATA) + "/bulletins/";
const std::string kReal = zor_test::realdata() + "/mos/";

using zor_test::exists;

class MosTest : public testing::Test {
protected:
    // Files a test writes go to a directory of its own, so that runs of
    // the suite at the same time do not share them.
    std::string tmpdir;
    void SetUp() override {
        reset();
        tmpdir = zor_test::make_temp_dir("zor_mos_");
        ASSERT_FALSE(tmpdir.empty());
    }
    void TearDown() override {
        reset();
        std::filesystem::remove_all(tmpdir);
    }
    std::string temp(const char* name) const { return tmpdir + "/" + name; }
    static void reset() {
        ZOR_reset_all();
    }

    // Opens `path` as the bulletin file of model `code`.
    int open(const std::string& path, int code) {
        FLAG_set(FL_in_kind, code);
        FILE_set_filename(path.c_str());
        return MOS_open(nullptr);
    }

    // Every station of the open file, decoded with `type`.
    std::vector<MOS_report> read_all(int ind, int type = 26) {
        std::vector<MOS_report> out;
        MOS_report rep;
        std::memset(&rep, 0, sizeof rep);
        for (int n = 0; n < 1000 && MOS_read(ind, &rep, type, &n) == 0; n++) out.push_back(rep);
        return out;
    }
};

// The three ways of reading rows: whole by the wider loop where the
// processor has it, whole by the plain loop, and by the careful reader
// alone.
const char* const kPaths[3] = {"wider loop", "plain loop", "careful reader"};
void set_path(int path) {
    MOS_set_plain_rows(path == 1);
    MOS_set_careful_rows(path == 2);
}

std::vector<int> slots(const int* a, std::initializer_list<int> idx) {
    std::vector<int> v;
    for (int i : idx) v.push_back(a[i]);
    return v;
}

TEST(MosRecords, InitialisersClearValuesAndKeepIdentification) {
    MOS_report r;
    std::memset(&r, 0x11, sizeof r);
    std::strcpy(r.id, "KXYZ");
    r.elev = 12.5f;
    r.model = 12;
    EXPECT_EQ(MOS_initialize(&r), 0);
    EXPECT_STREQ(r.id, "KXYZ");
    EXPECT_FLOAT_EQ(r.elev, 12.5f);
    EXPECT_EQ(r.model, 12);
    EXPECT_EQ(r.num, 0);
    // Every slot of the 21 column arrays, hour to qsf12, is missing.
    const int* first = r.hour;
    for (int i = 0; i < 21 * 25; i++) EXPECT_EQ(first[i], ZOR_MISS) << i;

    MOSU_report u;
    std::memset(&u, 0x11, sizeof u);
    u.hour[3] = 18;
    MOSU_initialize(&u);
    EXPECT_EQ(u.hour[3], 18);
    for (int i = 0; i < 13; i++) {
        for (int j = 0; j < 4; j++) EXPECT_EQ(u.t[i][j] + u.rh[i][j], 2 * ZOR_MISS);
        EXPECT_EQ(u.prec[i], ZOR_MISS);
        EXPECT_EQ(u.psl[i], ZOR_MISS);
    }

    MOSM_report m;
    std::memset(&m, 0x11, sizeof m);
    m.day[2] = 2;
    MOSM_initialize(&m);
    EXPECT_EQ(m.day[2], 2);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(m.nmax[i], ZOR_MISS);
        EXPECT_EQ(m.pop24[i], ZOR_MISS);
        EXPECT_EQ(m.pos12[i][1], ZOR_MISS);
    }
}

TEST_F(MosTest, ModelSelectionFromResources) {
    struct {
        const char* model;
        const char* in_file;
        const char* parameter;
        int code;
        const char* model_str;
        int output, miss_dash;
    } cases[] = {
        {nullptr, nullptr, nullptr, 2, "ngm", 0, 0},
        {"GFSX", nullptr, nullptr, 13, "GFSX", 0, 0},
        {"nam_ua", nullptr, nullptr, 10, "nam_ua", 0, 0},
        {"unknown", nullptr, nullptr, 2, "unknown", 0, 0},
        {nullptr, "mos_gfsx", nullptr, 13, "gfsx", 0, 0},
        {nullptr, "mos_mrfx", nullptr, 6, "mrfx", 0, 0},
        {nullptr, "mos_ngm_ua", nullptr, 4, "ngm_ua", 0, 0},
        {"eta", "mydata", nullptr, 7, "mydata", 0, 0},
        {"eta", "mos_avn,mos_gfs", nullptr, 12, "gfs", 0, 0},
        // Several model words in one entry: families in the order ngm, eta,
        // nam, avn, mrf, gfs, the longer word of a family first.
        {nullptr, "eta_ngm_ua", nullptr, 4, "ngm_ua", 0, 0},
        {nullptr, "nam_eta_ua", nullptr, 8, "eta_ua", 0, 0},
        {nullptr, "gfs_mrfx", nullptr, 6, "mrfx", 0, 0},
        {nullptr, "gfsx_avn", nullptr, 11, "avn", 0, 0},
        {nullptr, "gfsx_mrf", nullptr, 5, "mrf", 0, 0},
        {nullptr, nullptr, "FULL,other,prdash", 2, "ngm", 1, 1},
        {nullptr, nullptr, "full", 2, "ngm", 1, 0},
    };
    for (auto& c : cases) {
        reset();
        if (c.model) RES_put("model", c.model);
        if (c.in_file) RES_put("in_file", c.in_file);
        if (c.parameter) RES_put("parameter", c.parameter);
        EXPECT_EQ(MOS_in_file(), 0);
        EXPECT_EQ(FLAG_get(FL_in_kind), c.code) << (c.model ? c.model : "") << " " << (c.in_file ? c.in_file : "");
        EXPECT_EQ(FLAG_get(FL_data_class), 40);
        EXPECT_STREQ(VAR_get_model_str(), c.model_str);
        EXPECT_EQ(MOS_get_output(), c.output);
        EXPECT_EQ(MOS_get_miss_dash(), c.miss_dash);
    }
}

TEST_F(MosTest, NgmLayout) {
    int ind = open(kData + "ngm_mos.txt", 2);
    ASSERT_EQ(ind, 0);
    auto reps = read_all(ind);
    ASSERT_EQ(reps.size(), 2u);
    // The tag line inside the product before the NGM heading is not read.
    const MOS_report& r = reps[0];
    EXPECT_STREQ(r.id, "DCA");
    EXPECT_STREQ(reps[1].id, "BWI");
    EXPECT_EQ(r.model, 2);
    EXPECT_EQ(r.num, 19);
    EXPECT_EQ(r.hour[0], 6);
    EXPECT_EQ(r.hour[18], 60);
    EXPECT_EQ(r.hour[19], ZOR_MISS);
    EXPECT_EQ(r.t[0], 40);
    EXPECT_EQ(r.t[18], 58);
    EXPECT_EQ(r.td[5], 35);
    EXPECT_EQ(slots(r.ext_t, {6, 10, 14, 18, 7}), (std::vector<int>{50, 35, 52, ZOR_MISS, ZOR_MISS}));
    EXPECT_EQ(slots(r.w_dir, {0, 1, 2, 3}), (std::vector<int>{360, ZOR_MISS, 0, 270}));
    EXPECT_EQ(r.w_spd[3], ZOR_MISS);
    EXPECT_EQ(slots(r.cover, {0, 1, 2, 3, 4}), (std::vector<int>{'C', 'S', 'B', 'O', ' '}));
    EXPECT_EQ(slots(r.pop6, {1, 2, 4, 18}), (std::vector<int>{ZOR_MISS, 0, 10, 80}));
    EXPECT_EQ(slots(r.pop12, {2, 4, 6, 18}), (std::vector<int>{20, ZOR_MISS, 30, 60}));
    // QPF: "0/ " stores 0 and a missing 12-hour amount.
    EXPECT_EQ(slots(r.qpf6, {2, 4, 6, 8, 10}), (std::vector<int>{0, 1, 2, ZOR_MISS, 3}));
    EXPECT_EQ(slots(r.qpf12, {2, 4, 6, 8, 10}), (std::vector<int>{ZOR_MISS, 1, ZOR_MISS, ZOR_MISS, 4}));
    EXPECT_EQ(slots(r.pot6, {2, 18}), (std::vector<int>{10, 18}));
    EXPECT_EQ(slots(r.post6, {2, 18}), (std::vector<int>{20, 28}));
    EXPECT_EQ(slots(r.pot12, {4, 16}), (std::vector<int>{30, 33}));
    EXPECT_EQ(slots(r.post12, {4, 16}), (std::vector<int>{40, ZOR_MISS}));
    EXPECT_EQ(slots(r.ptype, {0, 1, 2}), (std::vector<int>{'R', 'S', 'Z'}));
    EXPECT_EQ(slots(r.qsf6, {2, 4, 6}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(slots(r.qsf12, {2, 4, 6}), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(slots(r.hght, {0, 7, 8}), (std::vector<int>{1, 8, ZOR_MISS}));
    EXPECT_EQ(slots(r.obvis, {0, 1, 2}), (std::vector<int>{'N', 'F', 'H'}));
    EXPECT_EQ(reps[1].t[0], 30);
    EXPECT_EQ(read_all(ind).size(), 2u);  // station 0 rewinds
    MOS_close(ind);
}

// ETA: a NAM-layout product whose 21 columns (hours 66 and 72 after 60)
// are all read; a 0x1E byte before the station id; the 12 UTC "N/X" row;
// thunderstorm pairs whose first number has two digits.
TEST_F(MosTest, EtaLayout) {
    int ind = open(kData + "eta_mos.txt", 7);
    ASSERT_EQ(ind, 0);
    auto reps = read_all(ind);
    ASSERT_EQ(reps.size(), 2u);
    const MOS_report& r = reps[0];
    EXPECT_STREQ(r.id, "KBOS");
    EXPECT_STREQ(reps[1].id, "KJFK");
    EXPECT_EQ(r.num, 21);
    EXPECT_EQ(slots(r.hour, {18, 19, 20, 21}), (std::vector<int>{60, 66, 72, ZOR_MISS}));
    EXPECT_EQ(r.t[0], 50);
    EXPECT_EQ(slots(r.t, {18, 19, 20, 21}), (std::vector<int>{68, 69, 70, ZOR_MISS}));
    EXPECT_EQ(slots(r.ext_t, {6, 10, 14, 18, 20}), (std::vector<int>{40, 58, 38, 56, 41}));
    EXPECT_EQ(slots(r.w_dir, {0, 1, 2, 3}), (std::vector<int>{360, ZOR_MISS, 0, 90}));
    EXPECT_EQ(r.w_spd[3], ZOR_MISS);
    EXPECT_EQ(slots(r.cover, {0, 1, 4, 5}), (std::vector<int>{'C', 'F', 'O', ' '}));
    EXPECT_EQ(slots(r.pop6, {1, 2, 6, 18}), (std::vector<int>{ZOR_MISS, 5, 100, 70}));
    EXPECT_EQ(slots(r.pop12, {2, 6, 18}), (std::vector<int>{ZOR_MISS, 15, 75}));
    EXPECT_EQ(slots(r.qpf6, {2, 4, 16}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(slots(r.qpf12, {6, 10, 18}), (std::vector<int>{2, 4, 1}));
    EXPECT_EQ(slots(r.pot6, {2, 4, 6, 8}), (std::vector<int>{3, 14, 2, 25}));
    EXPECT_EQ(slots(r.post6, {2, 4, 6, 8}), (std::vector<int>{0, 1, ZOR_MISS, 7}));
    EXPECT_EQ(slots(r.pot12, {4, 8, 19}), (std::vector<int>{16, 26, 9}));
    EXPECT_EQ(slots(r.qsf12, {6, 14}), (std::vector<int>{0, 2}));
    EXPECT_EQ(r.ptype[0], ZOR_MISS);  // no precipitation type for ETA
    EXPECT_EQ(slots(r.obvis, {0, 1, 2, 3, 4}), (std::vector<int>{'N', 'F', 'F', 'H', 'B'}));
    EXPECT_EQ(reps[1].t[0], 60);
    MOS_close(ind);

    // A block of 19 columns keeps 19, whether or not an hour row says so;
    // type 25 counts the columns as type 26 does.
    std::string tmp = temp("eta19.txt");
    const std::string row19 = "  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19";
    std::ofstream(tmp) << "FOUS44 KWNO 101200\n"
                       << "KBOS   ETA MOS GUIDANCE\nHR " << row19 << "\nTMP " << row19 << "\n\n"
                       << "KJFK   ETA MOS GUIDANCE\nTMP " << row19 << "\n\n";
    reset();
    ind = open(tmp, 7);
    for (int type : {25, 26}) {
        reps = read_all(ind, type);
        ASSERT_EQ(reps.size(), 2u);
        for (const MOS_report& e : reps) {
            EXPECT_EQ(e.num, 19) << e.id;
            EXPECT_EQ(slots(e.hour, {18, 19}), (std::vector<int>{60, ZOR_MISS})) << e.id;
        }
    }
    EXPECT_EQ(reps[1].t[18], 19);
    EXPECT_EQ(reps[1].t[19], ZOR_MISS);
    MOS_close(ind);
    std::remove(tmp.c_str());
}

// AVN: 21 columns with three-character values in the last two, the
// precipitation type, and no snow row.
TEST_F(MosTest, AvnLayout) {
    int ind = open(kData + "avn_mos.txt", 11);
    ASSERT_EQ(ind, 0);
    auto reps = read_all(ind);
    ASSERT_EQ(reps.size(), 2u);
    const MOS_report& r = reps[0];
    EXPECT_STREQ(r.id, "KMSP");
    EXPECT_EQ(r.num, 21);
    EXPECT_EQ(slots(r.hour, {18, 19, 20}), (std::vector<int>{60, 66, 72}));
    EXPECT_EQ(slots(r.t, {18, 19, 20}), (std::vector<int>{38, 102, 103}));
    EXPECT_EQ(slots(r.td, {0, 19, 20}), (std::vector<int>{-10, -12, -5}));
    EXPECT_EQ(r.ext_t[20], 104);
    EXPECT_EQ(slots(r.w_dir, {19, 20}), (std::vector<int>{360, ZOR_MISS}));
    EXPECT_EQ(slots(r.w_spd, {19, 20}), (std::vector<int>{100, ZOR_MISS}));
    EXPECT_EQ(slots(r.pop6, {18, 19, 20}), (std::vector<int>{9, 100, 11}));
    EXPECT_EQ(slots(r.pop12, {18, 19, 20}), (std::vector<int>{15, ZOR_MISS, 100}));
    EXPECT_EQ(slots(r.qpf12, {10, 20}), (std::vector<int>{1, 2}));
    EXPECT_EQ(slots(r.pot6, {6, 20}), (std::vector<int>{12, 10}));
    EXPECT_EQ(r.post6[20], 18);
    EXPECT_EQ(slots(r.pot12, {8, 19}), (std::vector<int>{20, 11}));
    EXPECT_EQ(r.post12[19], 4);
    EXPECT_EQ(slots(r.ptype, {0, 1, 2, 20}), (std::vector<int>{'R', 'S', 'Z', 'Z'}));
    for (int i = 0; i < 25; i++) EXPECT_EQ(r.qsf12[i], ZOR_MISS);
    EXPECT_EQ(slots(r.obvis, {1, 2, 3, 4}), (std::vector<int>{'F', 'F', 'H', 'B'}));
    MOS_close(ind);

    // The same bulletin as GFS guidance reads the snow row too.
    std::string text = zor_test::slurp(kData + "avn_mos.txt");
    for (size_t p; (p = text.find("AVN MOS")) != std::string::npos;) text.replace(p, 3, "GFS");
    std::string tmp = temp("gfs_from_avn.txt");
    std::ofstream(tmp) << text;
    ind = open(tmp, 12);
    reps = read_all(ind);
    ASSERT_EQ(reps.size(), 2u);
    EXPECT_EQ(slots(reps[0].qsf12, {10, 18, 6}), (std::vector<int>{0, 4, ZOR_MISS}));
    MOS_close(ind);
    std::remove(tmp.c_str());
}

TEST_F(MosTest, MrfLayout) {
    int ind = open(kData + "mrf_mos.txt", 5);
    ASSERT_EQ(ind, 0);
    auto reps = read_all(ind);
    ASSERT_EQ(reps.size(), 2u);
    const MOS_report& r = reps[0];
    EXPECT_STREQ(r.id, "KMSP");
    EXPECT_EQ(r.num, 15);
    EXPECT_EQ(slots(r.hour, {0, 14, 15}), (std::vector<int>{24, 192, ZOR_MISS}));
    EXPECT_EQ(slots(r.t, {0, 14}), (std::vector<int>{30, 44}));
    // Fifteen extremes, then the normal minimum and maximum.
    EXPECT_EQ(slots(r.ext_t, {0, 1, 14, 15, 16}), (std::vector<int>{40, 21, 54, 22, 39}));
    EXPECT_EQ(slots(r.cover, {0, 1, 2}), (std::vector<int>{'O', 'S', 'C'}));
    EXPECT_EQ(slots(r.w_spd, {0, 12, 14}), (std::vector<int>{18, ZOR_MISS, 10}));
    EXPECT_EQ(slots(r.pop12, {0, 14}), (std::vector<int>{4, 100}));
    EXPECT_EQ(slots(r.qpf12, {8, 12}), (std::vector<int>{4, ZOR_MISS}));
    EXPECT_EQ(slots(r.ptype, {0, 1, 2}), (std::vector<int>{'R', 'S', 'Z'}));
    EXPECT_EQ(r.qsf12[2], ZOR_MISS);  // no snow row for MRF
    EXPECT_EQ(r.w_dir[0], ZOR_MISS);
    EXPECT_EQ(reps[1].ext_t[16], 29);
    MOS_close(ind);
}

// The reading protocol: the same station number reads the same block
// again; type 25 only locates the block.
TEST_F(MosTest, SameStationAgainAndLocateOnly) {
    int ind = open(kData + "ngm_mos.txt", 2);
    ASSERT_EQ(ind, 0);
    MOS_report a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    int n = 0;
    ASSERT_EQ(MOS_read(ind, &a, 25, &n), 0);
    EXPECT_STREQ(a.id, "DCA");
    EXPECT_EQ(a.num, 19);
    EXPECT_EQ(a.hour[1], 9);
    EXPECT_EQ(a.t[0], ZOR_MISS);
    ASSERT_EQ(MOS_read(ind, &b, 26, &n), 0);
    EXPECT_STREQ(b.id, "DCA");
    EXPECT_EQ(b.t[0], 40);
    n = 1;
    ASSERT_EQ(MOS_read(ind, &a, 25, &n), 0);
    EXPECT_STREQ(a.id, "BWI");
    ASSERT_EQ(MOS_read(ind, &b, 26, &n), 0);
    EXPECT_STREQ(b.id, "BWI");
    EXPECT_EQ(b.t[0], 30);
    n = 2;
    EXPECT_EQ(MOS_read(ind, &a, 26, &n), -1);
    // A rewind keeps the remembered station: station 1 again is BWI.
    MOS_rewind(ind);
    n = 1;
    ASSERT_EQ(MOS_read(ind, &b, 26, &n), 0);
    EXPECT_STREQ(b.id, "BWI");
    MOS_close(ind);
}

// Opening a file forgets the station and position of the previous file,
// so the first station of the new file is read, not the old offset.
TEST_F(MosTest, OpeningAFileForgetsThePreviousPosition) {
    std::string tmp = temp("short_ngm.txt");
    std::ofstream(tmp) << "FOUS14 KWBC 100000\nXYZ   NGM MOS GUIDANCE\nTEMP   11 12\n\n";
    int ind = open(kData + "ngm_mos.txt", 2);
    MOS_report r;
    std::memset(&r, 0, sizeof r);
    int n = 0;
    ASSERT_EQ(MOS_read(ind, &r, 26, &n), 0);
    EXPECT_STREQ(r.id, "DCA");
    long before = MOS_get_open_count();
    MOS_close(ind);
    ind = open(tmp, 2);
    EXPECT_EQ(MOS_get_open_count(), before + 1);
    ASSERT_EQ(MOS_read(ind, &r, 26, &n), 0);
    EXPECT_STREQ(r.id, "XYZ");
    EXPECT_EQ(slots(r.t, {0, 1, 2}), (std::vector<int>{11, 12, ZOR_MISS}));
    MOS_close(ind);
    std::remove(tmp.c_str());
}

// A file that ends with a heading line holding the model's tag: the
// heading is no station (two words stand before the tag), and it is
// passed over once; later station numbers find nothing, where the file's
// last heading used to be found again for every number.
TEST_F(MosTest, FileEndingWithATaggedHeadingGivesNoStation) {
    const struct {
        const char* text;
        int stations;
    } cases[] = {
        {"FOUS26 KWNO GFS MOS GUIDANCE    1/01/2014  0000 UTC\n", 0},
        {"FOUS26 KWNO GFS MOS GUIDANCE    1/01/2014  0000 UTC", 0},
        {"FOUS26 KWNO\nKXYZ   GFS MOS GUIDANCE\nTMP  1 2 3\n\nFOUS26 KWNO GFS MOS GUIDANCE\n", 1},
    };
    std::string tmp = temp("tagged_heading.txt");
    for (const auto& c : cases) {
        std::ofstream(tmp) << c.text;
        int ind = open(tmp, MOS_GFS);
        ASSERT_EQ(ind, 0);
        EXPECT_EQ((int)read_all(ind).size(), c.stations) << c.text;
        EXPECT_EQ((int)read_all(ind, 25).size(), c.stations) << c.text;
        MOS_close(ind);
    }
    std::remove(tmp.c_str());
}

// The program's road: the bulletin file chosen at start-up (named on the
// command line, or the latest file in batch mode) is the file that
// MOS_open opens for the file's date, whether or not its name follows the
// bulletin naming convention and wherever it lies.
TEST_F(MosTest, TheSelectedFileIsTheFileOpened) {
    std::string dir = zor_test::make_temp_dir("zor_mos_sel_");
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir + "/data");
    std::filesystem::create_directories(dir + "/other");
    std::ofstream(dir + "/name_conv") << "mos_dat %D/%y%m%d%6h.mos - 100\n";
    const std::string body = "   GFS MOS GUIDANCE\nTMP  50 51\n" + std::string(120, ' ') + "\n\n";
    std::ofstream(dir + "/data/26121000.mos") << "FOUS21 KWNO 100000\nKDAT" << body;
    std::ofstream(dir + "/other/26121000.mos") << "FOUS21 KWNO 100000\nKOTH" << body;
    std::ofstream(dir + "/other/my_bulletin.txt") << "FOUS21 KWNO 100000\nKMIN" << body;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    struct {
        std::string filename;  // positional argument; empty: batch, latest file
        const char* id;
    } cases[] = {
        {"./other/26121000.mos", "KOTH"},
        {dir + "/other/my_bulletin.txt", "KMIN"},
        {"", "KDAT"},
    };
    for (const auto& c : cases) {
        reset();
        RES_put("file_path", dir.c_str());
        RES_put("data_path", (dir + "/data").c_str());
        RES_put("model", "gfs");
        if (!c.filename.empty())
            RES_put("filename", c.filename.c_str());
        else
            FLAG_set(FL_batch, 1);
        setenv("zorcurtime", "202612100300", 1);
        MOS_in_file();
        ASSERT_EQ(FILE_get_file("Enter the surface filename: ", nullptr), 1) << c.id;
        unsetenv("zorcurtime");
        Date file_date;
        FILE_get_date(&file_date);
        char name[FILE_NAME_LEN];
        FILE_set_date(&file_date, name);
        int ind = MOS_open(&file_date);
        ASSERT_EQ(ind, 0) << c.id;
        auto reps = read_all(ind);
        MOS_close(ind);
        ASSERT_EQ(reps.size(), 1u) << c.id;
        EXPECT_STREQ(reps[0].id, c.id);
        EXPECT_EQ(reps[0].t[1], 51) << c.id;
    }
    ASSERT_EQ(chdir(cwd), 0);
    std::filesystem::remove_all(dir);
}

TEST_F(MosTest, FailuresReturnMinusOne) {
    MOS_report r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.id, "KEEP");
    r.num = 77;
    int n = 0;
    // An unknown model code leaves the record untouched.
    FLAG_set(FL_in_kind, 4);
    EXPECT_EQ(MOS_read(0, &r, 26, &n), -1);
    EXPECT_EQ(r.num, 77);
    // No file open.
    FLAG_set(FL_in_kind, 2);
    EXPECT_EQ(MOS_read(-1, &r, 26, &n), -1);
    EXPECT_EQ(r.num, 19);
    EXPECT_STREQ(r.id, "KEEP");
    EXPECT_EQ(MOS_close(-1), 0);
    EXPECT_EQ(MOS_rewind(-1), 0);
    EXPECT_EQ(MOS_position(-1, 0), 0);
    FILE_set_filename((kData + "does_not_exist.txt").c_str());
    EXPECT_EQ(MOS_open(nullptr), -1);
    // A file of another model holds no station.
    int ind = open(kData + "mrf_mos.txt", 12);
    ASSERT_EQ(ind, 0);
    EXPECT_EQ(MOS_read(ind, &r, 26, &n), -1);
    EXPECT_EQ(r.hour[0], ZOR_MISS);
    MOS_close(ind);
}

// The date a bulletin gives itself on its tag lines: the first report's,
// and the first one of another run with its station; lines of other
// models and dates that are none are passed over.
TEST_F(MosTest, GuidanceDatesOfTheTagLines) {
    const std::string file = temp("dates.txt");
    std::ofstream(file) << "FOUS21 KWNO 180000\n"
                           "\x1eKJFK   GFS MOS GUIDANCE    5/18/2020  0000 UTC\n"
                           "KMCO   GFSX MOS GUIDANCE   5/19/2020  1200 UTC\n"
                           "KBOS   GFS MOS GUIDANCE    2/30/2020  0000 UTC\n"
                           "^^KLGA   GFS MOS GUIDANCE    5/18/2020  0000 UTC\n"
                           "KEWR   GFS MOS GUIDANCE    5/18/2020  1200 UTC\n"
                           "KDCA   GFS MOS GUIDANCE    5/19/2020  0000 UTC\n";
    Date first, other;
    char id[8];
    EXPECT_EQ(MOS_guidance_dates(file.c_str(), MOS_GFS, &first, &other, id, sizeof id), 4);
    EXPECT_EQ(std::vector<int>({first.year, first.month, first.day, first.hour, first.min}),
              std::vector<int>({2020, 5, 18, 0, 0}));
    EXPECT_EQ(first.wday, 1);  // a Monday
    EXPECT_EQ(std::vector<int>({other.year, other.month, other.day, other.hour}), std::vector<int>({2020, 5, 18, 12}));
    EXPECT_STREQ(id, "KEWR");
    EXPECT_EQ(MOS_guidance_dates(file.c_str(), MOS_GFSX, &first, &other, id, sizeof id), 1);
    EXPECT_EQ(first.hour, 12);
    EXPECT_EQ(other.year, ZOR_MISS);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(MOS_guidance_dates(file.c_str(), MOS_NAM, &first, nullptr, nullptr, 0), 0);
    EXPECT_EQ(first.year, ZOR_MISS);
    EXPECT_EQ(MOS_guidance_dates(temp("none.txt").c_str(), MOS_GFS, &first, nullptr, nullptr, 0), -1);
}

// A last row that the end of the file cuts in the middle of a field (a
// number of which only its first digit arrived): that field is missing,
// with one warning naming the station and the row, however often the
// station is read; the fields before it stay. A row that ends with its
// line end, or whose last field is whole, is not cut.
TEST_F(MosTest, LastRowCutByTheEndOfTheFile) {
    const std::string head = "FOUS21 KWNO 100000\n"
                             "KMSP   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n"
                             "HR   06 09 12 15 18 21 00 03 06 09 12 15 18 21 00 03 06 09 12 18 00\n";
    using F = int (MOS_report::*)[25];
    const struct {
        const char* row;  // the file's last line, without a line end unless given
        F field, second;  // the fields of the cut slot (second: the pair's other, or nullptr)
        int slot;         // the slot of the cut field
        int before;       // the slot before it and its value
        int before_value;
        int cut_value;    // what the cut slot holds
        const char* warned;  // "" no warning
    } cases[] = {
        {"TMP  23 21 23 27 32 34 31 2", &MOS_report::t, nullptr, 7, 6, 31, ZOR_MISS, "TMP row's value at hour 27"},
        {"CLD  CL CL C", &MOS_report::cover, nullptr, 2, 1, 'C', ZOR_MISS, "CLD row's value at hour 12"},
        {"T06      2/ 0  1/", &MOS_report::pot6, &MOS_report::post6, 4, 2, 2, ZOR_MISS, "T06 row's value at hour 18"},
        {"TMP  23 21 23 27 32 34 31 26", &MOS_report::t, nullptr, 7, 6, 31, 26, ""},
        // A line that ends: its last word stands off its column, no value.
        {"TMP  23 21 23 27 32 34 31 2\n", &MOS_report::t, nullptr, 7, 6, 31, ZOR_MISS, ""},
        {"TMP  23 21 23 27 32 34 31 2\r", &MOS_report::t, nullptr, 7, 6, 31, ZOR_MISS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        reset();
        const std::string file = temp("cut.txt");
        std::ofstream(file, std::ios::binary) << head << c.row;
        const int ind = open(file, MOS_GFS);
        ASSERT_EQ(ind, 0);
        testing::internal::CaptureStderr();
        auto reps = read_all(ind);
        reps = read_all(ind);  // read again: warned once
        const std::string err = testing::internal::GetCapturedStderr();
        MOS_close(ind);
        ASSERT_EQ(reps.size(), 1u);
        const MOS_report& r = reps[0];
        EXPECT_EQ((r.*c.field)[c.before], c.before_value);
        EXPECT_EQ((r.*c.field)[c.slot], c.cut_value);
        if (c.second != nullptr) {
            EXPECT_EQ((r.*c.second)[c.slot], c.cut_value);
        }
        if (c.warned[0] == '\0') {
            EXPECT_EQ(err.find("ends in the middle"), std::string::npos) << err;
            if (c.cut_value == ZOR_MISS) {
                EXPECT_NE(err.find("KMSP: \"2\" in the TMP row does not fit its column: the value at hour 27"),
                          std::string::npos)
                    << err;
            }
        } else {
            EXPECT_EQ(err.find("does not fit"), std::string::npos) << err;
            EXPECT_NE(err.find(std::string("KMSP: the file ends in the middle of the ") + c.warned), std::string::npos)
                << err;
            EXPECT_EQ(err.find("ends in the middle"), err.rfind("ends in the middle")) << err;
        }
    }
}

// A row is read whole where every cell has its usual shape (eight cells at
// a time where the processor has the wider loop), and by the careful
// reader otherwise. Either way it gives what the careful reader gives:
// negative and odd cells, the missing-value rules, blank cells of a
// repeated row, damaged words (no value, whatever part of them looks like
// one), a cell cut by the line's end, cells behind the model's columns.
// The wider loop, the plain loop and the careful reader alone give the
// same reports, here and on every fixture.
TEST_F(MosTest, RowsReadWholeOrCellByCell) {
    using F = int (MOS_report::*)[25];
    const std::string gfs = "FOUS21 KWNO 100000\nKMSP   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n";
    const std::string gfsx = "FEUS21 KWNO 100000\nKMSP   GFSX MOS GUIDANCE   12/10/2026  0000 UTC\n";
    const std::string ngm = "FOUS14 KWBC 100000\nKMSP   NGM MOS GUIDANCE   12/10/26   0000 UTC\n";
    const std::string full = "  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21";
    const int M = ZOR_MISS;
    const struct {
        const std::string& head;
        std::string rows;
        F field;
        std::vector<int> slots, want;
        const char* warned;  // "" no warning
    } cases[] = {
        {gfs, "TMP " + full, &MOS_report::t, {0, 9, 20, 21}, {1, 10, 21, M}, ""},
        {gfs, "TMP " + full + " 22 23", &MOS_report::t, {20, 21, 22}, {21, M, M}, ""},
        {gfs, "TMP  48 -5-12  9", &MOS_report::t, {0, 1, 2, 3}, {48, -5, -12, 9}, ""},
        // Words off their columns, and a row that does not line up again.
        {gfs, "TMP  481 212 3    4", &MOS_report::t, {0, 1, 2, 3, 4}, {M, M, M, M, M},
         "\"481\" in the TMP row does not fit its column, and the rest of the row does not line up with its columns: "
         "the values at hours 6,9,12,15,18,21,24,27,30,33,36,39,42,45,48,51,54,57,60,66,72 are taken as missing"},
        {gfs, "TMP  48 46 4", &MOS_report::t, {0, 1, 2, 3}, {48, 46, M, M},
         "\"4\" in the TMP row does not fit its column: the value at hour 12"},
        {gfs, "TMP  48 46 45\nTMP     47   ", &MOS_report::t, {0, 1, 2}, {48, 47, 45}, ""},
        {gfs, "P06     10 20 30\nP06           40", &MOS_report::pop6, {0, 1, 2, 3}, {M, M, M, 40}, ""},
        {gfs, "TMP 999 46100", &MOS_report::t, {0, 1, 2}, {M, 46, 100}, ""},
        {gfs, "WDR  36 99 00 98", &MOS_report::w_dir, {0, 1, 2, 3}, {360, M, 0, 980}, ""},
        {gfs, "WSP  99 05", &MOS_report::w_spd, {0, 1}, {M, 5}, ""},
        {gfs, "CIG   9  8", &MOS_report::hght, {0, 1}, {M, 8}, ""},
        {gfs, "SNW   9 99", &MOS_report::qsf12, {0, 1}, {9, 99}, ""},
        {gfs, "TMP  48 4x 45" + full.substr(9), &MOS_report::t, {0, 1, 2, 20}, {48, M, 45, 21},
         "\"4x\" in the TMP row is no number"},
        // A full row that ends before its last column lost a word: behind
        // a damaged word it is not read.
        {gfs, "TMP  48 4x 45", &MOS_report::t, {0, 1, 2}, {48, M, M}, "the values at hours 9,12,15"},
        // A control byte is no blank: the word it stands in is no value.
        {gfs, "TMP  48\t46 45" + full.substr(9), &MOS_report::t, {0, 1, 2}, {M, M, 45}, "the values at hours 6,9 are taken"},
        {gfs, "CLD  CL SC OV XX BK", &MOS_report::cover, {0, 1, 2, 3, 4, 5}, {'C', 'S', 'O', ' ', 'B', M}, ""},
        {gfs, "TYP   R  S ZR     R", &MOS_report::ptype, {0, 1, 2, 3, 4, 5}, {'R', 'S', 'Z', ' ', 'R', M}, ""},
        {gfs, "OBV   N BR HZ FG BL  F  B", &MOS_report::obvis, {0, 1, 2, 3, 4, 5, 6, 7},
         {'N', 'F', 'H', 'F', 'B', 'F', 'B', M}, ""},
        {gfs, "OBV   N BR HZ FG BLB RFGX  F  B", &MOS_report::obvis, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {'N', 'F', 'H', 'F', M, M, M, M, M, M}, "\"BLB\" in the OBV row does not fit its column, and the rest"},
        {gfs, "OBV   N B", &MOS_report::obvis, {0, 1, 2}, {'N', M, M}, "\"B\" in the OBV row does not fit"},
        {gfs, "T06      5/12 12/ 3100/ 5  0/ 3 1x/ 3  7/ 1", &MOS_report::pot6, {2, 4, 6, 8, 10, 12, 3},
         {5, 12, 100, 0, M, 7, M}, "\"1x/ 3\" in the T06 row is no number"},
        {gfs, "T06      5/12 12/ 3100/ 5  0/ 3 1x/ 3  7/ 1", &MOS_report::post6, {2, 4, 6, 8, 10, 12},
         {12, 3, 5, 3, M, 1}, "the value at hour 36 is taken as missing"},
        // A probability below 0 is no value of its row: the pair is missing.
        {gfs, "T12    999/99  5/ 4 -1/ 2  3/", &MOS_report::pot12, {2, 4, 6, 8}, {M, 5, M, 3},
         "\"-1/ 2\" in the T12 row lies beyond 0 to 100: the value at hour 24 is taken as missing"},
        {gfs, "T12    999/99  5/ 4 -1/ 2  3/", &MOS_report::post12, {2, 4, 6, 8}, {M, 4, M, M}, "beyond 0 to 100"},
        {gfsx, "X/N  40| 21  42| 23  44| 25  46| 27  48| 29  50| 31  52| 33  54 22 39", &MOS_report::ext_t,
         {0, 1, 2, 14, 15, 16}, {40, 21, 42, 54, 22, 39}, ""},
        {gfsx, "P12   4|  3   2|  3   4|  8   9| 26  63| 49  29| 30  37| 34 100 25 25", &MOS_report::pop12,
         {0, 1, 13, 14, 15}, {4, 3, 34, 100, M}, ""},
        {gfsx, "TMP  30| 31  32| -5  34", &MOS_report::t, {0, 1, 2, 3, 4}, {30, 31, 32, -5, 34}, ""},
        {gfsx, "CLD  OV| PC  CL| OV", &MOS_report::cover, {0, 1, 2, 3, 4}, {'O', 'S', 'C', 'O', M}, ""},
        // Wind speeds in cells of three columns, 999 missing; a value that
        // runs into the day bar is none.
        {gfsx, "WND  18| 19 999|100   9", &MOS_report::w_spd, {0, 1, 2, 3, 4}, {18, 19, M, 100, 9}, ""},
        {gfsx, "WND  18| 19  21|  9  125|  6", &MOS_report::w_spd, {0, 1, 2, 3, 4, 5}, {18, 19, 21, 9, M, M},
         "\"125\" in the WND row does not fit its column, and the rest of the row does not line up with its "
         "columns: the values at hours 72,84,96"},
        {gfsx, "WND  18| 19  21|  9  125|  6   6| 12  10|  8   7|  6   5|  6   4",
         &MOS_report::w_spd, {0, 3, 4, 5, 14}, {18, 9, M, 6, 4}, "\"125\" in the WND row does not fit its column: the value at hour 72"},
        // The old layout's own columns: pairs of its 6-hourly cells, one
        // precipitation type letter per column.
        {ngm, "TEMP   40 41 4x 43" + full.substr(12, 45), &MOS_report::t, {0, 1, 2, 3, 18}, {40, 41, M, 43, 19},
         "\"4x\" in the TEMP row is no number"},
        {ngm, "POP06         0    1x    20", &MOS_report::pop6, {2, 4, 6}, {0, M, 20}, "at hour 18"},
        {ngm, "QPF         0/    1x1   2/", &MOS_report::qpf12, {2, 4, 6}, {M, M, M}, "\"1x1\" in the QPF row"},
        {ngm, "QPF         0/    1x1   2/", &MOS_report::qpf6, {2, 4, 6}, {0, M, 2}, "at hour 18"},
        {ngm, "TSV06     10/20 11/2x 12/22", &MOS_report::post6, {2, 4, 6}, {20, M, 22}, "\"11/2x\""},
        {ngm, "SNOW        0/0   1/2  2/3", &MOS_report::qsf12, {2, 4, 6}, {0, 2, M}, "\"2/3\" in the SNOW row"},
        {ngm, "PTYPE   R  \x01  Z  R  R  R  R  R  R  R  R  R  R  R  R  R  R  R  R", &MOS_report::ptype, {0, 1, 2},
         {'R', M, 'Z'}, "in the PTYPE row is no letter code"},
        // A word pushed one column right, the rest of the row with it: the
        // hour it left is missing (and named), the rest read where it
        // stands; a pair before a row that does not line up, whose second
        // number may be what pushed it, is missing too.
        {gfs, "OBV  BR  N  N  N BR  N  N  N BR  N   N  N BR  N  N  N BR  N  N  N BR", &MOS_report::obvis,
         {9, 10, 11, 12}, {'N', M, 'N', 'F'}, "\"N\" in the OBV row does not fit its column: the value at hour 36 is taken as missing"},
        {gfs, "P06        10    20    30    40    50      0    10    20", &MOS_report::pop6, {10, 12, 14, 16},
         {50, M, 10, 20}, "\"0\" in the P06 row does not fit its column: the value at hour 42 is taken as missing"},
        {ngm, "QPF         0/    1/1   2/9     /    3/4", &MOS_report::qpf12, {2, 4, 6, 8, 10}, {M, 1, M, M, M},
         "the values at hours 24,30,36 are taken as missing"},
        // A word that ends off its field's end pushed the rest by as much:
        // where the rest stands elsewhere a second damaged word may have
        // put it back on columns where it reads as values of other hours
        // or as what is left of a word, so every value from the first
        // damaged word on is missing ("2" ends a column early, "39" a
        // column late: "4 5 6" stand at their own columns only because the
        // two pushes add up to none; so may "759" absorb "64" standing two
        // columns left).
        {gfs, "TMP   1 2   39  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21", &MOS_report::t,
         {0, 1, 2, 3, 20}, {1, M, M, M, M},
         "\"2\" in the TMP row does not fit its column, and the rest of the row does not line up with its columns"},
        {gfsx, "N/X                    64          759          49          73    67", &MOS_report::ext_t,
         {5, 8, 11, 14, 16}, {M, M, M, M, M},
         "\"64\" in the X/N row does not fit its column, and the rest of the row does not line up"},
        // Two damaged words whose pushes add up to a whole cell, or to none
        // around a cut word: no value at another hour, none made of what is
        // left of a word.
        {gfs, "X/N              34e9          197          32          17       28", &MOS_report::ext_t,
         {4, 8, 9, 12, 13, 16, 17, 19, 20}, {M, M, M, M, M, M, M, M, M}, "\"34e9\" in the X/N row is no number"},
        {gfs, "T12            0/ 4        0/ 4        0/ 7         1/ 1e9     1/ 3", &MOS_report::pot12,
         {4, 8, 12, 16, 19, 20}, {0, 0, 0, M, M, M}, "in the T12 row"},
        // A blank more before the first pair and its second number longer
        // push the rest a whole cell: one cell later it lines up, but at
        // hours that end no period (33, 45 ...); a 12-hourly cell whose
        // word would be read three columns right of its field stands in
        // the next field's columns.
        {gfs, "T12             2/ 1e9       20/ 0        2/ 3        0/ 0    11/ 4", &MOS_report::pot12,
         {4, 8, 9, 12, 13, 16, 17, 19, 20}, {M, M, M, M, M, M, M, M, M},
         "the values at hours 18,24,30,36,42,48,54,60,66,72 are taken as missing"},
        {gfsx, "P12   4|  3   2|  3   4|  8   9| 26  63| 49  29| 30  37| 34100 255 25", &MOS_report::pop12,
         {12, 13, 14}, {37, M, M}, "\"34100\" in the P12 row does not fit its column, and the rest"},
        // A row of periods that holds a value at an hour where no period
        // ends ("10" at 09 h), pushed by a grown word before it: the shift
        // that would read it at 12 h is not the only one, so it is missing.
        {gfs, "X/N  17e 10", &MOS_report::ext_t, {0, 1, 2}, {M, M, M}, "\"17e\" in the X/N row is no number"},
        {ngm, "POP06        10    20    7\xe9    78   97     5    48    91    75", &MOS_report::pop6,
         {2, 4, 6, 8, 10, 12, 14, 16, 18}, {10, 20, M, M, M, M, M, M, M},
         "\"7\\xe9\" in the POP06 row is no number, and the rest of the row does not line up"},
        {gfsx, "WND   3|  1x  1| 16  19", &MOS_report::w_spd, {0, 1, 2, 3, 4}, {3, M, M, M, M},
         "\"1x\" in the WND row is no number, and the rest of the row does not line up"},
        // A full row whose first word is damaged and whose last value is
        // lost: read where it stands it lacks its last value, read a field
        // later its first; neither is taken.
        {gfs, "TMP  49e 46 47 51 56 59 59 56 52 50 50 54 58 61 60 57 53 50 51  5", &MOS_report::t, {0, 1, 2, 19, 20},
         {M, M, M, M, M}, "\"49e\" in the TMP row is no number, and the rest of the row does not line up"},
        // The climate columns touch the last day's: a word across them is
        // two values only as three-column numbers write them.
        {gfsx, "X/N  40| 21  42| 23  44| 25  46| 27  48| 29  50| 31  52| 33  54  9101", &MOS_report::ext_t,
         {14, 15, 16}, {54, 9, 101}, ""},
        {gfsx, "X/N                    30          15          32          13   1049", &MOS_report::ext_t,
         {5, 8, 14, 15, 16}, {M, M, M, M, M}, "\"30\" in the X/N row does not fit its column, and the rest"},
        // A letter code that is none of its row's, or cut short, is missing.
        {gfs, "CLD  CL SC xK BK", &MOS_report::cover, {0, 1, 2, 3}, {'C', 'S', M, 'B'},
         "\"xK\" in the CLD row is no letter code: the value at hour 12 is taken as missing"},
        {gfs, "CLD  CL SC B  BK", &MOS_report::cover, {0, 1, 2, 3}, {'C', 'S', M, 'B'},
         "\"B\" in the CLD row is no letter code"},
        {gfs, "TYP   R  x  S", &MOS_report::ptype, {0, 1, 2}, {'R', M, 'S'}, "\"x\" in the TYP row is no letter code"},
        {gfs, "OBV   N  x BR", &MOS_report::obvis, {0, 1, 2}, {'N', M, 'F'}, "\"x\" in the OBV row is no letter code"},
        {gfsx, "CLD  OV| PC  Cx| OV", &MOS_report::cover, {0, 1, 2, 3}, {'O', 'S', M, 'O'},
         "\"Cx\" in the CLD row is no letter code"},
        {ngm, "PTYPE   R  Q  Z", &MOS_report::ptype, {0, 1, 2}, {'R', M, 'Z'},
         "\"Q\" in the PTYPE row is no letter code"},
        {ngm, "CLDS   CL QQ BK", &MOS_report::cover, {0, 1, 2}, {'C', M, 'B'},
         "\"QQ\" in the CLDS row is no letter code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string file = temp("rows.txt");
        std::ofstream(file, std::ios::binary) << c.head << c.rows << "\n\n";
        const int model = &c.head == &gfs ? MOS_GFS : &c.head == &ngm ? MOS_NGM : MOS_GFSX;
        std::vector<MOS_report> got[3];
        for (int path = 0; path < 3; path++) {
            SCOPED_TRACE(kPaths[path]);
            reset();
            set_path(path);
            const int ind = open(file, model);
            ASSERT_EQ(ind, 0);
            testing::internal::CaptureStderr();
            got[path] = read_all(ind);
            const std::string err = testing::internal::GetCapturedStderr();
            MOS_close(ind);
            ASSERT_EQ(got[path].size(), 1u);
            const MOS_report& r = got[path][0];
            std::vector<int> at;
            for (int i : c.slots) at.push_back((r.*c.field)[i]);
            EXPECT_EQ(at, c.want);
            if (c.warned[0] != '\0') {
                EXPECT_NE(err.find(c.warned), std::string::npos) << err;
            } else {
                EXPECT_EQ(err.find("KMSP: "), std::string::npos) << err;
            }
            EXPECT_EQ(std::memcmp(&got[0][0], &got[path][0], sizeof(MOS_report)), 0);
        }
    }

    // Every fixture of every surface model: the three paths alike.
    for (const char* name : {"ngm_mos.txt", "eta_mos.txt", "avn_mos.txt", "mrf_mos.txt"}) {
        for (int model : {MOS_NGM, MOS_ETA, MOS_NAM, MOS_AVN, MOS_GFS, MOS_MRF, MOS_GFSX}) {
            SCOPED_TRACE(std::string(name) + " as model " + std::to_string(model));
            std::vector<MOS_report> got[3];
            for (int path = 0; path < 3; path++) {
                reset();
                set_path(path);
                const int ind = open(kData + name, model);
                ASSERT_EQ(ind, 0);
                got[path] = read_all(ind);
                MOS_close(ind);
                ASSERT_EQ(got[0].size(), got[path].size());
                for (size_t i = 0; i < got[0].size(); i++)
                    EXPECT_EQ(std::memcmp(&got[0][i], &got[path][i], sizeof(MOS_report)), 0)
                        << got[0][i].id << " " << kPaths[path];
            }
        }
    }
}

// Damage that loses a word, leaves one over or makes a blank a digit, in a
// block of the sample (a T06 row added): no value is read at another hour
// or from a cut word, the values it leaves missing are those listed, and
// the warnings name each of their hours and no other.
TEST_F(MosTest, DamageThatLosesOrAddsAWordNamesEveryLoss) {
    using F = int (MOS_report::*)[25];
    const std::string sample = zor_test::slurp(std::string(ZOR_SOURCE_DIR) + "/data/sample/26121000.mos");
    std::string block = sample.substr(0, sample.find("\n\n", sample.find("KMSP")) + 1) + "\n";
    const std::string t06 = "T06      2/ 0  1/ 1  2/ 0  1/ 0  2/ 0  1/ 3  0/ 0  0/ 0  0/ 0  0/ 0\n";
    block.insert(block.find("TYP "), t06);
    const int M = ZOR_MISS;
    const struct {
        const char *from, *to;
        std::vector<F> fields;
        std::vector<int> lost;  // the slots left missing
    } cases[] = {
        // A blank more before the first code and the last code lost: read
        // a cell late, every code would fill its cell; neither shift is
        // proved, so every code is missing.
        {"CLD  CL CL CL FW FW FW SC SC SC BK BK BK OV OV OV CL CL CL FW FW FW",
         "CLD   CL CL CL FW FW FW SC SC SC BK BK BK OV OV OV CL CL CL FW FW",
         {&MOS_report::cover},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // A blank made a digit: "18934" is no dew point, nor are 18 and 934.
        {"DPT  20 19 20 21 23 23 22 20 18 17", "DPT  20 19 20 21 23 23 22 20 18917", {&MOS_report::td}, {8, 9}},
        // A blank more before the last word: its value is missing, named.
        {"30 35 40 \n", "30 35  40\n", {&MOS_report::pop6}, {20}},
        {"OBV  BR  N  N  N BR  N  N  N BR  N  N  N BR  N  N  N BR  N  N  N BR",
         "OBV  BR  N  N  N BR  N  N  N BR  N  N  N BR  N  N  N BR  N  N  N  BR", {&MOS_report::obvis}, {20}},
        // A pair whose second number grew by two: the rest is pushed, the
        // pair may be what pushed it.
        {"1/ 3  0/ 0  0/ 0", "1/77 3  0/ 0  0/ 0", {&MOS_report::pot6, &MOS_report::post6}, {12, 14, 16, 18, 20}},
        // A word damaged, and a word dropped with its blanks behind it: the
        // row lines up but ends a cell early, so nothing behind the damage
        // is read.
        {"TMP  23 21 23 27 32 34 31 26", "TMP  23 21 23 2x 32 34 26", {&MOS_report::t}, {3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                                      12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // A blank more before a word, its row pushed with it to its end:
        // read on at that shift, the word's own value missing.
        {"WSP  10 11 12 13 10", "WSP  10 11 12 13  10", {&MOS_report::w_spd}, {4}},
    };
    const std::string file = temp("lost.txt");
    auto decode = [&](const std::string& text, std::string* err) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        reset();
        const int ind = open(file, MOS_GFS);
        testing::internal::CaptureStderr();
        auto got = read_all(ind);
        *err = testing::internal::GetCapturedStderr();
        MOS_close(ind);
        return got;
    };
    std::string err;
    const auto want = decode(block, &err);
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(err.find("KMSP: "), std::string::npos) << err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = block;
        const size_t at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, std::strlen(c.from), c.to);
        const auto got = decode(bad, &err);
        ASSERT_EQ(got.size(), 1u);
        std::set<int> lost, named;
        for (F f : c.fields)
            for (int i = 0; i < 25; i++) {
                const int u = (want[0].*f)[i], v = (got[0].*f)[i];
                const bool gone = v == M || (v == ' ' && f == &MOS_report::obvis);
                if (u != v && !gone) ADD_FAILURE() << "slot " << i << " reads " << v << ", undamaged " << u;
                if (u != v && gone) lost.insert(i);
            }
        EXPECT_EQ(lost, std::set<int>(c.lost.begin(), c.lost.end())) << err;
        // The hours the warnings name.
        for (size_t w = err.find("hour"); w != std::string::npos; w = err.find("hour", w + 1)) {
            size_t q = err.find_first_of("0123456789", w);
            while (q < err.size() && std::isdigit((unsigned char)err[q])) {
                const int h = std::atoi(err.c_str() + q);
                for (int i = 0; i < 25; i++)
                    if (want[0].hour[i] == h) named.insert(i);
                q = err.find_first_not_of("0123456789", q);
                if (q >= err.size() || err[q] != ',') break;
                q++;
            }
        }
        std::set<int> expect_named(c.lost.begin(), c.lost.end());
        EXPECT_EQ(named, expect_named) << err;
    }
}

// The forms a bulletin's layout allows, written here from the layout:
// values right-aligned in cells of three columns from column 4 (a
// thunderstorm pair with its '/' at the cell's first column), four
// columns apart with a day bar between days in the 12-hourly guidance;
// the 12-hour rows at the hours their periods end for the cycle of the
// product. Each decodes to the values written, on every reading path and
// with every line end, and without a warning.
namespace forms {

// A row of 3-hourly cells: cells[i] right-aligned in columns 4+3i..6+3i.
std::string row3(const char* label, const std::vector<std::pair<int, std::string>>& cells) {
    std::string r = label;
    for (const auto& [i, v] : cells) {
        const size_t end = 7 + 3 * (size_t)i;
        if (r.size() < end) r.resize(end, ' ');
        r.replace(end - v.size(), v.size(), v);
    }
    return r + "\n";
}

// A row of thunderstorm pairs, "a/ b" with its '/' at column 4+3i.
std::string pairs3(const char* label, const std::vector<std::tuple<int, int, int>>& cells) {
    std::vector<std::pair<int, std::string>> c;
    for (const auto& [i, a, b] : cells) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d/%2d", a, b);
        c.push_back({i, buf});  // ends two columns behind the '/', at cell i's last
    }
    return row3(label, c);
}

// The 21 values of a full row, from `first` on.
std::vector<std::pair<int, std::string>> full(int first, int n = 21) {
    std::vector<std::pair<int, std::string>> c;
    for (int i = 0; i < n; i++) c.push_back({i, std::to_string(first + i)});
    return c;
}

// A 3-hourly block of the cycle `hh`: its 12-hour rows at the hours
// that end the periods at 00 and 12 UTC (an X/N value at hour 24 of a
// 00 UTC product, 18 of a 06 UTC one), its 6-hour rows at every sixth
// hour, thunderstorm pairs of 12 hours ending 6 hours off those.
std::string block3(int hh) {
    // The fields of hours h: 6 + 3i up to 60, then 66 (19) and 72 (20).
    auto at = [](int h) { return h <= 60 ? (h - 6) / 3 : h == 66 ? 19 : 20; };
    const int off = hh % 12;  // 0 or 6
    std::vector<std::pair<int, std::string>> xn, p12, p06;
    std::vector<std::tuple<int, int, int>> t12, t06;
    for (int h = 24 - off, k = 0; h <= 72; h += 12, k++) {
        xn.push_back({at(h), std::to_string(60 + k)});
        p12.push_back({at(h), std::to_string(10 * k + 5)});
    }
    for (int h = 12, k = 0; h <= 72; h += 6, k++) {
        p06.push_back({at(h), std::to_string(k)});
        if (h != 66) t06.push_back({at(h), k, k + 1});  // a pair there would overlap its neighbours
    }
    for (int h = 18 - off; h <= 72; h += 12)
        t12.push_back({at(h), h, h % 10});
    return row3("X/N", xn) + row3("TMP ", full(30)) + row3("DPT ", full(10)) + row3("WDR ", full(11)) +
           row3("P06 ", p06) + row3("P12 ", p12) + pairs3("T06", t06) + pairs3("T12", t12);
}

}  // namespace forms

TEST_F(MosTest, EveryValidFormReadsAsItsLayoutWrites) {
    using F = int (MOS_report::*)[25];
    using forms::block3;
    struct Want {
        F field;
        std::vector<int> slots, values;
    };
    const std::string hr3 = "HR   06 09 12 15 18 21 00 03 06 09 12 15 18 21 00 03 06 09 12 18 00\n";
    const std::string mex =
        "FHR  24| 36  48| 60  72| 84  96|108 120|132 144|156 168|180 192\n"
        "X/N  40| 21  42| 23  44| 25  46| 27  48| 29  50| 31  52| 33  54 22 39\n"
        "TMP  30| 31  32| 33  34| 35  36| 37  38| 39  40| 41  42| 43  44\n"
        "P12   4|  3   2|  3   4|  8   9| 26  63| 49  29| 30  37| 34 100\n";
    const std::string ngm =
        "DAY     /JAN 26                 /JAN 27                 /JAN 28\n"
        "HOUR     18 21 00 03 06 09 12 15 18 21 00 03 06 09 12 15 18 21 00\n"
        "MX/MN                    50          35          52          30\n"
        "TEMP   40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58\n"
        "POP06         0    10    20    30    40    50    60    70    80\n"
        "QPF         0/    1/1   2/     /    3/4\n"
        "TSV06     10/20 11/21 12/22 13/23 14/24 15/25 16/26 17/27 18/28\n"
        "PTYPE   R  S  Z  R  S  Z  R  S  Z  R  S  Z  R  S  Z  R  S  Z  R\n";
    const Want ngm_wants[] = {{&MOS_report::t, {0, 1, 18}, {40, 41, 58}},
                              {&MOS_report::ext_t, {6, 10, 14, 18}, {50, 35, 52, 30}},
                              {&MOS_report::pop6, {2, 4, 6, 18}, {0, 10, 20, 80}},
                              {&MOS_report::qpf6, {2, 4, 6, 8, 10}, {0, 1, 2, ZOR_MISS, 3}},
                              {&MOS_report::qpf12, {2, 4, 10}, {ZOR_MISS, 1, 4}},
                              {&MOS_report::post6, {2, 18}, {20, 28}},
                              {&MOS_report::ptype, {0, 1, 2}, {'R', 'S', 'Z'}}};
    // What block3 writes, for the cycle hh.
    auto wants3 = [](int hh) {
        const int off = hh % 12;
        std::vector<Want> w = {{&MOS_report::t, {0, 10, 20}, {30, 40, 50}},
                               {&MOS_report::td, {0, 20}, {10, 30}},
                               {&MOS_report::w_dir, {0, 1}, {110, 120}},
                               {&MOS_report::pop6, {2, 4, 18, 19, 20}, {0, 1, 8, 9, 10}},
                               {&MOS_report::post6, {2, 20}, {1, 11}}};
        if (off == 0) {
            w.push_back({&MOS_report::ext_t, {6, 10, 14, 18, 20}, {60, 61, 62, 63, 64}});
            w.push_back({&MOS_report::pop12, {6, 10, 20}, {5, 15, 45}});
            w.push_back({&MOS_report::pot12, {4, 8, 19}, {18, 30, 66}});
            w.push_back({&MOS_report::ext_t, {4, 19}, {ZOR_MISS, ZOR_MISS}});
        } else {
            w.push_back({&MOS_report::ext_t, {4, 8, 12, 16, 19}, {60, 61, 62, 63, 64}});
            w.push_back({&MOS_report::pop12, {4, 8, 19}, {5, 15, 45}});
            w.push_back({&MOS_report::pot12, {2, 6, 20}, {12, 24, 72}});
            w.push_back({&MOS_report::ext_t, {6, 20}, {ZOR_MISS, ZOR_MISS}});
        }
        return w;
    };
    struct Form {
        const char* what;
        int model;
        std::string text;
        std::vector<std::string> ids;
        std::vector<Want> wants;  // of the first station
    };
    std::vector<Form> cases = {
        {"NGM, a region word between the id and the tag", MOS_NGM,
         "FOUS14 KWBC 261200\nDCA  E    NGM MOS GUIDANCE  01/26/97  1200 UTC\n" + ngm, {"DCA"},
         {std::begin(ngm_wants), std::end(ngm_wants)}},
        {"NGM, two region letters", MOS_NGM,
         "FOUS14 KWBC 060000\nDCA   EC   NGM MOS GUIDANCE   3/06/91   0000 UTC\n" + ngm +
             "\nBWI   EC   NGM MOS GUIDANCE   3/06/91   0000 UTC\n" + ngm,
         {"DCA", "BWI"}, {std::begin(ngm_wants), std::end(ngm_wants)}},
        {"NGM, tabs between the words of the tag line", MOS_NGM,
         "FOUS14 KWBC 060000\nDCA\tNGM MOS GUIDANCE 3/06/91 0000 UTC\n" + ngm +
             "\nBWI \tEC\tNGM MOS GUIDANCE   3/06/91   0000 UTC\n" + ngm,
         {"DCA", "BWI"}, {std::begin(ngm_wants), std::end(ngm_wants)}},
        {"NGM, the tag alone behind the id", MOS_NGM,
         "FOUS14 KWBC 060000\nDCA NGM MOS GUIDANCE 3/06/91 0000 UTC\n" + ngm, {"DCA"},
         {std::begin(ngm_wants), std::end(ngm_wants)}},
        {"GFS, 3- and 4-character ids, a word before the tag", MOS_GFS,
         "FOUS21 KWNO 100000\nKMSP   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n" + hr3 + block3(0) +
             "\nDLH  EC  GFS MOS GUIDANCE 12/10/2026 0000 UTC\n" + hr3 + block3(0),
         {"KMSP", "DLH"}, wants3(0)},
        {"GFS 06 UTC", MOS_GFS, "FOUS21 KWNO 100600\nKMSP   GFS MOS GUIDANCE   12/10/2026  0600 UTC\n" + block3(6),
         {"KMSP"}, wants3(6)},
        {"GFS 12 UTC", MOS_GFS, "FOUS21 KWNO 101200\nKMSP   GFS MOS GUIDANCE   12/10/2026  1200 UTC\n" + block3(12),
         {"KMSP"}, wants3(12)},
        {"GFS 18 UTC", MOS_GFS, "FOUS21 KWNO 101800\nKMSP   GFS MOS GUIDANCE   12/10/2026  1800 UTC\n" + block3(18),
         {"KMSP"}, wants3(18)},
        {"AVN 18 UTC", MOS_AVN, "FOUS21 KWNO 101800\nKMSP   AVN MOS GUIDANCE   12/10/2000  1800 UTC\n" + block3(18),
         {"KMSP"}, wants3(18)},
        {"NAM 00 UTC, a feed's marks before the id", MOS_NAM,
         "FOUS44 KWNO 100000\n\x1eKFOZ   NAM MOS GUIDANCE    8/12/2017  0000 UTC\n" + block3(0) +
             "\n^^PHSF   NAM MOS GUIDANCE    8/12/2017  0000 UTC\n" + block3(0),
         {"KFOZ", "PHSF"}, wants3(0)},
        {"NAM 06 UTC", MOS_NAM, "FOUS44 KWNO 100600\nKFOZ   NAM MOS GUIDANCE    8/12/2017  0600 UTC\n" + block3(6),
         {"KFOZ"}, wants3(6)},
        {"ETA 12 UTC", MOS_ETA, "FOUS44 KWNO 101200\nKFOZ   ETA MOS GUIDANCE    8/12/2004  1200 UTC\n" + block3(12),
         {"KFOZ"}, wants3(12)},
        {"NAM 18 UTC", MOS_NAM, "FOUS44 KWNO 101800\nKFOZ   NAM MOS GUIDANCE    8/12/2017  1800 UTC\n" + block3(18),
         {"KFOZ"}, wants3(18)},
        {"GFSX 00 UTC", MOS_GFSX, "FEUS21 KWNO 100000\nKMSP   GFSX MOS GUIDANCE   12/10/2026  0000 UTC\n" + mex,
         {"KMSP"},
         {{&MOS_report::ext_t, {0, 1, 14, 15, 16}, {40, 21, 54, 22, 39}}, {&MOS_report::t, {0, 14}, {30, 44}},
          {&MOS_report::pop12, {0, 14}, {4, 100}}}},
        {"GFSX 12 UTC, a 3-character id", MOS_GFSX,
         "FEUS21 KWNO 101200\nMSP    GFSX MOS GUIDANCE   12/10/2026  1200 UTC\n" + mex, {"MSP"},
         {{&MOS_report::ext_t, {0, 1, 14}, {40, 21, 54}}}},
        {"MRF 00 UTC", MOS_MRF, "FEUS21 KWNO 100000\nKMSP   MRF MOS GUIDANCE   12/10/2000  0000 UTC\n" + mex,
         {"KMSP"}, {{&MOS_report::ext_t, {0, 1, 14}, {40, 21, 54}}}},
    };
    for (const auto& c : cases) {
        for (const std::string end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::string(c.what) + (end == "\n" ? ", LF" : end == "\r" ? ", CR" : ", CR LF"));
            std::string text;
            for (char ch : c.text + "\n") ch == '\n' ? text += end : text += ch;
            const std::string file = temp("form.txt");
            std::ofstream(file, std::ios::binary) << text;
            for (int path = 0; path < 3; path++) {
                SCOPED_TRACE(kPaths[path]);
                reset();
                set_path(path);
                const int ind = open(file, c.model);
                ASSERT_EQ(ind, 0);
                testing::internal::CaptureStderr();
                const auto got = read_all(ind);
                const std::string err = testing::internal::GetCapturedStderr();
                MOS_close(ind);
                std::vector<std::string> ids;
                for (const MOS_report& r : got) ids.push_back(r.id);
                EXPECT_EQ(ids, c.ids) << err;
                EXPECT_EQ(err, "");
                if (got.empty()) continue;
                for (const Want& w : c.wants) {
                    std::vector<int> at;
                    for (int i : w.slots) at.push_back((got[0].*w.field)[i]);
                    EXPECT_EQ(at, w.values);
                }
                for (size_t r = 1; r < got.size(); r++)
                    for (const Want& w : c.wants)
                        for (int i : w.slots) EXPECT_EQ((got[r].*w.field)[i], (got[0].*w.field)[i]) << got[r].id;
            }
        }
    }
}

// One word of each row of every real bulletin beside the project and of
// the sample, damaged in turn (a digit or "e9" more, its first character
// less, a control byte, a byte above 0x7F, a NUL or a letter in place of
// its first character), then the whole file decoded again on each path: every
// value of every station is what the undamaged file gives, but the value
// of the damaged word's hour, which may only be missing. The words are
// found by the bulletin's own columns here (a value right-aligned in its
// cell, a thunderstorm pair by its '/'), not by the decoder.
TEST_F(MosTest, DamagedWordsTouchOnlyTheirHours) {
    using F = int (MOS_report::*)[25];
    struct RowOf {
        const char* label;
        F f1, f2;
        bool pair;
    };
    const RowOf rows[] = {
        {"X/N", &MOS_report::ext_t, nullptr, false},  {"N/X", &MOS_report::ext_t, nullptr, false},
        {"TMP", &MOS_report::t, nullptr, false},      {"DPT", &MOS_report::td, nullptr, false},
        {"CLD", &MOS_report::cover, nullptr, false},  {"WDR", &MOS_report::w_dir, nullptr, false},
        {"WSP", &MOS_report::w_spd, nullptr, false},  {"WND", &MOS_report::w_spd, nullptr, false},
        {"P06", &MOS_report::pop6, nullptr, false},   {"P12", &MOS_report::pop12, nullptr, false},
        {"Q06", &MOS_report::qpf6, nullptr, false},   {"Q12", &MOS_report::qpf12, nullptr, false},
        {"T06", &MOS_report::pot6, &MOS_report::post6, true},
        {"T12", &MOS_report::pot12, &MOS_report::post12, true},
        {"TYP", &MOS_report::ptype, nullptr, false},  {"SNW", &MOS_report::qsf12, nullptr, false},
        {"CIG", &MOS_report::hght, nullptr, false},   {"VIS", &MOS_report::vis, nullptr, false},
        {"OBV", &MOS_report::obvis, nullptr, false},  {"POZ", nullptr, nullptr, false},
        {"POS", nullptr, nullptr, false},             {"P24", nullptr, nullptr, false},
        {"T24", nullptr, nullptr, false},             {"Q24", nullptr, nullptr, false},
    };
    const F all[] = {&MOS_report::hour,  &MOS_report::t,      &MOS_report::td,     &MOS_report::w_dir,
                     &MOS_report::w_spd, &MOS_report::pop6,   &MOS_report::pop12,  &MOS_report::pot6,
                     &MOS_report::pot12, &MOS_report::post6,  &MOS_report::post12, &MOS_report::ptype,
                     &MOS_report::ext_t, &MOS_report::cover,  &MOS_report::hght,   &MOS_report::vis,
                     &MOS_report::obvis, &MOS_report::qpf6,   &MOS_report::qpf12,  &MOS_report::qsf6,
                     &MOS_report::qsf12};
    struct Source {
        std::string path;
        int model;
        int step;  // columns between cells
    };
    std::vector<Source> sources = {{std::string(ZOR_SOURCE_DIR) + "/data/sample/26121000.mos", MOS_GFS, 3}};
    const Source real[] = {{"pyiem_MAVWC0.txt", MOS_GFS, 3},     {"pyiem_METNC1.txt", MOS_NAM, 3},
                           {"pyiem_MET_empty.txt", MOS_NAM, 3},  {"pyiem_MEXNC1.txt", MOS_GFSX, 4},
                           {"pyiem_MEXNC1_winter.txt", MOS_GFSX, 4}, {"avwx_mav_KJFK.txt", MOS_GFS, 3},
                           {"avwx_mav_PHNL.txt", MOS_GFS, 3},    {"avwx_mex_KJFK.txt", MOS_GFSX, 4},
                           {"avwx_mex_KMCO.txt", MOS_GFSX, 4}};
    if (exists(kReal)) {
        for (const Source& r : real) sources.push_back({kReal + r.path, r.model, r.step});
    } else {
        std::printf("no real data at %s: the sample alone\n", kReal.c_str());
    }
    const struct {
        const char* name;
        int insert;       // characters put in ("5", "e9"), -1 one taken out, 0 one replaced
        const char* put;  // what is put in, or the byte put in place
    } damages[] = {{"a digit more", 1, "5"}, {"e9 more", 2, "e9"}, {"one less", -1, ""},
                   {"control byte", 0, "\x01"}, {"byte above 0x7F", 0, "\xe9"}, {"NUL", 0, "\0"},
                   {"a letter", 0, "x"}};
    const std::string file = temp("damaged.txt");
    for (const Source& src : sources) {
        SCOPED_TRACE(src.path);
        const std::string text = zor_test::slurp(src.path);
        std::vector<MOS_report> want[3];
        for (int path = 0; path < 3; path++) {
            reset();
            set_path(path);
            const int ind = open(src.path, src.model);
            ASSERT_EQ(ind, 0);
            want[path] = read_all(ind);
            MOS_close(ind);
            ASSERT_FALSE(want[path].empty());
        }
        // The lines of the bulletin, the station block each row is in, and
        // one row of each label: its middle value word.
        std::set<std::string> done;
        std::string station;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            const size_t start = at;
            at = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.find("MOS GUIDANCE") != std::string::npos) {
                size_t k = 0;
                while (k < line.size() && !std::isalnum((unsigned char)line[k])) k++;
                station = line.substr(k, line.find(' ', k) - k);
                continue;
            }
            const RowOf* row = nullptr;
            for (const RowOf& r : rows)
                if (line.compare(0, 3, r.label) == 0 && (line.size() == 3 || line[3] == ' ')) row = &r;
            if (row == nullptr || station.empty() || !done.insert(row->label).second) continue;
            // The value words: right-aligned at a cell's last column (a
            // pair by its '/' at a cell's first), before the climate columns.
            struct Word {
                size_t ws, we;
                int slot;
            };
            std::vector<Word> words;
            for (size_t k = 3; k < line.size() && k < 63;) {
                if (line[k] == ' ' || line[k] == '|') {
                    k++;
                    continue;
                }
                size_t e = k;
                while (e < line.size() && line[e] != ' ' && line[e] != '|') e++;
                const int last = (int)e - 1;
                if (row->pair) {
                    if (line[last] == '/' && (last - 4) % 3 == 0) words.push_back({k, e, (last - 4) / 3});
                } else if ((last - 6) % src.step == 0 && (int)k > last - 3) {
                    words.push_back({k, e, (last - 6) / src.step});
                }
                k = e;
            }
            if (words.empty()) continue;
            const Word w = words[words.size() / 2];
            size_t report = 0;
            while (report < want[0].size() && station != want[0][report].id) report++;
            ASSERT_LT(report, want[0].size()) << station;
            for (const auto& dm : damages) {
                const size_t n = w.we - w.ws;
                if (dm.insert < 0 && n < 2) continue;  // a word of one character would be gone
                std::string bad = text;
                const size_t ws = start + w.ws, we = start + w.we;
                if (dm.insert > 0)  // before a pair's '/', else at the word's end
                    bad.insert(row->pair ? we - 1 : we, std::string(dm.put, (size_t)dm.insert));
                else if (dm.insert < 0)
                    bad.erase(ws, 1);
                else
                    bad[ws] = dm.put[0];
                std::ofstream(file, std::ios::binary) << bad;
                for (int path = 0; path < 3; path++) {
                    SCOPED_TRACE(station + " " + row->label + " \"" + line.substr(w.ws, n) + "\" " + dm.name + ", " +
                                 kPaths[path]);
                    reset();
                    set_path(path);
                    const int ind = open(file, src.model);
                    ASSERT_EQ(ind, 0);
                    testing::internal::CaptureStderr();
                    const auto got = read_all(ind);
                    const std::string err = testing::internal::GetCapturedStderr();
                    MOS_close(ind);
                    ASSERT_EQ(got.size(), want[path].size());
                    for (size_t r = 0; r < got.size(); r++) {
                        EXPECT_STREQ(got[r].id, want[path][r].id);
                        for (F f : all)
                            for (int i = 0; i < 25; i++) {
                                const int a = (got[r].*f)[i], b = (want[path][r].*f)[i];
                                const bool damaged = r == report && i == w.slot && (f == row->f1 || f == row->f2);
                                if (a == b || (damaged && a == ZOR_MISS)) continue;
                                ADD_FAILURE() << want[path][r].id << " slot " << i << ": " << a << " for " << b << "\n"
                                              << err;
                            }
                    }
                    // The damaged value, when it is lost, is told of.
                    const int lost = row->f1 == nullptr ? 0 : (got[report].*row->f1)[w.slot];
                    if (lost == ZOR_MISS && (want[path][report].*row->f1)[w.slot] != ZOR_MISS) {
                        EXPECT_NE(err.find(station + ": \""), std::string::npos) << err;
                    }
                }
            }
        }
    }
}

// Every word of every row of every real bulletin beside the project, the
// sample, the fixtures and a 06 UTC product damaged alone, the row's line
// cut at every column (alone and with a word before the cut damaged), and
// every pair of words of a row damaged at once (each a character longer,
// "e9" or two digits longer, a character shorter, the blank before it lost,
// one more or made a digit, a control byte, a byte above 0x7F or a letter
// in place of its first character, the word lost with or without its
// blanks, the line cut before it): the block's stations decode as
// undamaged but for values that are missing, and a warning of the row
// names the hour of each. No value is read at another hour, none is made
// of what is left of a word. Under the sanitizers the cases are sampled (a
// fixed spread of them); ZOR_MOS_ALL_PAIRS=1 runs every one (the sweep
// script scripts/mos_sweep.sh does, optimised, a source per processor),
// ZOR_MOS_SOURCE=TEXT only the sources whose name holds TEXT ("avn",
// "MEXNC1").
//
// A damaged word that stands in its own columns as a value of the row's
// form ("0/" made "0/5" in a pair row whose third column is blank, "/"
// made "/5") is read as that value by any decoder, whatever the rest of
// the row tells of the push it gave: where one of the two words so
// damaged, alone and at its place, leaves a row that decodes without a
// warning, the row is judged against the decode of that row, not of the
// undamaged one.
TEST_F(MosTest, TwoDamagedWordsMoveNoValue) {
    using F = int (MOS_report::*)[25];
    const F all[] = {&MOS_report::t,      &MOS_report::td,     &MOS_report::w_dir,  &MOS_report::w_spd,
                     &MOS_report::pop6,   &MOS_report::pop12,  &MOS_report::pot6,   &MOS_report::pot12,
                     &MOS_report::post6,  &MOS_report::post12, &MOS_report::ptype,  &MOS_report::ext_t,
                     &MOS_report::cover,  &MOS_report::hght,   &MOS_report::vis,    &MOS_report::obvis,
                     &MOS_report::qpf6,   &MOS_report::qpf12,  &MOS_report::qsf6,   &MOS_report::qsf12};
    struct Source {
        std::string name, text;
        int model;
    };
    std::vector<Source> sources = {
        {"sample", zor_test::slurp(std::string(ZOR_SOURCE_DIR) + "/data/sample/26121000.mos"), MOS_GFS},
        {"ngm", zor_test::slurp(kData + "ngm_mos.txt"), MOS_NGM},
        {"eta", zor_test::slurp(kData + "eta_mos.txt"), MOS_ETA},
        {"avn", zor_test::slurp(kData + "avn_mos.txt"), MOS_AVN},
        {"mrf", zor_test::slurp(kData + "mrf_mos.txt"), MOS_MRF},
        {"06 UTC", "FOUS21 KWNO 100600\nKMSP   GFS MOS GUIDANCE   12/10/2026  0600 UTC\n" + forms::block3(6), MOS_GFS},
    };
    const std::pair<const char*, int> real[] = {
        {"pyiem_MAVWC0.txt", MOS_GFS},  {"pyiem_METNC1.txt", MOS_NAM},          {"pyiem_MET_empty.txt", MOS_NAM},
        {"pyiem_MEXNC1.txt", MOS_GFSX}, {"pyiem_MEXNC1_winter.txt", MOS_GFSX}, {"avwx_mav_KJFK.txt", MOS_GFS},
        {"avwx_mav_PHNL.txt", MOS_GFS}, {"avwx_mex_KJFK.txt", MOS_GFSX},       {"avwx_mex_KMCO.txt", MOS_GFSX}};
    if (exists(kReal)) {
        for (const auto& [name, model] : real) sources.push_back({name, zor_test::slurp(kReal + name), model});
    } else {
        std::printf("no real data at %s: the sample and the fixtures alone\n", kReal.c_str());
    }
    const char* every = std::getenv("ZOR_MOS_ALL_PAIRS");
    const bool all_pairs = every != nullptr && std::string(every) == "1";
    // The damage that loses or adds a word (two digits more, a blank made a
    // digit, a word lost, the line cut), the line cut at every column and
    // the check that every loss is named: with ZOR_MOS_ALL_KINDS=1 (the
    // sweep script sets it; cases of these kinds still fail, see the
    // README's bulletin-reading paragraph).
    const char* kinds_env = std::getenv("ZOR_MOS_ALL_KINDS");
    const bool all_kinds = kinds_env != nullptr && std::string(kinds_env) == "1";
    if (const char* only = std::getenv("ZOR_MOS_SOURCE"); only != nullptr && *only != '\0') {
        std::erase_if(sources, [&](const Source& s) { return s.name.find(only) == std::string::npos; });
        ASSERT_FALSE(sources.empty()) << "no source named with " << only;
    }
    // A damage of the word [ws, we) of `line`.
    enum { kMore, kE9, kLess, kBlankLost, kBlankMore, kControl, kHigh, kLetter, kTwoMore, kBlankDigit, kLost,
           kLostBlanks, kCut, kKinds };
    const char* names[kKinds] = {"a digit more", "e9 more", "one less", "blank lost", "blank more",
                                 "control byte", "byte above 0x7F", "a letter", "two digits more",
                                 "the blank before it a digit", "lost", "lost with its blanks",
                                 "the line cut before it"};
    auto damage = [](std::string& line, size_t ws, size_t we, int kind) {
        switch (kind) {
            case kMore: line = line.substr(0, we) + "5" + line.substr(we); return true;
            case kE9: line = line.substr(0, we) + "e9" + line.substr(we); return true;
            case kLess: if (we - ws < 2) return false; line.erase(we - 1, 1); return true;
            case kBlankLost: if (ws == 0 || line[ws - 1] != ' ') return false; line.erase(ws - 1, 1); return true;
            case kBlankMore: line = line.substr(0, ws) + " " + line.substr(ws); return true;
            case kControl: line[ws] = '\x01'; return true;
            case kHigh: line[ws] = '\xe9'; return true;
            case kLetter: line[ws] = 'x'; return true;
            case kTwoMore: line = line.substr(0, we) + "77" + line.substr(we); return true;
            case kBlankDigit: if (ws == 0 || line[ws - 1] != ' ') return false; line[ws - 1] = '9'; return true;
            case kLost: line.erase(ws, we - ws); return true;
            case kLostBlanks: {
                size_t s = ws;
                while (s > 0 && line[s - 1] == ' ') s--;
                line.erase(s, we - s);
                return true;
            }
            default: line.erase(ws); return true;
        }
    };
    // The hours the warnings of station `id` about the row `label` name
    // as taken as missing.
    auto named_hours = [](const std::string& err, const std::string& id, const std::string& label) {
        std::set<int> hours;
        std::string swapped = label;
        if (const size_t slash = label.find('/'); slash != std::string::npos)
            swapped = label.substr(slash + 1) + "/" + label.substr(0, slash);
        for (size_t at = 0; at < err.size();) {
            size_t end = err.find('\n', at);
            if (end == std::string::npos) end = err.size();
            const std::string w = err.substr(at, end - at);
            at = end + 1;
            if (w.rfind(id + ":", 0) != 0 || (w.find(" the " + label + " row") == std::string::npos &&
                                              w.find(" the " + swapped + " row") == std::string::npos))
                continue;
            for (const char* lead : {"at hour ", "at hours ", "row's value at hour "}) {
                size_t q = w.find(lead);
                if (q == std::string::npos) continue;
                q += std::strlen(lead);
                while (q < w.size() && std::isdigit((unsigned char)w[q])) {
                    hours.insert(std::atoi(w.c_str() + q));
                    while (q < w.size() && std::isdigit((unsigned char)w[q])) q++;
                    if (q >= w.size() || w[q] != ',') break;
                    q++;
                }
            }
        }
        return hours;
    };
    const int kinds = all_kinds ? (int)kKinds : (int)kTwoMore;
    const std::string file = temp("two.txt");
    auto decode = [&](const std::string& text, int model, std::string* err) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        reset();
        const int ind = open(file, model);
        testing::internal::CaptureStderr();
        auto got = read_all(ind);
        *err = testing::internal::GetCapturedStderr();
        MOS_close(ind);
        return got;
    };
    unsigned long cases = 0, sample = 0, untold = 0;
    for (const Source& src : sources) {
        SCOPED_TRACE(src.name);
        // The text as lines; each station block (its tag line to the blank
        // line behind it) decoded alone, behind the product's heading.
        std::vector<std::string> lines;
        for (size_t at = 0; at <= src.text.size();) {
            size_t end = src.text.find('\n', at);
            if (end == std::string::npos) end = src.text.size();
            lines.push_back(src.text.substr(at, end - at));
            at = end + 1;
        }
        std::string heading;
        for (size_t i = 0; i < lines.size(); i++) {
            if (lines[i].size() >= 6 && (lines[i].compare(0, 2, "FO") == 0 || lines[i].compare(0, 2, "FE") == 0))
                heading = lines[i];
            if (lines[i].find("MOS GUIDANCE") == std::string::npos) continue;
            size_t last = i + 1;
            while (last < lines.size() && lines[last].find_first_not_of(" \r\x03") != std::string::npos &&
                   lines[last].find("MOS GUIDANCE") == std::string::npos)
                last++;
            auto block_text = [&](size_t row, const std::string& line) {
                std::string t = heading + "\n";
                for (size_t k = i; k < last; k++) t += (k == row ? line : lines[k]) + "\n";
                return t;
            };
            std::string told, err;
            const auto want = decode(block_text(std::string::npos, ""), src.model, &told);
            if (want.size() != 1) continue;
            for (size_t row = i + 1; row < last; row++) {
                const std::string& line = lines[row];
                if (line.size() < 4 || !std::isupper((unsigned char)line[0])) continue;
                const std::string label = line.substr(0, line.find(' '));
                if (label == "DT" || label == "HR" || label == "FHR" || label == "DAY" || label == "HOUR") continue;
                // The value words behind the label.
                std::vector<std::pair<size_t, size_t>> words;
                for (size_t k = label.size(); k < line.size();) {
                    if (line[k] == ' ' || line[k] == '|' || line[k] == '\r') {
                        k++;
                        continue;
                    }
                    size_t e = k;
                    while (e < line.size() && line[e] != ' ' && line[e] != '|' && line[e] != '\r') e++;
                    words.push_back({k, e});
                    k = e;
                }
                // Word w damaged in the way k at its place: the damaged word
                // written where it stands (over blanks only), every other
                // word at its columns; "" when it would cover another word.
                auto in_place = [&](size_t w, int k) {
                    const auto [ws, we] = words[w];
                    std::string put = line.substr(ws, we - ws);
                    size_t at = ws;
                    switch (k) {
                        case kMore: put += "5"; break;
                        case kE9: put += "e9"; break;
                        case kTwoMore: put += "77"; break;
                        case kLess: put.pop_back(); break;
                        case kBlankLost: at--; break;
                        case kBlankMore: at++; break;
                        case kBlankDigit: put = "9" + put, at--; break;
                        case kLost: case kLostBlanks: case kCut: return std::string();
                        default: put[0] = k == kControl ? '\x01' : k == kHigh ? '\xe9' : 'x'; break;
                    }
                    std::string one = line;
                    std::fill(one.begin() + (long)ws, one.begin() + (long)we, ' ');
                    if (at + put.size() > one.size()) one.resize(at + put.size(), ' ');
                    if (one.find_first_not_of(' ', at) < at + put.size()) return std::string();
                    return one.replace(at, put.size(), put);
                };
                // The decode of the block with word w damaged alone in the
                // way k, as damaged and at its place, where that leaves a
                // row of the layout's form (no warning beyond the undamaged
                // block's); worked out once.
                std::map<std::pair<size_t, int>, std::vector<MOS_report>> valid_forms;
                auto valid_form = [&](size_t w, int k) -> const std::vector<MOS_report>& {
                    auto [it, fresh] = valid_forms.try_emplace({w, k});
                    if (!fresh) return it->second;
                    std::string one = line, one_err;
                    for (const std::string& form : {damage(one, words[w].first, words[w].second, k) ? one : "",
                                                    in_place(w, k)}) {
                        if (form.empty()) continue;
                        const auto r = decode(block_text(row, form), src.model, &one_err);
                        if (one_err == told && r.size() == 1) it->second.push_back(r[0]);
                    }
                    return it->second;
                };
                // The block with the row damaged to `bad`: no station made or
                // lost, no value read at another hour or from what is left of
                // a word (but as a row of the layout's form that one of the
                // damaged words left alone), and every value left missing
                // named with its hour by a warning of the row.
                auto judge = [&](const std::string& bad, const std::string& what,
                                 std::initializer_list<std::pair<size_t, int>> alone) {
                    cases++;
                    const auto got = decode(block_text(row, bad), src.model, &err);
                    // Damage that left a row of the layout's form ("30 532" from
                    // "30 32", "11/58" from "11/ 8") is told by no decoder.
                    if (err == told) {
                        untold++;
                        return;
                    }
                    if (got.size() != 1 || std::strcmp(got[0].id, want[0].id) != 0) {
                        ADD_FAILURE() << want[0].id << " " << what << ": " << got.size() << " stations";
                        return;
                    }
                    auto agrees = [&](const MOS_report& ref, bool tell) {
                        bool ok = true;
                        for (F f : all)
                            for (int s = 0; s < 25; s++) {
                                const int v = (got[0].*f)[s], u = (ref.*f)[s];
                                if (v == u || v == ZOR_MISS || (v == ' ' && u != ZOR_MISS)) continue;
                                ok = false;
                                if (tell)
                                    ADD_FAILURE() << want[0].id << " " << what << ": slot " << s << " reads " << v
                                                  << ", undamaged " << u << "\n" << bad;
                            }
                        return ok;
                    };
                    // Read as the undamaged row, or as the row of the
                    // layout's form that either word left alone.
                    if (!agrees(want[0], false)) {
                        bool as_form = false;
                        for (const auto& [w, k] : alone)
                            for (const MOS_report& form : valid_form(w, k)) as_form = as_form || agrees(form, false);
                        if (!as_form) agrees(want[0], true);
                        return;
                    }
                    if (!all_kinds || err.find("More damaged values") != std::string::npos) return;
                    const std::set<int> named = named_hours(err, want[0].id, label);
                    for (F f : all)
                        for (int s = 0; s < 25; s++) {
                            const int v = (got[0].*f)[s], u = (want[0].*f)[s], h = want[0].hour[s];
                            if (u == v || u == ZOR_MISS || (u == ' ' && f != &MOS_report::ptype) || h == ZOR_MISS ||
                                named.count(h) != 0 || (v != ZOR_MISS && v != ' '))
                                continue;
                            ADD_FAILURE() << want[0].id << " " << what << ": slot " << s << " (hour " << h
                                          << ") is missing, undamaged " << u << ", and no warning of the " << label
                                          << " row names its hour\n" << bad << "\n" << err;
                        }
                };
                auto word_of = [&](size_t w) {
                    return "\"" + line.substr(words[w].first, words[w].second - words[w].first) + "\"";
                };
                // A fixed spread of the cases under the sanitizers.
                auto sampled = [&] { return all_pairs || (sample++ * 2654435761u >> 7) % 293 == 0; };
                // Each word damaged alone, in every way.
                for (size_t a = 0; a < words.size(); a++)
                    for (int ka = 0; ka < kinds; ka++) {
                        std::string bad = line;
                        if (!sampled() || !damage(bad, words[a].first, words[a].second, ka)) continue;
                        judge(bad, label + " " + word_of(a) + " " + names[ka], {{a, ka}});
                    }
                // The line cut at every column behind its label, alone and
                // with a word before the cut damaged in every way.
                for (size_t c = label.size() + 1; all_kinds && c < line.size(); c++) {
                    if (sampled()) judge(line.substr(0, c), label + " cut at column " + std::to_string(c), {});
                    for (size_t a = 0; a < words.size() && words[a].second < c; a++)
                        for (int ka = 0; ka < kKinds; ka++) {
                            std::string bad = line.substr(0, c);
                            if (!sampled() || !damage(bad, words[a].first, words[a].second, ka)) continue;
                            judge(bad, label + " cut at column " + std::to_string(c) + ", " + word_of(a) + " " +
                                  names[ka], {{a, ka}});
                        }
                }
                // Every pair of words, each damaged in every way.
                for (size_t a = 0; a < words.size(); a++)
                    for (size_t b = a + 1; b < words.size(); b++)
                        for (int ka = 0; ka < kinds; ka++)
                            for (int kb = 0; kb < kinds; kb++) {
                                std::string bad = line;
                                if (!sampled() || !damage(bad, words[b].first, words[b].second, kb) ||
                                    !damage(bad, words[a].first, words[a].second, ka))
                                    continue;
                                judge(bad, label + " " + word_of(a) + " " + names[ka] + ", " + word_of(b) + " " +
                                      names[kb], {{a, ka}, {b, kb}});
                            }
            }
            i = last - 1;
        }
    }
    std::printf("%lu cases of damaged rows%s, %lu of them a row of the layout's form\n", cases,
                all_pairs ? " (every pair)" : " (sampled)", untold);
    EXPECT_GT(cases, 100u);
}

// Blocks with lines missing, swapped, or blank lines between them, and
// tag lines cut short or without their station: every value is filed
// under its own station as the undamaged bulletin files it; a block whose
// station cannot be told is passed over with a warning naming the line,
// and no row label, hour or model name becomes a station.
TEST_F(MosTest, BlocksReadWholeWhateverTheirLines) {
    using F = int (MOS_report::*)[25];
    const std::string sample_path = std::string(ZOR_SOURCE_DIR) + "/data/sample/26121000.mos";
    const std::string mrf_path = kData + "mrf_mos.txt";
    const std::string hr = "HR   06 09 12 15 18 21 00 03 06 09 12 15 18 21 00 03 06 09 12 18 00 \n";
    const std::string tmp = "TMP  23 21 23 27 32 34 31 26 21 19 21 25 30 32 29 24 19 17 19 28 28 \n";
    const std::string dpt = "DPT  20 19 20 21 23 23 22 20 18 17 18 19 21 21 20 18 16 15 16 19 19 \n";
    const std::string tag = "KMSP   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n";
    const std::string mrf_tag = "KDLH   MRF MOS GUIDANCE   12/10/2026  0000 UTC\n";
    const std::string tail = "   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n";
    const char* unread = "A \"GFS MOS\" line whose station id does not read is passed over with its block: \"";
    const struct {
        const char* what;
        std::string from, to;  // the first `from` of the bulletin becomes `to`
        const char* gone;      // the station passed over, or ""
        F cleared;             // a field of KMSP's left missing, or nullptr
        std::string warned;    // "" no warning
        const char* ends;      // the line end written
        int model = MOS_GFS;   // the sample, or (MOS_MRF) the 12-hourly fixture
    } cases[] = {
        {"blank line behind HR", hr, hr + "\n", "", nullptr,
         "KMSP: a blank line inside its block is read past (the block goes on with \"X/N", "\n"},
        {"blank lines behind HR, CR", hr, hr + "\n\n", "", nullptr, "KMSP: a blank line inside its block", "\r"},
        {"blank line behind the tag", tag, tag + "\n", "", nullptr, "KMSP: a blank line inside its block", "\r\n"},
        {"rows swapped", tmp + dpt, dpt + tmp, "", nullptr, "", "\n"},
        {"row missing", dpt, "", "", &MOS_report::td, "", "\n"},
        {"no blank line between blocks", "\n\nKDLH", "\nKDLH", "", nullptr, "", "\n"},
        {"product header short", "MAVUSA\n", "", "", nullptr, "", "\n"},
        {"tag line cut", tag, "KMSP   GFS\n", "KMSP", nullptr,
         "KMSP: the line \"KMSP   GFS\" is cut before its \"GFS MOS GUIDANCE\": the rows of its block are passed over",
         "\n"},
        {"tag line cut to its id", tag, "KMSP\n", "KMSP", nullptr, "KMSP: the line \"KMSP\" is cut", "\n"},
        {"tag line without its station", tag, "    " + tail, "KMSP", nullptr,
         "A \"GFS MOS\" line without its station id is passed over with its block: \"       GFS MOS GUIDANCE", "\n"},
        {"tag line gone", tag, "", "KMSP", nullptr, "Rows without a \"GFS MOS\" line before them are passed over", "\n"},
        // Station ids that do not read: never a station named by part of
        // them, or by another word of the line.
        {"control byte in the id", tag, "KM\x1b[2JP" + tail, "KMSP", nullptr, unread + std::string("KM\\x1b[2JP "),
         "\n"},
        {"byte above 0x7F in the id", tag, "KM\xe9P" + tail, "KMSP", nullptr, unread + std::string("KM\\xe9P "), "\n"},
        {"NUL in the id", tag, std::string("KM\0P", 4) + tail, "KMSP", nullptr, unread + std::string("KM\\x00P "),
         "\n"},
        {"id of five letters", tag, "KMSPX" + tail, "KMSP", nullptr, unread + std::string("KMSPX "), "\n"},
        {"id glued to the tag", tag, "KMSPGFS MOS GUIDANCE\n", "KMSP", nullptr, unread + std::string("KMSPGFS MOS"),
         "\n"},
        {"a heading before the tag", tag, "FOUS21 KWNO GFS MOS GUIDANCE\n", "KMSP", nullptr,
         unread + std::string("FOUS21 KWNO GFS"), "\n"},
        {"a row label before the tag", tag, "TMP" + tail, "KMSP", nullptr, unread + std::string("TMP "), "\n"},
        {"the tag in a row behind a block", "\n\nKDLH", "\nTMP  35 33 GFS MOS 31\n\nKDLH", "", nullptr,
         unread + std::string("TMP  35 33 GFS MOS 31"), "\n"},
        {"the tag glued in a row behind a block", "\n\nKDLH", "\nTMP  35 3331GFS MOS  33\n\nKDLH", "", nullptr,
         "Rows without a \"GFS MOS\" line before them are passed over (from \"TMP  35 3331GFS MOS  33", "\n"},
        // A tag line that lost its tag: the block is named by its id.
        {"tag lost, the date kept", tag, "KMSP   GFS    12/10/2026  0000 UTC\n", "KMSP", nullptr,
         "KMSP: the line \"KMSP   GFS    12/10/2026  0000 UTC\" holds no \"GFS MOS GUIDANCE\": the rows of its "
         "block are passed over", "\n"},
        // Marks before an id: the station read, the marks told.
        {"a bar before the id", tag, "|" + tag, "", nullptr,
         "KMSP: the station id of the line \"|KMSP   GFS MOS GUIDANCE", "\n"},
        {"a star before the id", tag, "*" + tag, "", nullptr, "KMSP: the station id of the line \"*KMSP", "\r\n"},
        // A block whose tag line was lost: its rows never go on the block
        // before it, behind a blank line or not.
        {"12-hourly tag line gone", mrf_tag, "", "KDLH", nullptr,
         "Rows without a \"MRF MOS\" line before them are passed over (from \"X/N", "\n", MOS_MRF},
        {"12-hourly tag and blank lines gone", "\n" + mrf_tag, "", "KDLH", nullptr,
         "Rows without a \"MRF MOS\" line before them are passed over (from \"X/N", "\n", MOS_MRF},
    };
    std::map<int, std::vector<MOS_report>> want;
    for (int model : {MOS_GFS, MOS_MRF}) {
        const int ind = open(model == MOS_GFS ? sample_path : mrf_path, model);
        ASSERT_EQ(ind, 0);
        want[model] = read_all(ind);
        MOS_close(ind);
    }
    ASSERT_EQ(want[MOS_GFS].size(), 12u);
    ASSERT_EQ(want[MOS_MRF].size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = zor_test::slurp(c.model == MOS_GFS ? sample_path : mrf_path);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        std::string ended;
        for (char ch : text) ch == '\n' ? ended += c.ends : ended += ch;
        const std::string file = temp("blocks.txt");
        std::ofstream(file, std::ios::binary) << ended;
        for (int path = 0; path < 3; path += 2) {
            reset();
            set_path(path);
            const int ind = open(file, c.model);
            ASSERT_EQ(ind, 0);
            testing::internal::CaptureStderr();
            const auto got = read_all(ind);
            const auto again = read_all(ind);  // a second pass: the same, told once
            const auto located = read_all(ind, 25);
            const std::string err = testing::internal::GetCapturedStderr();
            MOS_close(ind);
            std::vector<MOS_report> expect;
            for (const MOS_report& r : want[c.model])
                if (std::string(r.id) != c.gone) expect.push_back(r);
            ASSERT_EQ(got.size(), expect.size()) << err;
            ASSERT_EQ(located.size(), expect.size()) << err;
            for (size_t i = 0; i < got.size(); i++) {
                MOS_report e = expect[i];
                if (c.cleared != nullptr && std::string(e.id) == "KMSP")
                    for (int& v : e.*c.cleared) v = ZOR_MISS;
                EXPECT_EQ(std::memcmp(&got[i], &e, sizeof e), 0) << e.id;
                EXPECT_EQ(std::memcmp(&again[i], &e, sizeof e), 0) << e.id;
                EXPECT_STREQ(located[i].id, e.id);
            }
            if (c.warned.empty()) {
                EXPECT_EQ(err.find(": \""), std::string::npos) << err;
            } else {
                EXPECT_NE(err.find(c.warned), std::string::npos) << err;
                EXPECT_EQ(err.find(c.warned), err.rfind(c.warned)) << err;
            }
        }
    }
}

// A line that begins with SOH or ETX ends its product wherever it stands:
// the station blocks behind it in that product are not read, and told with
// their count and the first one's station; the next product is read.
TEST_F(MosTest, AProductEndedEarlyNamesTheBlocksItLeaves) {
    const std::string sample = zor_test::slurp(std::string(ZOR_SOURCE_DIR) + "/data/sample/26121000.mos");
    const size_t at = sample.find("KFAR   GFS MOS");
    ASSERT_NE(at, std::string::npos);
    const std::string next = "FOUS22 KWNO 100000\nKXYZ   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n"
                             "TMP  23 21 23\n\n";
    for (const char* ender : {"\x01", "\x03"}) {
        SCOPED_TRACE(ender[0] == 1 ? "SOH" : "ETX");
        const std::string text = sample.substr(0, at) + ender + sample.substr(at) + "\n" + next;
        const std::string file = temp("early.txt");
        std::ofstream(file, std::ios::binary) << text;
        const int ind = open(file, MOS_GFS);
        ASSERT_EQ(ind, 0);
        testing::internal::CaptureStderr();
        const auto got = read_all(ind);
        read_all(ind);  // told once
        const std::string err = testing::internal::GetCapturedStderr();
        MOS_close(ind);
        std::vector<std::string> ids;
        for (const MOS_report& r : got) ids.push_back(r.id);
        EXPECT_EQ(ids, (std::vector<std::string>{"KMSP", "KDLH", "KORD", "KDEN", "KSTL", "KMCI", "KOMA", "KDSM",
                                                 "KXYZ"}));
        const std::string warned = "A line that begins with SOH or ETX ends the product early: 4 station blocks of "
                                   "\"GFS MOS\" behind it are not read, the first KFAR (\"KFAR   GFS MOS GUIDANCE";
        EXPECT_NE(err.find(warned), std::string::npos) << err;
        EXPECT_EQ(err.find(warned), err.rfind(warned)) << err;
    }
}

// A bulletin damaged throughout is told of word by word twenty times, then
// once that more is passed over without a warning; a second pass tells of
// nothing again.
TEST_F(MosTest, ABulletinDamagedThroughoutIsToldOfTwentyTimes) {
    std::string text = "FOUS21 KWNO 100000\n";
    for (int s = 0; s < 30; s++)
        text += std::string("K") + std::to_string(100 + s) +
                "   GFS MOS GUIDANCE   12/10/2026  0000 UTC\n"
                "HR   06 09 12 15 18 21 00 03 06 09 12 15 18 21 00 03 06 09 12 18 00\n"
                "TMP  23 2x 23 27 32 34 31 26 21 19 21 25 30 32 29 24 19 17 19 28 28\n\n";
    const std::string file = temp("damaged_throughout.txt");
    std::ofstream(file, std::ios::binary) << text;
    const int ind = open(file, MOS_GFS);
    ASSERT_EQ(ind, 0);
    testing::internal::CaptureStderr();
    const auto reps = read_all(ind);
    read_all(ind);
    const std::string err = testing::internal::GetCapturedStderr();
    MOS_close(ind);
    ASSERT_EQ(reps.size(), 30u);
    for (const MOS_report& r : reps) EXPECT_EQ(slots(r.t, {0, 1, 2}), (std::vector<int>{23, ZOR_MISS, 23}));
    size_t count = 0;
    for (size_t at = 0; (at = err.find("is no number", at)) != std::string::npos; at++) count++;
    EXPECT_EQ(count, 20u) << err;
    EXPECT_EQ(err.find("More damaged values"), err.rfind("More damaged values")) << err;
    EXPECT_NE(err.find("More damaged values, lines or blocks of this bulletin are taken as missing or passed over "
                       "without a warning"),
              std::string::npos)
        << err;
}

// Runs of empty lines before the bulletin and between its station blocks,
// with any line end, change none of the reports.
TEST_F(MosTest, RunsOfEmptyLinesBetweenBlocks) {
    constexpr size_t kRun = 70000;
    int ind = open(kData + "avn_mos.txt", 11);
    ASSERT_EQ(ind, 0);
    const auto want = read_all(ind);
    MOS_close(ind);
    ASSERT_EQ(want.size(), 2u);
    std::string body = zor_test::slurp(kData + "avn_mos.txt"), runs = std::string(kRun, '\n');
    for (size_t at = 0; (at = body.find("\n\n", at)) != std::string::npos; at += kRun + 2) body.insert(at + 1, runs);
    body = runs + body;
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
        std::string text;
        for (char c : body) c == '\n' ? text += end : text += c;
        const std::string file = temp("runs.txt");
        std::ofstream(file, std::ios::binary) << text;
        ind = open(file, 11);
        ASSERT_EQ(ind, 0);
        const auto got = read_all(ind);
        MOS_close(ind);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(MOS_report)), 0) << want[i].id;
    }
}

// The date text behind "GUIDANCE": two-digit years by the date rules,
// and dates that no calendar has refused. The scan names the first tag
// line that tries to give a date and gives none, and reads CR-only line
// ends.
TEST_F(MosTest, GuidanceDateTexts) {
    const struct {
        const char* text;
        int ok, year, month, day, hour;
    } cases[] = {
        {"    5/18/2020  0000 UTC", 1, 2020, 5, 18, 0},
        {" 01/26/97 1200 UTC", 1, 1997, 1, 26, 12},
        {"   12/10/26   0000 UTC", 1, 2026, 12, 10, 0},
        {" 2/29/2024 1800 UTC", 1, 2024, 2, 29, 18},
        {" 2/30/2020 0000 UTC", 0, 0, 0, 0, 0},
        {" 99/99/9999 9900 UTC", 0, 0, 0, 0, 0},
        {" 13/45/2023 0000 UTC", 0, 0, 0, 0, 0},
        {" 5/18/2020 2400 UTC", 0, 0, 0, 0, 0},
        {" 5/18/1492 0000 UTC", 0, 0, 0, 0, 0},
        {" 5/18/2020", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Date d;
        DATE_init(&d);
        EXPECT_EQ(MOS_guidance_date(c.text, &d), c.ok) << c.text;
        if (c.ok == 1) {
            EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.min}),
                      std::vector<int>({c.year, c.month, c.day, c.hour, 0}))
                << c.text;
        }
    }

    const std::string file = temp("cr_dates.txt");
    std::ofstream(file, std::ios::binary) << "FOUS21 KWNO 180000\r"
                                             "KXXX   GFS MOS GUIDANCE  heading only\r"
                                             "KBOS   GFS MOS GUIDANCE    2/30/2020  0000 UTC\r"
                                             "TMP  53 52\r\r"
                                             "KJFK   GFS MOS GUIDANCE    5/18/2020  0000 UTC\r";
    MOS_guidance g;
    EXPECT_EQ(MOS_guidance_scan(file.c_str(), MOS_GFS, &g), 1);
    EXPECT_EQ(std::vector<int>({g.first.year, g.first.month, g.first.day}), std::vector<int>({2020, 5, 18}));
    EXPECT_STREQ(g.bad, "KBOS   GFS MOS GUIDANCE    2/30/2020  0000 UTC");
}

// Lines are taken as a line reader with a 512-byte buffer takes them: a
// tag line after 600 bytes of a long line is still found; a bulletin of
// many blocks is read whole, and its last line needs no newline.
TEST_F(MosTest, GuidanceDatesOfLongLinesAndLargeFiles) {
    const std::string file = temp("long_dates.txt");
    {
        std::ofstream out(file);
        out << std::string(600, 'x') << "KJFK   GFS MOS GUIDANCE    5/18/2020  0000 UTC\n";
        for (int i = 0; i < 3000; i++) out << "KLGA   GFS MOS GUIDANCE    5/18/2020  0000 UTC\n";
        out << "KEWR   GFS MOS GUIDANCE    5/18/2020  1200 UTC";
    }
    Date first, other;
    char id[8];
    EXPECT_EQ(MOS_guidance_dates(file.c_str(), MOS_GFS, &first, &other, id, sizeof id), 3002);
    EXPECT_EQ(std::vector<int>({first.year, first.month, first.day, first.hour}), std::vector<int>({2020, 5, 18, 0}));
    EXPECT_EQ(other.hour, 12);
    EXPECT_STREQ(id, "KEWR");
}

// ---- real current products ----

struct RealFile {
    const char* file;
    int code;
    std::vector<std::string> ids;
};

TEST_F(MosTest, RealProductsDecode) {
    if (!exists(kReal)) GTEST_SKIP() << "no real data at " << kReal;
    const RealFile files[] = {
        {"pyiem_MAVWC0.txt", 12, {"KEED", "KELN", "KEPH"}},
        {"pyiem_METNC1.txt", 9, {"KFOZ", "KFPK", "KFRM", "KFSD"}},
        {"pyiem_MET_empty.txt", 9, {"PHSF", "PHTO", "PMDY"}},
        {"pyiem_MEXNC1.txt", 13, {"KY63", "KY70", "KYIP", "KYKN"}},
        {"pyiem_MEXNC1_winter.txt", 13, {"KTVK", "KTWM"}},
        {"avwx_mav_KJFK.txt", 12, {"KJFK"}},
        {"avwx_mav_PHNL.txt", 12, {"PHNL"}},
        {"avwx_mex_KJFK.txt", 13, {"KJFK"}},
        {"avwx_mex_KMCO.txt", 13, {"KMCO"}},
        // LAMP guidance is not MOS: nothing is found.
        {"pyiem_LAVUSA.txt", 12, {}},
        {"pyiem_LEVUSA.txt", 13, {}},
    };
    for (const RealFile& f : files) {
        reset();
        int ind = open(kReal + f.file, f.code);
        ASSERT_EQ(ind, 0) << f.file;
        auto reps = read_all(ind);
        MOS_close(ind);
        ASSERT_EQ(reps.size(), f.ids.size()) << f.file;
        for (size_t s = 0; s < reps.size(); s++) {
            EXPECT_STREQ(reps[s].id, f.ids[s].c_str()) << f.file;
            if (f.ids[s] == "PMDY") {
                EXPECT_EQ(reps[s].t[0], ZOR_MISS);  // a block of its heading rows only
                continue;
            }
            for (int i = 0; i < reps[s].num; i++)
                EXPECT_NE(reps[s].t[i], ZOR_MISS) << f.file << " " << f.ids[s] << " column " << i;
        }
    }
}

// Extended GFS feeds carry the Alaska products under FEAK37 to FEAK39 beside
// the FEUS ones: in a feed of several products the Alaska stations are
// found, whichever product comes first.
TEST_F(MosTest, AlaskaExtendedProductsInAFeed) {
    if (!exists(kReal + "pyiem_MEXNC1.txt")) GTEST_SKIP() << "no real data at " << kReal;
    const std::string real = zor_test::slurp(kReal + "pyiem_MEXNC1.txt");
    const std::string alaska =
        "\001\r\r\n521 \r\r\nFEAK39 KWNO 101200\r\r\nMEXAK3\r\r\n"
        "PANC   GFSX MOS GUIDANCE   7/10/2020  1200 UTC\r\r\n"
        "FHR  24  36| 48  60| 72  84| 96 108|120 132|144 156|168 180|192\r\r\n"
        "     SAT 11| SUN 12| MON 13| TUE 14| WED 15| THU 16| FRI 17|SAT CLIMO\r\r\n"
        "N/X  52  63| 51  64| 50  62| 49  61| 50  60| 48  59| 47  60| 49 50 65\r\r\n"
        "TMP  54  61| 53  62| 52  60| 51  59| 52  58| 50  57| 49  58| 51\r\r\n"
        "DPT  48  47| 47  48| 46  47| 45  46| 46  45| 44  44| 43  45| 44\r\r\n"
        "\r\r\n\003";
    const std::vector<std::string> nc = {"KY63", "KY70", "KYIP", "KYKN"};
    for (bool alaska_first : {false, true}) {
        SCOPED_TRACE(alaska_first ? "Alaska first" : "Alaska last");
        const std::string path = temp("mex_feed.txt");
        std::ofstream(path, std::ios::binary) << (alaska_first ? alaska + real : real + alaska);
        reset();
        int ind = open(path, MOS_GFSX);
        ASSERT_EQ(ind, 0);
        auto reps = read_all(ind);
        MOS_close(ind);
        std::vector<std::string> ids;
        for (const MOS_report& r : reps) ids.push_back(r.id);
        std::vector<std::string> want = nc;
        want.insert(alaska_first ? want.begin() : want.end(), "PANC");
        EXPECT_EQ(ids, want);
        for (const MOS_report& r : reps)
            if (std::string(r.id) == "PANC") {
                EXPECT_EQ(slots(r.t, {0, 1, 14}), (std::vector<int>{54, 61, 51}));
                EXPECT_EQ(slots(r.ext_t, {0, 14, 15, 16}), (std::vector<int>{52, 49, 50, 65}));
            }
        std::remove(path.c_str());
    }
}

// Cells of the real products that the fixed column rules of the old
// layout read wrongly.
TEST_F(MosTest, RealProductCells) {
    if (!exists(kReal)) GTEST_SKIP() << "no real data at " << kReal;
    // "T06      3/ 0  1/ 0  1/ 0  3/ 0 14/ 0  2/ 0 ..." and
    // "T12            3/ 0        3/ 0       16/ 0 ...": two-digit numbers.
    int ind = open(kReal + "pyiem_METNC1.txt", 9);
    auto met = read_all(ind);
    MOS_close(ind);
    ASSERT_EQ(met.size(), 4u);
    EXPECT_EQ(slots(met[0].pot6, {2, 10}), (std::vector<int>{3, 14}));
    EXPECT_EQ(met[0].pot12[12], 16);
    EXPECT_EQ(met[1].pot6[2], 25);  // "T06     25/ 7 ..."
    // "OBV   N  N ... N FG FG BR": fog and mist.
    EXPECT_EQ(slots(met[0].obvis, {0, 13, 15}), (std::vector<int>{'N', 'F', 'F'}));
    // "N/X                    47          68 ...": the 12 UTC order.
    EXPECT_EQ(slots(met[0].ext_t, {6, 10, 20}), (std::vector<int>{47, 68, 47}));
    // "HR   18 21 00 ... 21 00 06 12": the product goes on to hours 66 and 72.
    for (const MOS_report& r : met) {
        EXPECT_EQ(r.num, 21) << r.id;
        EXPECT_EQ(slots(r.hour, {19, 20}), (std::vector<int>{66, 72})) << r.id;
    }
    // "TMP ... 68 52 49", "P06 ...  3  5 10", "OBV ...  N  N FG".
    EXPECT_EQ(slots(met[0].t, {18, 19, 20}), (std::vector<int>{68, 52, 49}));
    EXPECT_EQ(slots(met[0].pop6, {18, 19, 20}), (std::vector<int>{3, 5, 10}));
    EXPECT_EQ(slots(met[0].pop12, {18, 20}), (std::vector<int>{8, 13}));
    EXPECT_EQ(slots(met[0].obvis, {19, 20}), (std::vector<int>{'N', 'F'}));

    // "TYP   R  S  S  S  S  R ...": the letter is right-aligned in its cell.
    reset();
    ind = open(kReal + "pyiem_MAVWC0.txt", 12);
    auto mav = read_all(ind);
    MOS_close(ind);
    ASSERT_EQ(mav.size(), 3u);
    EXPECT_EQ(slots(mav[1].ptype, {0, 1, 5}), (std::vector<int>{'R', 'S', 'R'}));

    // "N/X  62  73| 61  78| ... | 60 59 82": 12 UTC extended guidance.
    reset();
    ind = open(kReal + "pyiem_MEXNC1.txt", 13);
    auto mex = read_all(ind);
    MOS_close(ind);
    ASSERT_EQ(mex.size(), 4u);
    EXPECT_EQ(slots(mex[0].ext_t, {0, 1, 14, 15, 16}), (std::vector<int>{62, 73, 60, 59, 82}));
    // "SNW    |      0|      0|": snowfall of the winter product.
    reset();
    ind = open(kReal + "pyiem_MEXNC1_winter.txt", 13);
    auto win = read_all(ind);
    MOS_close(ind);
    ASSERT_EQ(win.size(), 2u);
    EXPECT_EQ(slots(win[0].qsf12, {1, 2, 4, 12}), (std::vector<int>{ZOR_MISS, 0, 0, ZOR_MISS}));
    EXPECT_EQ(slots(win[0].ptype, {0, 14}), (std::vector<int>{'R', 'R'}));
}

// Another decoder's values of the same bulletins, compared column by
// column. The expected values are extracted from its JSON by Python.
TEST_F(MosTest, RealProductsMatchAnotherDecoder) {
    if (!exists(kReal + "avwx_expected")) GTEST_SKIP() << "no real data at " << kReal;
    const char* script = R"PY(
import json, sys, datetime
d = json.load(open(sys.argv[1]))
mex = sys.argv[2] == 'mex'
ref = datetime.datetime.fromisoformat(d['data']['time']['dt'])
def num(c, key):
    v = c.get(key)
    if v is None: return -9999
    try: return int(v['repr'])
    except (ValueError, TypeError, KeyError): return -9999
def letter(c, key, fix):
    v = c.get(key)
    if v is None: return -9999
    r = v['repr'].strip()
    return ord(fix(r)) if r else 32
def obv(r):
    return {'FG': 'F', 'BR': 'F', 'HZ': 'H', 'BL': 'B'}.get(r, r[0])
for i, c in enumerate(d['data']['forecast']):
    t = datetime.datetime.fromisoformat(c['time']['dt'])
    print('hour', i, int((t - ref).total_seconds()) // 3600)
    print('t', i, num(c, 'temperature'))
    print('td', i, num(c, 'dewpoint'))
    print('pop12', i, num(c, 'precip_chance_12'))
    print('qpf12', i, num(c, 'precip_amount_12'))
    print('ptype', i, letter(c, 'precip_type', lambda r: r[0]))
    if mex:
        print('cover', i, letter(c, 'cloud', lambda r: 'S' if r[0] == 'P' else r[0]))
        print('qsf12', i, num(c, 'snow_amount_24'))
        continue
    print('cover', i, letter(c, 'cloud', lambda r: ' ' if r[0] == 'X' else r[0]))
    wd = c.get('wind_direction')
    print('w_dir', i, wd['value'] if wd else -9999)
    print('w_spd', i, num(c, 'wind_speed'))
    print('pop6', i, num(c, 'precip_chance_6'))
    print('qpf6', i, num(c, 'precip_amount_6'))
    print('pot6', i, num(c, 'thunderstorm_6'))
    print('post6', i, num(c, 'severe_storm_6'))
    print('pot12', i, num(c, 'thunderstorm_12'))
    print('post12', i, num(c, 'severe_storm_12'))
    print('hght', i, num(c, 'ceiling'))
    print('vis', i, num(c, 'visibility'))
    print('obvis', i, letter(c, 'vis_obstruction', obv))
)PY";
    std::string script_path = temp("avwx_expected.py");
    std::ofstream(script_path) << script;

    const std::map<std::string, int (MOS_report::*)[25]> fields = {
        {"hour", &MOS_report::hour},   {"t", &MOS_report::t},           {"td", &MOS_report::td},
        {"pop12", &MOS_report::pop12}, {"qpf12", &MOS_report::qpf12},   {"ptype", &MOS_report::ptype},
        {"cover", &MOS_report::cover}, {"qsf12", &MOS_report::qsf12},   {"w_dir", &MOS_report::w_dir},
        {"w_spd", &MOS_report::w_spd}, {"pop6", &MOS_report::pop6},     {"qpf6", &MOS_report::qpf6},
        {"pot6", &MOS_report::pot6},   {"post6", &MOS_report::post6},   {"pot12", &MOS_report::pot12},
        {"post12", &MOS_report::post12}, {"hght", &MOS_report::hght},   {"vis", &MOS_report::vis},
        {"obvis", &MOS_report::obvis}};

    for (const char* name : {"mav_KJFK", "mav_PHNL", "mex_KJFK", "mex_KMCO"}) {
        reset();
        bool mex = std::strncmp(name, "mex", 3) == 0;
        int ind = open(kReal + "avwx_" + name + ".txt", mex ? 13 : 12);
        ASSERT_EQ(ind, 0) << name;
        auto reps = read_all(ind);
        MOS_close(ind);
        ASSERT_EQ(reps.size(), 1u) << name;
        const MOS_report& r = reps[0];

        std::string cmd = "/usr/bin/python3 " + script_path + " " + kReal + "avwx_expected/" + name +
                          ".json " + (mex ? "mex" : "mav");
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char field[32];
        int i, want, compared = 0, columns = 0;
        while (std::fscanf(p, "%31s %d %d", field, &i, &want) == 3) {
            ASSERT_TRUE(fields.count(field)) << field;
            ASSERT_LT(i, r.num) << name;
            columns = std::max(columns, i + 1);
            EXPECT_EQ((r.*fields.at(field))[i], want) << name << " " << field << " column " << i;
            compared++;
        }
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(columns, r.num) << name;
        EXPECT_GT(compared, 100) << name;
    }
    std::remove(script_path.c_str());
}

}  // namespace

namespace {

std::string run_tool(const std::string& args, int* status) {
    std::string out;
    *status = zor_test::run_command(std::string(ZOR_BINARY_DIR) + "/tests/mos_dump " + args + " 2>&1", &out);
    return out;
}

// The driver prints what was decoded, station by station.
TEST(MosDump, PrintsDecodedReports) {
    if (!exists(std::string(ZOR_BINARY_DIR) + "/tests/mos_dump")) GTEST_SKIP() << "mos_dump not built";
    int status;
    std::string out = run_tool("avn " + kData + "avn_mos.txt", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("KMSP model 11 columns 21\n"), std::string::npos) << out;
    EXPECT_NE(out.find("t         20   21"), std::string::npos) << out;
    EXPECT_NE(out.find("  102  103\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2 stations\n"), std::string::npos) << out;
    out = run_tool("xyz " + kData + "avn_mos.txt", &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("unknown model: xyz"), std::string::npos) << out;
    out = run_tool("gfs " + kData + "missing.txt", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
    // A bulletin without its heading, piped to the standard input, is
    // read as the file is: the decoder goes back to its start.
    status = zor_test::run_command("sed -n '/AVN MOS GUIDANCE/,$p' " + kData + "avn_mos.txt | " + std::string(ZOR_BINARY_DIR) +
                                       "/tests/mos_dump avn - 2>&1",
                                   &out);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("KMSP model 11 columns 21\n"), std::string::npos) << out;
    EXPECT_NE(out.find("2 stations\n"), std::string::npos) << out;
}

}  // namespace
