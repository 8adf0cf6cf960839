// The MOS plot driver: the output names of `out_file`, report kind and
// model number per model code, one bulletin opening per frame, a missing
// bulletin, the station table of a zoom; then zormos run as a user runs it
// (synchronous form, every answer a resource, no standard input) on the
// file devices and its own window, each output read by an outside tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bulletins/cty_read.h"
#include "bulletins/cty_tool.h"
#include "bulletins/mos_read.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "grid/grd_tool.h"
#include "map/maptran.h"
#include "variables/plt_labl_internal.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "station/mos_plt.h"
#include "station/mos_plt_driver_internal.h"
#include "station/mos_plt_internal.h"
#include "station/mos_prompt.h"
#include "tests/common/meta_records.h"
#include "tests/common/picture.h"
#include "tests/common/test_util.h"
#include "tests/common/x_fixture.h"
#include "../common/realdata.h"

namespace {

namespace fs = std::filesystem;

const std::string kEtc = ZOR_SOURCE_DIR "/etc";
const std::string kSample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";

// ---- the driver in this process, drawing into a metafile ----

class Driver : public ::testing::Test {
protected:
    std::string dir;
    std::vector<std::string> args;
    std::vector<char*> argv;
    Domain domain;

    void SetUp() override {
        ZOR_reset_all();
        PLT_reset_module();
        dir = zor_test::make_temp_dir("zor_mos_plt_");
        ASSERT_FALSE(dir.empty());
        setenv("zordefault", dir.c_str(), 1);
        args = {"/usr/bin/zormos"};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        static res_type keys[] = {RES_file_path, RES_device,   RES_model,    RES_out_file,     RES_raw_path,
                                  RES_grid_path, RES_stat_prior, RES_time,   RES_variable,     RES_con_interval,
                                  RES_batch,     RES_null};
        static res_type pos[] = {RES_filenames, RES_null};
        RES_init(1, argv.data(), keys, pos);
        RES_put("file_path", kEtc.c_str());
        RES_put("device", ("m," + dir + "/t.meta").c_str());
        RES_put("model", "gfs");
        RES_put("stat_prior", "7");
        RES_put("con_interval", "5");
    }
    void TearDown() override {
        ZOR_reset_all();
        PLT_reset_module();
        unsetenv("zordefault");
        fs::remove_all(dir);
    }
    // Start-up as zormos does it, for the bulletin file and resources set.
    void start(const std::string& file, const char* time, const char* variable) {
        RES_put("filename", file.c_str());
        if (time) RES_put("time", time);
        RES_put("variable", variable);
        MOS_in_file();
        DOM_get_region(&domain, 4);
        FILE_get_file("Enter the surface filename: ", nullptr);
        MOS_set_date(nullptr);
        ASSERT_EQ(MOS_prompt_time(), 1);
        ASSERT_NE(MOS_prompt_variable(), 0);
    }
    zor_test::MetaFile meta() { return zor_test::read_meta(zor_test::slurp(dir + "/t.meta")); }
};

// The naming conventions and grid file types the `out_file` words select.
TEST_F(Driver, OutFileWords) {
    const struct {
        const char* out_file;
        int raw;
        const char* raw_conv;  // part of the selected template
        int type;
        const char* grd_conv;
    } cases[] = {
        {"zor", 1, "_%v.raw", 2, "_%v.grd"},
        {"zorb", 1, "_%v.raw", 3, "_%v.grd"},
        {"zor_mine", 1, " mine ", 2, " mine "},
        {"zorb_mine", 1, " mine ", 3, " mine "},
        {"cdf", 1, " cdf ", 11, "_%v.grd"},
        {"cdf_mine", 1, " cdf_mine ", 11, " mine "},
        {"raw", 1, "_%v.raw", 2, " raw "},
        {"other", 1, " other ", 2, " other "},
        {"none", 0, "_%v.raw", 0, "_%v.grd"},
        {"gif", 0, "_%v.raw", 0, "_%v.grd"},
        {"png=t_%i.png", 0, "_%v.raw", 0, "_%v.grd"},
        {"xwd", 0, "_%v.raw", 0, "_%v.grd"},
        {"img", 0, "_%v.raw", 0, "_%v.grd"},
        {"none,zorb,png", 1, "_%v.raw", 3, "_%v.grd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out_file);
        FLAG_set(FL_grid_kind, -9999);
        RES_put("out_file", c.out_file);
        char conv[FILE_NAME_CONV_LEN];
        EXPECT_EQ(MOS_raw_out_file(), c.raw);
        FILE_get_name_conv(conv);
        EXPECT_NE((std::string(conv) + " ").find(c.raw_conv), std::string::npos) << conv;
        EXPECT_EQ(MOS_grd_out_file(), c.type);
        FILE_get_name_conv(conv);
        EXPECT_NE((std::string(conv) + " ").find(c.grd_conv), std::string::npos) << conv;
        EXPECT_EQ(FLAG_get(FL_grid_kind), c.type != 0 ? c.type : -9999);
    }
}

// Report kind and the model the date labels name, by MOS model code; the
// grid and raw file names carry the model word.
TEST_F(Driver, ReportKindAndModelName) {
    start(kSample, "h24", "map");
    using GetVar = int (*)(VAR_data*);
    const struct {
        int code;
        GetVar kind;
        const char* name;  // in the date labels
        const char* word;  // in the file names
    } cases[] = {
        {2, MOS_get_var, "NGM", "ngm"},       {4, MOSU_get_var, "NGM UA", "ngm_ua"}, {5, MOS_get_var, "MRF", "mrf"},
        {6, MOSM_get_var, "MRFX", "mrfx"},    {7, MOS_get_var, "ETA", "eta"},        {8, MOSU_get_var, "ETA UA", "eta_ua"},
        {9, MOS_get_var, "NAM", "nam"},       {10, MOSU_get_var, "NAM UA", "nam_ua"}, {11, MOS_get_var, "AVN", "avn"},
        {12, MOS_get_var, "GFS", "gfs"},      {13, MOS_get_var, "GFSX", "gfsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FLAG_set(FL_in_kind, c.code);
        EXPECT_EQ(MOS_plot(&domain), 0);
        const DATA_info* d = MOS_get_data_info();
        EXPECT_EQ(d->get_var, c.kind);
        char label[DATE_LABEL_LEN] = "";
        Date date = d->date;
        DATE_make_label_for_time(24, d->model, &date, label);
        EXPECT_EQ(std::string(label), std::string("24 hour ") + c.name + " valid 0Z FRI 11 DEC 26");
        char key[32] = "";
        FILE_get_key('x', key);
        EXPECT_STREQ(key, c.word);
        EXPECT_EQ(d->grid_data, MOS_grid_data);
        EXPECT_EQ(d->plot_data, nullptr);
        EXPECT_EQ(d->date.day, 10);
        EXPECT_EQ(d->date.hour, 0);
    }
}

// Three forecast times: the bulletin is opened once per frame and every
// frame is labelled with its own time.
TEST_F(Driver, OneOpeningAndOneTimePerFrame) {
    start(kSample, "h12,h24,h36", "temp::value");
    long opened = MOS_get_open_count();
    EXPECT_EQ(MOS_plot(&domain), 0);
    EXPECT_EQ(MOS_get_open_count() - opened, 3);
    EXPECT_EQ(MOS_get_data_info()->plot, 2);
    std::string labels;
    for (const auto& r : meta().all("TE")) labels += r.text + "\n";
    for (const char* t : {"12 hour", "24 hour", "36 hour"}) EXPECT_NE(labels.find(t), std::string::npos) << labels;
}

// The file check and, in every frame, the analysis and the station values
// go through the bulletin's reports: it is decoded once, by the first.
TEST_F(Driver, BulletinDecodedOncePerPlot) {
    start(kSample, "h12,h24,h36", "temp::cf,temp::value");
    const long before = mos_plt::surface_decodes();
    MOS_check_file(&domain);
    EXPECT_EQ(MOS_plot(&domain), 0);
    EXPECT_EQ(mos_plt::surface_decodes() - before, 1);
    EXPECT_EQ(MOS_get_data_info()->plot, 2);
}

// A bulletin that cannot be opened: a warning naming it, and a frame
// without station values.
TEST_F(Driver, MissingBulletinDrawsNoValues) {
    start(dir + "/26121000.mos", "h24", "temp::value");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MOS_plot(&domain), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("MOS_open_file: Unable to open file:" + dir + "/26121000.mos"), std::string::npos) << err;
    for (const auto& r : meta().all("TE")) {
        bool number = !r.text.empty() && r.text.find_first_not_of("-0123456789") == std::string::npos;
        EXPECT_FALSE(number) << r.text;
    }
}

// A bulletin whose date nothing gives (its guidance lines name no day a
// calendar has, its name none): the frame's labels show no made-up date,
// no raw or grid file is named with one, and the check of the date ends
// the run with its status and the line it could not read.
TEST_F(Driver, DatelessBulletinShowsNoDate) {
    std::string text = zor_test::slurp(kSample);
    for (size_t at; (at = text.find("12/10/2026")) != std::string::npos;) text.replace(at, 10, " 2/30/2026");
    std::ofstream(dir + "/nodate.txt") << text;
    RES_put("out_file", "zor");
    RES_put("raw_path", dir.c_str());
    RES_put("grid_path", dir.c_str());
    start(dir + "/nodate.txt", "h24", "temp::value,temp::cf");
    EXPECT_FALSE(DATE_known(&MOS_get_data_info()->date));
    testing::internal::CaptureStderr();
    EXPECT_EQ(MOS_plot(&domain), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no raw file is written"), std::string::npos) << err;
    EXPECT_NE(err.find("no grid file is written"), std::string::npos) << err;
    std::string labels;
    for (const auto& r : meta().all("TE")) labels += r.text + "\n";
    EXPECT_NE(labels.find("24 hour GFS"), std::string::npos) << labels;
    for (const char* made_up : {" 80", "JAN", "valid", "00Z"})
        EXPECT_EQ(labels.find(made_up), std::string::npos) << made_up << "\n" << labels;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "nodate.txt" || name == "t.meta") << name;
    }
    EXPECT_EXIT(MOS_check_date(), ::testing::ExitedWithCode(MOS_EXIT_NO_DATE),
                "nodate.txt: no date for the bulletin: the line \"KMSP   GFS MOS GUIDANCE    2/30/2026  0000 UTC\" "
                "gives none");
}

// Precipitation amounts keep their hundredths: the 6-hour amount
// categories 1 and 5 of two stations draw 0.05 and 1.50 (not 0 and 2);
// a format of the item's own decides over them.
TEST_F(Driver, PrecipitationAmountsKeepTheirHundredths) {
    // The sample with a Q06 row under each P06 row: category 1 at KMSP, 5
    // at KDLH, none elsewhere.
    std::istringstream in(zor_test::slurp(kSample));
    std::string out, line, id;
    while (std::getline(in, line)) {
        out += line + "\n";
        if (line.find("GFS MOS GUIDANCE") != std::string::npos) id = line.substr(0, 4);
        if (line.rfind("P06", 0) != 0) continue;
        const char cat = id == "KMSP" ? '1' : id == "KDLH" ? '5' : '0';
        std::string q = "Q06" + line.substr(3);
        for (size_t k = 3; k < q.size(); k++)
            if (std::isdigit(static_cast<unsigned char>(q[k])))
                q[k] = k + 1 < q.size() && std::isdigit(static_cast<unsigned char>(q[k + 1])) ? ' ' : cat;
        out += q + "\n";
    }
    std::ofstream(dir + "/26121000.mos") << out;
    start(dir + "/26121000.mos", "h12", "prec6::value:ul,prec6::value:%.1f:lr");
    ASSERT_EQ(MOS_plot(&domain), 0);
    std::vector<std::string> numbers;
    for (const auto& r : meta().all("TE"))
        if (!r.text.empty() && r.text.find_first_not_of("0123456789.") == std::string::npos) numbers.push_back(r.text);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"0.05", "0.1", "1.5", "1.50"}));
}

// A zoom re-enters the driver with the new domain: the stations are
// placed in the new domain's map units.
TEST_F(Driver, ZoomPlacesStationsInTheNewDomain) {
    start(kSample, "h24", "temp::value");
    Domain zoom = domain;
    zoom.clat = 45;
    zoom.clon = -95;
    zoom.nx = domain.nx / 3 + 1;
    zoom.ny = domain.ny / 3 + 1;
    zoom.dx = domain.dx / 2;
    zoom.dy = domain.dy / 2;
    ASSERT_EQ(PLT_open(DOM_aspect(&domain)), 0);
    EXPECT_EQ(MOS_plot(&zoom), 0);  // a re-entry: the graphics are open
    CTY_data where;
    ASSERT_EQ(CTY_get("mos.cty", "KMSP", &where), 1);
    float x, y;
    MAP_setup(&zoom);
    MAP_tran(where.lat, where.lon, &x, &y);
    CTY_locate loc;
    ASSERT_EQ(CTY_search("KMSP", &loc), 1);
    EXPECT_NEAR(loc.x, x, 1e-3);
    EXPECT_NEAR(loc.y, y, 1e-3);
    PLT_close();
    CTY_clear_data(0);
    CTY_clear();
}

// A zoom analyses every frame again on the finer mesh of the zoomed
// domain, reaching as far as the first analysis did: wherever the whole
// map's analysis has a value (inside a cell of four values), the zoomed
// one has one too, close to it; along the view's edges as well, where the
// stations that reach the view lie outside it (the Gulf coast's, for a
// view over the sea). The 560 stations of the contiguous US sample.
TEST_F(Driver, ZoomedAnalysisCoversTheView) {
    start(ZOR_SOURCE_DIR "/data/sample/26120900.mos", "h12,h24", "temp::cf");
    ASSERT_EQ(MOS_plot(&domain), 0);
    // The last frame's analysis on `d`, drawn again as a zoom draws it.
    auto analyse = [&](Domain& d, std::vector<float>* values) {
        ASSERT_EQ(PLT_open(DOM_aspect(&d)), 0);
        EXPECT_EQ(MOS_plot(&d), 0);
        const GRD_report* g = GRD_get_grid(0);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->grid, nullptr);
        ASSERT_EQ(g->domain.nx, d.nx);
        ASSERT_EQ(g->domain.ny, d.ny);
        values->assign(g->grid, g->grid + (size_t)d.nx * (size_t)d.ny);
        PLT_close();
    };
    std::vector<float> whole;
    analyse(domain, &whole);
    ASSERT_FALSE(whole.empty());
    const int nx = domain.nx, ny = domain.ny;
    auto at = [&](int i, int j) { return whole[(size_t)j * (size_t)nx + (size_t)i]; };
    const struct {
        float clat, clon, finer;
    } views[] = {{41, -113, 3}, {41, -113, 12}, {27, -91, 3}, {26, -88, 6}};
    for (const auto& v : views) {
        SCOPED_TRACE(std::to_string(v.clat) + "," + std::to_string(v.clon) + " /" + std::to_string(v.finer));
        Domain zoom = domain;
        zoom.clat = v.clat;
        zoom.clon = v.clon;
        zoom.dx = domain.dx / v.finer;
        zoom.dy = domain.dy / v.finer;
        std::vector<float> zoomed;
        analyse(zoom, &zoomed);
        ASSERT_FALSE(zoomed.empty());
        int covered = 0, lost = 0;
        float worst = 0;
        for (int j = 0; j < zoom.ny; j++)
            for (int i = 0; i < zoom.nx; i++) {
                float x, y, wx, wy, gx, gy;
                MAP_domain(&zoom);
                MAP_grid_tran((float)i, (float)j, &x, &y);
                MAP_domain_tran(&zoom, &domain, x, y, &wx, &wy);
                MAP_domain(&domain);
                MAP_grid_untran(wx, wy, &gx, &gy);
                const int i0 = (int)std::floor(gx), j0 = (int)std::floor(gy);
                if (i0 < 0 || j0 < 0 || i0 >= nx - 1 || j0 >= ny - 1) continue;
                const float c[4] = {at(i0, j0), at(i0 + 1, j0), at(i0, j0 + 1), at(i0 + 1, j0 + 1)};
                if (std::count(c, c + 4, ZOR_MISS_F) != 0) continue;
                covered++;
                const float fx = gx - (float)i0, fy = gy - (float)j0;
                const float expect = c[0] * (1 - fx) * (1 - fy) + c[1] * fx * (1 - fy) + c[2] * (1 - fx) * fy +
                                     c[3] * fx * fy;
                const float z = zoomed[(size_t)j * (size_t)zoom.nx + (size_t)i];
                if (z == ZOR_MISS_F)
                    lost++;
                else
                    worst = std::max(worst, std::fabs(z - expect));
            }
        EXPECT_GT(covered, zoom.nx * zoom.ny / 2);
        EXPECT_EQ(lost, 0) << "of " << covered;
        // The coarse mesh interpolated: within a few degrees.
        EXPECT_LT(worst, 3.5f);
    }
    GRD_free(GRD_get_grid(0));
    CTY_clear_data(0);
    CTY_clear();
}

