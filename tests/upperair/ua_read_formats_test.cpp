// Upper-air netCDF files (types 11 and 12), binary station records (type
// 41) and XML-like text (type 51), each checked by a reader that is not
// ours: ncdump and python3-netCDF4, Python's struct, xmllint and
// xml.etree.
#include "upperair/ua_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "tests/common/test_util.h"
#include "upperair/ua_tool.h"

namespace {

// Marks a missing value in a report. The float variables of the netCDF header declare the same
// number as their _FillValue, so a missing value and an unwritten slot look alike to an outside
// reader.
constexpr float M = -9999.0f;

// A report of every part: surface, 16 mandatory levels, two above 10 mb,
// tropopause, maximum wind, 30 significant levels and 30 winds.
UPA_report full_report(const char* id, int wmo) {
    UPA_report r;
    r.type = 0;
    // Callers here set type before UPA_initialize. The initializer then leaves the untouched slots
    // (19 to 21 and 24) missing, which the slot-by-slot comparisons below count on.
    UPA_initialize(&r);
    std::strcpy(r.id, id);
    std::strcpy(r.area, "NA");
    r.wmo = wmo;
    r.lat = 35.05f;
    r.lon = -106.62f;
    r.elev = 1619;
    r.time = 1200;
    const float p[] = {830, 1000, 925, 850, 700, 500, 400, 300, 250, 200, 150, 100, 70, 50, 30, 20, 10, 7, 5};
    // Values follow from the slot number so expected output can be worked out by hand: slot 3 (850
    // mb) gets height 900, temperature 6.5, dew point -6.5, direction 15 and speed 9. Slot 0 takes
    // the station elevation as its height, and slot 12 (70 mb) breaks the pattern with 105 knots.
    // Changing a formula here changes the expected text in several tests.
    for (int k = 0; k < 19; k++)
        r.man[k] = {p[k], k == 0 ? 1619.0f : 100.0f * k * k, 20.0f - 4.5f * k, 10.0f - 5.5f * k, 5.0f * k,
                    k == 12 ? 105.0f : 3.0f * k};
    // A height below sea level is legal, since the declared range starts at -150, and has to
    // survive as a number and not turn into missing.
    r.man[1].h = -30;
    r.man[22] = {215, M, -56.1f, -66.1f, 265, 90};
    r.man[23] = {180, M, M, M, 270, 110};
    // Counts the filled levels, 19 from the loop plus tropopause and maximum wind. It is not the
    // highest slot in use, which is 23.
    r.numman = 21;
    // Pressure falls from 830 to 47 mb. The dew point reaches -42 at index 19 and is missing from
    // index 20 on, so one list holds both present and absent values.
    for (int i = 0; i < 30; i++) r.sig[i] = {830.0f - 27 * i, 20.0f - 2.5f * i, i < 20 ? 15.0f - 3 * i : M};
    r.numsig = 30;
    for (int i = 0; i < 30; i++) r.wnd[i] = {1000.0f * i, 5.0f * i, 2.0f * i};
    r.numwnd = 30;
    return r;
}

// Gives each test its own temporary directory, and holds the two helpers the tests share: one
// writes a complete file through the library, the other lets Python read or edit it.
class UaFormatsTest : public testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        ZOR_reset_all();
        dir = zor_test::make_temp_dir("zor_ua_formats_");
        // A fatal failure in SetUp keeps the test body from running. Without it an empty dir would
        // make path("upa.nc") name /upa.nc, in the root directory.
        ASSERT_FALSE(dir.empty());
    }
    // A failed ASSERT leaves a test body before its UPA_close, so the reset comes first and the
    // directory is removed after it.
    void TearDown() override {
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Writes the reports as a file of the type; returns its name.
    std::string write(const std::string& name, int type, const std::vector<UPA_report*>& reports) {
        // UPA_open takes the type by pointer, as input when writing and as a result when reading.
        // The copy keeps the parameter unchanged for the checks below.
        int t = type;
        int fd = UPA_open(path(name).c_str(), 1, &t);
        // The checks in this helper are EXPECT and not ASSERT because GoogleTest's fatal
        // assertions need a function returning void, and this one returns the file name.
        EXPECT_GE(fd, 0) << type;
        // Zeroed, so the cmdline text checked below can only have come from UPA_putinfo. The same
        // text is the history attribute in the expected header.
        UPA_info info{};
        // One time is given in three forms that must agree: datim ends up in the filetime
        // attribute, file in yymmddhh, and date holds the broken-down time.
        std::strcpy(info.datim, "12Z 15 MAY 24");
        std::strcpy(info.file, "24051512");
        info.date = zor_test::date_of(2024, 5, 15, 12, 0);
        EXPECT_EQ(UPA_putinfo(fd, &info), 0);
        if (type == 11 || type == 12) {
            EXPECT_STREQ(info.cmdline, "Upper air converted file from ZOR decoders");
        }
        for (size_t n = 0; n < reports.size(); n++) {
            // The station number goes in by pointer and may be changed. Type 51 hands it back
            // advanced by one, so the first report gives 1; the other types used with this helper
            // leave it at the index passed in.
            int statnum = static_cast<int>(n);
            EXPECT_EQ(UPA_write(fd, reports[n], 30, &statnum), 0);
            EXPECT_EQ(statnum, static_cast<int>(n) + (type == 51 ? 1 : 0)) << type;
        }
        // The file has to be closed before ncdump, Python or xmllint opens it, or they could see
        // incomplete output.
        EXPECT_EQ(UPA_close(fd), 0);
        return path(name);
    }

    // Runs a Python script on a file; its standard output.
    static std::string python(const std::string& script, const std::string& file) {
        std::string out;
        // The script sits inside single quotes for the shell, so scripts may contain double quotes
        // but no single quote, which would end the argument early. The file name is unquoted and
        // must hold no spaces.
        std::string cmd = "/usr/bin/python3 -c '" + script + "' " + file;
        EXPECT_EQ(zor_test::run_command(cmd, &out), 0) << script;
        return out;
    }
};

