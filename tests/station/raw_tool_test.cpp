// The station plot record and station text, raw output of station plots
// and raw-file specifications.
#include "station/raw_tool.h"
#include "station/raw_tool_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "map/maptran.h"
#include "map/maptran_internal.h"
#include "map/region.h"
#include "station/raw_plt.h"
#include "station/raw_read.h"
#include "station/raw_read_internal.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

constexpr float M = -9999;

class RawOutput : public testing::Test {
  protected:
    std::filesystem::path dir;
    Date when = zor_test::date_of(2024, 3, 5, 12);

    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
        std::string made = zor_test::make_temp_dir("zor_rawout_");
        ASSERT_FALSE(made.empty());
        dir = made;
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        RES_put("raw_path", dir.c_str());
        FILE_set_name("mos_raw");
        FILE_set_key('x', "ngm");
        Domain d;
        DOM_decode("ll,40,-100,41,21,0.5,0.5", &d);
        MAP_domain(&d);
    }
    void TearDown() override {
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& name) { return (dir / name).string(); }

    // Opens the output of the variable text for `when`; the messages are
    // collected.
    int date_open(const char* spec, std::string* out = nullptr, std::string* err = nullptr) {
        EXPECT_EQ(VAR_setup(nullptr, spec), 1) << spec;
        CaptureStdout();
        CaptureStderr();
        int n = RAW_date_open(&when);
        std::string o = GetCapturedStdout(), e = GetCapturedStderr();
        if (out != nullptr) *out = o;
        if (err != nullptr) *err = e;
        return n;
    }
};

CTY_locate at(const char* id, float lat, float lon) {
    CTY_locate c;
    std::memset(&c, 0, sizeof c);
    std::snprintf(c.id, sizeof c.id, "%s", id);
    c.x = c.y = M;
    if (lat != M) MAP_tran(lat, lon, &c.x, &c.y);
    return c;
}

RAW_data item(int type, float v0, const char* text = "", float v1 = M) {
    RAW_data d;
    std::memset(&d, 0, sizeof d);
    d.x = d.y = M;
    d.type = type;
    d.value[0] = v0;
    d.value[1] = v1;
    std::snprintf(d.data, sizeof d.data, "%s", text);
    return d;
}

// Every record of a raw file, value by value.
std::string read_back(const std::string& p) {
    std::vector<char> name(p.begin(), p.end());
    name.push_back('\0');
    int type = 0;
    int fd = RAW_open(name.data(), 0, &type);
    if (fd < 0) return "(cannot open)";
    RAW_info info;
    RAW_getinfo(fd, &info);
    std::string out;
    RAW_report r;
    int n = 0;
    bool start = true;
    for (int res; (res = RAW_read(fd, &r, RAW_field_code(1), &n)) != -1;) {
        if (res == 0) {
            out += "\n";
            n++;
            start = true;
            continue;
        }
        char buf[160];
        if (start) {
            std::snprintf(buf, sizeof buf, "%s %.2f %.2f", r.id, r.lat, r.lon);
            out += buf;
        }
        start = false;
        std::snprintf(buf, sizeof buf, " %d:%g:%s", r.type, r.value[0], r.data);
        out += buf;
    }
    RAW_close(fd);
    return out;
}

// One column per plain variable: groups, vectors and functions get none,
// the plain variables inside them do (function arguments do not).
TEST_F(RawOutput, ColumnsOfTheVariableTable) {
    std::string out;
    EXPECT_EQ(date_open("map,t[F:value:%.1f],g{td,rh},wind<u,v>[:barb],avg(t,td)[:value],wx[:symb]", &out), 6);
    std::string name = path("ngm24030512_0_t.raw");
    EXPECT_EQ(out, "Opening raw file: " + name + "\n");
    EXPECT_EQ(RAW_close_file(), 0);
    EXPECT_EQ(zor_test::slurp(name),
              "ZORRAW\n"
              "1200Z  5 MAR 24\n"
              "!Temperature (F)\n"
              "id lat lon\n"
              "t:Temperature_(F):value:%.1f\n"
              "td:Dew_point_temperature:value:\n"
              "rh:Relative_humidity:value:\n"
              "u:u-component_of_wind:grid:\n"
              "v:v-component_of_wind:grid:\n"
              "wx:Weather:symb:\n"
              "$\n"
              "\n");
}