// ---- zormos as a child process ----

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// The metafile's records. A fill area of a multiple of four points ends
// with the continuation indent, and the next record follows on that line.
zor_test::MetaFile read_metafile(const std::string& path) {
    std::istringstream in(zor_test::slurp(path));
    std::string line, text;
    while (std::getline(in, line)) {
        size_t word = line.find_first_not_of(' ');
        if (word != 0 && word != std::string::npos && std::isalpha(static_cast<unsigned char>(line[word])))
            line.erase(0, word);
        text += line + "\n";
    }
    return zor_test::read_meta(text);
}

// Runs zormos in dir with a clean environment and no standard input, or
// the answers of `input`; with `leaks` the sanitizer build looks for
// memory left unreleased at the end, and a leak fails the run.
RunResult zormos(const std::string& dir, const std::vector<std::string>& args, const std::string& display = "",
                 const std::string& input = "", bool leaks = false) {
    std::string cmd = "cd " + quote(dir) + " && env -i PATH=/usr/bin:/bin HOME=" + quote(dir) +
                      " ASAN_OPTIONS=detect_leaks=" + (leaks ? "1" : "0");
    if (!display.empty()) cmd += " DISPLAY=" + display;
    cmd += " " + quote(zor_test::binary_dir() + "/zormos");
    for (const auto& a : args) cmd.append(" ").append(quote(a));
    if (!input.empty()) {
        std::ofstream(dir + "/in.txt") << input;
        cmd += " <in.txt >out.txt 2>err.txt";
    } else {
        cmd += " </dev/null >out.txt 2>err.txt";
    }
    RunResult r;
    std::string ignored;
    r.status = zor_test::run_command(cmd, &ignored);
    r.out = zor_test::slurp(dir + "/out.txt");
    r.err = zor_test::slurp(dir + "/err.txt");
    return r;
}

// The bulletin's values of a row at a forecast hour, by station (a 00 UTC
// GFS bulletin: the hour row counts the hours of the day).
std::map<std::string, std::string> bulletin_row(const std::string& row, int fhour) {
    std::map<std::string, std::string> out;
    std::istringstream in(zor_test::slurp(kSample));
    std::string line, id;
    int col = -1;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string first;
        w >> first;
        if (line.find("GFS MOS GUIDANCE") != std::string::npos) {
            id = first;
        } else if (first == "HR") {
            int h, prev = -1, day = 0, k = 0;
            col = -1;
            while (w >> h) {
                if (h <= prev) day++;
                if (h + 24 * day == fhour) col = k;
                prev = h;
                k++;
            }
        } else if (first == row && col >= 0) {
            std::string v;
            for (int k = 0; k <= col && w >> v; k++) {
            }
            out[id] = std::to_string(std::stoi(v));
        }
    }
    return out;
}

class Program : public ::testing::Test {
protected:
    std::string dir;
    const std::vector<std::string> base = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5"};
    const std::string spec = "temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb";

    void SetUp() override {
        ASSERT_TRUE(zor_test::exists(zor_test::binary_dir() + "/zormos"));
        if (!zor_test::exists(kEtc + "/mos.cty") || !zor_test::exists(kEtc + "/zor.map"))
            GTEST_SKIP() << "etc/mos.cty or etc/zor.map missing: run scripts/setup.sh";
        dir = zor_test::make_temp_dir("zor_zormos_plot_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::vector<std::string> with(std::vector<std::string> extra) {
        std::vector<std::string> a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back(kSample);
        return a;
    }
};

// Every station value of the metafile is the bulletin's value, drawn at
// its station; the grid and the raw file of -of zor read back.
TEST_F(Program, MetafileValuesAtTheirStations) {
    RunResult r = zormos(dir, with({"-va", spec, "-de", "m," + dir + "/t.meta"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    zor_test::MetaFile m = read_metafile(dir + "/t.meta");
    ASSERT_TRUE(m.header);
    ASSERT_EQ(m.error, "");
    // A text drawn twice at one place is one text with its outline.
    std::vector<zor_test::MetaRecord> te;
    for (const auto& t : m.all("TE"))
        if (std::none_of(te.begin(), te.end(), [&](const auto& o) { return o.text == t.text && o.points == t.points; }))
            te.push_back(t);

    // Station positions in the plot domain, from the station table.
    ZOR_reset_all();
    RES_put("file_path", kEtc.c_str());
    Domain d;
    DOM_get_region(&d, 4);
    MAP_setup(&d);
    const auto temps = bulletin_row("TMP", 24), dews = bulletin_row("DPT", 24);
    ASSERT_EQ(temps.size(), 12u);
    for (const auto* row : {&temps, &dews}) {
        for (const auto& [id, value] : *row) {
            SCOPED_TRACE(id + " " + value);
            CTY_data c;
            ASSERT_EQ(CTY_get("mos.cty", id.c_str(), &c), 1);
            float x, y;
            MAP_tran(c.lat, c.lon, &x, &y);
            int near = 0;
            for (const auto& t : te)
                if (t.text == value && std::hypot(t.points[0].first - x, t.points[0].second - y) < 1.0) near++;
            EXPECT_EQ(near, 1);
        }
    }
    // The analysis bands and the wind barbs were drawn too.
    EXPECT_FALSE(m.all("FA").empty());
    EXPECT_GE(m.all("PL").size(), 12u);

    // Grid and raw output of -of zor: the grid of the analysis and a raw
    // file per station item, which reads back to the drawn values.
    RunResult g = zormos(dir, with({"-va", spec, "-de", "m," + dir + "/g.meta", "-of", "zor", "-rp", dir, "-gp", dir}));
    ASSERT_EQ(g.status, 0) << g.out << g.err;
    // Output file named by its convention, ending in hour and variable.
    auto output = [&](const std::string& end) {
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string p = e.path();
            if (p.size() > end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0) return p;
        }
        return std::string();
    };
    EXPECT_FALSE(output("26121000_24_temp.grd").empty()) << g.out;
    for (const auto& [name, row] : {std::pair{"temp", &temps}, std::pair{"dewp", &dews}}) {
        SCOPED_TRACE(name);
        std::string listing, raw = output(std::string("26121000_24_") + name + ".raw");
        ASSERT_FALSE(raw.empty());
        ASSERT_EQ(zor_test::run_command(zor_test::binary_dir() + "/tests/raw_list " + raw, &listing), 0) << raw;
        for (const auto& [id, value] : *row) {
            SCOPED_TRACE(id);
            size_t at = listing.find(id);
            ASSERT_NE(at, std::string::npos) << listing;
            std::string line = listing.substr(at, listing.find('\n', at) - at);
            EXPECT_NE(line.find("=" + value), std::string::npos) << line;
        }
    }
}

// The chain from bulletin to lines: the grid of -of zor is the numpy
// Barnes analysis of the stations, and the contour lines of the metafile
// (grid-index coordinates) are contourpy's lines of that grid. An interval
// of 6.5 keeps the levels off the stations' whole-degree values.
TEST_F(Program, ContourLinesOfTheAnalysedGrid) {
    RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "6.5", "-va", "temp::ln", "-de",
                               "m," + dir + "/t.meta", "-of", "zor", "-gp", dir, kSample});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string grd;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".grd") grd = e.path();
    ASSERT_FALSE(grd.empty()) << r.out;

    // The grid file: five header lines, the last "PS lat lon dx dy nx ny",
    // then the values, top row first.
    std::istringstream in(zor_test::slurp(grd));
    std::string line;
    for (int k = 0; k < 4; k++) std::getline(in, line);
    std::string proj;
    float glat, glon, gdx, gdy;
    int nx = 0, ny = 0;
    in >> proj >> glat >> glon >> gdx >> gdy >> nx >> ny;
    ASSERT_GT(nx, 1);
    ASSERT_GT(ny, 1);
    std::vector<float> grid(static_cast<size_t>(nx) * ny);
    for (float& v : grid) ASSERT_TRUE(in >> v);

    // Stations in grid columns and rows (row 0 at the top), as the
    // analysis places them.
    ZOR_reset_all();
    RES_put("file_path", kEtc.c_str());
    Domain d;
    DOM_get_region(&d, 4);
    ASSERT_EQ(d.nx, nx);
    ASSERT_EQ(d.ny, ny);
    MAP_setup(&d);
    const std::string work = dir + "/chain";
    fs::create_directories(work);
    {
        std::ofstream csv(work + "/stations.csv");
        for (const auto& [id, value] : bulletin_row("TMP", 24)) {
            CTY_data c;
            ASSERT_EQ(CTY_get("mos.cty", id.c_str(), &c), 1);
            float x, y, gx, gy;
            MAP_tran(c.lat, c.lon, &x, &y);
            MAP_grid_untran(x, y, &gx, &gy);
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.9g,%.9g,%s\n", gx, gy, value.c_str());
            csv << buf;
        }
    }
    char spacing[64];
    std::snprintf(spacing, sizeof spacing, "%.9g %.9g", d.dx, d.dy);
    std::string out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/station/mos_chain_barnes.py " + work + " " +
                                        std::to_string(nx) + " " + std::to_string(ny) + " " + spacing + " 1 3 2>&1",
                                    &out),
              0)
        << out;
    std::istringstream ref(zor_test::slurp(work + "/barnes.ref"));
    std::vector<float> want;
    std::vector<char> skip(grid.size(), 0);
    while (std::getline(ref, line)) {
        std::istringstream w(line);
        std::string word;
        w >> word;
        if (word == "field") {
            want.resize(grid.size());
            for (float& v : want) ref >> v;
        } else if (word == "near") {
            int i, j;
            w >> i >> j;
            skip[static_cast<size_t>(j) * nx + i] = 1;
        }
    }
    ASSERT_EQ(want.size(), grid.size());
    int valued = 0;
    for (size_t k = 0; k < grid.size(); k++) {
        if (skip[k]) continue;
        if (grid[k] == -9999 || want[k] == -9999)
            EXPECT_EQ(grid[k], want[k]) << k;
        else
            EXPECT_NEAR(grid[k], want[k], 5e-4) << k;
        valued += grid[k] != -9999;
    }
    EXPECT_GT(valued, 20);

    // The lines after "TR 3", each segment given the level its first end
    // lies on, checked with contourpy.
    const float step = 6.5f;
    auto at = [&](float x, float y) {
        // Bilinear in the grid, y counted from the bottom row.
        float row = static_cast<float>(ny - 1) - y;
        int i0 = std::min(static_cast<int>(x), nx - 2), j0 = std::min(static_cast<int>(row), ny - 2);
        float fx = x - i0, fy = row - j0;
        auto g = [&](int i, int j) { return grid[static_cast<size_t>(j) * nx + i]; };
        return g(i0, j0) * (1 - fx) * (1 - fy) + g(i0 + 1, j0) * fx * (1 - fy) + g(i0, j0 + 1) * (1 - fx) * fy +
               g(i0 + 1, j0 + 1) * fx * fy;
    };
    {
        std::ofstream gf(work + "/grid.txt"), lf(work + "/levels.txt"), sf(work + "/lines.txt");
        gf << nx << " " << ny << "\n";
        char buf[128];
        for (float v : grid) {
            std::snprintf(buf, sizeof buf, "%.9g\n", v);
            gf << buf;
        }
        for (int k = 0; k <= 20; k++) lf << k * step << "\n";
        zor_test::MetaFile m = read_metafile(dir + "/t.meta");
        ASSERT_EQ(m.error, "");
        int tran = 0, segs = 0;
        for (const auto& rec : m.records) {
            if (rec.key == "TR") tran = static_cast<int>(rec.numbers.at(0));
            if (rec.key != "PL" || tran != 3) continue;
            for (size_t p = 1; p < rec.points.size(); p++) {
                const auto& a = rec.points[p - 1];
                const auto& b = rec.points[p];
                std::snprintf(buf, sizeof buf, "%d %.9g %.9g %.9g %.9g\n",
                              static_cast<int>(std::lround(at(a.first, a.second) / step)), a.first, a.second, b.first,
                              b.second);
                sf << buf;
                segs++;
            }
        }
        ASSERT_GT(segs, 10);
    }
    int rc = zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/contour/cont_trace_check.py " + work + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("levels compared"), std::string::npos) << out;
}

// PostScript and EPS pages read by Ghostscript: the picture inside the
// page, the bands of the analysis in the plot area.
TEST_F(Program, PostScriptAndEps) {
    RunResult r = zormos(dir, with({"-va", spec, "-de", "p," + dir + "/t.ps,color"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string ps = zor_test::slurp(dir + "/t.ps");
    ASSERT_GE(ps.size(), 6u);
    EXPECT_EQ(ps.substr(ps.rfind("%%EOF")), "%%EOF\n");
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 -sOutputFile=- " + dir + "/t.ps",
                                   &pic));
    // Several colours beyond black and white: the bands.
    std::map<int, int> colours;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) {
            const unsigned char* p = pic.at(x, y);
            colours[(p[0] << 16) | (p[1] << 8) | p[2]]++;
        }
    int big = 0;
    for (const auto& [c, n] : colours)
        if (c != 0 && c != 0xFFFFFF && n > 50) big++;
    EXPECT_GE(big, 4);
    std::string bbox;
    zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + dir + "/t.ps 2>&1", &bbox);
    float x0, y0, x1, y1;
    ASSERT_EQ(std::sscanf(bbox.c_str(), "%%%%BoundingBox: %f %f %f %f", &x0, &y0, &x1, &y1), 4) << bbox;
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, 612);
    EXPECT_LE(y1, 792);

    RunResult e = zormos(dir, with({"-va", spec, "-de", "p," + dir + "/t.eps,eps"}));
    ASSERT_EQ(e.status, 0) << e.out << e.err;
    std::string eps = zor_test::slurp(dir + "/t.eps");
    size_t at = eps.find("%%BoundingBox:");
    ASSERT_NE(at, std::string::npos);
    float ex0, ey0, ex1, ey1;
    ASSERT_EQ(std::sscanf(eps.c_str() + at, "%%%%BoundingBox: %f %f %f %f", &ex0, &ey0, &ex1, &ey1), 4);
    zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + dir + "/t.eps 2>&1", &bbox);
    ASSERT_EQ(std::sscanf(bbox.c_str(), "%%%%BoundingBox: %f %f %f %f", &x0, &y0, &x1, &y1), 4) << bbox;
    EXPECT_GE(x0 + 1, ex0);
    EXPECT_GE(y0 + 1, ey0);
    EXPECT_LE(x1, ex1 + 1);
    EXPECT_LE(y1, ey1 + 1);
}

// HPGL: the plain file renders with hp2xx and shows ink; the PCL form
// starts with the printer's reset and language switch.
TEST_F(Program, Hpgl) {
    if (!zor_test::exists("/usr/bin/hp2xx")) GTEST_SKIP() << "hp2xx is not installed (scripts/setup.sh)";
    const struct {
        const char* file;
        const char* option;
        std::string start;
    } cases[] = {
        {"t.hpgl", "nopcl", "IN;"},
        {"p.hpgl", "pcl", "\033E\033%1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string f = dir + "/" + c.file;
        RunResult r = zormos(dir, with({"-va", spec, "-de", std::string("h,") + f + "," + c.option}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(zor_test::slurp(f).substr(0, c.start.size()), c.start);
    }
    std::string out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/hp2xx -q -m png -f " + dir + "/t.png " + dir + "/t.hpgl 2>&1", &out), 0)
        << out;
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + dir + "/t.png -flatten ppm:-", &pic));
    int ink = 0;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) ink += pic.at(x, y)[0] < 128;
    EXPECT_GT(ink, 1000);
}

// The binary CGM elements of a file, walked by the element header of the
// standard (class in bits 15-12, id in 11-5, length in 4-0; 31: a long
// form whose next word holds the length in bits 14-0, bit 15 marking a
// partition that goes on). Each element as class * 1000 + id; empty when
// a length runs past the end.
std::vector<int> cgm_elements(const std::string& b) {
    std::vector<int> out;
    size_t pos = 0;
    auto word = [&](size_t at) { return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]); };
    while (pos + 2 <= b.size()) {
        int h = word(pos);
        pos += 2;
        size_t len = h & 31;
        bool more = false;
        do {
            if (len == 31 || more) {
                if (pos + 2 > b.size()) return {};
                int l = word(pos);
                pos += 2;
                more = (l & 0x8000) != 0;
                len = l & 0x7FFF;
            }
            pos += len + (len & 1);
            if (pos > b.size()) return {};
        } while (more);
        out.push_back((h >> 12) * 1000 + ((h >> 5) & 127));
    }
    return out;
}