// ---- netCDF ----

// The header ncdump prints for a file of type 11; type 12 differs in the
// record dimension, the upper-case level variables and their units.
const char kHeader11[] = R"(netcdf upa {
dimensions:
	station = UNLIMITED ; // (2 currently)
	mant_level = 25 ;
	sigt_level = 200 ;
	sigw_level = 100 ;
	string_len = 11 ;
variables:
	char id(station, string_len) ;
		id:long_name = "Station ID" ;
	char region(station, string_len) ;
		region:long_name = "Region ID" ;
	char type(station, string_len) ;
		type:long_name = "Report Origination" ;
	int idn(station) ;
		idn:long_name = "WMO Numeric Station ID" ;
	float lat(station) ;
		lat:long_name = "Latitude" ;
		lat:units = "degrees_N" ;
		lat:valid_range = -90.f, 90.f ;
		lat:_FillValue = -9999.f ;
	float lon(station) ;
		lon:long_name = "Longitude" ;
		lon:units = "degrees_E" ;
		lon:valid_range = -180.f, 180.f ;
		lon:_FillValue = -9999.f ;
	int num_mant(station) ;
		num_mant:long_name = "Number of Mandatory Levels" ;
		num_mant:valid_range = 0, 25 ;
		num_mant:_FillValue = 0 ;
	int num_sigt(station) ;
		num_sigt:long_name = "Number of Significant Levels wrt T" ;
		num_sigt:valid_range = 0, 200 ;
		num_sigt:_FillValue = 0 ;
	int num_sigw(station) ;
		num_sigw:long_name = "Number of Significant Levels wrt W" ;
		num_sigw:valid_range = 0, 100 ;
		num_sigw:_FillValue = 0 ;
	float p_man(station, mant_level) ;
		p_man:long_name = "Pressure - Mandatory Levels" ;
		p_man:units = "hectopascals" ;
		p_man:valid_range = 0.f, 1500.f ;
		p_man:_FillValue = -9999.f ;
	float z_man(station, mant_level) ;
		z_man:long_name = "Geopotential - Mandatory Levels" ;
		z_man:units = "meters" ;
		z_man:valid_range = -150.f, 100000.f ;
		z_man:_FillValue = -9999.f ;
	float t_man(station, mant_level) ;
		t_man:long_name = "Temperature - Mandatory Levels" ;
		t_man:units = "celsius" ;
		t_man:valid_range = -100.f, 100.f ;
		t_man:_FillValue = -9999.f ;
	float td_man(station, mant_level) ;
		td_man:long_name = "Dew Point - Mandatory Levels" ;
		td_man:units = "celsius" ;
		td_man:valid_range = -100.f, 100.f ;
		td_man:_FillValue = -9999.f ;
	float dir_man(station, mant_level) ;
		dir_man:long_name = "Wind Direction - Mandatory Levels" ;
		dir_man:units = "degrees" ;
		dir_man:valid_range = 0.f, 360.f ;
		dir_man:_FillValue = -9999.f ;
	float spd_man(station, mant_level) ;
		spd_man:long_name = "Wind Speed - Mandatory Levels" ;
		spd_man:units = "knots" ;
		spd_man:valid_range = 0.f, 300.f ;
		spd_man:_FillValue = -9999.f ;
	float p_sigt(station, sigt_level) ;
		p_sigt:long_name = "Pressure - Significant Levels wrt T" ;
		p_sigt:units = "hectopascals" ;
		p_sigt:valid_range = 0.f, 1500.f ;
		p_sigt:_FillValue = -9999.f ;
	float t_sigt(station, sigt_level) ;
		t_sigt:long_name = "Temperature - Significant Levels wrt T" ;
		t_sigt:units = "celsius" ;
		t_sigt:valid_range = -100.f, 100.f ;
		t_sigt:_FillValue = -9999.f ;
	float td_sigt(station, sigt_level) ;
		td_sigt:long_name = "Dew Point - Significant Levels wrt T" ;
		td_sigt:units = "celsius" ;
		td_sigt:valid_range = -100.f, 100.f ;
		td_sigt:_FillValue = -9999.f ;
	float z_sigw(station, sigw_level) ;
		z_sigw:long_name = "Altitude - Significant Levels wrt W" ;
		z_sigw:units = "feet" ;
		z_sigw:valid_range = -150.f, 100000.f ;
		z_sigw:_FillValue = -9999.f ;
	float dir_sigw(station, sigw_level) ;
		dir_sigw:long_name = "Wind Direction - Significant Levels wrt W" ;
		dir_sigw:units = "degrees" ;
		dir_sigw:valid_range = 0.f, 360.f ;
		dir_sigw:_FillValue = -9999.f ;
	float spd_sigw(station, sigw_level) ;
		spd_sigw:long_name = "Wind Speed - Significant Levels wrt W" ;
		spd_sigw:units = "knots" ;
		spd_sigw:valid_range = 0.f, 300.f ;
		spd_sigw:_FillValue = -9999.f ;

