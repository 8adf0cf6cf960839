// Naming conventions and file-name templates: selecting a convention from a
// "name_conv" file, expanding templates for a date (codes, rounding, keys,
// directories, the file time override, the file period), header names and
// the one-deep save slot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "tests/common/files_fixture.h"

namespace fs = std::filesystem;

namespace {

using zor_test::date_of;

const Date kWhen = date_of(2026, 12, 10, 14, 37);

class FilesNameTest : public zor_test::NamingTest {
  protected:

    void write_conv(const std::string& text) { std::ofstream(dir / "name_conv") << text; }

    // Expands the current convention for kWhen.
    std::string expand_current() {
        Date d = kWhen;
        char out[FILE_NAME_LEN];
        FILE_set_date(&d, out);
        return out;
    }

    // Expands template `tmpl` for `d`.
    std::string expand(const char* tmpl, Date d, int* result = nullptr) {
        std::string type = std::string("@") + tmpl;
        FILE_set_name(type.c_str());
        char out[FILE_NAME_LEN];
        int r = FILE_set_date(&d, out);
        if (result) *result = r;
        return out;
    }
};

TEST_F(FilesNameTest, TemplateCodesRoundingAndFilePeriod) {
    FILE_set_key('x', "lost");  // keys are emptied by the first selection
    FILE_set_name("none");
    FILE_set_key('x', "ngm");
    struct Case {
        const char* tmpl;
        const char* name;
        int late_off;
    } cases[] = {
        {"%D/%y%m%d%h.dat", "/data/26121014.dat", 3600},
        {"%D/%Y%m%d%3h.dat", "/data/2026121012.dat", 10800},
        {"%D/%Y%m%d%15n", "/data/2026121030", 900},
        {"%b%d_%x.txt", "dec10_ngm.txt", 86400},
        {"%y%m%d surface", "261210_surface", 86400},
        {"%Y%j.%h%n", "2026344.1437", 60},
        {"%6m%2d%10y", "121020", 2 * 86400},  // rounding of month, day, year in the century
        {"{%C}/100%%", "./100%", -9999},
        {"%{data_path}/%{no_such}x", "/data/x", -9999},
        {"plain", "plain", -9999},
    };
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_EQ(expand(c.tmpl, kWhen, &result), c.name) << c.tmpl;
        EXPECT_EQ(result, 0) << c.tmpl;
        EXPECT_EQ(FILE_get_late_off(), c.late_off) << c.tmpl;
        EXPECT_STREQ(FILE_get_filename(nullptr), c.name) << "the current name follows";
    }
    EXPECT_EQ(FILE_get_offset(), 100000) << "no date code: no file period";

    // file_date holds the values written; fields the template lacks are unset.
    expand("%D/%y%m%d%h.dat", kWhen);
    Date fd;
    FILE_get_date(&fd);
    EXPECT_EQ(fd.year, 2026);
    EXPECT_EQ(fd.month, 12);
    EXPECT_EQ(fd.day, 10);
    EXPECT_EQ(fd.hour, 14);
    EXPECT_EQ(fd.min, -9999);

    // Unset date fields write their fillers.
    Date partial = date_of(2026, -9999, -9999, -9999, -9999);
    EXPECT_EQ(expand("%Y%m%b%d%h%n", partial), "202600xxx000000");
}

TEST_F(FilesNameTest, FileTimeOverride) {
    struct Case {
        Date over;
        const char* tmpl;
        const char* name;
        int late_off;
    } cases[] = {
        {date_of(-9999, -9999, -9999, -306, -9999), "%y%m%d%h", "26121015", 21600},
        {date_of(-9999, -9999, -9999, -9999, -15), "%h%n", "1430", 900},
        {date_of(-9999, -9999, 5, 6, -9999), "%m%d%h", "120506", 3600},
        {date_of(-9999, -9999, -7, -9999, -9999), "%d", "07", 7 * 86400},
        {date_of(2024, 2, -9999, -9999, -9999), "%Y%b%y", "2024feb24", -9999},
    };
    for (const Case& c : cases) {
        Date over = c.over;
        over.sec = 0;
        FILE_set_time(&over);
        EXPECT_EQ(expand(c.tmpl, kWhen), c.name) << c.tmpl;
        EXPECT_EQ(FILE_get_late_off(), c.late_off) << c.tmpl;
    }
    FILE_reset_time();
    Date back;
    FILE_get_time(&back);
    EXPECT_EQ(back.year, -9999);
    EXPECT_EQ(back.hour, -9999);
    EXPECT_EQ(expand("%y%m%d%h", kWhen), "26121014");
}