// CGM: a well-formed element stream from the begin to the end of the
// metafile, with the picture's lines.
TEST_F(Program, Cgm) {
    RunResult r = zormos(dir, with({"-va", spec, "-de", "m," + dir + "/t.cgm,cgm"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<int> e = cgm_elements(zor_test::slurp(dir + "/t.cgm"));
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front(), 1);  // BEGIN METAFILE
    EXPECT_EQ(e.back(), 2);   // END METAFILE
    int lines = 0;
    for (int k : e) lines += k == 4001;  // POLYLINE
    EXPECT_GT(lines, 100);
    // The standard's checker: every point inside the VDC extent too.
    std::string out;
    EXPECT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/graphics/cgm_check.py " + dir + "/t.cgm", &out),
              0)
        << out;
}

// The window with three frames dumped as images: one file per frame, read
// by pngcheck and ImageMagick, giftext, xwdtopnm.
TEST_F(Program, WindowFramesAsImages) {
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    const struct {
        const char* param;
        const char* file;
        const char* check;
    } cases[] = {
        {"png=t_%i.png", "t_00.png", "pngcheck -q "},
        {"gif=t_%i.gif", "t_00.gif", "giftext "},
        {"xwd=t_%i.xwd", "t_00.xwd", "xwdtopnm "},
        {"img=t_%i.img", "t_00.img", "test -s "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h12,h24,h36", "-in", "5",
                                      "-va", spec,  "-de", "x",   "-ge", "1000x800", "-ip", dir, "-pp", c.param,
                                      kSample};
        RunResult r = zormos(dir, a, x.name());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string f = dir + "/" + c.file, out;
        EXPECT_EQ(zor_test::run_command(std::string(c.check) + f + " >/dev/null 2>&1", &out), 0);
        if (std::string(c.file).find(".img") == std::string::npos) {
            std::string size;
            zor_test::run_command("/usr/bin/identify -format %wx%h " + f, &size);
            EXPECT_EQ(size, "1000x800");
        }
        for (const char* other : {"01", "02"}) {
            std::string o = f;
            o.replace(o.find("00"), 2, other);
            EXPECT_TRUE(zor_test::exists(o)) << o;
        }
    }
    // Each frame its own picture.
    EXPECT_GT(zor_test::image_diff(dir + "/t_00.png", dir + "/t_01.png"), 100);
}

// Names without a frame number: every frame its own file, the first
// frame's taking the name and the later ones numbered after it, for every
// picture word and name form (a folder the run makes, a bare word, two
// words). A name that a later frame of another takes, or a hard link to
// another's file, is refused and the run ends with the output status.
TEST_F(Program, EveryFrameItsOwnFile) {
    namespace fs = std::filesystem;
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    const struct {
        std::string param;
        std::vector<std::string> frames;  // frame 0's file of each kind, the others numbered after it
        int status;
        const char* said;
    } cases[] = {
        {"png=t.png", {"t.png"}, 0, ""},
        {"gif=g.gif", {"g.gif"}, 0, ""},
        {"png=t", {"t"}, 0, ""},
        {"xwd", {"zor.xwd"}, 0, ""},
        {"img", {"zor.xwd"}, 0, ""},
        {"png=new/t.png", {"new/t.png"}, 0, ""},
        {"png=t.png,xwd", {"t.png", "zor.xwd"}, 0, ""},
        {"png=t.png,png=t_01.png", {"t.png"}, 5, "t_01.png is the name of a later frame's file of t.png"},
        {"gif=./t_02.gif,gif=t.gif", {"t_02.gif"}, 5, "t_02.gif is the name of a later frame's file of t.gif"},
        {"png=./t.png,gif=./l.gif", {"t.png"}, 5, "is the png file of frame 0 already: its gif file is not written"},
    };
    const std::string magic[][2] = {{".png", "\x89PNG"}, {".gif", "GIF8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        fs::remove_all(dir);
        fs::create_directory(dir);
        const bool linked = c.param.find("l.gif") != std::string::npos;
        if (linked) {
            std::ofstream(dir + "/t.png") << "old";
            fs::create_hard_link(dir + "/t.png", dir + "/l.gif");
        }
        RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h12,h24,h36", "-va", "temp::value",
                                   "-de", "x", "-ge", "400x300", "-me", "mess", "-pp", c.param, kSample},
                             x.name());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string said = r.out + r.err;
        if (c.said[0] != '\0') {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        for (const std::string& first : c.frames) {
            const size_t base = first.rfind('/') == std::string::npos ? 0 : first.rfind('/') + 1;
            size_t dot = first.rfind('.');
            if (dot == std::string::npos || dot <= base) dot = first.size();
            const std::string files[3] = {first, first.substr(0, dot) + "_01" + first.substr(dot),
                                          first.substr(0, dot) + "_02" + first.substr(dot)};
            for (int f = 0; f < 3; f++) {
                SCOPED_TRACE(files[f]);
                ASSERT_TRUE(zor_test::exists(dir + "/" + files[f])) << said;
                for (const auto& [ext, m] : magic)
                    if (files[f].size() > ext.size() && files[f].compare(files[f].size() - ext.size(), ext.size(), ext) == 0) {
                        EXPECT_EQ(zor_test::slurp(dir + "/" + files[f]).substr(0, m.size()), m);
                    }
            }
            // The frames differ: none written over another.
            if (first.find(".xwd") == std::string::npos) {
                EXPECT_GT(zor_test::image_diff(dir + "/" + files[0], dir + "/" + files[1]), 100) << said;
                EXPECT_GT(zor_test::image_diff(dir + "/" + files[1], dir + "/" + files[2]), 100) << said;
            }
            // Each written once.
            for (const std::string& f : files) {
                int told = 0;
                for (const std::string& line : {"file: " + f + "\n", "file: ./" + f + "\n"})
                    for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) told++;
                EXPECT_EQ(told, 1) << f << "\n" << said;
            }
        }
        if (linked) {
            EXPECT_NE(zor_test::slurp(dir + "/t.png").substr(0, 4), "GIF8");
        }
    }
}

// zormos on its own window of an X server, as a user meets it: started in
// the background in `dir` with a clean environment, its answers from
// in.txt when there is one, its output in out.txt and err.txt; ended
// (killed when it does not end) with the session. Besides the messages the
// test asks for, it says when the loop stops or starts and which frame it
// shows ("Display frame: N"), so that the test can wait for what it
// expects instead of for a time.
class Session {
public:
    Session(zor_test::Xvfb& x, const std::string& dir, std::vector<std::string> args) : x_(x), dir_(dir) {
        args.insert(args.end() - 1, {"-me", "+out4,+debugc"});
        std::string cmd = "cd " + quote(dir) + " && exec env -i PATH=/usr/bin:/bin HOME=" + quote(dir) +
                          " ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + x.name() + " " +
                          quote(zor_test::binary_dir() + "/zormos");
        for (const auto& a : args) cmd += " " + quote(a);
        cmd += std::string(" <") + (zor_test::exists(dir + "/in.txt") ? "in.txt" : "/dev/null") + " >out.txt 2>err.txt";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    ~Session() { zor_test::end_child(pid_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string out() const { return zor_test::slurp(dir_ + "/out.txt"); }
    std::string err() const { return zor_test::slurp(dir_ + "/err.txt"); }
    // How often the output holds `what`.
    size_t count(const std::string& what) const {
        const std::string text = out();
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
        return n;
    }
    // Waits until the output holds `what` at least `n` times.
    bool said(const std::string& what, size_t n = 1) const {
        return zor_test::wait_until([&] { return count(what) >= n; });
    }
    // The frames the output says were shown after its `n`th `from` and
    // before the first `to` that follows (to its end without one), in
    // turn; empty when it holds no such `from`.
    static std::vector<int> shown(const std::string& text, const std::string& from, size_t n = 1,
                                  const std::string& to = "") {
        size_t at = 0;
        for (size_t k = 0; k < n; k++) {
            at = text.find(from, k == 0 ? 0 : at + from.size());
            if (at == std::string::npos) return {};
        }
        const size_t end = to.empty() ? std::string::npos : text.find(to, at);
        std::vector<int> frames;
        const std::string mark = "Display frame: ";
        for (at = text.find(mark, at); at < end; at = text.find(mark, at + mark.size()))
            frames.push_back(std::atoi(text.c_str() + at + mark.size()));
        return frames;
    }
    // Waits until at least `n` frames have been shown after the output's
    // first `from`; the frames shown after it.
    std::vector<int> wait_shown(const std::string& from, size_t n) const {
        std::vector<int> frames;
        zor_test::wait_until([&] { return (frames = shown(out(), from)).size() >= n; });
        return frames;
    }
    // The plot's window that is not `previous`, waited for; "" when none
    // came.
    std::string window(const std::string& previous = "") const {
        std::string w;
        zor_test::wait_until(
            [&] {
                x_.run("xdotool search --onlyvisible --name zormos 2>/dev/null | tail -n 1", &w);
                while (!w.empty() && std::isspace(static_cast<unsigned char>(w.back()))) w.pop_back();
                return !w.empty() && w != previous;
            },
            zor_test::kWaitSeconds, 100);
        return w != previous ? w : std::string();
    }
    std::string title(const std::string& w) { return x_.title(w); }
    // The frame the title of `w` shows ("[1]"); "" for none.
    std::string frame(const std::string& w) {
        const std::string t = title(w);
        const size_t b = t.find('[');
        return b == std::string::npos ? "" : t.substr(b, t.find(']', b) - b + 1);
    }
    // Waits until the title of `w` has shown each of `frames`, from now on.
    bool shows(const std::string& w, std::set<std::string> frames) {
        return zor_test::wait_until(
            [&] {
                frames.erase(frame(w));
                return frames.empty();
            },
            zor_test::kWaitSeconds, 10);
    }
    // Waits until the plot in `w` takes keys: its loop has shown the last
    // frame and then the first, which only the wait for keys does (keys
    // that come while the frames are drawn are not taken).
    bool holding(const std::string& w, const std::string& last) { return shows(w, {last}) && shows(w, {"[0]"}); }
    // Whether the title of `w` stays on `f` for two seconds, where a loop
    // changes frames at least once a second.
    bool stays(const std::string& w, const std::string& f) {
        return !zor_test::wait_until([&] { return frame(w) != f; }, 2, 10);
    }
    // xdotool commands with the pointer on (px, py) of `w`.
    void send(const std::string& w, int px, int py, const std::string& what) {
        x_.run("xdotool mousemove --window " + w + " " + std::to_string(px) + " " + std::to_string(py) + " " + what);
    }
    void alt(const std::string& w, const std::string& key) { send(w, 500, 400, "keydown Alt_L key " + key + " keyup Alt_L"); }
    // Waits for the program's end; its exit status, -1 when it did not end
    // by itself.
    int status() {
        int st = 0;
        if (!zor_test::wait_child(pid_, &st)) return -1;
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

private:
    zor_test::Xvfb& x_;
    std::string dir_;
    pid_t pid_ = -1;
};

// The window waits for the user: the title cycles through the frames,
// "v-Alt" prints the values, "s-Alt" saves the grid, a shift-drag zooms
// and Return ends the plot; the program then ends with status 0.
TEST_F(Program, WindowEvents) {
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    Session z(x, dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h12,h24,h36", "-in", "5", "-va", "temp::cf",
                       "-de", "x", "-ge", "1000x800+0+0", "-gp", dir, kSample});

    // The window shows up; its title runs through the frames.
    const std::string win = z.window();
    ASSERT_FALSE(win.empty()) << z.err();
    EXPECT_TRUE(z.shows(win, {"[0]", "[1]", "[2]"})) << z.title(win);
    ASSERT_TRUE(z.holding(win, "[2]")) << z.title(win);
    // The screen shows the bands of the analysis.
    std::string png = dir + "/screen.png";
    ASSERT_TRUE(x.capture(png, 0, 0, 1000, 800));
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + png + " ppm:-", &pic));
    std::map<int, int> colours;
    for (int y = 0; y < pic.h; y++)
        for (int xx = 0; xx < pic.w; xx++) {
            const unsigned char* p = pic.at(xx, y);
            colours[(p[0] << 16) | (p[1] << 8) | p[2]]++;
        }
    int big = 0;
    for (const auto& [c, n] : colours) big += n > 500;
    EXPECT_GE(big, 5);

    // The window takes the keys in turn.
    z.alt(win, "v");
    // One variable: s-Alt saves its grid.
    z.alt(win, "s");
    // Zoom: a shift-drag across the middle; every frame is drawn again.
    z.send(win, 300, 250, "keydown Shift_L mousedown 1 mousemove --window " + win + " 700 550 mouseup 1 keyup Shift_L");
    ASSERT_TRUE(z.said("New domain")) << z.out();
    std::vector<int> redrawn = z.wait_shown("New domain", 3);
    redrawn.resize(3);
    EXPECT_EQ(redrawn, (std::vector<int>{0, 1, 2})) << z.out();
    z.send(win, 500, 400, "key Return");
    const int status = z.status();
    const std::string out = z.out(), err = z.err();
    EXPECT_EQ(status, 0) << out << err;
    bool grid = false;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".grd") grid = true;
    EXPECT_TRUE(grid) << out << err;
    EXPECT_NE(out.find("temp"), std::string::npos) << out;
}

// Every animated plot of an interactive session loops, the second one too
// (its window is the second on the same connection); Alt-l stops it and
// button 2 starts it again, and a zoom draws the frames again but leaves a
// stopped loop stopped on the frame that was shown.
TEST_F(Program, EveryPlotOfASessionLoops) {
    zor_test::Xvfb x;
    if (!x.start("1024x768x24")) GTEST_SKIP() << "no Xvfb";
    std::ofstream(dir + "/in.txt") << "temp::value\ntemp::value\nback\n";
    Session z(x, dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h12,h24", "-de", "x", "-ge", "600x480+0+0",
                       kSample});

    const std::string first = z.window();
    ASSERT_FALSE(first.empty()) << z.err();
    ASSERT_TRUE(z.holding(first, "[1]")) << z.title(first);
    z.send(first, 300, 240, "key Return");

    const std::string second = z.window(first);
    ASSERT_FALSE(second.empty()) << z.out() << z.err();
    ASSERT_TRUE(z.holding(second, "[1]")) << z.title(second);
    EXPECT_TRUE(z.shows(second, {"[0]", "[1]"})) << "the second plot loops";
    const std::string stop = "Looping stopped", start = "Looping initiated";
    z.send(second, 300, 240, "keydown Alt_L key l keyup Alt_L");
    ASSERT_TRUE(z.said(stop)) << z.out();
    EXPECT_TRUE(z.stays(second, z.frame(second))) << "Alt-l stops the loop";
    const size_t started = z.count(start);
    z.send(second, 300, 240, "click 2");
    ASSERT_TRUE(z.said(start, started + 1)) << z.out();
    EXPECT_TRUE(z.shows(second, {"[0]", "[1]"})) << "button 2 starts it again";
    z.send(second, 300, 240, "keydown Alt_L key l keyup Alt_L");
    ASSERT_TRUE(z.said(stop, 2)) << z.out();
    const std::string before = z.frame(second);
    ASSERT_TRUE(z.stays(second, before));
    // The press that begins a shift-drag stays on the frame on show: no
    // frame is shown between the stop and the zoom. The zoom draws every
    // frame anew and then shows that frame again, and the loop stays
    // stopped.
    z.send(second, 300, 240, "keydown Shift_L mousedown 1");
    z.send(second, 420, 330, "mouseup 1 keyup Shift_L");
    ASSERT_TRUE(z.said("New domain")) << z.out();
    EXPECT_EQ(Session::shown(z.out(), stop, 2, "New domain"), std::vector<int>{})
        << "the press of a zoom steps to no other frame";
    const int kept = std::atoi(before.c_str() + 1);
    EXPECT_EQ(z.wait_shown("New domain", 3), (std::vector<int>{0, 1, kept}))
        << "a zoom keeps the loop stopped on its frame\n" << z.out();
    EXPECT_TRUE(z.stays(second, before));
    z.send(second, 300, 240, "key Return");
    EXPECT_EQ(z.status(), 0) << z.out() << z.err();
}