// global attributes:
		:title = "Upper Air Observations" ;
		:version = "2.0" ;
		:history = "Upper air converted file from ZOR decoders" ;
		:filetime = "12Z 15 MAY 24" ;
		:yymmddhh = "24051512" ;
}
)";

// Replaces the matches from left to right in place. The from text must not be empty, because an
// empty string matches at every position and the loop would not end.
void replace_all(std::string* s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + to.size()))
        s->replace(at, from.size(), to);
}

// Derives the type 12 header from the type 11 text, so a change to the shared part is made once.
// The renaming has to come before the unit changes, which search for the upper-case names.
std::string header12() {
    std::string h = kHeader11;
    replace_all(&h, "station = UNLIMITED", "report = UNLIMITED");
    // The opening bracket limits this to dimension lists, and catches both "(station)" and
    // "(station, mant_level)".
    replace_all(&h, "(station", "(report");
    for (const char* name : {"p_man", "z_man", "t_man", "td_man", "dir_man", "spd_man", "p_sigt", "t_sigt",
                             "td_sigt", "z_sigw", "dir_sigw", "spd_sigw"}) {
        std::string up = name;
        // Only the part before the underscore is raised: "td_man" becomes "TD_man" and "p_sigt"
        // becomes "P_sigt".
        for (char& c : up) {
            if (c == '_') break;
            c = static_cast<char>(std::toupper(c));
        }
        // The space or tab in front and the bracket or colon behind make these match whole
        // variable names, in the declaration and in the attribute lines.
        replace_all(&h, std::string(" ") + name + "(", " " + up + "(");
        replace_all(&h, std::string("\t") + name + ":", "\t" + up + ":");
    }
    // Type 12 stores speeds in metres per second and wind-level heights in metres. Z_man needs no
    // change, as mandatory heights are in metres in both types.
    replace_all(&h, "SPD_man:units = \"knots\"", "SPD_man:units = \"meters/second\"");
    replace_all(&h, "Z_sigw:units = \"feet\"", "Z_sigw:units = \"meters\"");
    replace_all(&h, "SPD_sigw:units = \"knots\"", "SPD_sigw:units = \"meters/second\"");
    return h;
}

// The expected text ties down the inputs: ncdump takes the name after "netcdf" from the file name,
// so it must be upa.nc, and "2 currently" needs exactly two reports. Both types go to the same
// path, so the second write must replace the first file.
TEST_F(UaFormatsTest, NetcdfHeaders) {
    UPA_report a = full_report("ABQ", 72365), b = full_report("OUN", 72357);
    for (int type : {11, 12}) {
        std::string file = write("upa.nc", type, {&a, &b});
        std::string out;
        ASSERT_EQ(zor_test::run_command("/usr/bin/ncdump -h " + file, &out), 0);
        EXPECT_EQ(out, type == 11 ? std::string(kHeader11) : header12()) << type;
        // The two types share most of their header, so this checks that the type can be told from
        // the file alone.
        EXPECT_EQ(UPA_chktype(file.c_str()), type);
    }
}