TEST_F(RawOutput, StationsAreWrittenAsDrawn) {
    CTY_locate den = at("KDEN", 39.86f, -104.67f), off = at("XOFF", M, M);
    RAW_data t = item(2, 21.5f), wx = item(36, M, "RA");
    // Nothing is open before the first group.
    EXPECT_EQ(RAW_save_station(&den), -1);
    EXPECT_EQ(RAW_save_data(&t), -1);
    EXPECT_EQ(RAW_save_end(), -1);
    EXPECT_EQ(RAW_close_file(), -1);

    EXPECT_EQ(date_open("t[F:value],wx[:symb]"), 2);
    EXPECT_EQ(RAW_save_station(&den), 0);
    EXPECT_EQ(RAW_save_data(&t), 0);
    EXPECT_EQ(RAW_save_data(&wx), 0);
    EXPECT_EQ(RAW_save_end(), 0);
    // A station without a position keeps its values in their columns.
    t.value[0] = 3;
    std::snprintf(wx.data, sizeof wx.data, "%s", "SN");
    RAW_save_station(&off);
    RAW_save_data(&t);
    RAW_save_data(&wx);
    RAW_save_end();
    // Nor does a station off the earth of the map (the far side of an
    // orthographic view).
    Domain ortho;
    DOM_init(&ortho);
    ortho.proj = 5;
    ortho.plat = ortho.clat = 40;
    ortho.plon = ortho.clon = -100;
    ortho.dx = ortho.dy = 1;
    ortho.nx = ortho.ny = 11;
    MAP_domain(&ortho);
    CTY_locate far = off;
    std::snprintf(far.id, sizeof far.id, "%s", "XFAR");
    far.x = 70;
    far.y = 0;
    RAW_save_station(&far);
    RAW_save_data(&t);
    RAW_save_end();
    EXPECT_EQ(RAW_close_file(), 0);

    std::string name = path("ngm24030512_0_t.raw");
    std::string text = zor_test::slurp(name);
    EXPECT_NE(text.find("\nKDEN  39.86 -104.67 21.500000 RA\nXOFF      -       - 3.000000 SN\n"
                        "XFAR      -       - 3.000000\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(read_back(name),
              "KDEN 39.86 -104.67 3:21.5:21.500000 4:-9999:RA\n"
              "XOFF -9999.00 -9999.00 3:3:3.000000 4:-9999:SN\n"
              "XFAR -9999.00 -9999.00 3:3:3.000000\n");

    // After the group nothing is written until the next one opens.
    EXPECT_EQ(RAW_close_file(), -1);
    EXPECT_EQ(RAW_save_station(&den), -1);
    EXPECT_EQ(RAW_save_data(&t), -1);
    EXPECT_EQ(RAW_save_end(), -1);
}

// Each group and each frame writes its own file; a raw file opened for
// reading in between keeps its handle and is never written to.
TEST_F(RawOutput, EachGroupGetsItsOwnFile) {
    CTY_locate den = at("KDEN", 39.86f, -104.67f);
    RAW_data t = item(2, 21.5f);
    EXPECT_EQ(date_open("t[F:value]"), 1);
    RAW_save_station(&den);
    RAW_save_data(&t);
    RAW_save_end();
    RAW_close_file();
    std::string first = path("ngm24030512_0_t.raw");
    std::string first_text = zor_test::slurp(first);

    // A file read meanwhile takes the freed handle.
    std::vector<char> name(first.begin(), first.end());
    name.push_back('\0');
    int type = 0;
    int fd = RAW_open(name.data(), 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(RAW_save_station(&den), -1);
    EXPECT_EQ(RAW_save_data(&t), -1);
    EXPECT_EQ(RAW_save_end(), -1);
    EXPECT_EQ(RAW_close_file(), -1);
    RAW_close(fd);
    EXPECT_EQ(zor_test::slurp(first), first_text);

    // The next frame (forecast hour 6) and another group of the same frame.
    EXPECT_EQ(date_open("6:sfc:t[F:value]"), 1);
    RAW_save_station(&den);
    RAW_save_data(&t);
    RAW_save_end();
    // A group opened while the output is still open ends the output first.
    EXPECT_EQ(date_open("6:sfc:td[F:value]"), 1);
    RAW_close_file();
    EXPECT_EQ(zor_test::slurp(first), first_text);
    EXPECT_EQ(read_back(path("ngm24030512_6_t.raw")), "KDEN 39.86 -104.67 3:21.5:21.500000\n");
    EXPECT_TRUE(zor_test::exists(path("ngm24030512_6_td.raw")));
}

TEST_F(RawOutput, UnwritableEntryHandsOverToTheNext) {
    // The file of t exists and the policy says use it: wx takes over.
    std::string t_file = path("ngm24030512_0_t.raw");
    FILE* f = std::fopen(t_file.c_str(), "w");
    std::fputs("kept\n", f);
    std::fclose(f);
    FLAG_set(15, 3);
    std::string out, err;
    EXPECT_EQ(date_open("t[F:value],wx[:symb]", &out, &err), 1);
    EXPECT_EQ(err, "RAW_date_open: the raw file " + t_file + " exists and is kept as it is; -pf over replaces it\n");
    std::string wx_file = path("ngm24030512_0_wx.raw");
    EXPECT_EQ(out, "Opening raw file: " + wx_file + "\n");
    RAW_close_file();
    EXPECT_EQ(zor_test::slurp(t_file), "kept\n");
    EXPECT_NE(zor_test::slurp(wx_file).find("\nwx:Weather:symb:\n$\n"), std::string::npos);

    // A directory that cannot be made: no output at all; the folder is
    // named once, with its reason.
    std::string blocked = path("plain") + "/sub";
    f = std::fopen(path("plain").c_str(), "w");
    std::fclose(f);
    RES_put("raw_path", blocked.c_str());
    FLAG_set(15, -9999);
    EXPECT_EQ(date_open("t[F:value],wx[:symb]", &out, &err), 0);
    EXPECT_EQ(err, "Unable to make the folder " + blocked + "/: Not a directory\n"
                   "RAW_date_open: Unable to create raw file: " + blocked + "/ngm24030512_0_t.raw: Not a directory\n"
                   "RAW_date_open: Unable to create raw file: " + blocked + "/ngm24030512_0_wx.raw: Not a directory\n");
    CTY_locate den = at("KDEN", 39.86f, -104.67f);
    EXPECT_EQ(RAW_save_station(&den), -1);
    EXPECT_EQ(RAW_close_file(), -1);
}

TEST_F(RawOutput, FileSpecifications) {
    std::string obs = path("obs.raw");
    FILE* f = std::fopen(obs.c_str(), "w");
    std::fputs("ZORRAW\n12Z  5 MAR 24\nobs\nK001 1 2 3\n", f);
    std::fclose(f);
    struct Case {
        const char* spec;
        int mode;
        bool opens;
        const char* name;   // the field name, or NULL for a code
        int code;
        const char* fmt;    // NULL for none
    } cases[] = {
        {"obs.raw", 0, true, nullptr, 1, nullptr},
        {"obs.raw-2", 0, true, nullptr, 12, nullptr},
        {"obs.raw-temp", 0, true, "temp", 0, nullptr},
        {"obs.raw:mk=x:red", 0, true, nullptr, 1, "mk=x:red"},
        {"obs.raw-temp:sc=2", 0, true, "temp", 0, "sc=2"},
        {"obs.raw-2:sc=2", 0, true, nullptr, 12, "sc=2"},
        {"obs.raw-99999999999", 0, true, nullptr, 1010, nullptr},
        {"-", 0, true, nullptr, 1, nullptr},
        {"ob", 0, false, nullptr, 1, nullptr},
        {"missing.raw-temp", 0, false, "temp", 0, nullptr},
        {"new.raw:sc=2", 1, true, nullptr, 1, "sc=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::vector<char> spec(c.spec, c.spec + std::strlen(c.spec) + 1);
        char* ind = nullptr;
        char* fmt = reinterpret_cast<char*>(&spec);  // must be replaced
        CaptureStderr();
        int fd = RAW_file_open(spec.data(), &ind, &fmt, c.mode);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(fd >= 0, c.opens);
        if (c.name != nullptr)
            EXPECT_STREQ(ind, c.name);
        else
            EXPECT_EQ(ind, RAW_field_code(c.code));
        if (c.fmt != nullptr)
            EXPECT_STREQ(fmt, c.fmt);
        else
            EXPECT_EQ(fmt, nullptr);
        if (c.opens) {
            EXPECT_EQ(err, "");
        } else {
            std::string full = std::strcmp(c.spec, "ob") == 0 ? path("ob") : path("missing.raw");
            EXPECT_EQ(err, "RAW_file_open: Unable to open file:" + full + "\n");
        }
        RAW_close(fd);
    }
    EXPECT_EQ(zor_test::slurp(path("new.raw")), "\n") << "created for writing";
}


// ---- the record and the station text ----

class RawRecord : public testing::Test {
  protected:
    void SetUp() override {
        ZOR_reset_all();
        FLAG_reset(-9999);
    }
    void TearDown() override { ZOR_reset_all(); }

    static RAW_data item(int type, float v0, float v1 = M, const char* text = "") {
        RAW_data d;
        d.type = type;
        RAW_data_init(&d);
        d.value[0] = v0;
        d.value[1] = v1;
        std::strcpy(d.data, text);
        return d;
    }
    static VAR_data var(const char* name, int flag = 0) {
        VAR_data v{};
        std::strcpy(v.name, name);
        v.flag = flag;
        return v;
    }
};

TEST_F(RawRecord, InitialisingKeepsWhatItShould) {
    RAW_data d;
    std::memset(&d, 0x55, sizeof d);
    d.type = 36;
    RAW_data_init(&d);
    EXPECT_EQ(d.type, 36);
    EXPECT_EQ(d.x, M);
    EXPECT_EQ(d.y, M);
    EXPECT_EQ(d.value[0], M);
    EXPECT_EQ(d.value[1], M);
    EXPECT_STREQ(d.data, "");
    EXPECT_STREQ(d.format, "");
    EXPECT_EQ(d.attr.color, -9999);
    EXPECT_EQ(d.attr.height, M);
    EXPECT_EQ(d.attr.font, -9999);

    float v[2] = {270, 15};
    RAW_set(&d, 3, 4, 22, "barb:co=red", "wind", v);
    d.attr.color = 5;
    RAW_data_init_val(&d);
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, 4);
    EXPECT_EQ(d.type, 22);
    EXPECT_EQ(d.attr.color, 5);
    EXPECT_STREQ(d.format, "barb:co=red");
    EXPECT_STREQ(d.data, "");
    EXPECT_EQ(d.value[0], M);
    EXPECT_EQ(d.value[1], M);
}

TEST_F(RawRecord, SetCutsLongTextsWithAWarning) {
    std::string fmt(100, 'f'), text(60, 't');
    RAW_data d;
    CaptureStderr();
    RAW_set(&d, 1, 2, 3, fmt.c_str(), text.c_str(), nullptr);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(std::string(d.format), fmt.substr(0, 79));
    EXPECT_EQ(std::string(d.data), text.substr(0, 39));
    EXPECT_EQ(d.value[0], M);
    EXPECT_NE(err.find("plot format is cut to 79"), std::string::npos) << err;
    EXPECT_NE(err.find("text is cut to 39"), std::string::npos) << err;
}

TEST_F(RawRecord, ValueTexts) {
    struct Case {
        int type;
        float v0, v1;
        const char* text;
        const char* format;  // number format of the item being drawn
        const char* expect;  // "(kept)": nothing written
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {2, M, M, "", "", "(kept)"},
        {2, 21.4f, M, "", "", "21"},
        {2, 21.46f, M, "", "%.1f", "21.5"},
        {2, 21.9f, M, "", "%d", "21"},
        {2, 0.5f, M, "", "%z.1f", ".5"},
        {2, inf, M, "", "", "(kept)"},
        {1, M, M, "", "", ""},
        {1, 3.6f, M, "", "", "4"},
        {1, 3.6f, M, "KDEN", "", "KDEN"},
        {3, M, M, "hello", "", "hello"},
        {4, M, M, "plus", "", "plus"},
        {31, M, M, "4", "", "4"},
        {36, M, M, "RA", "", "RA"},
        {5, 7.9f, M, "", "", "7"},
        {5, -7.9f, M, "", "", "-7"},
        {5, 7.9f, M, "", "%.1f", "7.0"},
        {22, 270, 15, "", "", "270-15"},
        {35, 90.4f, 5.6f, "", "", "90-6"},
        {23, 270, 15, "", "", "(kept)"},
        {17, 1, M, "x", "", "(kept)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.format);
        RAW_set_format(c.format);
        RAW_data d = item(c.type, c.v0, c.v1, c.text);
        char str[RAW_VALUE_TEXT_LEN] = "(kept)";
        EXPECT_EQ(RAW_data_to_string(str, &d), 0);
        EXPECT_STREQ(str, c.expect);
    }
}

TEST_F(RawRecord, StationTextCollectsTheItemsOfAFrame) {
    char buf[RAW_VAR_STRING_LEN] = "";
    VAR_data temp = var("temp"), wx = var("wx");
    RAW_data t = item(2, 21.4f), w = item(36, M, M, "RA");
    RAW_set_var_string(&temp, &t, buf);
    RAW_set_var_string(&wx, &w, buf);
    EXPECT_STREQ(buf, "temp=21 wx=RA ");

    // The next frame starts anew with the first item.
    t.value[0] = 23;
    RAW_set_var_string(&temp, &t, buf);
    EXPECT_STREQ(buf, "temp=23 ");

    // An item whose name only begins another's keeps the text.
    std::strcpy(buf, "td=5 ");
    VAR_data tv = var("t");
    RAW_data t3 = item(2, 3);
    RAW_set_var_string(&tv, &t3, buf);
    EXPECT_STREQ(buf, "td=5 t=3 ");

    // A missing value leaves the name alone.
    buf[0] = '\0';
    RAW_data none = item(2, M);
    RAW_set_var_string(&temp, &none, buf);
    EXPECT_STREQ(buf, "temp= ");

    // Groups and vectors: only into an empty text, as the value text alone.
    VAR_data group = var("wind", 5);
    RAW_data barb = item(22, 270, 15);
    RAW_set_var_string(&group, &barb, buf);
    EXPECT_STREQ(buf, "temp= ");
    buf[0] = '\0';
    RAW_set_var_string(&group, &barb, buf);
    EXPECT_STREQ(buf, "270-15");

    EXPECT_EQ(RAW_set_var_string(&temp, &t, nullptr), 0);

    // Each entry in the number format of its own item (the text is written
    // before the item is drawn): not in that of the item drawn before it.
    RAW_set_format("%.1f");
    buf[0] = '\0';
    VAR_data prec = var("prec12");
    RAW_data amount = item(2, 0.05f);
    std::strcpy(amount.format, "ul:%.2f");
    t.value[0] = 21.4f;
    RAW_set_var_string(&temp, &t, buf);
    RAW_set_var_string(&prec, &amount, buf);
    EXPECT_STREQ(buf, "temp=21 prec12=0.05 ");
}

TEST_F(RawRecord, StationTextStaysInsideItsBuffer) {
    // Exactly the buffer's size, so that a write past it is caught.
    std::vector<char> buf(RAW_VAR_STRING_LEN);
    VAR_data v = var("name");
    RAW_data longtext = item(3, M, M, "abcdefghijklmnopqrstuvwxyzabcdefghijklm");

    // 110 characters and more: replaced by the next value text.
    std::string full(110, 'x');
    std::strcpy(buf.data(), full.c_str());
    RAW_set_var_string(&v, &longtext, buf.data());
    EXPECT_STREQ(buf.data(), longtext.data);

    // 109 characters take one more entry, cut at the end of the buffer.
    std::string almost(109, 'y');
    std::strcpy(buf.data(), almost.c_str());
    RAW_set_var_string(&v, &longtext, buf.data());
    std::string got = buf.data();
    EXPECT_EQ(got.size(), static_cast<size_t>(RAW_VAR_STRING_LEN - 1));
    EXPECT_EQ(got, (almost + "name=" + longtext.data).substr(0, RAW_VAR_STRING_LEN - 1));
}

}  // namespace