// Alt-v reports the values of the frame on show: stopped on frame [0] of
// h12, h24 and h36 it prints the 12-hour temperature of the station near
// the pointer and the 12-hour grid, on frame [2] the 36-hour ones. Alt-s
// on a plot of several variables saves the grid of the frame on show,
// named with its own forecast hour. A zoom while stopped on [0] stays on
// [0]: Alt-v then prints 12-hour temperatures again.
TEST_F(Program, ValueQueryOfTheFrameOnShow) {
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    Session z(x, dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h12,h24,h36", "-in", "5", "-va",
                       "temp::cf,temp::value", "-de", "x", "-ge", "1000x800+0+0", "-gp", dir, kSample});

    const std::string win = z.window();
    ASSERT_FALSE(win.empty()) << z.err();
    // Every frame drawn and the wait for keys begun, then the loop stopped
    // and frame [0] brought up, a step at a time.
    ASSERT_TRUE(z.holding(win, "[2]")) << z.title(win);
    z.alt(win, "l");
    ASSERT_TRUE(z.said("Looping stopped")) << z.out();
    auto show = [&](const std::string& frame, const char* step) {
        for (int i = 0; i < 3 && z.frame(win) != frame; i++) {
            const std::string was = z.frame(win);
            z.alt(win, step);
            if (!zor_test::wait_until([&] { return z.frame(win) != was; }, zor_test::kWaitSeconds, 10)) return false;
        }
        return z.frame(win) == frame;
    };
    ASSERT_TRUE(show("[0]", "bracketleft")) << z.title(win);
    z.alt(win, "v");
    z.alt(win, "s");
    ASSERT_TRUE(show("[2]", "bracketright")) << z.title(win);
    z.alt(win, "v");
    z.alt(win, "s");
    // Back on [0], a shift-drag zooms: the zoomed map stays on [0], and so
    // do its title and Alt-v.
    ASSERT_TRUE(show("[0]", "bracketleft")) << z.title(win);
    z.send(win, 350, 250, "keydown Shift_L mousedown 1 mousemove --window " + win + " 650 550 mouseup 1 keyup Shift_L");
    ASSERT_TRUE(z.said("New domain")) << z.out();
    EXPECT_EQ(z.wait_shown("New domain", 4), (std::vector<int>{0, 1, 2, 0})) << z.out();
    EXPECT_EQ(z.frame(win), "[0]") << z.title(win);
    z.alt(win, "v");
    z.send(win, 500, 400, "key Return");
    const int status = z.status();
    const std::string out = z.out();
    EXPECT_EQ(status, 0) << out << z.err();

    // The three answers: the station, then the lines right after it, the
    // grid's value and the station's text.
    struct Answer {
        std::string id, grid, text;
    };
    std::vector<Answer> answers;
    std::istringstream lines(out);
    std::string line;
    bool in_answer = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Id: ", 0) == 0) {
            answers.push_back({line.substr(4, line.find(' ', 4) - 4), "", ""});
            in_answer = true;
            continue;
        }
        in_answer = in_answer && line.rfind("Var:", 0) == 0;
        if (in_answer) (line.find("Grid") != std::string::npos ? answers.back().grid : answers.back().text) = line;
    }
    ASSERT_EQ(answers.size(), 3u) << out;
    const std::string id = answers[0].id;
    EXPECT_EQ(answers[1].id, id);
    const std::string t12 = bulletin_row("TMP", 12).at(id), t36 = bulletin_row("TMP", 36).at(id);
    ASSERT_NE(t12, t36) << id;
    EXPECT_NE(answers[0].text.find("temp=" + t12 + " "), std::string::npos) << out;
    EXPECT_NE(answers[1].text.find("temp=" + t36 + " "), std::string::npos) << out;
    const std::string zoomed = answers[2].id;
    EXPECT_NE(answers[2].text.find("temp=" + bulletin_row("TMP", 12).at(zoomed) + " "), std::string::npos) << out;
    EXPECT_FALSE(answers[0].grid.empty()) << out;
    EXPECT_NE(answers[0].grid, answers[1].grid) << out;
    std::vector<std::string> grids;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".grd") grids.push_back(e.path().filename().string());
    std::sort(grids.begin(), grids.end());
    EXPECT_EQ(grids, (std::vector<std::string>{"gfs26121000_12_temp.grd", "gfs26121000_36_temp.grd"})) << out;
}

// A bulletin that reports every station a second time, with other values:
// each station is drawn once, with the values of its first report, the
// analysis takes it once (its grid is that of the bulletin without the
// repeats), and the repeats skipped are counted.
TEST_F(Program, RepeatedReportsDrawEachStationOnce) {
    std::istringstream in(zor_test::slurp(kSample));
    std::string again, line;
    while (std::getline(in, line)) {
        if (line.rfind("TMP ", 0) == 0) {
            std::istringstream w(line.substr(4));
            std::string row = "TMP ";
            char cell[16];
            for (int v; w >> v;) {
                std::snprintf(cell, sizeof cell, "%3d", v - 7);
                row += cell;
            }
            line = row;
        }
        again += line + "\n";
    }
    const std::string plain = dir + "/plain", repeated = dir + "/repeated";
    fs::create_directories(plain);
    fs::create_directories(repeated);
    fs::copy_file(kSample, plain + "/26121000.mos");
    std::ofstream(repeated + "/26121000.mos") << zor_test::slurp(kSample) << "\n" << again;
    std::map<std::string, std::vector<std::string>> drawn;
    for (const std::string& d : {plain, repeated}) {
        RunResult r = zormos(d, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va",
                                 "temp::cf,temp::value", "-of", "zor", "-gp", d, "-rp", d, "-de", "m," + d + "/r.meta",
                                 d + "/26121000.mos"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const bool repeats = d == repeated;
        EXPECT_EQ((r.out + r.err).find("12 repeated reports of stations skipped") != std::string::npos, repeats)
            << r.out << r.err;
        for (const auto& rec : read_metafile(d + "/r.meta").all("TE"))
            if (!rec.text.empty() && rec.text.find_first_not_of("-0123456789") == std::string::npos)
                drawn[d].push_back(rec.text);
        std::sort(drawn[d].begin(), drawn[d].end());
    }
    EXPECT_GE(drawn[plain].size(), 12u);
    EXPECT_EQ(drawn[repeated], drawn[plain]);
    const std::string grid = "/gfs26121000_24_temp.grd";
    ASSERT_TRUE(zor_test::exists(plain + grid));
    EXPECT_EQ(zor_test::slurp(repeated + grid), zor_test::slurp(plain + grid));
}

// Several forecast times on a paper device: each frame its own page,
// file or picture, read by the outside tools; one time gives one page.
// No run leaves memory unreleased, also where a calculator item is
// computed anew for each frame.
TEST_F(Program, OnePagePerForecastTime) {
    const std::string three = "h12,h24,h36";
    auto run = [&](const std::string& times, const std::string& device, const std::string& items = "") {
        std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", times, "-in", "5",
                                      "-va", items.empty() ? spec : items, "-de", device, kSample};
        // Batch mode: a calculator item would ask how to draw it.
        if (!items.empty()) a.insert(a.begin(), "-ba");
        RunResult r = zormos(dir, a, "", "", true);
        EXPECT_EQ(r.status, 0) << device << r.out << r.err;
    };
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
        return n;
    };
    std::string out;
    // PostScript: Ghostscript's bounding-box device reports each page.
    const struct {
        std::string times, items;
        int pages;
    } paper[] = {{three, "", 3}, {"h24", "", 1}, {"h12,h24", "rhum(temp::cf,dewp::cf),temp::value", 2}};
    for (const auto& [times, items, pages] : paper) {
        SCOPED_TRACE(times + " " + items);
        run(times, "p," + dir + "/m.ps,color", items);
        zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + dir + "/m.ps 2>&1", &out);
        EXPECT_EQ(count(out, "%%BoundingBox:"), pages) << out;
    }
    // EPS holds one picture: the second and third go to numbered files.
    run(three, "p," + dir + "/m.eps,eps");
    for (const char* f : {"m.eps", "m_01.eps", "m_02.eps"}) {
        SCOPED_TRACE(f);
        std::string eps = zor_test::slurp(dir + "/" + f);
        EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
        EXPECT_EQ(count(eps, "showpage"), 1);
        zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + dir + "/" + f + " 2>&1", &out);
        EXPECT_EQ(count(out, "%%BoundingBox:"), 1) << out;
    }
    EXPECT_FALSE(zor_test::exists(dir + "/m_03.eps"));
    // HP-GL: a PG ends each page; hp2xx writes one picture per page.
    run(three, "h," + dir + "/m.hpgl,nopcl");
    EXPECT_EQ(count(zor_test::slurp(dir + "/m.hpgl"), "PG;"), 3);
    if (zor_test::exists("/usr/bin/hp2xx")) {
        zor_test::run_command("cd " + dir + " && /usr/bin/hp2xx -q -m png -f h.png m.hpgl 2>&1", &out);
        for (const char* f : {"h.png", "h.1.png", "h.2.png"}) EXPECT_TRUE(zor_test::exists(dir + "/" + f)) << f;
        EXPECT_FALSE(zor_test::exists(dir + "/h.3.png"));
    }
    // The text metafile: a header block begins each picture.
    run(three, "m," + dir + "/m.meta");
    EXPECT_EQ(count(zor_test::slurp(dir + "/m.meta"), "ZORMETA\n#Title"), 3);
    // CGM: one picture per frame in one metafile, checked by the standard.
    run(three, "m," + dir + "/m.cgm,cgm");
    EXPECT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/graphics/cgm_check.py " + dir + "/m.cgm", &out),
              0)
        << out;
    EXPECT_NE(out.find("valid: 1 metafiles 3 pictures"), std::string::npos) << out;
}

// Relative luminance of an sRGB colour and the contrast ratio of two.
double luminance(const std::array<double, 3>& c) {
    double l[3];
    for (int k = 0; k < 3; k++) l[k] = c[k] <= 0.04045 ? c[k] / 12.92 : std::pow((c[k] + 0.055) / 1.055, 2.4);
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}
double contrast(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a picture's texts and station strokes are drawn over, walked from
// its metafile in drawing order: the colour table, the transformations and
// the solid fills drawn so far. A text covers a box of its height and about
// 0.8 of it a character, placed by its alignment; a stroke covers its
// points and the middles of its segments. Under a point lies the last
// solid fill around it (inside that fill's viewport), else the white paper.
// A stroke drawn a second time over the same points (the same text at the
// same place) in another colour and narrower has an outline: the first
// drawing. Station strokes are the lines drawn after the message
// "Stations" (or between the map or the analysis and the next message or
// transformation), map lines those drawn after a message "Map".
struct Readability {
    int texts = 0, strokes = 0, outlined = 0;
    std::vector<std::string> faults;
    // Station values crossed by a station stroke drawn after them, and
    // outlines of station values drawn over a station stroke (which they
    // would hide).
    std::vector<std::string> struck, crossed;
    // Station values crossed by a map line, and map lines drawn after a
    // station value of their frame.
    std::vector<std::string> mapped, over;
    int map_lines = 0;
    std::vector<int> band_colours;  // the colours of the analysis's fills
    double band_area = 0;           // their area (normalised units)
    // Each colour bar (a run of fills on the whole display): its boxes'
    // colours and those of the bands drawn since the bar before.
    struct Bar {
        std::vector<int> boxes, bands;
    };
    std::vector<Bar> bars;
    // The colours of the station values and strokes, and of the texts of
    // the analysis (outlines left out).
    std::set<int> value_colours, stroke_colours, label_colours;
    std::map<int, std::array<double, 3>> rgb;
    // The texts of the analysis (line labels, highs and lows), and those
    // that cover a station value of their frame.
    int labels = 0;
    std::vector<std::string> hidden;
};

Readability check_readability(const zor_test::MetaFile& m) {
    Readability out;
    const std::array<double, 3> paper = {1, 1, 1};
    std::map<int, std::array<double, 4>> vp, win;
    struct Fill {
        std::vector<std::pair<double, double>> ndc;
        std::array<double, 4> clip;
        int colour;
    };
    std::vector<Fill> fills;
    std::vector<int> pending_bands;  // drawn since the last bar
    struct Drawn {
        std::string key, where;  // what and the record's points as written
        std::vector<std::pair<double, double>> ndc;
        std::vector<int> under;  // -1 the paper
        int colour;
        double width;
        bool outline = false;
        int outlined_by = -1;
        bool station = false;
        bool analysis = false;
        bool map = false;
        int frame = 0;
    };
    std::vector<Drawn> drawn;
    enum { kOther, kMap, kAnalysis, kStations } phase = kOther;
    int tran = 0, fill_colour = -1, fill_style = 1, text_colour = 1, line_colour = 1, hor = 1, ver = 4;
    double text_width = 0, line_width = 0, height = 0;
    bool upright = true;
    auto ndc = [&](std::pair<double, double> p) {
        const auto& v = vp[tran];
        const auto& w = win[tran];
        return std::pair{v[0] + (p.first - w[0]) / (w[2] - w[0]) * (v[2] - v[0]),
                         v[1] + (p.second - w[1]) / (w[3] - w[1]) * (v[3] - v[1])};
    };
    auto inside = [](const Fill& f, std::pair<double, double> p) {
        if (p.first < f.clip[0] || p.first > f.clip[2] || p.second < f.clip[1] || p.second > f.clip[3]) return false;
        bool in = false;
        const auto& poly = f.ndc;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const auto& a = poly[i];
            const auto& b = poly[j];
            if ((a.second > p.second) != (b.second > p.second) &&
                p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
                in = !in;
        }
        return in;
    };
    auto under = [&](const std::vector<std::pair<double, double>>& pts) {
        std::vector<int> cols;
        for (const auto& p : pts) {
            int c = -1;
            for (const Fill& f : fills)
                if (inside(f, p)) c = f.colour;
            if (std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
        }
        return cols;
    };
    int frame = 0;  // a frame after the first begins with its own header
    for (const auto& rec : m.records) {
        const auto& n = rec.numbers;
        const std::string& k = rec.key;
        if (k == "ZORMETA") frame++;
        if (k == "CLR" && n.size() >= 5) out.rgb[static_cast<int>(n[1])] = {n[2], n[3], n[4]};
        if ((k == "VP" || k == "WIN") && n.size() >= 4) {
            // "VP tran x0 y0 x1 y1" or the four values of the current one.
            const size_t o = n.size() >= 5 ? 1 : 0;
            const int t = o ? static_cast<int>(n[0]) : tran;
            (k == "VP" ? vp : win)[t] = {n[o], n[o + 1], n[o + 2], n[o + 3]};
        }
        if (k == "ME") phase = rec.text.rfind("Map", 0) == 0 ? kMap : rec.text == "Stations" ? kStations : kOther;
        if (k == "TR") {
            if (n.at(0) == 1 && tran != 1) out.bars.emplace_back();
            tran = static_cast<int>(n.at(0));
            if (tran == 3) phase = kAnalysis;
            else if (tran == 2 && phase == kAnalysis) phase = kStations;
            else if (tran != 2) phase = kOther;
        }
        if (phase == kMap && (k == "TE_CLR" || k == "TE_HGHT")) phase = kStations;
        if (k == "FA_CLR") fill_colour = static_cast<int>(n.at(0));
        if (k == "FA_INT") fill_style = static_cast<int>(n.at(0));
        if (k == "TE_CLR") text_colour = static_cast<int>(n.at(0));
        if (k == "PL_CLR") line_colour = static_cast<int>(n.at(0));
        if (k == "TE_WDTH") text_width = n.at(0);
        if (k == "PL_LW") line_width = n.at(0);
        if (k == "TE_HGHT") height = n.at(0);
        if (k == "TE_ALGN" && n.size() >= 2) hor = static_cast<int>(n[0]), ver = static_cast<int>(n[1]);
        if (k == "TE_UP") upright = rec.points.at(0).first == 0;
        if (k == "FA" && fill_style == 1 && phase != kStations) {
            const auto& v = vp[tran];
            Fill f{{}, {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])},
                   fill_colour};
            for (const auto& p : rec.points) f.ndc.push_back(ndc(p));
            fills.push_back(f);
            if (phase == kAnalysis) {
                out.band_colours.push_back(fill_colour);
                pending_bands.push_back(fill_colour);
                double a = 0;
                for (size_t i = 0, j = f.ndc.size() - 1; i < f.ndc.size(); j = i++)
                    a += f.ndc[j].first * f.ndc[i].second - f.ndc[i].first * f.ndc[j].second;
                out.band_area += std::fabs(a) / 2;
            }
            if (tran == 1 && !out.bars.empty()) {
                if (out.bars.back().boxes.empty()) out.bars.back().bands.swap(pending_bands);
                out.bars.back().boxes.push_back(fill_colour);
            }
        }
        std::ostringstream where;
        for (const auto& p : rec.points) where << p.first << "," << p.second << " ";
        if (k == "TE" && !rec.text.empty() && !rec.points.empty()) {
            const auto p = ndc(rec.points[0]);
            const auto& v = vp[tran];
            const auto& w = win[tran];
            const double h = height * std::fabs((v[3] - v[1]) / (w[3] - w[1]));
            const double len = 0.75 * h * static_cast<double>(rec.text.size());
            const double x0 = hor == 2 ? p.first - len / 2 : (hor == 3 ? p.first - len : p.first);
            const double y0 = ver <= 2 ? p.second - h : (ver == 3 ? p.second - h / 2 : p.second);
            std::vector<std::pair<double, double>> pts;
            if (upright) {
                for (double fy : {0.3, 0.5, 0.7})
                    for (size_t c = 0; c < rec.text.size(); c++)
                        for (double fx : {0.25, 0.5, 0.75})
                            pts.push_back({x0 + len * (static_cast<double>(c) + fx) / static_cast<double>(rec.text.size()),
                                           y0 + fy * h});
            } else {
                pts.push_back(p);
            }
            // What the viewport cuts off is not drawn.
            const double vx0 = std::min(v[0], v[2]), vx1 = std::max(v[0], v[2]);
            const double vy0 = std::min(v[1], v[3]), vy1 = std::max(v[1], v[3]);
            std::erase_if(pts, [&](const auto& q) {
                return q.first <= vx0 || q.first >= vx1 || q.second <= vy0 || q.second >= vy1;
            });
            if (pts.empty()) continue;
            drawn.push_back({"TE " + rec.text, where.str(), pts, under(pts), text_colour, text_width});
            drawn.back().station = phase == kStations;
            drawn.back().analysis = phase == kAnalysis;
            drawn.back().frame = frame;
        }
        if (k == "PL" && (phase == kStations || phase == kMap) && rec.points.size() >= 2) {
            std::vector<std::pair<double, double>> pts;
            for (size_t i = 0; i < rec.points.size(); i++) {
                pts.push_back(ndc(rec.points[i]));
                if (i + 1 < rec.points.size()) {
                    auto q = ndc(rec.points[i + 1]);
                    pts.push_back({(pts.back().first + q.first) / 2, (pts.back().second + q.second) / 2});
                }
            }
            drawn.push_back({"PL", where.str(), pts, under(pts), line_colour, line_width});
            drawn.back().station = phase == kStations;
            drawn.back().map = phase == kMap;
            drawn.back().frame = frame;
            out.map_lines += phase == kMap;
        }
    }
    // Outlines: an earlier drawing of the same thing, wider, in another
    // colour (the stations' figures may be drawn between the two).
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> earlier;
    for (size_t i = 0; i < drawn.size(); i++) {
        std::vector<size_t>& same = earlier[{drawn[i].key, drawn[i].where}];
        for (size_t k = same.size(); k-- > 0;) {
            Drawn& o = drawn[same[k]];
            if (!o.outline && o.colour != drawn[i].colour && o.width > drawn[i].width) {
                o.outline = true;
                drawn[i].outlined_by = o.colour;
                break;
            }
        }
        same.push_back(i);
    }
    // Station values and the station strokes that cross the middle of
    // their characters (the box of their sample points).
    auto bounds = [](const Drawn& d) {
        std::array<double, 4> b = {1e9, -1e9, 1e9, -1e9};
        for (const auto& q : d.ndc)
            b = {std::min(b[0], q.first), std::max(b[1], q.first), std::min(b[2], q.second), std::max(b[3], q.second)};
        return b;
    };
    std::vector<std::array<double, 4>> box;
    for (const Drawn& d : drawn) box.push_back(bounds(d));
    auto meets = [&](const Drawn& pl, const Drawn& te) {
        const auto& pb = box[static_cast<size_t>(&pl - drawn.data())];
        const auto& tb = box[static_cast<size_t>(&te - drawn.data())];
        if (pb[0] > tb[1] || tb[0] > pb[1] || pb[2] > tb[3] || tb[2] > pb[3]) return false;
        // The characters' middles: the estimate of their width is that of
        // the widest characters, a tenth of it left out on either side.
        const double x0 = tb[0] + 0.1 * (tb[1] - tb[0]), x1 = tb[1] - 0.1 * (tb[1] - tb[0]), y0 = tb[2], y1 = tb[3];
        // The segments between the stroke's points (every other point is
        // a middle) sampled finely.
        for (size_t k = 0; k + 2 < pl.ndc.size(); k += 2)
            for (int t = 0; t <= 20; t++) {
                const double x = pl.ndc[k].first + (pl.ndc[k + 2].first - pl.ndc[k].first) * t / 20;
                const double y = pl.ndc[k].second + (pl.ndc[k + 2].second - pl.ndc[k].second) * t / 20;
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1) return true;
            }
        return false;
    };
    for (size_t i = 0; i < drawn.size(); i++) {
        const Drawn& te = drawn[i];
        if (te.outline && te.station && te.key != "PL" && te.ndc.size() >= 2)
            for (size_t j = 0; j < i; j++) {
                const Drawn& pl = drawn[j];
                if (!pl.map && !pl.outline && pl.key == "PL" && pl.station && pl.frame == te.frame && meets(pl, te))
                    out.crossed.push_back("outline of " + te.key + " at " + te.where + "over PL at " +
                                          pl.where.substr(0, 40));
            }
        if (te.outline || !te.station || te.key == "PL" || te.ndc.size() < 2) continue;
        for (size_t j = 0; j < drawn.size(); j++) {
            const Drawn& pl = drawn[j];
            if (pl.key != "PL" || !pl.map || pl.frame != te.frame) continue;
            if (j > i) out.over.push_back(te.key + " at " + te.where + "under the map line at " + pl.where.substr(0, 40));
            if (meets(pl, te)) out.mapped.push_back(te.key + " at " + te.where + "by the map line at " + pl.where.substr(0, 40));
        }
        for (size_t j = 0; j < drawn.size(); j++) {
            const Drawn& pl = drawn[j];
            if (pl.map || pl.outline || pl.key != "PL" || pl.frame != te.frame || !meets(pl, te)) continue;
            if (j > i) out.struck.push_back(te.key + " at " + te.where + "by PL at " + pl.where.substr(0, 40));
        }
    }
    // A text of the analysis over a station value: the boxes of their
    // characters' middles meet.
    auto middles = [](const Drawn& d) {
        std::array<double, 4> b = {1e9, 1e9, -1e9, -1e9};
        for (const auto& q : d.ndc)
            b = {std::min(b[0], q.first), std::min(b[1], q.second), std::max(b[2], q.first), std::max(b[3], q.second)};
        return b;
    };
    for (const Drawn& lab : drawn) {
        if (!lab.analysis || lab.outline) continue;
        out.labels++;
        const auto a = middles(lab);
        for (const Drawn& te : drawn) {
            if (!te.station || te.outline || te.key == "PL" || te.frame != lab.frame) continue;
            const auto b = middles(te);
            if (a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3])
                out.hidden.push_back(lab.key + " at " + lab.where + "over " + te.key + " at " + te.where);
        }
    }
    auto colour = [&](int c) { return c < 0 ? paper : out.rgb.count(c) ? out.rgb[c] : std::array<double, 3>{0, 0, 0}; };
    for (const Drawn& d : drawn) {
        if (d.outline || d.map) continue;
        (d.key == "PL" ? out.strokes : out.texts)++;
        if (d.station) (d.key == "PL" ? out.stroke_colours : out.value_colours).insert(d.colour);
        if (d.analysis) out.label_colours.insert(d.colour);
        std::vector<int> against = d.under;
        if (d.outlined_by >= 0) {
            out.outlined++;
            against = {d.outlined_by};
        }
        for (int c : against) {
            const double ratio = contrast(colour(d.colour), colour(c));
            if (ratio < 3.0) {
                std::ostringstream f;
                f << d.key << " at " << d.where.substr(0, 40) << " in colour " << d.colour << " over "
                  << (c < 0 ? std::string("the paper") : "colour " + std::to_string(c)) << ": " << ratio << ":1 (under:";
                for (int u : d.under) f << " " << u;
                f << "; at " << d.ndc[0].first << "," << d.ndc[0].second << " .. " << d.ndc.back().first << ","
                  << d.ndc.back().second << ")";
                out.faults.push_back(f.str());
            }
        }
    }
    return out;
}