TEST_F(UaFormatsTest, NetcdfValuesAndRoundTrips) {
    UPA_report a = full_report("ABQ", 72365), b = full_report("OUN", 72357);
    b.numman = 0;  // no mandatory data: the count is 0, the slots are written
    a.wnd[28].h = 45000;  // 13716 m in metres, back in whole feet (not 44999)
    for (int type : {11, 12}) {
        std::string what = "type " + std::to_string(type);
        std::string file = write("upa.nc", type, {&a, &b});
        bool si = type == 12;

        // What another reader finds, with fill values and valid ranges
        // honoured.
        std::string out = python(
            "import netCDF4,sys\n"
            "d=netCDF4.Dataset(sys.argv[1])\n"
            "v=d.variables\n"
            "u=lambda n: v[n] if n in v else v[n.upper()[:n.index(\"_\")]+n[n.index(\"_\"):]]\n"
            "print(netCDF4.chartostring(v[\"id\"][:]).tolist(), v[\"idn\"][:].tolist())\n"
            "print(v[\"num_mant\"][:].tolist(), v[\"num_sigt\"][:].tolist(), v[\"num_sigw\"][:].tolist())\n"
            "print(\"%.2f %.2f\" % (v[\"lat\"][0], v[\"lon\"][0]), netCDF4.chartostring(v[\"type\"][0]))\n"
            "print(u(\"p_man\")[0,:4].tolist(), u(\"z_man\")[0,1], u(\"p_man\")[1,1], u(\"p_man\")[0,24])\n"
            "print(\"%.3f %.3f %.3f\" % (u(\"spd_man\")[0,12], u(\"z_sigw\")[0,29], u(\"spd_sigw\")[0,29]))\n"
            "print(u(\"td_sigt\")[0,19], u(\"td_sigt\")[0,20], u(\"p_sigt\")[0,30])\n",
            file);
        // None and "--" are values netCDF4 masks. The second station's count of 0 equals its own
        // _FillValue and so shows as None, though its 1000 mb slot is still there. The first count
        // is 25, the whole slot array, and not the 21 in numman. In type 12, 105 knots becomes 105
        // * 0.5144 = 54.012 and 29000 ft becomes 29000 * 0.3048 = 8839.2.
        std::string want = std::string("['ABQ', 'OUN'] [72365, 72357]\n") + "[25, None] [30, 30] [30, 30]\n" +
                           "35.05 -106.62 LAND\n" + "[830.0, 1000.0, 925.0, 850.0] -30.0 1000.0 --\n" +
                           (si ? "54.012 8839.200 29.835\n" : "105.000 29000.000 58.000\n") + "-42.0 -- --\n";
        EXPECT_EQ(out, want) << what;

        // And what we read back.
        int t = 0;
        // Opened with type 0, so the library has to work out the type and return it through t.
        int fd = UPA_open(file.c_str(), 0, &t);
        ASSERT_EQ(t, type);
        UPA_info info;
        EXPECT_EQ(UPA_getinfo(fd, &info), 1);
        EXPECT_STREQ(info.datim, "12Z 15 MAY 24");
        EXPECT_EQ(info.date.year, 2024);
        UPA_report got;
        got.type = 0;
        UPA_initialize(&got);
        int n = 0;
        ASSERT_EQ(UPA_read(fd, &got, 30, &n), 0) << what;
        EXPECT_STREQ(got.id, "ABQ");
        EXPECT_STREQ(got.area, "NA");
        EXPECT_EQ(got.wmo, 72365);
        EXPECT_FLOAT_EQ(got.lon, -106.62f);  // a file with "version" keeps the sign
        // The file has no elevation variable; the elevation comes from the height of the surface
        // level, 1619.
        EXPECT_EQ(got.elev, a.man[0].h);
        // The full slot count comes back, not the 21 that was written.
        EXPECT_EQ(got.numman, 25);
        ASSERT_EQ(got.numsig, 30);
        ASSERT_EQ(got.numwnd, 30);
        // Covers the slots that were left missing too, where both sides must be exactly -9999.
        for (int k = 0; k < UPA_MAN_NUM; k++) {
            const UPA_man &g = got.man[k], &w = a.man[k];
            std::string s = what + " slot " + std::to_string(k);
            EXPECT_EQ(g.p, w.p) << s;
            EXPECT_EQ(g.h, w.h) << s;
            EXPECT_EQ(g.t, w.t) << s;
            EXPECT_EQ(g.td, w.td) << s;
            EXPECT_EQ(g.dir, w.dir) << s;
            // Type 11 stores knots and must match exactly. Type 12 goes to metres per second and
            // back, so a small error is allowed: for 105 knots, 0.0105 + 0.001 = 0.0115.
            if (w.spd == M)
                EXPECT_EQ(g.spd, M) << s;
            else
                EXPECT_NEAR(g.spd, w.spd, si ? 0.0001f * w.spd + 0.001f : 0) << s;
        }
        for (int i = 0; i < 30; i++) {
            std::string s = what + " level " + std::to_string(i);
            EXPECT_EQ(got.sig[i].p, a.sig[i].p) << s;
            EXPECT_EQ(got.sig[i].td, a.sig[i].td) << s;
            EXPECT_EQ(got.wnd[i].h, a.wnd[i].h) << s;
            EXPECT_NEAR(got.wnd[i].spd, a.wnd[i].spd, si ? 0.0001f * a.wnd[i].spd + 0.001f : 0) << s;
        }

        // Partial requests fill what they ask for and leave the rest.
        const struct {
            int req;
            float p;  // slot 0's pressure
        } parts[] = {{0, 830}, {3, 850}, {2, 925}, {22, 215}, {23, 180}};
        // A single-level request puts its level in slot 0, whichever slot it has in the file. The
        // station read is the second one, whose mandatory count is 0, so the levels must be found
        // without relying on that count.
        for (const auto& c : parts) {
            UPA_report r = full_report("XXX", 1);
            // Spoils slot 0 first, because full_report already puts 830 there and request 0 would
            // otherwise pass without reading anything.
            r.man[0].p = 1;
            n = 1;
            ASSERT_EQ(UPA_read(fd, &r, c.req, &n), 0) << c.req;
            EXPECT_STREQ(r.id, "OUN");
            EXPECT_EQ(r.wmo, 72357);
            EXPECT_EQ(r.man[0].p, c.p) << c.req;
            EXPECT_EQ(r.man[1].p, 1000) << "untouched";
        }
        UPA_report r = full_report("XXX", 1);
        n = 1;
        ASSERT_EQ(UPA_read(fd, &r, 99, &n), 0);  // other kinds read nothing
        EXPECT_STREQ(r.id, "XXX");
        // Clears the report so that the next two requests can be told apart: 31 fills the
        // identifier but leaves the latitude missing, and 32 then brings the position and
        // elevation.
        UPA_initialize(&r);
        ASSERT_EQ(UPA_read(fd, &r, 31, &n), 0);
        EXPECT_STREQ(r.id, "OUN");
        EXPECT_EQ(r.lat, M);
        ASSERT_EQ(UPA_read(fd, &r, 32, &n), 0);
        EXPECT_FLOAT_EQ(r.lat, 35.05f);
        EXPECT_EQ(r.elev, 1619);
        ASSERT_EQ(UPA_read(fd, &r, 30, &n), 0);
        EXPECT_EQ(r.numman, 0);
        // Stations count from 0, so with two in the file index 2 is the first one past the end and
        // the read must fail.
        n = 2;
        EXPECT_EQ(UPA_read(fd, &r, 30, &n), -1);
        EXPECT_EQ(UPA_rewind(fd), 0);
        UPA_close(fd);
    }
}