TEST_F(FilesNameTest, KeysWithAWidthWriteExactlyThatManyCharacters) {
    FILE_set_name("none");  // the first selection empties the keys
    FILE_set_key('x', "ab");
    FILE_set_key('v', "abcdef");
    EXPECT_EQ(expand("%4x|%3v|%x|%v|%l|%2l", kWhen), "ab__|abc|ab|abcdef|0|00");

    // Keys hold 29 characters, blanks become '_'.
    FILE_set_key('v', "sea level pressure and a very long tail");
    char key[FILE_KEY_LEN];
    FILE_get_key('v', key);
    EXPECT_STREQ(key, "sea_level_pressure_and_a_very");
}

// A key's value comes from data (a station id read from a file, a model or
// variable word): a path separator, a run of points, a value of points only
// and a leading '~' never lead the name out of the template's folder; the
// change is told once for each value.
TEST_F(FilesNameTest, KeysNeverLeadOutOfTheFolder) {
    FILE_set_name("none");
    const struct {
        const char* key;
        const char* name;  // %D/%i.snd
    } cases[] = {
        {"../x", "/data/___x.snd"},   {"/abs", "/data/_abs.snd"},   {"a/b", "/data/a_b.snd"},
        {"a\\b", "/data/a_b.snd"},   {"..", "/data/__.snd"},       {".", "/data/_.snd"},
        {"a..b", "/data/a__b.snd"},   {"~root", "/data/_root.snd"}, {"../../..", "/data/________.snd"},
        {"a.b", "/data/a.b.snd"},     {"K.J~", "/data/K.J~.snd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        FILE_set_key('i', c.key);
        testing::internal::CaptureStderr();
        EXPECT_EQ(expand("%D/%i.snd", kWhen), c.name);
        EXPECT_EQ(expand("%D/%i.snd", kWhen), c.name);
        const std::string warned = testing::internal::GetCapturedStderr();
        if (std::string(c.key) + ".snd" == fs::path(c.name).filename().string()) {
            EXPECT_EQ(warned, "");
        } else {
            EXPECT_NE(warned.find(std::string("\"") + c.key + "\" would lead the name out of its folder"),
                      std::string::npos) << warned;
            EXPECT_EQ(warned.find("File name key"), warned.rfind("File name key")) << "told once: " << warned;
        }
    }
    // With a width: the characters kept are those of the safe text.
    FILE_set_key('i', "../x");
    EXPECT_EQ(expand("%D/%6i.snd", kWhen), "/data/___x__.snd");
}

// A key cut to a width is cleaned as the cut leaves it: what a cut leaves of
// ".a" is a point alone, which beside another such key or a literal point of
// the template would make the component "." or "..". No component holding
// a key's text comes out so, and nothing leaves the folder.
TEST_F(FilesNameTest, KeysCutToAWidthNeverLeadOutOfTheFolder) {
    FILE_set_name("none");
    const struct {
        const char* i;
        const char* k;
        const char* tmpl;
        const char* name;
    } cases[] = {
        {".a", "", "%D/%1i%1i/%i.snd", "/data/__/.a.snd"},
        {".a", ".b", "%D/%1i%1k.snd", "/data/__.snd"},
        {".a", "", "%D/.%1i/x", "/data/._/x"},
        {".a", "", "%D/%1i./x", "/data/_./x"},
        {".a", "", "%D/%1i/x", "/data/_/x"},
        {"..", "", "%D/%1i/%2i/x", "/data/_/__/x"},
        {"a.", "", "%D/%2i%2i/x", "/data/a.a./x"},
        {"a.", ".", "%D/%1k%2i/x", "/data/_a./x"},
        {"a.", "", "%D/%1i.%1i/x", "/data/a.a/x"},
        {".", "", "%D/%3i/x", "/data/.__/x"},
        {"../x", "", "%D/%3i/y", "/data/___/y"},
        {"../x", "", "%D/%2i/%4i", "/data/__/___x"},
        {"/abs", "", "%1i%3i.snd", "__ab.snd"},
        {"a/b", "", "%D/%2i/%1i", "/data/a_/a"},
        {"~root", "", "%1i/x", "_/x"},
        {"~root", "", "%2i/x", "_r/x"},
        {"x~", "", "%D/%2i", "/data/x~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.i) + " " + c.k + " " + c.tmpl);
        FILE_set_key('i', c.i);
        FILE_set_key('k', c.k);
        testing::internal::CaptureStderr();
        const std::string name = expand(c.tmpl, kWhen);
        EXPECT_EQ(expand(c.tmpl, kWhen), name);
        const std::string warned = testing::internal::GetCapturedStderr();
        EXPECT_EQ(name, c.name);
        for (const auto& part : fs::path(name))
            EXPECT_TRUE(part != "." && part != "..") << name;
        // Told once for each value that was changed, never twice.
        EXPECT_LE(std::count(warned.begin(), warned.end(), '\n'), 2) << warned;
    }
    // The warning names the cut that made the text to clean.
    FILE_set_key('i', ".Z");
    testing::internal::CaptureStderr();
    EXPECT_EQ(expand("%D/%1i%1i/%i", kWhen), "/data/__/.Z");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File name key %1i: \".Z\", written 1 wide as \".\", would lead the name out of its folder; the "
              "name is made with \"_\"\n");
}

// A name longer than 159 characters is refused whole: cut, it would name
// another file (one an earlier run wrote under the cut name). The result
// is -1 with no name, told once for the name however often it is made;
// the longest name that fits is made as it is.
TEST_F(FilesNameTest, LongNamesAreRefusedWhole) {
    FILE_set_name("none");
    FILE_set_key('x', std::string(29, 'k').c_str());
    testing::internal::CaptureStderr();
    int result = 0;
    std::string name = expand("%D/%y%m%d%h_%x%x%x%x%x%x", kWhen, &result);
    char out[FILE_NAME_LEN] = "x";
    EXPECT_EQ(FILE_expand("@%D/%y%m%d%h_%x%x%x%x%x%x", &kWhen, out), -1);
    FILE_namer namer("@%D/%y%m%d%h_%x%x%x%x%x%x");
    EXPECT_EQ(namer.set_date(&kWhen, out), -1);
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(name, "");
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(FILE_get_filename(nullptr), "");
    EXPECT_NE(warned.find("File name too long (more than 159 characters): /data/26121014_kkk"), std::string::npos)
        << warned;
    EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 1) << "one warning: " << warned;

    // 159 characters: "/data/26121014_" and 144 more.
    FILE_set_key('x', std::string(24, 'k').c_str());
    name = expand("%D/%y%m%d%h_%x%x%x%x%x%x", kWhen, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name.size(), 159u);
    EXPECT_EQ(std::string(FILE_get_filename(nullptr)), name);
}