// Every text and every station stroke of a picture stands out from what
// lies under it at 3:1 or better (the analysis's bands, the paper beside
// them), or has an outline it stands out from: the main job on both
// samples (the 560 stations of the second crowding the bands), the values
// and barbs coloured by value bands without bands drawn, the same without
// an interval, a forecast in three frames over a real bulletin with the
// colour bar, where no band takes the colour of the paper, and the main
// job over the north-west on a real bulletin, where west winds point
// their barbs at the temperatures, and a real MET whose borders run
// through its visibilities (KFRM, KFSD at 45 hours) and whose barbs cross
// its temperatures (KFRM at 30 hours). The map's lines are drawn before
// the values and stop short of them; no barb or symbol is drawn over a
// value (the barb of a neighbour, such as Milwaukee's by Chicago's
// temperature, as well as its own station's): the values are drawn over
// them, and their outlines under them. No label of the analysis is drawn over a station value (the band boundary
// of the north-west crosses a station's temperature), yet labels are drawn
// where no value is (beside the 12 stations, and over the 560 when no
// value is plotted). No two
// boxes of a colour bar share a colour, and every band's colour is in the
// bar: more bands than colours (every 2 F over the 560 stations, the
// shipped colour table named, or an interval too small to draw, widened
// with a message) spread over the colours, and an interval widened leaves
// no hole in the analysis.
TEST_F(Program, TextsAndBarbsStandOutFromWhatLiesUnder) {
    const std::string pastel = "temp::value:ul,dewp::value:ll,wind::wbarb";
    const std::string met = zor_test::realdata() + "/mos/pyiem_METNC1.txt";
    const std::string west = zor_test::realdata() + "/mos/pyiem_MAVWC0.txt";
    const std::string big = ZOR_SOURCE_DIR "/data/sample/26120900.mos";
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool bands;
        const char* said = nullptr;     // a message the run gives
        const char* area_as = nullptr;  // a row whose analysis covers as much
        bool labelled = false;  // contour labels drawn where no station value is
    } cases[] = {
        {"main job",
         {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", spec, kSample}, true, nullptr, nullptr, true},
        {"560 stations",
         {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", spec, ZOR_SOURCE_DIR "/data/sample/26120900.mos"},
         true},
        {"values in band colours", {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", pastel, kSample}, false},
        {"values without interval", {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", pastel, kSample}, false},
        {"three frames of a MET",
         {"-mo", "nam", "-pr", "7", "-ft", "h12,h24,h36", "-in", "2", "-va", "temp::cf,temp::value", "-pp", "bar", met},
         true},
        {"560 stations every 2 F", {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "2", "-va", "temp::cf", "-pp", "bar", big},
         true, nullptr, nullptr, true},
        {"the shipped colour table",
         {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "2", "-ct", "zor.clr", "-va", "temp::cf", "-pp", "bar", big},
         true},
        {"a MET every 2 F",
         {"-mo", "nam", "-pr", "7", "-ft", "h24", "-in", "2", "-va", "temp::cf,temp::value", "-pp", "bar", met},
         true},
        {"a MET every 0.01 F",
         {"-mo", "nam", "-pr", "7", "-ft", "h24", "-in", "0.01", "-va", "temp::cf,temp::value", "-pp", "bar", met},
         true,
         "Contour interval 0.01 gives more levels than a plot can draw (at most 200); the interval 0.1 is used\n",
         "a MET every 2 F"},
        {"west winds in the north-west",
         {"-mo", "gfs", "-pr", "7", "-ft", "h12,h24,h36", "-in", "5", "-re", "nw", "-va", spec, west}, true},
        {"a band boundary at a station of the north-west",
         {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-re", "nw", "-va", spec, west}, true},
        {"west winds, values in band colours",
         {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-re", "nw", "-va", pastel, west}, false},
        {"borders through the visibilities of a MET",
         {"-mo", "nam", "-pr", "7", "-ft", "h45", "-va", "vis::value", met}, false},
        {"barbs through the temperatures of a MET",
         {"-mo", "nam", "-pr", "7", "-ft", "h30", "-in", "2", "-re", "mw", "-va", spec, met}, true},
    };
    std::map<std::string, double> areas;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!zor_test::exists(c.args.back())) {
            std::printf("skipped %s: %s not there\n", c.name, c.args.back().c_str());
            continue;
        }
        std::vector<std::string> a = {"-fp", kEtc, "-de", "m," + dir + "/r.meta"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        RunResult r = zormos(dir, a);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (c.said != nullptr) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(c.said), r.err.rfind(c.said)) << "said twice: " << r.err;
        }
        zor_test::MetaFile m = read_metafile(dir + "/r.meta");
        ASSERT_EQ(m.error, "");
        Readability got = check_readability(m);
        areas[c.name] = got.band_area;
        if (c.area_as != nullptr) {
            // The bands' rings add up to the area they cover within a
            // percent or two (the cells left empty were a quarter of it).
            EXPECT_GT(got.band_area, 0.01);
            EXPECT_NEAR(got.band_area, areas[c.area_as], 0.02 * areas[c.area_as]);
        }
        int boxes = 0;
        for (const Readability::Bar& bar : got.bars) {
            const std::vector<int>& in = bar.boxes;
            if (in.size() < 2) continue;
            boxes += static_cast<int>(in.size());
            EXPECT_EQ(std::set<int>(in.begin(), in.end()).size(), in.size()) << "a colour twice in a bar";
            for (int b : bar.bands)
                EXPECT_NE(std::find(in.begin(), in.end(), b), in.end()) << "band colour " << b << " not in the bar";
        }
        const bool bar_asked = std::find(c.args.begin(), c.args.end(), "bar") != c.args.end();
        EXPECT_EQ(boxes > 0, bar_asked);
        // The two stations of the north-west draw fewer.
        const int least = c.args.back() == west || c.args.back() == met ? 4 : 20;
        EXPECT_GE(got.texts, least);
        EXPECT_GE(got.strokes, c.args[c.args.size() - 2].find("wbarb") != std::string::npos ? least : 0);
        for (size_t k = 0; k < got.faults.size() && k < 10; k++) ADD_FAILURE() << got.faults[k];
        EXPECT_EQ(got.faults.size(), 0u);
        for (size_t k = 0; k < got.struck.size() && k < 10; k++) ADD_FAILURE() << "struck: " << got.struck[k];
        EXPECT_EQ(got.struck.size(), 0u);
        for (size_t k = 0; k < got.crossed.size() && k < 10; k++) ADD_FAILURE() << "crossed: " << got.crossed[k];
        EXPECT_EQ(got.crossed.size(), 0u);
        // The map's lines lie under the values and stop short of them.
        EXPECT_GT(got.map_lines, 20);
        for (size_t k = 0; k < got.over.size() && k < 10; k++) ADD_FAILURE() << got.over[k];
        EXPECT_EQ(got.over.size(), 0u);
        for (size_t k = 0; k < got.mapped.size() && k < 10; k++) ADD_FAILURE() << "crossed: " << got.mapped[k];
        EXPECT_EQ(got.mapped.size(), 0u);
        EXPECT_EQ(got.band_colours.empty(), !c.bands);
        // No label of the analysis covers a station value.
        for (size_t k = 0; k < got.hidden.size() && k < 10; k++) ADD_FAILURE() << "hides: " << got.hidden[k];
        EXPECT_EQ(got.hidden.size(), 0u);
        if (c.labelled) {
            EXPECT_GT(got.labels, 0);
        }
        // No band in the colour of the paper.
        for (int b : got.band_colours) {
            const auto& col = got.rgb[b];
            EXPECT_GE(std::fabs(col[0] - 1) + std::fabs(col[1] - 1) + std::fabs(col[2] - 1), 0.15) << "band colour " << b;
        }
    }
}

// The figures of each station value in a picture: the clusters of pixels
// other than the background (the colour of the top left corner) no further
// apart than a character's gap, small enough to be a value (the border
// and the rows of the corner labels are larger). Their boxes, in pixels:
// x0, y0, x1, y1.
std::vector<std::array<int, 4>> value_boxes(const zor_test::Picture& pic) {
    const unsigned char* bg = pic.at(0, 0);
    auto ink = [&](int x, int y) {
        const unsigned char* p = pic.at(x, y);
        return p[0] != bg[0] || p[1] != bg[1] || p[2] != bg[2];
    };
    std::vector<int> seen(static_cast<size_t>(pic.w) * pic.h, 0);
    std::vector<std::array<int, 4>> boxes;
    constexpr int kReach = 3, kLargest = 60;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) {
            if (!ink(x, y) || seen[static_cast<size_t>(y) * pic.w + x]) continue;
            std::array<int, 4> b = {x, y, x, y};
            std::vector<std::pair<int, int>> todo = {{x, y}};
            seen[static_cast<size_t>(y) * pic.w + x] = 1;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                b = {std::min(b[0], px), std::min(b[1], py), std::max(b[2], px), std::max(b[3], py)};
                for (int qy = std::max(0, py - kReach); qy <= std::min(pic.h - 1, py + kReach); qy++)
                    for (int qx = std::max(0, px - kReach); qx <= std::min(pic.w - 1, px + kReach); qx++) {
                        int& s = seen[static_cast<size_t>(qy) * pic.w + qx];
                        if (s || !ink(qx, qy)) continue;
                        s = 1;
                        todo.push_back({qx, qy});
                    }
            }
            if (b[2] - b[0] < kLargest && b[3] - b[1] < kLargest) boxes.push_back(b);
        }
    return boxes;
}

// A value stays readable where the map's borders and the barbs of the
// stations run through it, on every device at 100 dots an inch. The
// borders (off with -dr -map) stop short of it: a picture drawn with them
// is, inside the box of every value's figures, the same picture as one
// drawn without them; a line through a value, or one that shows between
// its strokes (inside the loop of a 6 or a 0), would change pixels there.
// A barb is a figure of its own, drawn whole: the value is drawn over it,
// every pixel of its strokes as without the barb (off with -cowd off). A
// real MET: the borders of Minnesota run through the visibilities of KFRM
// and KFSD at 45 hours, and the barb of KFRM through its temperature at
// 30 hours; on the colour and the gray page, the window, HP-GL (hp2xx)
// and CGM (LibreOffice, where it is installed).
TEST_F(Program, ValuesReadWholeOverLinesOnEveryDevice) {
    const std::string met = zor_test::realdata() + "/mos/pyiem_METNC1.txt";
    if (!zor_test::exists(met)) GTEST_SKIP() << met << " not there";
    const std::vector<std::string> borders = {"-ft", "h45", "-va", "vis::value"};
    const std::vector<std::string> barbs = {"-ft", "h30", "-re", "mw", "-dr=-map", "-va",
                                            "temp::value:ul,dewp::value:ll,wind::wbarb"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> without;
        const char* device;  // p (colour), g (gray), x, h, c
    } cases[] = {
        {"borders, colour page", borders, {"-dr=-map"}, "p"},
        {"borders, gray page", borders, {"-dr=-map"}, "g"},
        {"borders, window", borders, {"-dr=-map"}, "x"},
        {"borders, HP-GL", borders, {"-dr=-map"}, "h"},
        {"borders, CGM", borders, {"-dr=-map"}, "c"},
        {"barbs, colour page", barbs, {"-cowd", "off"}, "p"},
        {"barbs, gray page", barbs, {"-cowd", "off"}, "g"},
        {"barbs, window", barbs, {"-cowd", "off"}, "x"},
        {"barbs, HP-GL", barbs, {"-cowd", "off"}, "h"},
    };
    zor_test::Xvfb x;
    const bool have_x = x.start("1280x1024x24");
    const bool have_office = zor_test::exists("/usr/bin/soffice");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string d = c.device;
        if ((d == "x" && !have_x) || (d == "c" && !have_office)) {
            std::printf("skipped %s: no %s\n", c.name, d == "x" ? "Xvfb" : "LibreOffice (soffice)");
            continue;
        }
        zor_test::Picture pics[2];
        for (int k = 0; k < 2; k++) {
            const std::string name = dir + "/v" + std::to_string(k);
            std::vector<std::string> a = {"-fp", kEtc, "-mo", "nam", "-pr", "7"};
            a.insert(a.end(), c.args.begin(), c.args.end());
            if (k == 1) a.insert(a.end(), c.without.begin(), c.without.end());
            std::string convert;
            if (d == "p" || d == "g") {
                a.insert(a.end(), {"-de", "p," + name + ".ps," + (d == "p" ? "color" : "gray")});
                convert = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r100 -sOutputFile=- " + name + ".ps";
            } else if (d == "x") {
                a.insert(a.end(), {"-ge", "1000x800", "-de", "x", "-ip", dir, "-pp", "png=v" + std::to_string(k) + ".png"});
                convert = "/usr/bin/convert " + name + ".png ppm:-";
            } else if (d == "h") {
                a.insert(a.end(), {"-de", "h," + name + ".hpgl,nopcl"});
                convert = "/usr/bin/hp2xx -q -m png -d 100 -f " + name + ".png " + name + ".hpgl >/dev/null && "
                          "/usr/bin/convert " + name + ".png -flatten ppm:-";
            } else {
                // A picture of the slide's shape shows whole.
                a.insert(a.end(), {"-ge", "16x9", "-de", "m," + name + ".cgm,cgm"});
                convert = "cd " + dir + " && HOME=" + dir + " timeout 300 /usr/bin/soffice --headless --convert-to png " +
                          name + ".cgm >/dev/null 2>&1 && /usr/bin/convert " + name + ".png -flatten ppm:-";
            }
            a.push_back(met);
            RunResult r = zormos(dir, a, d == "x" ? x.name() : "");
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            ASSERT_TRUE(zor_test::read_ppm(convert, &pics[k])) << convert;
        }
        ASSERT_EQ(pics[0].w, pics[1].w);
        ASSERT_EQ(pics[0].h, pics[1].h);
        // The lines are there: the pictures differ somewhere.
        EXPECT_NE(pics[0].rgb, pics[1].rgb);
        const auto boxes = value_boxes(pics[1]);
        // The visibilities of the four stations, or their temperatures and
        // dew points.
        EXPECT_GE(boxes.size(), 4u);
        const bool barbs = c.without.front() == "-cowd";
        const unsigned char* bg = pics[1].at(0, 0);
        for (const auto& b : boxes) {
            int changed = 0;
            for (int y = b[1]; y <= b[3]; y++)
                for (int xx = b[0]; xx <= b[2]; xx++)
                    changed += std::memcmp(pics[0].at(xx, y), pics[1].at(xx, y), 3) != 0 &&
                               (!barbs || std::memcmp(pics[1].at(xx, y), bg, 3) != 0);
            EXPECT_EQ(changed, 0) << "a value at " << b[0] << "," << b[1] << " to " << b[2] << "," << b[3];
        }
    }
}

// Values coloured by bands without an analysis drawn: each band's values in
// a colour of their own, with more bands than the table has colours (every
// 2 F over the 560 stations, 22 bands) as with fewer (every 5 F), colder to
// warmer along the table; black and white stand in only where a band's
// colour would not stand out from the paper.
TEST_F(Program, ValueBandsOfAPictureEachTakeAColour) {
    for (const char* interval : {"2", "5"}) {
        SCOPED_TRACE(interval);
        RunResult r = zormos(dir, {"-fp", kEtc, "-de", "m," + dir + "/v.meta", "-mo", "gfs", "-pr", "7", "-ft", "h24",
                                   "-in", interval, "-va", "temp::value", ZOR_SOURCE_DIR "/data/sample/26120900.mos"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        zor_test::MetaFile m = read_metafile(dir + "/v.meta");
        ASSERT_EQ(m.error, "");
        const int width = std::atoi(interval);
        std::map<int, std::set<int>> bands_of;  // colour index: bands drawn in it
        std::map<int, std::set<int>> colours_of;  // band: colour indices
        int colour = -1;
        for (const zor_test::MetaRecord& rec : m.records) {
            if (rec.key == "TE_CLR" && !rec.numbers.empty()) colour = static_cast<int>(rec.numbers[0]);
            if (rec.key != "TE" || rec.text.empty() ||
                rec.text.find_first_not_of("-0123456789") != std::string::npos)
                continue;
            const int band = static_cast<int>(std::floor(std::atof(rec.text.c_str()) / width));
            bands_of[colour].insert(band);
            colours_of[band].insert(colour);
        }
        ASSERT_GE(colours_of.size(), 8u);
        for (const auto& [c, bands] : bands_of) {
            if (c <= 1) continue;  // black and white
            EXPECT_EQ(bands.size(), 1u) << "colour " << c << " drawn for " << bands.size() << " bands";
        }
        for (const auto& [band, colours] : colours_of) EXPECT_EQ(colours.size(), 1u) << "band " << band;
    }
}

// Values are drawn as the bulletin means them, on the page, in the raw
// file (which keeps the number's format beside it, so that it draws the
// same again) and in mos_table: a visibility under a mile in tenths, never
// a whole "0" (KFOZ and KFRM of a real MET at 45 hours: category 2, half
// a mile to under a mile); the flight category by its text. The item's own
// format decides over them.
TEST_F(Program, ValuesDrawnAsTheBulletinMeansThem) {
    const std::string met = zor_test::realdata() + "/mos/pyiem_METNC1.txt";
    if (!zor_test::exists(met)) GTEST_SKIP() << met << " not there";
    const struct {
        const char* variable;
        const char* time;
        std::vector<std::string> drawn;  // the station texts, sorted
        const char* kfoz_raw;            // the value token of KFOZ in its raw file
    } cases[] = {
        {"vis", "h45", {"0.4", "0.4", "10", "2"}, "0.375000:%.1f"},
        {"vis::value", "h48", {"0.1", "1", "10", "4"}, "0.125000:%.1f"},
        {"vis::text", "h45", {"0.4", "0.4", "10", "2"}, "0.4"},
        {"vis::value:%.2f", "h45", {"0.38", "0.38", "10.00", "2.00"}, "0.375000:%.2f"},
        {"fr", "h45", {"IFR", "IFR", "IFR", "VFR"}, "IFR"},
        {"fr::value:%d", "h45", {"0", "2", "2", "2"}, "2.000000:%d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + c.time);
        fs::remove_all(dir + "/raw");
        RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "nam", "-pr", "7", "-ft", c.time, "-va", c.variable, "-de",
                                   "m," + dir + "/v.meta", "-of", "zor", "-rp", dir + "/raw", met});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // A text drawn twice at one place is one text with its outline.
        std::set<std::pair<std::string, std::pair<double, double>>> seen;
        std::vector<std::string> drawn;
        for (const auto& t : read_metafile(dir + "/v.meta").all("TE"))
            if (!t.text.empty() && t.text.find(' ') == std::string::npos && seen.insert({t.text, t.points[0]}).second)
                drawn.push_back(t.text);
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.drawn);
        std::string raw;
        for (const auto& e : fs::directory_iterator(dir + "/raw")) raw = zor_test::slurp(e.path());
        const size_t at = raw.find("KFOZ ");
        ASSERT_NE(at, std::string::npos) << raw;
        const std::string line = raw.substr(at, raw.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), c.kfoz_raw) << line;
    }
    std::string table;
    ASSERT_EQ(zor_test::run_command(zor_test::binary_dir() + "/tests/mos_table -full " + met + " KFOZ nam", &table), 0);
    EXPECT_NE(table.find("  45   14/09Z    49  47   70   1    1 OVC 0.4     F"), std::string::npos) << table;
}

// A plot drawn again in a session writes its grid and raw files again: a
// file the run wrote itself is replaced, never kept or read back as a file
// of an earlier run.
TEST_F(Program, OwnFilesAreReplaced) {
    const std::string plot = "temp::cf,temp::value\n";
    RunResult r = zormos(dir, with({"-of", "zor", "-gp", dir, "-rp", dir, "-de", "m," + dir + "/t.meta"}), "",
                         plot + plot + "0\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string all = r.out + r.err;
    EXPECT_EQ(all.find("exist"), std::string::npos) << all;
    size_t written = 0;
    for (size_t at = all.find("Opening raw file: "); at != std::string::npos; at = all.find("Opening raw file: ", at + 1))
        written++;
    EXPECT_EQ(written, 2u) << all;
}

// At the interval prompt an answer that is no number, one below 0 or one
// too large for a number is told why, quoted as typed, and asked again; a session that ends there, its input ended or
// "exit" typed, leaves no cut page behind.
TEST_F(Program, IntervalPromptAndASessionEndedThere) {
    const struct {
        const char* input;
        int status;
        bool page;
        std::vector<std::string> said;
    } cases[] = {
        {"abc\n-5.0\n1e400\n5\n", 0, true,
         {"Not a number: abc; answer with a number", "-5.0 is no contour interval", "Number too large: 1e400;"}},
        {"abc\n", 1, false, {"End of standard input", "Unable to write " + dir + "/t.meta: not written whole"}},
        {"exit\n", 0, false, {"Unable to write " + dir + "/t.meta: not written whole"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        fs::remove(dir + "/t.meta");
        RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::cf", "-de",
                                   "m," + dir + "/t.meta", kSample},
                             "", c.input);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        for (const std::string& said : c.said) EXPECT_NE((r.out + r.err).find(said), std::string::npos) << r.out << r.err;
        EXPECT_EQ(zor_test::exists(dir + "/t.meta"), c.page);
        if (c.page) {
            EXPECT_NE(zor_test::slurp(dir + "/t.meta").find("INTERVAL:   5.0"), std::string::npos);
        }
    }
}

// A colour the user gives the values and barbs (-cod, -cowd) is theirs
// with an interval as without, and over the colour bands too, outlined
// where it does not stand out from them (red on the light bands, blue on
// the dark ones), and readable everywhere; without one the interval
// colours them by their bands, several colours.
TEST_F(Program, UserColoursOverValueBands) {
    const std::string pastel = "temp::value:ul,dewp::value:ll,wind::wbarb";
    const std::array<double, 3> red = {1, 0, 0}, blue = {0, 0, 1};
    const struct {
        std::string va;
        std::vector<std::string> args;
        bool given;
    } cases[] = {
        {pastel, {"-in", "5", "-cod", "red", "-cowd", "blue"}, true},
        {pastel, {"-cod", "red", "-cowd", "blue"}, true},
        {pastel, {"-in", "5"}, false},
        {spec, {"-in", "5", "-cod", "red", "-cowd", "blue"}, true},
        {"temp::cf,wind::wbarb", {"-in", "5", "-cowd", "red"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.va + " " + c.args[1]);
        std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", c.va,
                                      "-de", "m," + dir + "/u.meta"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.push_back(kSample);
        RunResult r = zormos(dir, a);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        zor_test::MetaFile m = read_metafile(dir + "/u.meta");
        Readability got = check_readability(m);
        const bool values = c.va.find("value") != std::string::npos;
        ASSERT_EQ(got.value_colours.empty(), !values);
        ASSERT_FALSE(got.stroke_colours.empty());
        for (size_t k = 0; k < got.faults.size() && k < 10; k++) ADD_FAILURE() << got.faults[k];
        if (c.given) {
            const auto& barb = std::find(c.args.begin(), c.args.end(), "blue") != c.args.end() ? blue : red;
            for (int v : got.value_colours) EXPECT_EQ(got.rgb[v], red) << "value colour " << v;
            for (int v : got.stroke_colours) EXPECT_EQ(got.rgb[v], barb) << "barb colour " << v;
        } else {
            EXPECT_GE(got.value_colours.size(), 3u);
            EXPECT_GE(got.stroke_colours.size(), 3u);
        }
    }
}

// Every colour option that the MOS plot reads draws its items in the
// user's colour, over the bands as beside them (outlined where it does not
// stand out from them, never replaced by black or white), and the picture
// stays readable: a dark red through -cot to -cowx is used by the records
// of its items, and the station values, the station strokes and the
// labels of the analysis are all drawn in it where it is theirs. -copp
// and -cogr, which nothing reads, leave the picture as it is.
TEST_F(Program, EveryColourOptionIsTheUsers) {
    enum Items { kAny, kValues, kStrokes, kLabels };
    const struct {
        const char* option;
        const char* va;
        std::vector<std::string> extra;
        const char* record;  // the colour record of its items; none: no effect
        Items all = kAny;    // items all of which take the colour
    } cases[] = {
        {"-cot", "temp::cf,temp::value", {"-pp", "bar"}, "TE_CLR"},
        {"-cod", "temp::cf,temp::value", {}, "TE_CLR", kValues},
        {"-com", "temp::value", {}, "PL_CLR"},
        {"-coln", "temp::cf,temp::value", {"-pp", "lalo=10"}, "PL_CLR"},
        {"-cocm", "temp::cf", {}, "PL_CLR"},
        {"-coco", "temp::ln", {}, "PL_CLR", kLabels},
        {"-cola", "temp::ln", {}, "TE_CLR", kLabels},
        {"-cocl", "temp::cf", {}, "TE_CLR", kLabels},
        {"-cof", "temp::cf", {}, "FA_CLR"},
        {"-cowd", "temp::cf,wind::wbarb", {}, "PL_CLR", kStrokes},
        {"-cocd", "temp::cf,cldcv::cloud", {}, "PL_CLR", kStrokes},
        {"-cowx", "temp::cf,wx::symb", {}, "PL_CLR", kStrokes},
        {"-copp", "temp::cf,temp::value", {}, nullptr},
        {"-cogr", "temp::cf,temp::value", {}, nullptr},
    };
    const std::array<double, 3> dark_red = {176 / 255.0, 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::string pages[2];
        zor_test::MetaFile m;
        for (int k = 0; k < 2; k++) {
            std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", c.va,
                                          "-de", "m," + dir + "/c.meta"};
            a.insert(a.end(), c.extra.begin(), c.extra.end());
            // A fill colour list names its colours apart.
            if (k == 1) a.insert(a.end(), {c.option, std::string(c.option) == "-cof" ? "#b00000,#00b000" : "#b00000"});
            a.push_back(kSample);
            RunResult r = zormos(dir, a);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
            m = read_metafile(dir + "/c.meta");
            ASSERT_EQ(m.error, "");
            // The picture without the header's creation time.
            std::istringstream in(zor_test::slurp(dir + "/c.meta"));
            for (std::string line; std::getline(in, line);)
                if (line.rfind("#", 0) != 0) pages[k] += line + "\n";
        }
        if (c.record == nullptr) {
            EXPECT_EQ(pages[0], pages[1]);
            continue;
        }
        Readability got = check_readability(m);
        for (size_t k = 0; k < got.faults.size() && k < 10; k++) ADD_FAILURE() << got.faults[k];
        std::set<int> red;
        for (const auto& [ind, rgb] : got.rgb)
            if (std::fabs(rgb[0] - dark_red[0]) < 0.01 && rgb[1] < 0.01 && rgb[2] < 0.01) red.insert(ind);
        ASSERT_FALSE(red.empty());
        int used = 0;
        for (const auto& rec : m.records)
            if (rec.key == c.record && !rec.numbers.empty() && red.count(static_cast<int>(rec.numbers[0]))) used++;
        EXPECT_GT(used, 0) << c.record << " of the colour";
        const std::set<int>& all = c.all == kValues    ? got.value_colours
                                   : c.all == kStrokes ? got.stroke_colours
                                                       : got.label_colours;
        if (c.all != kAny) {
            EXPECT_FALSE(all.empty());
            for (int k : all) EXPECT_EQ(red.count(k), 1u) << "colour " << k;
        }
    }
}

// A picture without bands draws every pixel in the background or in a
// colour that stands out from it at 3:1 (pure green values, yellow and
// pale band colours darken on paper; white labels and barbs turn dark on
// a yellow window): the values in band colours and without an interval
// on the colour PostScript page as Ghostscript renders it, and on the
// window over its black background and over -bg yellow.
TEST_F(Program, NothingFadesIntoTheBackground) {
    const std::string pastel = "temp::value:ul,dewp::value:ll,wind::wbarb";
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool window;
        std::array<double, 3> background;
    } cases[] = {
        {"page, values in band colours", {"-in", "5", "-de", "p," + dir + "/p.ps,color"}, false, {1, 1, 1}},
        {"page, no interval", {"-de", "p," + dir + "/p.ps,color"}, false, {1, 1, 1}},
        {"window", {"-in", "5"}, true, {0, 0, 0}},
        {"window on yellow", {"-in", "5", "-bg", "yellow"}, true, {1, 1, 0}},
        {"window on yellow, no interval", {"-bg", "yellow"}, true, {1, 1, 0}},
    };
    zor_test::Xvfb x;
    const bool have_x = x.start("1280x1024x24");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.window && !have_x) {
            std::printf("skipped %s: no Xvfb\n", c.name);
            continue;
        }
        std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", pastel};
        a.insert(a.end(), c.args.begin(), c.args.end());
        if (c.window) a.insert(a.end(), {"-de", "x", "-ge", "1000x800", "-ip", dir, "-pp", "png=w.png"});
        a.push_back(kSample);
        RunResult r = zormos(dir, a, c.window ? x.name() : "");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string png = dir + "/w.png";
        if (!c.window) {
            png = dir + "/p.png";
            std::string gs_out;
            ASSERT_EQ(zor_test::run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -sOutputFile=" + png +
                                                " " + dir + "/p.ps",
                                            &gs_out),
                      0)
                << gs_out;
        }
        zor_test::Picture pic;
        ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + png + " ppm:-", &pic));
        int drawn = 0, faint = 0;
        std::string first;
        for (int yy = 0; yy < pic.h; yy++)
            for (int xx = 0; xx < pic.w; xx++) {
                const unsigned char* p = pic.at(xx, yy);
                const std::array<double, 3> col = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
                if (col == c.background) continue;
                drawn++;
                if (contrast(col, c.background) < 3.0) {
                    if (faint++ == 0)
                        first = std::to_string(xx) + "," + std::to_string(yy) + ": " + std::to_string(p[0]) + " " +
                                std::to_string(p[1]) + " " + std::to_string(p[2]);
                }
            }
        EXPECT_GT(drawn, 1000);
        EXPECT_EQ(faint, 0) << "first at " << first;
    }
}