TEST_F(UaFormatsTest, ForeignNetcdfFiles) {
    // A file of another writer: no "version" (longitudes positive west), no
    // "region", the date in "datetime", and no 925 mb level.
    for (bool version : {false, true}) {
        // The same path is used on both passes; mode "w" in the script replaces the earlier file.
        std::string file = path("foreign.nc");
        // The script builds the smallest useful file: many variables of our own layout are absent,
        // so the reader has to supply missing values for them. The five pressures are packed
        // without a gap for 925 mb, which puts 850 in file slot 2.
        python(std::string("import netCDF4,sys\n"
                           "d=netCDF4.Dataset(sys.argv[1],\"w\",format=\"NETCDF3_CLASSIC\")\n"
                           "d.createDimension(\"station\",None)\n"
                           "d.createDimension(\"mant_level\",25)\n"
                           "d.createDimension(\"string_len\",11)\n"
                           "i=d.createVariable(\"id\",\"S1\",(\"station\",\"string_len\"))\n"
                           "i[0,:3]=netCDF4.stringtochar(__import__(\"numpy\").array([\"DEN\"],\"S3\"))[0]\n"
                           "d.createVariable(\"lon\",\"f4\",(\"station\",))[0]=97.5\n"
                           "d.createVariable(\"num_mant\",\"i4\",(\"station\",))[0]=5\n"
                           "p=d.createVariable(\"p_man\",\"f4\",(\"station\",\"mant_level\"),fill_value=-9999)\n"
                           "p[0,:5]=[840,1000,850,700,500]\n"
                           "z=d.createVariable(\"z_man\",\"f4\",(\"station\",\"mant_level\"),fill_value=-9999)\n"
                           "z[0,:5]=[1611,110,1490,3090,5760]\n"
                           "d.datetime=\"00Z  4 MAY 99\"\n") +
                   (version ? "d.version=\"2.0\"\n" : "") + "d.close()\n",
               file);
        int t = 0;
        int fd = UPA_open(file.c_str(), 0, &t);
        ASSERT_EQ(t, 11);
        UPA_info info;
        UPA_getinfo(fd, &info);
        EXPECT_STREQ(info.datim, "00Z  4 MAY 99");
        EXPECT_EQ(info.date.year, 1999);
        UPA_report r;
        r.type = 0;
        UPA_initialize(&r);
        const int n = 0;
        ASSERT_EQ(UPA_read(fd, &r, 30, &n), 0);
        EXPECT_STREQ(r.id, "DEN");
        EXPECT_STREQ(r.area, "UN");
        EXPECT_EQ(r.wmo, -9999);
        // Without "version" the stored 97.5 counts as degrees west and becomes -97.5; with it the
        // value is kept as it stands.
        EXPECT_EQ(r.lon, version ? 97.5f : -97.5f);
        EXPECT_EQ(r.elev, 1611);
        EXPECT_EQ(r.man[1].p, 1000);
        // Levels are placed by pressure and not by their position in the file: 850 moves from file
        // slot 2 to report slot 3, 500 from 4 to 5, and the 925 mb slot stays missing.
        EXPECT_EQ(r.man[2].p, M);
        EXPECT_EQ(r.man[3].p, 850);
        EXPECT_EQ(r.man[3].h, 1490);
        EXPECT_EQ(r.man[3].td, M);
        EXPECT_EQ(r.man[5].p, 500);
        const struct {
            int req;
            float p;
        } levels[] = {{1, 1000}, {2, M}, {3, 850}, {4, 700}, {5, 500}};
        // Single-level requests go by pressure as well. The order matters: request 1 leaves 1000
        // in slot 0, so request 2 shows that an absent level succeeds and overwrites the old value
        // with missing.
        for (const auto& c : levels) {
            ASSERT_EQ(UPA_read(fd, &r, c.req, &n), 0);
            EXPECT_EQ(r.man[0].p, c.p) << c.req;
        }
        UPA_close(fd);
    }
}