TEST_F(FilesNameTest, SelectingConventionsFromTheFile) {
    write_conv(
        "# comment line\n"
        "\n"
        "mos_dat   %D/%y%m%d%6h.mos   -                 100\n"
        "mos_grd   %G/%y%m%d%h.grd    %G/%y%m%d%h.hdr\n"
        "mos_grd_t never/reached\n"
        "grd       %G/%x_%l.grd\n");
    RES_put("grid_path", "/grids");

    EXPECT_EQ(FILE_set_name("MOS_DAT"), 1);
    EXPECT_EQ(FILE_get_min_size(), 100);
    EXPECT_EQ(expand_current(), "/data/26121012.mos");
    EXPECT_EQ(FILE_get_late_off(), 21600);
    char out[FILE_NAME_LEN];
    Date d = kWhen;
    EXPECT_EQ(FILE_hdr_set_date(&d, out), 0) << "no header template";
    EXPECT_STREQ(FILE_get_filename(nullptr), "/data/26121012.mos") << "data name kept";

    // A prefix line: the extension is the text after the last '_'.
    EXPECT_EQ(FILE_set_name("mos_grd_t"), 1);
    EXPECT_EQ(FILE_get_min_size(), 0);
    EXPECT_EQ(expand_current(), "/grids/26121014.grd");
    EXPECT_EQ(FILE_hdr_set_date(&d, out), 1);
    EXPECT_STREQ(out, "/grids/26121014.hdr");
    EXPECT_EQ(expand("%e", kWhen), "t") << "the extension stays with an @ template";

    // Key suffixes set keys and are cut off the type.
    EXPECT_EQ(FILE_set_name("grd:x=eta:l=500"), 1);
    EXPECT_EQ(expand_current(), "/grids/eta_500.grd");

    // A type that no line names is a template of its own.
    EXPECT_EQ(FILE_set_name("%D/%y%m%d%h.txt"), 0);
    EXPECT_EQ(FILE_get_min_size(), 0);
    EXPECT_EQ(expand_current(), "/data/26121014.txt");

    // Without a "name_conv" file the type is the template, with a warning.
    fs::remove(dir / "name_conv");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_set_name("%y%m%d"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No file name convention file"), std::string::npos);
    EXPECT_EQ(expand_current(), "261210");
}

TEST_F(FilesNameTest, SpecialExpansions) {
    char out[FILE_NAME_LEN];
    Date d = kWhen;
    // No template: "filename", or the current name once one is set.
    FILE_set_name("none");
    EXPECT_EQ(FILE_set_date(&d, out), 1);
    EXPECT_STREQ(out, "filename");
    FILE_set_filename("given.txt");
    EXPECT_EQ(FILE_set_date(&d, out), 1);
    EXPECT_STREQ(out, "given.txt");

    // A standard-stream template.
    FILE_set_name("@std");
    EXPECT_EQ(FILE_set_date(&d, out), 1);
    EXPECT_STREQ(out, "-");

    // NULL repeats the name of file_date; a date without a year keeps the
    // current name.
    FILE_set_name("@%y%m%d%h");
    FILE_set_date(&d, out);
    EXPECT_EQ(FILE_set_date(nullptr, out), 0);
    EXPECT_STREQ(out, "26121014");
    Date no_year = date_of(-9999, 12, 10, 6, 0);
    EXPECT_EQ(FILE_set_date(&no_year, out), 1);
    EXPECT_STREQ(out, "26121014");

    // A name given with a directory keeps that directory.
    FILE_set_name("@%D/%y%m%d%h.wmo");
    FILE_set_filename("/arch/26121012.wmo");
    FILE_set_date(&d, out);
    EXPECT_STREQ(out, "/arch/26121014.wmo");

    // Offsets in file periods.
    FILE_set_name("@%y%m%d%h");
    EXPECT_EQ(FILE_set_date_off(&d, 3 * 3600, out), 3);
    EXPECT_STREQ(out, "26121017");
    EXPECT_EQ(FILE_set_date_off(&d, -86400, out), -24);
    EXPECT_STREQ(out, "26120914");
}

TEST_F(FilesNameTest, SaveRestoreAndDirectConventions) {
    FILE_set_name_conv("1800 %y%m%d%h%30n.a %y%m%d.hdr");
    char text[FILE_NAME_CONV_LEN];
    FILE_get_name_conv(text);
    EXPECT_STREQ(text, "1800 %y%m%d%h%30n.a %y%m%d.hdr");
    Date d = kWhen;
    char out[FILE_NAME_LEN];
    FILE_set_date(&d, out);
    EXPECT_STREQ(out, "2612101430.a");

    FILE_save_name_conv();
    FILE_set_name("@other%h");
    FILE_set_date(&d, out);
    FILE_save_name_conv();  // a second save overwrites the first
    FILE_set_name("@third");
    FILE_restore_name_conv();
    EXPECT_STREQ(FILE_get_filename(nullptr), "other14");
    FILE_get_name_conv(text);
    EXPECT_STREQ(text, "3600 other%h %y%m%d.hdr") << "an @ template keeps the header template";

    FILE_set_min_size(1000);
    EXPECT_EQ(FILE_get_min_size(), 1000);
    FILE_set_ext_info(":500");
    EXPECT_STREQ(FILE_get_ext_info(), ":500");
}

// Everything of the module's current state that a name made elsewhere
// could disturb.
struct NamingSnapshot {
    char conv[FILE_NAME_CONV_LEN];
    std::string filename, ext_info, key_v, key_x;
    Date date;
    int min_size, late_off;

    static NamingSnapshot take() {
        NamingSnapshot s;
        FILE_get_name_conv(s.conv);
        s.filename = FILE_get_filename(nullptr);
        s.ext_info = FILE_get_ext_info();
        char key[FILE_KEY_LEN];
        FILE_get_key('v', key);
        s.key_v = key;
        FILE_get_key('x', key);
        s.key_x = key;
        FILE_get_date(&s.date);
        s.min_size = FILE_get_min_size();
        s.late_off = FILE_get_late_off();
        return s;
    }
    void expect_same(const NamingSnapshot& o, const char* what) const {
        EXPECT_STREQ(conv, o.conv) << what;
        EXPECT_EQ(filename, o.filename) << what;
        EXPECT_EQ(ext_info, o.ext_info) << what;
        EXPECT_EQ(key_v, o.key_v) << what;
        EXPECT_EQ(key_x, o.key_x) << what;
        EXPECT_TRUE(date.year == o.date.year && date.month == o.date.month && date.day == o.date.day &&
                    date.hour == o.date.hour && date.min == o.date.min)
            << what;
        EXPECT_EQ(min_size, o.min_size) << what;
        EXPECT_EQ(late_off, o.late_off) << what;
    }
};

// A name made through a convention value (the grid output's, a request's
// file word) neither reads nor writes the current convention: the
// bulletin's convention, name, date, keys and request stay as they were.
TEST_F(FilesNameTest, NamesMadeAsValuesLeaveTheCurrentConventionAlone) {
    write_conv(
        "mos_dat   %D/%y%m%d%6h.mos   %D/%y%m%d.hdr     100\n"
        "mos_grd   %G/%y%m%d%h_%v.grd %G/%y%m%d%h.ghd\n"
        "grd       %G/%x_%l.grd\n");
    RES_put("grid_path", "/grids");
    ASSERT_EQ(FILE_set_name("mos_dat"), 1);
    FILE_set_key('v', "temp");
    FILE_set_ext_info(":500");
    EXPECT_EQ(expand_current(), "/data/26121012.mos");
    const NamingSnapshot before = NamingSnapshot::take();

    const Date later = date_of(2026, 12, 11, 6, 0);
    char out[FILE_NAME_LEN];
    struct Case {
        const char* type;
        const char* name;
    } cases[] = {
        {"mos_grd", "/grids/26121106_temp.grd"},      // the module's keys are read
        {"mos_grd:v=dew", "/grids/26121106_dew.grd"},  // a key of the value only
        {"grd:x=eta:l=850", "/grids/eta_850.grd"},
        {"@%D/%y%m%d.out", "/data/261211.out"},
        {"none", "filename"},
    };
    for (const Case& c : cases) {
        FILE_expand(c.type, &later, out);
        EXPECT_STREQ(out, c.name) << c.type;
        NamingSnapshot::take().expect_same(before, c.type);
    }

    // A value names, matches and finds files as the module does, on its own.
    FILE_namer namer("mos_grd");
    namer.set_date(&later, out);
    EXPECT_STREQ(namer.get_filename(), "/grids/26121106_temp.grd");
    EXPECT_EQ(namer.hdr_set_date(&later, out), 1);
    EXPECT_STREQ(out, "/grids/26121106.ghd");
    namer.set_file("2612101800_temp.grd", out);
    EXPECT_STREQ(out, "/grids/2612101800_temp.grd");
    Date matched;
    namer.get_date(&matched);
    EXPECT_EQ(matched.hour, 18);
    NamingSnapshot::take().expect_same(before, "FILE_namer");
    EXPECT_EQ(expand_current(), "/data/26121012.mos") << "the current convention still names the bulletin";
}

}  // namespace