// The station values of a gray page read from the bands the page prints
// under them, checked on two pictures Ghostscript makes of it: the page
// with its bands, and the same page with the values alone (each value a
// cluster of ink on the paper). A value's pixels are grouped by the pen
// the page with the bands draws them in (black or white); a pen's edge
// is the pixels beside its strokes that no value covers. Where the other
// pen covers most of the edge the value has an outline; else each gray of
// its edge must stand 3:1 or better against the pen.
struct GrayValues {
    int values = 0, white = 0, outlined = 0;
    std::vector<std::string> faults;
};

GrayValues check_gray_values(const zor_test::Picture& page, const zor_test::Picture& alone) {
    GrayValues out;
    const int w = alone.w, h = alone.h;
    auto ink = [&](int x, int y) { return alone.at(x, y)[0] != 255; };
    auto gray = [](int v) { return std::array<double, 3>{v / 255.0, v / 255.0, v / 255.0}; };
    std::vector<int> seen(static_cast<size_t>(w) * h, 0), edge_of(seen.size(), 0);
    int groups = 0;
    // The figures of a value lie less than 7 pixels apart.
    constexpr int kReach = 6;
    for (int y0 = 0; y0 < h; y0++)
        for (int x0 = 0; x0 < w; x0++) {
            if (!ink(x0, y0) || seen[static_cast<size_t>(y0) * w + x0]) continue;
            std::vector<std::pair<int, int>> value, todo = {{x0, y0}};
            seen[static_cast<size_t>(y0) * w + x0] = 1;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                value.push_back({px, py});
                for (int qy = std::max(0, py - kReach); qy <= std::min(h - 1, py + kReach); qy++)
                    for (int qx = std::max(0, px - kReach); qx <= std::min(w - 1, px + kReach); qx++) {
                        int& s = seen[static_cast<size_t>(qy) * w + qx];
                        if (s || !ink(qx, qy)) continue;
                        s = 1;
                        todo.push_back({qx, qy});
                    }
            }
            std::map<int, std::vector<std::pair<int, int>>> pens;
            for (const auto& [px, py] : value) pens[page.at(px, py)[0]].push_back({px, py});
            for (const auto& [pen, pixels] : pens) {
                if (pixels.size() < 5) continue;  // a corner where two pens meet
                const std::string where = std::to_string(pixels[0].first) + "," + std::to_string(pixels[0].second);
                if (pen != 0 && pen != 255) {
                    out.faults.push_back("a value at " + where + " in gray " + std::to_string(pen));
                    continue;
                }
                out.values++;
                out.white += pen == 255;
                groups++;
                std::vector<int> edge;
                for (const auto& [px, py] : pixels)
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int qx = px + dx, qy = py + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h || ink(qx, qy)) continue;
                        int& e = edge_of[static_cast<size_t>(qy) * w + qx];
                        if (e == groups) continue;
                        e = groups;
                        edge.push_back(page.at(qx, qy)[0]);
                    }
                const int other = 255 - pen;
                const auto outline = std::count(edge.begin(), edge.end(), other);
                if (edge.empty() || 2 * outline >= static_cast<long>(edge.size())) {
                    out.outlined += !edge.empty();
                    continue;
                }
                std::set<int> under(edge.begin(), edge.end());
                under.erase(other);
                for (int u : under) {
                    const double ratio = contrast(gray(pen), gray(u));
                    if (ratio < 3.0)
                        out.faults.push_back("a value at " + where + " in " + (pen == 0 ? "black" : "white") +
                                             " over gray " + std::to_string(u) + ": " + std::to_string(ratio) + ":1");
                }
            }
        }
    return out;
}