// Values of a netCDF file that no sounding level can have (a pressure of
// 1e24 or 0, a height past 100 km, a latitude past the pole, NaN and
// infinite fills) read as missing, as the text layouts read them; such a
// report is written to every other type (the levels that cannot be placed
// left out) and reads back.
TEST_F(UaFormatsTest, NetcdfValuesNoLevelCanHaveAreMissing) {
    UPA_report a = full_report("ABQ", 72365);
    const std::string file = write("odd.nc", 11, {&a});
    // Our writer makes a good file first and Python then spoils single values in it, so whatever
    // else the reader returns can be compared with the original report.
    python("import netCDF4,sys\n"
           "d=netCDF4.Dataset(sys.argv[1],\"a\")\n"
           "v=d.variables\n"
           "v[\"p_man\"][0,3]=1e24\n"
           "v[\"p_man\"][0,4]=0\n"
           "v[\"z_man\"][0,5]=3e6\n"
           "v[\"t_man\"][0,6]=float(\"nan\")\n"
           "v[\"dir_man\"][0,7]=float(\"inf\")\n"
           "v[\"p_sigt\"][0,2]=5e30\n"
           "v[\"lat\"][0]=1e30\n"
           "d.close()\n",
           file);
    int t = 0;
    int fd = UPA_open(file.c_str(), 0, &t);
    ASSERT_GE(fd, 0);
    UPA_info info;
    UPA_getinfo(fd, &info);
    UPA_report r;
    r.type = 0;
    UPA_initialize(&r);
    const int n = 0;
    ASSERT_EQ(UPA_read(fd, &r, 30, &n), 0);
    UPA_close(fd);
    EXPECT_EQ(r.lat, M);
    EXPECT_EQ(r.man[3].p, M);
    // Only the bad value is dropped. The height of the level that lost its pressure stays, as does
    // the pressure of the level that lost its height.
    EXPECT_EQ(r.man[3].h, a.man[3].h);
    EXPECT_EQ(r.man[4].p, M);
    EXPECT_EQ(r.man[5].h, M);
    EXPECT_EQ(r.man[5].p, a.man[5].p);
    EXPECT_EQ(r.man[6].t, M);
    EXPECT_EQ(r.man[7].dir, M);
    EXPECT_EQ(r.sig[2].p, M);
    // A level without pressure keeps its place in the list, so the one after it is still at index
    // 3, with 830 - 81 = 749 mb.
    EXPECT_EQ(r.sig[3].p, a.sig[3].p);
    // The report goes out with the gaps it was read with, so each writer meets levels that have no
    // pressure and must still succeed.
    for (int type : {1, 3, 5, 41, 51}) {
        const std::string out = path("copy" + std::to_string(type));
        int wt = type;
        fd = UPA_open(out.c_str(), 1, &wt);
        ASSERT_GE(fd, 0) << type;
        EXPECT_EQ(UPA_putinfo(fd, &info), 0) << type;
        int statnum = 0;
        EXPECT_EQ(UPA_write(fd, &r, 30, &statnum), 0) << type;
        EXPECT_EQ(UPA_close(fd), 0) << type;
        if (type == 41 || type == 51) continue;  // written only
        int back_type = 0;
        fd = UPA_open(out.c_str(), 0, &back_type);
        ASSERT_GE(fd, 0) << type;
        UPA_info back_info;
        UPA_getinfo(fd, &back_info);
        UPA_report b;
        b.type = 0;
        UPA_initialize(&b);
        EXPECT_EQ(UPA_read(fd, &b, 30, &n), 0) << type;
        UPA_close(fd);
        EXPECT_STREQ(b.id, "ABQ") << type;
        // This level lost its height but not its pressure, so it can still be placed and has to
        // come through, even though the two levels before it have no pressure.
        EXPECT_EQ(b.man[5].p, 500) << type;
    }
}

// ---- binary station records ----

TEST_F(UaFormatsTest, BinaryRecords) {
    UPA_report a = full_report("ABQ", 72365);
    UPA_report b = full_report("7ABC", -9999);  // identifier led by a digit, no WMO number
    // These values test rounding and absence: a southern latitude with three decimals,
    // temperatures that round toward and across zero, a 500 mb level with nothing but its
    // pressure, and no time.
    b.lat = -33.456f;
    b.man[3].t = -20.3f;
    b.man[4].t = -0.5f;
    b.man[5] = {500, M, M, M, M, M};
    b.time = -9999;
    std::string file = write("upa.bin", 41, {&a, &b});
    // The file is a 22-byte time header followed by 78-byte records: 12 bytes of identifiers and
    // 33 little-endian 16-bit integers. Two stations give 22 + 2 * 78 = 178 bytes.
    std::string out = python(
        "import struct,sys\n"
        "b=open(sys.argv[1],\"rb\").read()\n"
        "print(len(b), repr(b[:22]))\n"
        "for k in range(2):\n"
        "  r=b[22+78*k:100+78*k]\n"
        "  print(repr(r[:12]), list(struct.unpack(\"<33h\", r[12:])))\n",
        file);
    // 850, 700 and 500 mb are slots 3, 4 and 5 of the report.
    std::string want =
        "178 b'12:00Z XXX MAY 15 2024'\n"
        "b'ABQ\\x00\\x0072365\\x00\\x00' [3505, -10662, 7, 0, 2, -2, 0, 900, 1600, 2500, 0, 0, 0, 0, 0, 1, 2, 2, 0, "
        "9, 12, 15, 0, 13, 14, 15, 9999, 2530, 1200, 0, 0, 0, 0]\n"
        "b'\\x00\\x00\\x00\\x00\\x0099999\\x00\\x00' [-3346, -10662, -20, 0, 0, 9999, 0, 900, 1600, 9999, 0, 0, 0, "
        "0, 0, 1, 2, 9999, 0, 9, 12, 9999, 0, -14, 12, 9999, 9999, 9999, 9999, 0, 0, 0, 0]\n";
    // Latitude and longitude are in hundredths, so -33.456 gives -3346. Temperatures are rounded
    // with halves going up: 6.5 to 7, -2.5 to -2, -0.5 to 0. Directions are cut to tens of
    // degrees, so 15, 20 and 25 give 1, 2, 2. Dew point is stored as a depression: 6.5 - (-6.5) =
    // 13. Missing numbers become 9999, a missing WMO number "99999", and the identifier led by a
    // digit is left blank.
    EXPECT_EQ(out, want);

    // The type is given here and not left at 0 for the library to find.
    int t = 41;
    // The returned descriptor is not kept; the calls below use 0, so no other file may be open at
    // this point.
    UPA_open(file.c_str(), 0, &t);
    UPA_info info;
    EXPECT_EQ(UPA_getinfo(0, &info), 1);
    int n = 0;
    // Type 41 is for writing: the header information can be asked for, but reading a station must
    // return -1.
    EXPECT_EQ(UPA_read(0, &a, 30, &n), -1);
    UPA_close(0);
}