// On a gray page, which prints the bands in grays and everything over
// them in a black or a white pen, every station value stands out at 3:1
// or better from the grays printed under it, or has an outline in the
// other pen: white over the darkest band (pure blue prints #4B4B4B, where
// black stands at 2.4:1), black over the light ones and on the paper, and
// outlined where it lies on the boundary of a dark and a light band. The
// main job; the 560 stations over the north-east, where the values crowd
// the darkest band; the same with the grays reversed (-pp psrev: the dark
// bands are those of light colours); and values in a colour of the user's
// (-cod red), which the gray page prints in its black pen as well.
TEST_F(Program, GrayPageValuesStandOutFromThePrintedBands) {
    const std::string big = ZOR_SOURCE_DIR "/data/sample/26120900.mos";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string file;
        int values;  // value pens found at least
    } cases[] = {
        {"main job", {}, kSample, 12},
        {"560 stations over the north-east", {"-re", "ne"}, big, 100},
        {"reversed grays", {"-re", "ne", "-pp", "psrev"}, big, 100},
        {"values in the user's colour", {"-re", "ne", "-cod", "red"}, big, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zor_test::Picture pics[2];
        for (int k = 0; k < 2; k++) {
            const std::string name = dir + "/g" + std::to_string(k) + ".ps";
            std::vector<std::string> a = base;
            a.insert(a.end(), c.args.begin(), c.args.end());
            a.insert(a.end(), {"-dr", "data", "-va", k == 0 ? "temp::cf,temp::value" : "temp::value", "-de",
                               "p," + name + ",gray", c.file});
            RunResult r = zormos(dir, a);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r200 -sOutputFile=- " + name;
            ASSERT_TRUE(zor_test::read_ppm(gs, &pics[k])) << gs;
        }
        ASSERT_EQ(pics[0].w, pics[1].w);
        ASSERT_EQ(pics[0].h, pics[1].h);
        const GrayValues got = check_gray_values(pics[0], pics[1]);
        EXPECT_GE(got.values, c.values);
        EXPECT_GT(got.white, 0);
        for (size_t k = 0; k < got.faults.size() && k < 10; k++) ADD_FAILURE() << got.faults[k];
        EXPECT_EQ(got.faults.size(), 0u) << got.values << " values, " << got.white << " white, " << got.outlined
                                         << " outlined";
    }
}

// The station plot of the variable menu places its items around the
// station as the main job does: the temperature above and to the left,
// the dew point below and to the left.
TEST_F(Program, StationPlotPlacesItsItems) {
    RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-de", "m," + dir + "/s.meta", kSample},
                         "", "19\n0\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("19: Station plot"), std::string::npos) << r.out;
    zor_test::MetaFile m = read_metafile(dir + "/s.meta");
    ASSERT_EQ(m.error, "");
    // A value crossed by the barb of its station is drawn over an outline
    // of itself: the outline is no value of its own.
    std::vector<zor_test::MetaRecord> te = m.all("TE");
    for (size_t k = 0; k + 1 < te.size();)
        if (te[k].text == te[k + 1].text && te[k].points == te[k + 1].points)
            te.erase(te.begin() + static_cast<long>(k));
        else
            k++;
    ZOR_reset_all();
    RES_put("file_path", kEtc.c_str());
    Domain d;
    DOM_get_region(&d, 4);
    MAP_setup(&d);
    const float V = MAP_get_vert();
    const auto temps = bulletin_row("TMP", 24), dews = bulletin_row("DPT", 24);
    ASSERT_EQ(temps.size(), 12u);
    for (const auto& [row, dy] : {std::pair{&temps, 0.02f}, std::pair{&dews, -0.02f}}) {
        for (const auto& [id, value] : *row) {
            SCOPED_TRACE(id + " " + value);
            CTY_data c;
            ASSERT_EQ(CTY_get("mos.cty", id.c_str(), &c), 1);
            float x, y;
            MAP_tran(c.lat, c.lon, &x, &y);
            int at = 0;
            for (const auto& t : te)
                if (t.text == value && std::fabs(t.points[0].first - (x - 0.012f * V)) < 0.01 * V &&
                    std::fabs(t.points[0].second - (y + dy * V)) < 0.01 * V)
                    at++;
            EXPECT_EQ(at, 1);
        }
    }
}