// ---- XML-like text ----

TEST_F(UaFormatsTest, XmlLikeText) {
    UPA_report a = full_report("ABQ", 72365);
    UPA_report b;
    b.type = 0;
    UPA_initialize(&b);
    // The identifier holds the characters that must be escaped in an attribute value, so an
    // unescaped one would break the parsers below.
    std::strcpy(b.id, "A&B<\">");
    // The dew point 10.25 is exact in binary and prints as 10.2 with one decimal. The position,
    // the WMO number and both lists stay unset to show how absent data is written.
    b.man[0] = {990, 12, 20.5f, 10.25f, 90, 10};
    b.man[12] = {70, 18650, -61.5f, M, 280, 40};
    b.man[22] = {95.5f, M, -60, M, M, M};
    b.man[23] = {180, M, M, M, 270, 110};
    std::string file = write("upa.xml", 51, {&a, &b});

    // The empty lists took the surface.
    ASSERT_EQ(b.numsig, 1);
    EXPECT_EQ(b.sig[0].p, 990);
    ASSERT_EQ(b.numwnd, 1);
    EXPECT_EQ(b.wnd[0].h, 0);
    EXPECT_EQ(b.wnd[0].dir, 90);

    std::string text = zor_test::slurp(file);
    const std::string second =
        "<obs wmo=\"-09999\" id=\"A&amp;B&lt;&quot;&gt;\">\n"
        "  <mand_level>\n"
        "    <level type=\"sfc\" pres.mb=\"990\" hght.m=\"12\" temp.C=\"20.5\" dewp.C=\"10.2\" wdir.deg=\"90\" "
        "wspd.knt=\"10\"/>\n"
        "    <level pres.mb=\"70\" hght.m=\"18650\" temp.C=\"-61.5\" wdir.deg=\"280\" wspd.knt=\"40\"/>\n"
        "    <level type=\"trop\" pres.mb=\"95.5\" temp.C=\"-60.0\"/>\n"
        "    <level type=\"mwnd\" pres.mb=\"180\" wdir.deg=\"270\" wspd.knt=\"110\"/>\n"
        "  </mand_level>\n"
        "  <sig_level>\n"
        "    <level pres.mb=\"990\" temp.C=\"20.5\" dewp.C=\"10.2\"/>\n"
        "  </sig_level>\n"
        "  <wnd_level>\n"
        "    <level hght.m=\"0\" wdir.deg=\"90\" wspd.knt=\"10\"/>\n"
        "  </wnd_level>\n"
        "</obs>\n"
        "</zorupa>\n";
    // Guards the subtraction below, which is unsigned and would wrap round if the text were
    // shorter than the expected ending.
    ASSERT_GE(text.size(), second.size());
    // Missing values drop their attribute instead of printing -9999: the position is absent from
    // the obs tag, and 70 mb has no dewp.C. The WMO number is the exception; it prints with at
    // least five digits, so -9999 appears as -09999.
    EXPECT_EQ(text.substr(text.size() - second.size()), second);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // file begins with the text without scanning the rest.
    EXPECT_EQ(text.rfind("<zorupa date=\"12Z 15 MAY 24\">\n<obs wmo=\"72365\" id=\"ABQ\" lat=\"35.05\" "
                         "lon=\"-106.62\">\n",
                         0),
              0u)
        << text.substr(0, 200);

    std::string out;
    // With --noout xmllint prints only errors, and the redirect puts them in the failure message.
    // A zero exit status means the text is well formed.
    EXPECT_EQ(zor_test::run_command("/usr/bin/xmllint --noout " + file + " 2>&1", &out), 0) << out;
    // ElementTree undoes the escapes, so the second identifier must come back as it was set. The
    // level counts show that empty slots are left out: 1 + 18 + 2 = 21 for the first report and
    // four for the second. The height is read only where a thirtieth wind exists.
    out = python(
        "import sys,xml.etree.ElementTree as E\n"
        "for o in E.parse(sys.argv[1]).getroot():\n"
        "  print(o.get(\"id\"), [len(o.find(k).findall(\"level\")) for k in (\"mand_level\",\"sig_level\","
        "\"wnd_level\")], o.find(\"wnd_level\")[29].get(\"hght.m\") if len(o.find(\"wnd_level\"))>29 else \"\")\n",
        file);
    // Surface, slots 1 to 18, tropopause and maximum wind; the winds' feet
    // in metres (29000 ft).
    EXPECT_EQ(out, "ABQ [21, 30, 30] 8839\nA&B<\"> [4, 1, 1] \n");
}

}  // namespace