// Values drawn over barbs leave the barbs whole on the rendered page, as
// scripts/barb_pixels.py measures it (Ghostscript at 300 dpi, the barbs
// alone and with the temperature and dew point): at most 2 % of a barb's
// pixels turn white, every feather keeps half of its pixels. The sample
// over the whole country, where Chicago's barb runs through its own
// temperature and Milwaukee's dew point, and a real MET at 12 hours, where
// barbs cross their stations' values.
TEST_F(Program, ValuesLeaveTheirBarbsWhole) {
    const struct {
        std::string bulletin;
        const char* hours;
    } cases[] = {{kSample, "24"}, {zor_test::realdata() + "/mos/pyiem_METNC1.txt", "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bulletin);
        if (!zor_test::exists(c.bulletin)) {
            std::printf("skipped %s: not there\n", c.bulletin.c_str());
            continue;
        }
        const std::string cmd = "/usr/bin/python3 " + quote(ZOR_SOURCE_DIR "/scripts/barb_pixels.py") + " -z " +
                                quote(zor_test::binary_dir() + "/zormos") + " -e " + quote(kEtc) + " -w " +
                                quote(dir + "/pixels") + " -t " + c.hours + " " + quote(c.bulletin) + " 2>&1";
        std::string out;
        EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << out;
        // The barbs were found and judged.
        EXPECT_NE(out.find("barbs at 1 hours (" + std::string(c.hours) + ")"), std::string::npos) << out;
        EXPECT_EQ(out.find(": 0 barbs"), std::string::npos) << out;
    }
}

// The boxes of the station values of a metafile, by frame, in the
// world of the stations' transformation: a text's height, about 0.75 of
// it a character, placed by its alignment. A text drawn twice at one place
// (its outline) is one value.
std::vector<std::vector<std::array<double, 4>>> meta_value_boxes(const zor_test::MetaFile& m) {
    // A frame after the first begins with its own header.
    std::vector<std::vector<std::array<double, 4>>> frames(1);
    std::vector<std::set<std::pair<std::string, std::pair<double, double>>>> seen(1);
    bool stations = false;
    double height = 0;
    int hor = 1, ver = 1;
    for (const auto& rec : m.records) {
        if (rec.key == "ZORMETA") {
            frames.emplace_back();
            seen.emplace_back();
        }
        if (rec.key == "ME") stations = rec.text == "Stations";
        if (rec.key == "TE_HGHT" && !rec.numbers.empty()) height = rec.numbers[0];
        if (rec.key == "TE_ALGN" && rec.numbers.size() >= 2)
            hor = static_cast<int>(rec.numbers[0]), ver = static_cast<int>(rec.numbers[1]);
        if (!stations || rec.key != "TE" || rec.text.empty() || rec.points.empty()) continue;
        const auto p = rec.points[0];
        if (!seen.back().insert({rec.text, p}).second) continue;
        const double len = 0.75 * height * static_cast<double>(rec.text.size());
        const double x0 = hor == 2 ? p.first - len / 2 : (hor == 3 ? p.first - len : p.first);
        const double y0 = ver <= 2 ? p.second - height : (ver == 3 ? p.second - height / 2 : p.second);
        frames.back().push_back({x0, y0, x0 + len, y0 + height});
    }
    return frames;
}

// The README's main job and the demo's pages draw no value over another:
// the twelve stations over the Midwest at every forecast hour of the
// sample, and the 560 over the contiguous US at the region's default
// priority; over the whole country at -pr 7, Chicago's temperature and
// Milwaukee's dew point meet (the crowding the README tells of).
TEST_F(Program, ReadmeExampleValuesStandApart) {
    const std::string items = "temp::cf,temp::value:ul,dewp::value:ll,wind::wbarb";
    const std::string every = "h6,h9,h12,h15,h18,h21,h24,h27,h30,h33,h36,h39,h42,h45,h48,h51,h54,h57,h60,h66,h72";
    const struct {
        const char* what;
        std::vector<std::string> args;
        size_t frames;
        bool apart;
    } cases[] = {
        {"the main job", {"-pr", "7", "-re", "mw", "-ft", every, kSample}, 21, true},
        {"the window's stations", {"-ft", "h12,h24,h36", ZOR_SOURCE_DIR "/data/sample/26120900.mos"}, 3, true},
        {"the whole country at -pr 7", {"-pr", "7", "-ft", "h24", kSample}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> a = {"-ba", "-fp", kEtc, "-mo", "gfs", "-in", "5", "-va", items, "-de", "m," + dir + "/o.meta"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        RunResult r = zormos(dir, a);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        zor_test::MetaFile m = read_metafile(dir + "/o.meta");
        ASSERT_EQ(m.error, "");
        const auto frames = meta_value_boxes(m);
        ASSERT_EQ(frames.size(), c.frames);
        int met = 0;
        for (const auto& boxes : frames) {
            EXPECT_GE(boxes.size(), 6u);
            for (size_t i = 0; i < boxes.size(); i++)
                for (size_t j = i + 1; j < boxes.size(); j++)
                    met += boxes[i][0] < boxes[j][2] && boxes[j][0] < boxes[i][2] && boxes[i][1] < boxes[j][3] &&
                           boxes[j][1] < boxes[i][3];
        }
        EXPECT_EQ(met == 0, c.apart) << met << " pairs of values meet";
    }
}

// What the stations draw over the Midwest (where they lie apart, so that
// no station's value reaches the figures of another): the records of the
// figures (polylines, fill areas and markers, with their points) and
// where the values are written.
struct StationDrawing {
    std::vector<std::string> figures;
    std::vector<std::pair<double, double>> texts;
};

StationDrawing station_drawing(const zor_test::MetaFile& m) {
    StationDrawing d;
    bool stations = false;
    for (const auto& rec : m.records) {
        if (rec.key == "ME") stations = rec.text == "Stations";
        if (!stations) continue;
        if (rec.key == "TE") {
            // A text and its outline are one value.
            if (std::find(d.texts.begin(), d.texts.end(), rec.points.at(0)) == d.texts.end())
                d.texts.push_back(rec.points.at(0));
            continue;
        }
        if (rec.key != "PL" && rec.key != "FA" && rec.key != "PM") continue;
        std::ostringstream r;
        r << rec.key;
        for (const auto& p : rec.points) r << " " << p.first << "," << p.second;
        d.figures.push_back(r.str());
    }
    return d;
}

// Every figure a station draws (sky cover, weather symbol, barbs with and
// without their calm circle or ring off the point, arrow, track, marker,
// and several at once) under the station's temperature, with every
// position word: every figure is drawn as it is without the value, record
// for record. A value without a position word, or with "cc", would stand
// on the station's point: where a figure of the station lies there it is
// written beside the figures, level with the station (a row above or
// below where a figure of another station, a long track, stands there).
// A value with a position word stays where the word puts it.
TEST_F(Program, StationFiguresStayUnderTheirValue) {
    auto draw = [&](const std::string& items) {
        RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-re", "mw", "-va", items,
                                   "-de", "m," + dir + "/f.meta", kSample});
        EXPECT_EQ(r.status, 0) << items << "\n" << r.out << r.err;
        zor_test::MetaFile m = read_metafile(dir + "/f.meta");
        EXPECT_EQ(m.error, "");
        return station_drawing(m);
    };
    const struct {
        const char* what;
        const char* items;
    } kinds[] = {
        {"sky cover", "cldcl::cloud"},
        {"weather symbol", "wx::symb"},
        {"barb", "wind::wbarb"},
        {"barb off the point", "wind::cbarb"},
        {"barb with a ring", "wind::dbarb"},
        {"arrow", "wind::vbarb"},
        {"track", "wind::wbarb:track"},
        {"marker", "dewp::value:mk=circle"},
        {"all at once", "cldcl::cloud,wx::symb,wind::wbarb"},
    };
    const std::vector<std::string> words = {"", "cc", "ul", "ur", "ll", "lr", "cl", "cr", "uc", "lc"};
    // Where each word writes the value when the station draws nothing else.
    std::map<std::string, std::vector<std::pair<double, double>>> alone;
    for (const std::string& w : words) {
        alone[w] = draw(w.empty() ? "temp::value" : "temp::value:" + w).texts;
        ASSERT_GE(alone[w].size(), 10u) << w;
    }
    for (const auto& k : kinds) {
        const StationDrawing base = draw(k.items);
        ASSERT_GE(base.figures.size(), 10u) << k.what;
        for (const std::string& w : words) {
            SCOPED_TRACE(std::string(k.what) + " with the value at '" + w + "'");
            const StationDrawing d = draw(std::string(k.items) + ",temp::value" + (w.empty() ? "" : ":" + w));
            const auto& at = alone[w];
            ASSERT_EQ(d.texts.size(), at.size());
            // Every record as drawn without the value, nothing more.
            int missing = 0;
            std::string first;
            for (const std::string& f : base.figures)
                if (std::find(d.figures.begin(), d.figures.end(), f) == d.figures.end() && missing++ == 0) first = f;
            EXPECT_EQ(missing, 0) << "of " << base.figures.size() << ", first " << first.substr(0, 80);
            EXPECT_EQ(d.figures.size(), base.figures.size());
            if (w.empty() || w == "cc") {
                size_t moved = 0, level = 0;
                for (size_t i = 0; i < at.size(); i++) {
                    const double dy = std::fabs(d.texts[i].second - at[i].second);
                    EXPECT_LT(dy, 1.0) << "a row or two off its station's level at most";
                    level += dy < 1e-4;
                    moved += dy >= 1e-4 || std::fabs(d.texts[i].first - at[i].first) > 1e-4;
                }
                EXPECT_GE(moved, 8u) << "beside the figures";
                EXPECT_GE(2 * level, at.size()) << "level with its station where nothing else stands there";
            } else {
                for (size_t i = 0; i < at.size(); i++) {
                    EXPECT_NEAR(d.texts[i].first, at[i].first, 1e-4);
                    EXPECT_NEAR(d.texts[i].second, at[i].second, 1e-4);
                }
            }
        }
    }
}

// The same on every device: the page in colour and in gray, the window,
// HP-GL. The stations' sky cover, weather symbols and barbs under their
// temperatures and dew points. Centred, set beside the figures: every
// pixel the figures draw (the picture with the values in no colour, -cod
// off) is drawn alike with the values, and the values add ink beside
// them. In the corners (the temperature and dew point at each): a pixel of
// the figures changes only under the strokes of a value and the thin
// outline that parts it from them (within 3 pixels of a pixel of the
// values drawn without the figures, -cowd, -cocd and -cowx off). The map
// is left out: its lines stop short of the values.
TEST_F(Program, StationFiguresStayUnderTheirValueOnEveryDevice) {
    zor_test::Xvfb x;
    const bool have_x = x.start("1280x1024x24");
    const std::string figures = "cldcl::cloud,wx::symb,wind::wbarb";
    const struct {
        const char* where;
        std::string values;
    } layouts[] = {
        {"centred", "temp::value"},
        {"corners", "temp::value:ul,dewp::value:ll,temp::value:ur,dewp::value:lr"},
    };
    for (const char* device : {"p", "g", "x", "h"}) {
        const std::string d = device;
        if (d == "x" && !have_x) {
            std::printf("skipped the window: no Xvfb\n");
            continue;
        }
        for (const auto& l : layouts) {
            SCOPED_TRACE(d + ", " + l.where);
            const bool corners = std::string(l.where) == "corners";
            // All, the figures alone and the values alone.
            zor_test::Picture pics[3];
            for (int k = 0; k < (corners ? 3 : 2); k++) {
                const std::string name = dir + "/s" + std::to_string(k);
                std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-re", "mw",
                                              "-dr=-map", "-va", figures + "," + l.values};
                if (k == 1) a.insert(a.end(), {"-cod", "off"});
                if (k == 2) a.insert(a.end(), {"-cowd", "off", "-cocd", "off", "-cowx", "off"});
                std::string convert;
                if (d == "p" || d == "g") {
                    a.insert(a.end(), {"-de", "p," + name + ".ps," + (d == "p" ? "color" : "gray")});
                    convert = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r100 -sOutputFile=- " + name + ".ps";
                } else if (d == "x") {
                    a.insert(a.end(),
                             {"-ge", "1000x800", "-de", "x", "-ip", dir, "-pp", "png=s" + std::to_string(k) + ".png"});
                    convert = "/usr/bin/convert " + name + ".png ppm:-";
                } else {
                    a.insert(a.end(), {"-de", "h," + name + ".hpgl,nopcl"});
                    convert = "/usr/bin/hp2xx -q -m png -d 100 -f " + name + ".png " + name + ".hpgl >/dev/null && "
                              "/usr/bin/convert " + name + ".png -flatten ppm:-";
                }
                a.push_back(kSample);
                RunResult r = zormos(dir, a, d == "x" ? x.name() : "");
                ASSERT_EQ(r.status, 0) << r.out << r.err;
                ASSERT_TRUE(zor_test::read_ppm(convert, &pics[k])) << convert;
                ASSERT_EQ(pics[k].w, pics[0].w);
                ASSERT_EQ(pics[k].h, pics[0].h);
            }
            const unsigned char* bg = pics[1].at(0, 0);
            auto ink = [&](const zor_test::Picture& p, int xx, int y) { return std::memcmp(p.at(xx, y), bg, 3) != 0; };
            // Whether a value's stroke lies within 3 pixels.
            auto near_value = [&](int xx, int y) {
                for (int qy = std::max(0, y - 3); qy <= std::min(pics[2].h - 1, y + 3); qy++)
                    for (int qx = std::max(0, xx - 3); qx <= std::min(pics[2].w - 1, xx + 3); qx++)
                        if (ink(pics[2], qx, qy)) return true;
                return false;
            };
            int figure = 0, lost = 0, added = 0;
            for (int y = 0; y < pics[1].h; y++)
                for (int xx = 0; xx < pics[1].w; xx++) {
                    const bool same = std::memcmp(pics[1].at(xx, y), pics[0].at(xx, y), 3) == 0;
                    figure += ink(pics[1], xx, y);
                    lost += ink(pics[1], xx, y) && !same && !(corners && near_value(xx, y));
                    added += !ink(pics[1], xx, y) && !same;
                }
            EXPECT_GT(figure, 500);
            EXPECT_EQ(lost, 0) << "of " << figure << " pixels of the figures";
            EXPECT_GT(added, 200) << "the values";
        }
    }
}

// On the window's black background the map shows outside the analysed
// area too: white map lines beside black background in the frame's dump,
// where the bands do not reach.
TEST_F(Program, WindowShowsTheMapOutsideTheBands) {
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", spec,
                                  "-de", "x", "-ge", "1000x800", "-ip", dir, "-pp", "png=w.png", kSample};
    RunResult r = zormos(dir, a, x.name());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + dir + "/w.png ppm:-", &pic));
    ASSERT_EQ(pic.w, 1000);
    // Inside the map frame, below the labels: light pixels with a black
    // neighbour (the twelve stations' bands cover only the middle).
    int map_pixels = 0;
    auto black = [&](int xx, int yy) {
        const unsigned char* p = pic.at(xx, yy);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    for (int yy = 120; yy < 680; yy++)
        for (int xx = 20; xx < 980; xx++) {
            const unsigned char* p = pic.at(xx, yy);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200 && (black(xx - 1, yy) || black(xx + 1, yy)) &&
                (black(xx, yy - 1) || black(xx, yy + 1)))
                map_pixels++;
        }
    EXPECT_GT(map_pixels, 2000);
}

// On an 8-bit screen whose shared colour map another client has filled,
// the window takes a colour map of its own and says so, and the page is
// the one a screen with room draws: every band in its colour, no colour
// refused, status 0. Three frames (each its own file) keep their colours.
TEST_F(Program, FullSharedColourMapKeepsEveryBandsColour) {
    zor_test::Xvfb full, room;
    if (!full.start("800x600x8") || !room.start("800x600x8")) GTEST_SKIP() << "no Xvfb";
    Display* other = XOpenDisplay(full.name().c_str());
    ASSERT_NE(other, nullptr);
    std::vector<unsigned long> taken;
    unsigned long pixel = 0;
    while (XAllocColorCells(other, DefaultColormap(other, DefaultScreen(other)), False, nullptr, 0, &pixel, 1))
        taken.push_back(pixel);
    XSync(other, False);
    ASSERT_GT(taken.size(), 100u);
    auto draw = [&](const zor_test::Xvfb& x, const std::string& name) {
        RunResult r = zormos(dir, {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h12,h24,h36", "-in", "5", "-va",
                                   "temp::cf,temp::value:ul,wind::wbarb", "-de", "x", "-ge", "800x600", "-ip", dir,
                                   "-pp", "png=" + name + "_%i.png,bar", kSample},
                             x.name());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r;
    };
    const RunResult f = draw(full, "full");
    const RunResult r = draw(room, "room");
    EXPECT_EQ(f.err.find("refused"), std::string::npos) << f.err.substr(0, 400);
    const std::string said = "the display's shared colour map is full: the window takes a colour map of its own";
    EXPECT_NE(f.err.find(said), std::string::npos) << f.err.substr(0, 400);
    EXPECT_EQ(f.err.find(said), f.err.rfind(said)) << "said once";
    EXPECT_EQ(r.err.find(said), std::string::npos) << r.err.substr(0, 400);
    for (const char* frame : {"00", "01", "02"}) {
        SCOPED_TRACE(frame);
        zor_test::Picture a, b;
        ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + dir + "/full_" + frame + ".png ppm:-", &a));
        ASSERT_TRUE(zor_test::read_ppm("/usr/bin/convert " + dir + "/room_" + frame + ".png ppm:-", &b));
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        long differ = 0;
        std::set<std::array<unsigned char, 3>> colours;
        for (int y = 0; y < a.h; y++)
            for (int xx = 0; xx < a.w; xx++) {
                differ += std::memcmp(a.at(xx, y), b.at(xx, y), 3) != 0;
                colours.insert({a.at(xx, y)[0], a.at(xx, y)[1], a.at(xx, y)[2]});
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GE(colours.size(), 8u) << "the bands, the background, the map and the values";
    }
    XCloseDisplay(other);
}

// Failures a user meets, each with its message and status: batch mode
// never asks the forecast time, no bulletin file, an invalid domain (a
// plot or grid domain that no grid can be analysed or drawn on is refused
// at start), an analysis that holds no value, no display for the window.
// What is refused at start draws nothing; an item whose analysis failed is
// left out of a page drawn with the rest, and no grid of it is drawn,
// labelled or written.
TEST_F(Program, FailureStatuses) {
    const std::string meta = dir + "/f.meta";
    const std::vector<std::string> cf = {"-ba", "-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5",
                                         "-va", "temp::cf,temp::value", "-of", "zor", "-gp", dir, "-rp", dir,
                                         "-de", "m," + meta};
    auto plot = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), cf.begin(), cf.end());
        extra.push_back(kSample);
        return extra;
    };
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;
    } cases[] = {
        {{"-ba", "-fp", kEtc, "-mo", "gfs", "-va", "temp", kSample}, 1, "-ft"},
        {{"-ba", "-fp", kEtc, "-dp", "/nonexistent", "-mo", "gfs", "-ft", "h24"}, 10, ""},
        {{"-fp", kEtc, "-pd", "nonsense", "-ft", "h24", "-va", "temp", kSample}, 43, "Invalid domain"},
        {{"-fp", kEtc, "-pd", "40,-100,25,17,0", "-ft", "h24", "-va", "temp", kSample}, 43, "Invalid domain"},
        {plot({"-pd", "40,-100,25,17,1e30"}), 43, "Invalid plot domain: a spacing wider than the earth"},
        {plot({"-pd", "merc,89.9,-100,25,17,1.2,1.2"}), 43, "a Mercator map cannot be centred at latitude 89.9"},
        {plot({"-gd", "40,-100,25,17,-1"}), 43,
         "the grid domain -gd \"40,-100,25,17,-1\" cannot be analysed: a spacing of 0, below 0 or no number"},
        {plot({"-gd", "40,-100,1,1,1"}), 43, "cannot be analysed: fewer than 2 points a side"},
        {plot({"-gd", "40,-100,1e6,1e6,1,1"}), 43, "cannot be analysed: more points than a grid holds"},
        {plot({"-gd", "40,-100,25,17,1e30"}), 43, "cannot be analysed: a spacing wider than the earth"},
        // The region gives the grid when the plot domain is given apart,
        // and is refused at start as the grid domain is.
        {plot({"-pd", "us", "-re", "40,-100,25,17,-1"}), 43,
         "the grid domain -re \"40,-100,25,17,-1\" cannot be analysed: a spacing of 0, below 0 or no number"},
        {plot({"-pd", "us", "-re", "40,-100,1,1,1"}), 43,
         "the grid domain -re \"40,-100,1,1,1\" cannot be analysed: fewer than 2 points a side"},
        {plot({"-pd", "us", "-re", "nosuch"}), 43, "the grid domain -re \"nosuch\" is no region and no domain"},
        // A grid that no station reaches: its analysis holds no value.
        {plot({"-gd", "ps,90,0,25,17,1"}), 19,
         "The analysis holds no value: no station with a value lies within reach of the grid (-gd "
         "\"ps,90,0,25,17,1\") at the forecast time h24; not drawn, and no grid file written, of: temp"},
        {plot({"-gd", "40,-100,2,2,0.001"}), 19, "within reach of the grid (-gd \"40,-100,2,2,0.001\")"},
        {plot({"-pd", "us", "-re", "40,-100,2,2,0.001"}), 19, "within reach of the grid (-re \"40,-100,2,2,0.001\")"},
        {{"-fp", kEtc, "-mo", "gfs", "-ft", "h24", "-va", "temp", "-de", "x", kSample}, 4, "GPH_begin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        fs::remove(meta);
        RunResult r = zormos(dir, c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        if (c.status != 19) {
            EXPECT_FALSE(zor_test::exists(meta));
            continue;
        }
        // The station values are drawn; no contour, band or label of the
        // grid, and the raw file but no grid file is written.
        const std::string page = zor_test::slurp(meta);
        EXPECT_NE(page.find("TE "), std::string::npos) << page;
        for (const char* grid_text : {"INTERVAL", "LO:", "FA "})
            EXPECT_EQ(page.find(grid_text), std::string::npos) << grid_text;
        int grids = 0, raws = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            grids += e.path().extension() == ".grd";
            raws += e.path().extension() == ".raw";
        }
        EXPECT_EQ(grids, 0);
        EXPECT_EQ(raws, 1);
    }
}

}  // namespace
