// Domain strings, region files, the region menu and the plot domain.
#include "map/region.h"
#include "map/region_internal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Stands for a missing float field. Integer fields, FLAG_get(FL_region) and the "nothing given"
// result of DOM_decode use the same number, so -9999 reads as "missing" throughout these tests.
constexpr float M = -9999;
// ZOR_TEST_DATA is a string literal that the compiler joins to the rest. Tests put this directory
// into the file_path resource so that bare names such as zor.reg are found there.
constexpr const char* kRegions = ZOR_TEST_DATA "/plot/regions";

// Gives each test a domain with default values and a cleared library, since resources, flags, the
// loaded region menu and the 'r' key are state shared by the whole process. Without the reset
// before and after, a resource put by one test would steer the next one's decoding.
class Region : public ::testing::Test {
protected:
    Domain d;
    void SetUp() override {
        ZOR_reset_all();
        // Puts the flags at the missing value, so a test can tell a region flag that DOM_decode
        // has set (1, 2 or -1) from one that was not touched.
        FLAG_reset(-9999);
        DOM_init(&d);
    }
    void TearDown() override { ZOR_reset_all(); }

    // The answers typed at the terminal come from text.
    static void answer(const std::string& text) {
        // An array, not a pointer to a literal, because mkstemp writes the chosen name over the X
        // characters.
        char path[] = "/tmp/zor_answers_XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
        close(fd);
        // The file is opened by name before it is unlinked; after that the open stream alone keeps
        // it alive, so no temporary file is left behind. A failed ASSERT here leaves only this
        // helper, not the test that called it.
        ASSERT_NE(freopen(path, "r", stdin), nullptr);
        unlink(path);
    }
};

// Every field of a domain; the pole and parameters p0, p1 as the decoder
// fills them, the rest missing.
struct Want {
    int proj;
    float plat, plon, p0, p1;
    float clat, clon;
    int nx, ny;
    float dx, dy;
    int ellipse;
};

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. Floats are compared
// with a few units of rounding, which lets 0.4f match a value parsed from "0.4". Parameters 2 to 4
// have no place in Want and must be missing in every case.
void expect_domain(const Domain& got, const Want& w) {
    EXPECT_EQ(got.proj, w.proj);
    EXPECT_FLOAT_EQ(got.plat, w.plat);
    EXPECT_FLOAT_EQ(got.plon, w.plon);
    EXPECT_FLOAT_EQ(got.param[0], w.p0);
    EXPECT_FLOAT_EQ(got.param[1], w.p1);
    EXPECT_FLOAT_EQ(got.param[2], M);
    EXPECT_FLOAT_EQ(got.param[3], M);
    EXPECT_FLOAT_EQ(got.param[4], M);
    EXPECT_FLOAT_EQ(got.clat, w.clat);
    EXPECT_FLOAT_EQ(got.clon, w.clon);
    EXPECT_EQ(got.nx, w.nx);
    EXPECT_EQ(got.ny, w.ny);
    EXPECT_FLOAT_EQ(got.dx, w.dx);
    EXPECT_FLOAT_EQ(got.dy, w.dy);
    EXPECT_EQ(got.ellipse, w.ellipse);
}

// What a domain must look like after a decode that failed, was given nothing, or only loaded a
// region menu: both the integer and the float fields missing, and ellipse 0 rather than -9999.
const Want kMissing = {-9999, M, M, M, M, M, M, -9999, -9999, M, M, 0};

// Reads back the text kept under file key 'r', which DOM_decode sets to the domain string it was
// given. FILE_KEY_LEN includes the terminating null, so callers compare with at most FILE_KEY_LEN
// - 1 characters.
std::string key_r() {
    char buf[FILE_KEY_LEN] = "";
    FILE_get_key('r', buf);
    return buf;
}

// The search resumes one character after each hit, not after its end, so overlapping matches
// count: "aa" is found twice in "aaa". The messages counted here do not overlap themselves.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
}

}  // namespace

// Result 1 means the text itself gave the domain, 2 that it came through a region name or region
// file. The same d is used for all cases without a new DOM_init, so a field left over from the
// case before shows up as a mismatch.
TEST_F(Region, DomainStrings) {
    RES_put("file_path", kRegions);
    const struct {
        const char* str;
        int result;
        Want want;
        int prior;  // station priority threshold afterwards
    } cases[] = {
        {"none", 1, {1, M, M, M, M, M, M, 25, 17, 1.2f, 1.2f, 0}, 3},
        {"40,-100", 1, {1, M, M, M, M, 40, -100, 25, 17, 1.2f, 1.2f, 0}, 3},
        {"ps,-105,40,-100,31,21,1,0.5", 1, {1, M, -105, M, M, 40, -100, 31, 21, 1, 0.5f, 0}, 4},
        {"lamb:25:-95:25:25,38,-98,93,65,0.4,0.4", 1, {4, 25, -95, 25, 25, 38, -98, 93, 65, 0.4f, 0.4f, 0}, 2},
        {"lamb:25:-95::30,38,-98,93,65,0.4,0.4", 1, {4, 25, -95, M, 30, 38, -98, 93, 65, 0.4f, 0.4f, 0}, 2},
        {"ps,-105,40,-100,1,2", 1, {1, M, -105, M, M, 40, -100, 25, 17, 1, 2, 0}, 2},
        {"ll,id:KDEN,41,21,0.5", 1, {2, M, M, M, M, 39.85f, -104.66f, 41, 21, 0.5f, 0.5f, 0}, 4},
        {"40,-100,31,21,1,0.5", 1, {1, M, M, M, M, 40, -100, 31, 21, 1, 0.5f, 0}, 4},
        {"merc,40,-100,1,2", 1, {3, M, M, M, M, 40, -100, 25, 17, 1, 2, 0}, 2},
        {"40,-100,31,21,0.5", 1, {1, M, M, M, M, 40, -100, 31, 21, 0.5f, 0.5f, 0}, 4},
        {"ps:-105,40,-100,1.0", 1, {1, M, -105, M, M, 40, -100, 25, 17, 1, 1, 0}, 3},
        {"40,-100,31,21", 1, {1, M, M, M, M, 40, -100, 31, 21, 1.2f, 1.2f, 0}, 3},
        {"40,-100,0.8", 1, {1, M, M, M, M, 40, -100, 25, 17, 0.8f, 0.8f, 0}, 3},
        {"zoom,10,20", 1, {50, M, M, M, M, 10, 20, 25, 17, 1, 1, 0}, 3},
        {"size,640,480", 1, {51, M, M, M, M, M, M, 640, 480, M, M, 0}, 3},
        {"sizes,640,480", 1, {51, M, M, M, M, M, M, 640, 480, M, M, 0}, 3},
        {"sat:e:0:-75:421.61:1,0,-75,101,101,0.2,0.2", 1, {9, 0, -75, 421.61f, 1, 0, -75, 101, 101, 0.2f, 0.2f, 1}, 3},
        {"ll,40,-100,1000000,21,0.5,0.5", 1, {2, M, M, M, M, 40, -100, 1000000, 21, 0.5f, 0.5f, 0}, 4},
        {"id:KDEN,1.2", 1, {1, M, M, M, M, 39.85f, -104.66f, 25, 17, 1.2f, 1.2f, 0}, 3},
        {"id:sao.cty:kden", 1, {1, M, M, M, M, 39.85f, -104.66f, 25, 17, 1.2f, 1.2f, 0}, 3},
        {"ps,id:KDEN,1.2", 1, {1, M, M, M, M, 39.85f, -104.66f, 25, 17, 1.2f, 1.2f, 0}, 3},
        {"us", 2, {1, M, -97, M, M, 39, -97, 25, 17, 2.3f, 2.3f, 0}, 2},
        {"ne", 2, {1, M, M, M, M, 42, -76, 25, 17, 0.9f, 0.9f, 0}, 3},
        {"HID", 2, {2, M, M, M, M, 10, 20, 11, 11, 1, 1, 0}, 4},
        {"zor.reg:hid", 2, {2, M, M, M, M, 10, 20, 11, 11, 1, 1, 0}, 4},
        {"fi:zor.reg", 2, {1, M, M, M, M, 42, -76, 25, 17, 0.9f, 0.9f, 0}, 3},
        {"fi:bare.reg", 2, {1, M, M, M, M, 50, -90, 25, 17, 1.5f, 1.5f, 0}, 3},
        {"bare.reg:anything", 2, {1, M, M, M, M, 50, -90, 25, 17, 1.5f, 1.5f, 0}, 3},
        {"longabbr", 2, {1, M, M, M, M, 50, -100, 25, 17, 1, 1, 0}, 3},
        // A file name and ':' alone load a region menu.
        {"short.reg:", 2, kMissing, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.str);
        // Starts each case from 3, so a 4 or 2 afterwards comes from the decode. The threshold
        // follows the height (ny - 1) * dy: "ps,-105,40,-100,1,2" has 16 * 2 = 32, which gives 2,
        // while its width of 24 * 1 would give 3. A "size" domain has no spacing and leaves the 3
        // in place.
        DOM_set_prior(3);
        CaptureStderr();
        EXPECT_EQ(DOM_decode(c.str, &d), c.result);
        std::string err = GetCapturedStderr();
        // Only the "Invalid" message is ruled out; other warnings, such as those about broken
        // lines in a region file, may appear while a valid region is looked up.
        EXPECT_EQ(err.find("Invalid"), std::string::npos) << err;
        expect_domain(d, c.want);
        EXPECT_EQ(FLAG_get(FL_region), c.result);
        // The key keeps the text as typed, not the domain string of the region it led to, and cuts
        // it to the key length.
        EXPECT_EQ(key_r(), std::string(c.str).substr(0, FILE_KEY_LEN - 1));
        EXPECT_EQ(DOM_get_prior(), c.prior);
    }
    // Depends on the last case, "short.reg:", having loaded its menu; before any load the first
    // entry is the built-in "Contiguous US".
    EXPECT_STREQ(DOM_get_region_name(1), "New England");
}

// No text, an empty one and "miss" in either case are not errors: the result is -9999 instead of
// -1, the domain is cleared, and the key and priority threshold set beforehand survive.
TEST_F(Region, NoDomainGiven) {
    FILE_set_key('r', "before");
    DOM_set_prior(4);
    for (const char* str : {(const char*)nullptr, "", "MISS", "miss"}) {
        SCOPED_TRACE(str != nullptr ? str : "NULL");
        // Plants a value the decode has to clear; otherwise the second and later rounds would pass
        // on the missing domain left by the round before.
        d.proj = 3;
        EXPECT_EQ(DOM_decode(str, &d), -9999);
        expect_domain(d, kMissing);
        EXPECT_EQ(FLAG_get(FL_region), -9999);
        EXPECT_EQ(key_r(), "before");
        EXPECT_EQ(DOM_get_prior(), 4);
    }
}

// Any failure has to give the whole domain back as missing, even when some fields were filled
// first, and leave the priority threshold alone. Both the flag and the result are -1.
TEST_F(Region, InvalidDomainStrings) {
    RES_put("file_path", kRegions);
    const char* cases[] = {
        "ps,abc,1,2,3,4,5,6,7,8",  // fills proj before it fails
        "1,2,3,4,5,6,7,8,9",
        "qqq,1,2",
        "id:NOSUCH",
        ",",
        // Regions that no file and no built-in region know.
        "nowhere",
        "zor.reg:nowhere",
        "fi:no_such_file",
        "nofile.reg:",
        // Lines that are no region, and lines after the first empty line.
        "two",
        "three",
        "swx",
        "after",
        // A region whose domain string does not decode.
        "bad",
        // Regions that name themselves again.
        "loop",
        "fi:back.reg",
        // Sizes that fit no plot.
        "size),1e30,480",
        "sizes,640,1e30",
        "size:,640,inf",
        "sizes,640,-1e12",
        "sizes,nan,5",
        "ll,40,-100,-2147483648,-2147483648,1,1",
        "ps,40,-100,99999999999,5,1,1",
        "size,2147483647,5",
        "ll,40,-100,41,1000001,0.5,0.5",
        // No grid: no spacing along a side of several points, a spacing
        // that is no number, no points, a centre or pole that is no number.
        "40,-100,25,17,0",
        "ll,40,-100,41,21,0.5,0",
        "lamb:25:-95:25:25,38,-98,93,65,nan,0.4",
        "ll,40,-100,41,21,inf,0.5",
        "ll,40,-100,41,-3,0.5,0.5",
        "nan,nan",
        "40,inf,1.2",
        "ps:nan,40,-100,1.2",
        "xy,0,0,11,11,0,1",
    };
    for (const char* str : cases) {
        SCOPED_TRACE(str);
        DOM_set_prior(4);
        CaptureStderr();
        EXPECT_EQ(DOM_decode(str, &d), -1);
        std::string err = GetCapturedStderr();
        // Exactly one message per decode, also for a region that leads to another region or back
        // to itself, where the failure passes through more than one level.
        EXPECT_EQ(count(err, "DOM_decode: Invalid plot domain\n"), 1) << err;
        expect_domain(d, kMissing);
        EXPECT_EQ(FLAG_get(FL_region), -1);
        // Unlike the case where no domain is given, the rejected text does replace the key.
        EXPECT_EQ(key_r(), std::string(str).substr(0, FILE_KEY_LEN - 1));
        EXPECT_EQ(DOM_get_prior(), 4);
    }
}

// A city database named in a domain text, given directly or in a region
// file, is data: it is read from a file, never run as a command nor taken
// from a standard stream. Without file_path the name stands as given.
TEST_F(Region, CityDatabasesNamedInDomainTextsAreFilesOnly) {
    char dir[] = "/tmp/zor_cty_pipe_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The file a command would create if it were run; its absence after each case is the evidence
    // that nothing was executed.
    const std::string mark = std::string(dir) + "/ran";
    const std::string reg = std::string(dir) + "/my.reg";
    FILE* f = std::fopen(reg.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The region's domain string names the command as its city database, so the cases that go
    // through this region file test the path from file to decoder, not just text given directly.
    std::fprintf(f, "myreg Mine 1 id:|>%s:KDEN\n", mark.c_str());
    std::fclose(f);
    const std::string command = "A file name is never run as a command: |>" + mark;
    const std::string stream = "is read from a file, never from a standard stream";
    const struct {
        std::string str;
        std::string said;
    } cases[] = {
        {"id:|>" + mark + ":KDEN", command}, {"ps,id:|>" + mark + ":KDEN,1.2", command},
        {reg + ":myreg", command},           {"fi:" + reg, command},
        {"id:-:KDEN", stream},               {"id:std:KDEN", stream},
        {"id::KDEN", stream},
    };
    // If a case did read standard input, it would meet end of file at once instead of waiting at
    // the terminal.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    for (const auto& [str, said] : cases) {
        SCOPED_TRACE(str);
        CaptureStderr();
        EXPECT_EQ(DOM_decode(str.c_str(), &d), -1);
        const std::string err = GetCapturedStderr();
        // Checks the reason as well as the failure, since an unknown station would also give -1
        // and the test would then pass without the file name ever being refused.
        EXPECT_NE(err.find(said), std::string::npos) << err;
        EXPECT_NE(err.find("DOM_decode: Invalid plot domain"), std::string::npos) << err;
        EXPECT_NE(access(mark.c_str(), F_OK), 0) << "the command ran";
    }
    // A city database file named by its path is read.
    EXPECT_EQ(DOM_decode("id:" ZOR_TEST_DATA "/plot/regions/sao.cty:KDEN", &d), 1);
    // The position comes from sao.cty, the same that "id:KDEN" gives in DomainStrings, though no
    // file_path is set in this test.
    EXPECT_FLOAT_EQ(d.clat, 39.85f);
    // rmdir removes only an empty directory, so both names are unlinked first; unlinking the mark
    // simply fails when it was not created.
    unlink(reg.c_str());
    unlink(mark.c_str());
    rmdir(dir);
}

// Several words share one code, such as "vert" and "xlogp" with 22. Extra or too few letters can
// spoil a word: "xp" is 25 but "xpp" and "p" are -1. "miss" gives -9999, which keeps a missing
// projection apart from an unknown one.
TEST_F(Region, ProjectionWords) {
    const struct {
        const char* word;
        int code;
    } cases[] = {
        {"ll", 2},     {"LATLON", 2}, {"polar", 1}, {"ps", 1},    {"sat", 9},     {"lambaz", 4},  {"lc", 4},
        {"laea", 8},   {"gn", 6},     {"ortho", 5}, {"moll", 7},  {"merc", 3},    {"pixel", 99},  {"xy", 20},
        {"xlogp", 22}, {"cat", 24},   {"skewt", 40}, {"ema", 42}, {"teph", 43},   {"rteph", 44},  {"therm", 40},
        {"stuve", 41}, {"hodo", 23},  {"vert", 22}, {"xp", 25},   {"xpp", -1},    {"zoom", 50},   {"size", 51},
        {"miss", -9999}, {"missing", -1}, {"p", -1}, {"", -1},    {nullptr, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(DOM_proj_str(c.word), c.code) << (c.word ? c.word : "NULL");
}

// Each limit belongs to the smaller size class: 50.01 gives 1 but 50 gives 2. A signed stat_prior
// shifts that base, so size 20 with base 3 becomes 5 for "+2" and 2 for "-1". An unsigned number
// replaces it ("7x" gives 7), and text without a number leaves it at 3.
TEST_F(Region, PriorityThreshold) {
    const struct {
        const char* stat_prior;
        float size;
        int prior;
    } cases[] = {
        {nullptr, 50.01f, 1}, {nullptr, 50, 2},  {nullptr, 25, 3},  {nullptr, 12.5f, 4}, {nullptr, 6.25f, 5},
        {nullptr, 3.01f, 5},  {nullptr, 3, 6},   {nullptr, -5, 6},  {"+2", 20, 5},       {"-1", 20, 2},
        {"7x", 20, 7},        {"x", 20, 3},      {"+x", 20, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A resource stays set for the following cases, so the entries without stat_prior have to
        // come first in the table.
        if (c.stat_prior != nullptr) RES_put("stat_prior", c.stat_prior);
        DOM_set_base_prior(c.size);
        EXPECT_EQ(DOM_get_prior(), c.prior) << (c.stat_prior ? c.stat_prior : "");
    }
    DOM_set_loc_prior(7);
    EXPECT_EQ(DOM_get_loc_prior(), 7);
}

// A missing pole or parameter prints as an empty place between colons, while a missing centre or
// spacing prints as -9999. A "size" domain has no printed projection name either, so its line
// starts with a colon.
TEST_F(Region, PrintCompareAndAspect) {
    const struct {
        const char* str;
        const char* printed;
    } cases[] = {
        {"40,-100", "pstereo:::::,40.000,-100.000,25,17,1.2000,1.2000\n"},
        {"sat:e:0:-75:421.61:1,0,-75,101,101,0.2,0.2",
         "sat:e:0.000:-75.000:421.610:1.000:,0.000,-75.000,101,101,0.2000,0.2000\n"},
        {"size,640,480", ":::::,-9999.000,-9999.000,640,480,-9999.0000,-9999.0000\n"},
    };
    for (const auto& c : cases) {
        ASSERT_GT(DOM_decode(c.str, &d), 0);
        CaptureStdout();
        DOM_print(15, &d);
        EXPECT_EQ(GetCapturedStdout(), c.printed);
    }
    CaptureStdout();
    DOM_print(0x80000000u, &d);  // not shown
    EXPECT_EQ(GetCapturedStdout(), "");

    // A missing pole stands for the centre.
    Domain a, b;
    DOM_decode("40,-100", &a);
    DOM_decode("40,-100", &b);
    // Equal to the centre latitude of 40, so b now states what a leaves missing, and the two must
    // still compare equal.
    b.plat = 40;
    EXPECT_EQ(DOM_comp(&a, &b), 1);
    EXPECT_EQ(DOM_comp_proj(&a, &b), 1);
    b.plat = 41;
    EXPECT_EQ(DOM_comp(&a, &b), 0);
    EXPECT_EQ(DOM_comp_proj(&a, &b), 0);
    // Back to an equal pole, so that nx is the only difference left: DOM_comp sees it,
    // DOM_comp_proj looks at the projection alone.
    b.plat = 40;
    b.nx = 26;
    EXPECT_EQ(DOM_comp(&a, &b), 0);
    EXPECT_EQ(DOM_comp_proj(&a, &b), 1);
    // The aspect counts the intervals between points, not the points: 25 by 17 gives 24 / 16 =
    // 1.5. The spacing is the same both ways and cancels.
    EXPECT_FLOAT_EQ(DOM_aspect(&a), 24.0f / 16.0f);
    // One row has no height to divide by; the aspect is then 1.
    a.ny = 1;
    EXPECT_FLOAT_EQ(DOM_aspect(&a), 1);
}

// Names match in either case. An unknown or null name returns 0 and leaves the DOM_init defaults,
// a 25 by 17 grid with spacing 1.2, as well as the region flag.
TEST_F(Region, BuiltInRegions) {
    const struct {
        const char* name;
        int found;
        float clat, clon, spacing;
    } cases[] = {
        {"us", 1, 39, -97, 2.3f}, {"NE", 1, 42, -76, 0.9f}, {"sp", 1, 32.5f, -100, 1.2f},
        {"Sw", 1, 37, -112, 1.0f}, {"nowhere", 0, M, M, 1.2f}, {nullptr, 0, M, M, 1.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "NULL");
        // A region that is found sets the flag to 1, so it is put back before each case; otherwise
        // the unknown names would see the flag of an earlier one.
        FLAG_set(FL_region, -9999);
        DOM_init(&d);
        EXPECT_EQ(DOM_get_def_region(c.name, &d), c.found);
        expect_domain(d, {1, M, c.found ? c.clon : M, M, M, c.clat, c.clon, 25, 17, c.spacing, c.spacing, 0});
        EXPECT_EQ(FLAG_get(FL_region), c.found ? 1 : -9999);
    }
    // The variable region asks for its centre, and batch mode cannot.
    // A position beyond the earth's is asked again, quoted as typed.
    answer("95.0\n41\n-400\n-99\n");
    CaptureStdout();
    CaptureStderr();
    // Four answers are consumed: 95.0 and -400 are refused and asked again, 41 and -99 are taken.
    // That is why each prompt appears twice in the output, and why the pole longitude checked
    // below equals the typed centre longitude.
    EXPECT_EQ(DOM_decode("var", &d), 2);
    const std::string told = GetCapturedStderr();
    EXPECT_EQ(GetCapturedStdout(), "Enter the central latitude: Enter the central latitude: Enter the central "
                                   "longitude: Enter the central longitude: ");
    EXPECT_NE(told.find("95.0 is outside -90 to 90 degrees"), std::string::npos) << told;
    EXPECT_NE(told.find("-400 is outside -360 to 360 degrees"), std::string::npos) << told;
    expect_domain(d, {1, M, -99, M, M, 41, -99, 25, 17, 1.2f, 1.2f, 0});
    // With nobody to ask, the same name has to fail and clear its result instead of waiting for
    // input.
    FLAG_set_batch(1);
    CaptureStderr();
    EXPECT_EQ(DOM_decode("var", &d), -1);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("batch"), std::string::npos) << err;
    EXPECT_NE(err.find("DOM_decode: Invalid plot domain"), std::string::npos) << err;
}

// A null name asks for the first region of a file, and a given name is matched against the
// abbreviation only, so "New_England" is not found. The search ends at the first empty line, which
// hides "after". A file name starting with a bar finds nothing.
TEST_F(Region, RegionFileSearch) {
    RES_put("file_path", kRegions);
    // Region files with other line ends, a directory and an empty file.
    char tmpl[] = "/tmp/zor_reg_ends_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string lines = "# comment\nne New_England 1 ps,42,-76,0.9\nhid Hidden 0 ll,10,20,11,11,1,1\n";
    // Rewrites each newline of the sample text as the given line end. With "\r" the file holds no
    // newline at all, so a reader that splits on newlines alone would see one long comment and no
    // regions.
    auto with_ends = [&](const std::string& end) {
        std::string t;
        for (char c : lines) t += c == '\n' ? end : std::string(1, c);
        return t;
    };
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"/cr.reg", with_ends("\r")},
                                      {"/crlf.reg", with_ends("\r\n")},
                                      {"/empty.reg", ""}}) {
        // Binary mode keeps the line ends exactly as built.
        FILE* f = std::fopen((dir + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(mkdir((dir + "/adir").c_str(), 0755), 0);
    const std::string cr = dir + "/cr.reg", crlf = dir + "/crlf.reg", empty = dir + "/empty.reg",
                      adir = dir + "/adir";
    const struct {
        const char* file;
        const char* name;
        int found;
        const char* domstr;
    } cases[] = {
        {cr.c_str(), "hid", 1, "ll,10,20,11,11,1,1"}, {crlf.c_str(), "hid", 1, "ll,10,20,11,11,1,1"},
        {empty.c_str(), nullptr, 0, ""},             {empty.c_str(), "ne", 0, ""},
        {adir.c_str(), nullptr, 0, ""},              {adir.c_str(), "ne", 0, ""},
        {"zor.reg", "hid", 1, "ll,10,20,11,11,1,1"},  {"zor.reg", "NE", 1, "ps,42,-76,0.9"},
        {"zor.reg", nullptr, 1, "ps,42,-76,0.9"},   {"zor.reg", "New_England", 0, ""},
        {"zor.reg", "after", 0, ""},                {"zor.reg", "two", 0, ""},
        {"bare.reg", "ne", 1, "ps,50,-90,1.5"},     {"nofile.reg", nullptr, 0, ""},
        {"|echo ne x 1 ps,1,2", "ne", 0, ""},
    };
    // Collects the messages of all searches. Each complaint is made only at the first reading, so
    // which case prints it depends on the order of the table, and only the total can be counted.
    std::string err;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.name ? c.name : "NULL"));
        // Emptied for each case, so a search that fails must also leave the buffer as it was.
        char buf[80] = "";
        CaptureStderr();
        EXPECT_EQ(DOM_search_file(c.file, c.name, buf), c.found);
        err += GetCapturedStderr();
        EXPECT_STREQ(buf, c.domstr);
    }
    // Lines that are no region are named with their file and line, once
    // however often the file is read.
    char buf[80];
    CaptureStderr();
    // A name that is not there makes the search go through all the lines it can reach, so each
    // broken line before the first empty one has been met by now.
    DOM_search_file("zor.reg", "none_of_them", buf);
    err += GetCapturedStderr();
    const std::string file = std::string(kRegions) + "/zor.reg";
    for (int line : {6, 7, 8})
        EXPECT_NE(err.find("Region file " + file + " line " + std::to_string(line) + ":"), std::string::npos) << err;
    // By now zor.reg has been searched seven times, yet its three broken lines are named once
    // each, and no other line is.
    EXPECT_EQ(count(err, "Region file " + file + " line"), 3) << err;
    // A directory or an empty file is named once, however often it is read.
    EXPECT_EQ(count(err, "Region file " + adir + " is a directory\n"), 1) << err;
    EXPECT_EQ(count(err, "Region file " + empty + " is empty\n"), 1) << err;
    for (const std::string& made : {cr, crlf, empty}) std::remove(made.c_str());
    rmdir(adir.c_str());
    rmdir(dir.c_str());
}

// Fields that are too long are refused, not cut. The domain string of "c" has 12 + 80 = 92
// characters against a limit of 79, which with the null is what an 80-byte buffer holds. The line
// of "d" passes 500. Finding "e" shows that reading picks up at the right place after the overlong
// line.
TEST_F(Region, RegionFileBounds) {
    char tmpl[] = "/tmp/zor_reg_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        FILE* f = std::fopen((dir + "/long.reg").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "a%s A 1 ps,40,-100,1\n", std::string(80, 'b').c_str());
        std::fprintf(f, "c C 1 ps,40,-100,1%s\n", std::string(80, '0').c_str());
        std::fprintf(f, "d D 1 ps,40,-100,1 %s\n", std::string(600, 'x').c_str());
        std::fprintf(f, "e E 1 ps,41,-100,1\n");
        std::fclose(f);
    }
    RES_put("file_path", dir.c_str());
    char buf[80] = "";
    CaptureStderr();
    EXPECT_EQ(DOM_search_file("long.reg", "c", buf), 0);
    EXPECT_EQ(DOM_search_file("long.reg", "d", buf), 0);
    EXPECT_EQ(DOM_search_file("long.reg", "e", buf), 1);
    std::string err = GetCapturedStderr();
    EXPECT_STREQ(buf, "ps,41,-100,1");
    EXPECT_NE(err.find("longer than 79"), std::string::npos) << err;
    EXPECT_NE(err.find("longer than 500"), std::string::npos) << err;
    std::remove((dir + "/long.reg").c_str());
    rmdir(dir.c_str());
}

// Entry 0 is the way back to the previous menu, so regions count from 1 and the name after the
// last one is null. Callers can walk the menu until they meet it.
TEST_F(Region, RegionMenuAndListing) {
    RES_put("file_path", kRegions);
    // Built in until a region file loads.
    EXPECT_STREQ(DOM_get_region_name(0), "Return to previous menu");
    EXPECT_STREQ(DOM_get_region_name(1), "Contiguous US");
    EXPECT_STREQ(DOM_get_region_name(9), "Variable");
    EXPECT_EQ(DOM_get_region_name(10), nullptr);
    // A file that cannot be read leaves the menu in use as it was.
    EXPECT_EQ(DOM_read_menu("nofile.reg"), 0);
    EXPECT_STREQ(DOM_get_region_name(1), "Contiguous US");

    CaptureStderr();
    EXPECT_EQ(DOM_read_menu("zor.reg"), 1);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("abbreviation longabbr longer than 5"), std::string::npos) << err;
    // Switch 0 and broken lines are not kept; switch 2 is kept, not shown.
    const char* names[] = {"New England", "Loop", "Bad string", "Five spaced words an", nullptr};
    // Index i goes with menu entry i + 1, because entry 0 is not a region. The null at the end
    // checks that nothing follows the four kept names.
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        if (names[i] == nullptr)
            EXPECT_EQ(DOM_get_region_name(i + 1), nullptr);
        else
            EXPECT_STREQ(DOM_get_region_name(i + 1), names[i]);
    }

    CaptureStdout();
    EXPECT_EQ(DOM_print_file("short.reg"), 0);
    char row1[80], row2[80];
    // Both columns are padded with blanks, so the expected rows carry trailing spaces. The listing
    // shows the underscore of "New_England", while the menu turns it into a space.
    std::snprintf(row1, sizeof row1, "%-8s %-50s\n", "ne", "New_England");
    std::snprintf(row2, sizeof row2, "%-8s %-50s\n", "hid", "Hidden");
    EXPECT_EQ(GetCapturedStdout(), std::string(" Abbr    Description\n") + row1 + row2);
}

TEST_F(Region, PlotAndGridDomainFromResources) {
    RES_put("file_path", kRegions);
    // No resources: the first region of the region file, else built-in "us".
    EXPECT_EQ(DOM_get_region(&d, 4), 2);
    EXPECT_FLOAT_EQ(d.clat, 42);
    // Forgets the regions already loaded; changing file_path alone would not prove that the
    // built-in default is reached.
    DOM_reset_module();
    RES_put("file_path", "/nonexistent");
    EXPECT_EQ(DOM_get_region(&d, 4), 2);
    EXPECT_FLOAT_EQ(d.clat, 39);
    EXPECT_EQ(DOM_get_region(&d, 0), 0);
    EXPECT_EQ(d.proj, -9999);

    // The two resources have different projections, 1 for region and 2 for plot_domain, so d.proj
    // shows which of them was read.
    RES_put("region", "40,-100");
    RES_put("plot_domain", "ll,10,20,11,11,1");
    EXPECT_EQ(DOM_get_region(&d, 4), 1);
    EXPECT_EQ(d.proj, 2);
    EXPECT_EQ(DOM_get_region(&d, 2), 1);  // plot_domain only for flags 1, 3, 4
    EXPECT_EQ(d.proj, 1);
    // Without grid_domain the grid takes the region resource, not plot_domain: the projection is
    // 1, and the result 1 means a domain given as text.
    EXPECT_EQ(DOM_get_grid_domain(&d), 1);
    EXPECT_EQ(d.proj, 1);
    RES_put("grid_domain", "merc,0,0,1");
    EXPECT_EQ(DOM_get_grid_domain(&d), 1);
    EXPECT_EQ(d.proj, 3);

    // Domains that decode (a grid of one row is one) but that no plot can
    // be drawn on are invalid plot domains, with the reason: fewer than 2
    // points a side, a negative spacing or one wider than the earth on a
    // map, a Mercator map centred where the projection ends. A text that
    // does not decode says so alone.
    const std::string merc = "MAP_tran: a Mercator map cannot be centred at latitude ";
    const struct {
        const char* str;
        const char* fault;        // nullptr: the text does not decode
        std::string before = "";  // the projection's own message
    } undrawable[] = {
        {"ps,abc", nullptr},
        {"40,-100,1,17,1.2", "fewer than 2 points a side"},
        {"ll,40,-100,41,1,0.5,0.5", "fewer than 2 points a side"},
        {"ps,40,-100,-1.2", "a spacing of 0, below 0 or no number"},
        {"ll,40,-100,41,21,0.5,-0.5", "a spacing of 0, below 0 or no number"},
        {"40,-100,25,17,1e30", "a spacing wider than the earth"},
        {"ll,40,-100,25,17,361", "a spacing wider than the earth"},
        // Sizes are whole numbers: never their first digits.
        {"40,-100,25.5,17,1,1", nullptr},
        {"40,-100,25,17abc,1,1", nullptr},
        {"merc,89.9,-100,25,17,1.2,1.2", "no map of the projection around its centre",
         merc + "89.9: it ends at 89.9 degrees\n"},
        {"merc,-90,-100", "no map of the projection around its centre", merc + "-90: it ends at 89.9 degrees\n"},
    };
    // DOM_get_region applies stricter rules than DOM_decode. The whole of standard error is
    // compared, so an extra line or a missing reason fails too, and the domain must be cleared
    // even when its text decoded.
    for (const auto& c : undrawable) {
        SCOPED_TRACE(c.str);
        RES_put("plot_domain", c.str);
        CaptureStderr();
        EXPECT_EQ(DOM_get_region(&d, 1), -1);
        EXPECT_EQ(GetCapturedStderr(),
                  c.before + "DOM_decode: Invalid plot domain" + (c.fault ? std::string(": ") + c.fault : "") + "\n");
        expect_domain(d, kMissing);
        EXPECT_EQ(FLAG_get(FL_region), -1);
    }
    // Near the edge of what a map can be: a Mercator map just below where
    // it ends, a spacing of one turn in degrees.
    for (const char* str : {"merc,89.8,-100,25,17,1.2,1.2", "ll,0,0,2,2,360"}) {
        // The accepted side of two limits: latitude 89.8 passes where 89.9 was refused, and a
        // spacing of 360 degrees passes where 361 was not.
        RES_put("plot_domain", str);
        EXPECT_EQ(DOM_get_region(&d, 1), 1) << str;
    }
    // Decoding alone does not ask for a drawable plot. A spacing of 0 is accepted along a side
    // with one point, whereas 21 rows with spacing 0 are invalid in InvalidDomainStrings.
    EXPECT_EQ(DOM_decode("ll,40,-100,41,1,0.5,0", &d), 1) << "a grid of one row";
    EXPECT_EQ(DOM_decode("xy,0,0,11,11,2,-3", &d), 1) << "a diagram's extent may run downwards";
}

// An answer may be an abbreviation, a menu number or a domain string. Bad answers are asked again,
// up to five in all: four bad ones followed by "ne" succeed, five bad ones give -1. "0" and "back"
// give 0, an empty line gives -9999, and batch mode takes the first region without asking.
TEST_F(Region, PromptRegion) {
    const struct {
        const char* input;
        bool batch;
        int result;
        float clat;           // of the domain, when the result is positive
        const char* printed;  // on standard output
        int invalid;          // "Invalid domain" warnings
    } cases[] = {
        {"ne\n", false, 2, 42, "\n        Region Menu\n\n  1: New England", 0},
        {"1\n", false, 2, 42, "Enter the region: ", 0},
        {"LIST\nne\n", false, 2, 42, " Abbr    Description\nne ", 0},
        {"45,-90\n", false, 1, 45, "Enter the region: ", 0},
        {"0\n", false, 0, M, "  0: Return to previous menu", 0},
        {"back\n", false, 0, M, "", 0},
        {"\n", false, -9999, M, "", 0},
        {"x1\nx2\nloop\nbad\nnowhere\n", false, -1, M, "", 5},
        {"x1\nx2\nx3\nx4\nne\n", false, 2, 42, "", 4},
        {"", true, 2, 42, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Clears the loaded menu and the memory of an earlier prompt, since a domain that was
        // already decoded would make the next call return 0 without asking.
        DOM_reset_module();
        FLAG_set_batch(c.batch ? 1 : 0);
        RES_put("file_path", kRegions);
        answer(c.input);
        CaptureStdout();
        CaptureStderr();
        int result = DOM_prompt_region(&d, 1);
        std::string err = GetCapturedStderr();
        std::string out = GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        if (c.result > 0) {
            EXPECT_FLOAT_EQ(d.clat, c.clat);
        }
        // Looks for a part of the output only; an empty string is found in any text, so those
        // cases leave the output unchecked.
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        EXPECT_EQ(count(err, "\nInvalid domain\n"), c.invalid) << err;
        if (!c.batch) {
            // One prompt for each typed line: none is skipped, and no question follows the last
            // answer. "LIST" uses up a line and is followed by a new prompt.
            EXPECT_EQ(count(out, "Enter the region: "), count(c.input, "\n"));
        }
    }
}

// Resources are used before anyone is asked. Result 1 with projection 2 comes from the plot_domain
// text, result 2 with latitude 42 from the region name.
TEST_F(Region, PromptRegionFromResources) {
    RES_put("file_path", kRegions);
    RES_put("plot_domain", "ll,10,20,11,11,1");
    RES_put("region", "ne");
    EXPECT_EQ(DOM_prompt_region(&d, 1), 1);
    EXPECT_EQ(d.proj, 2);
    EXPECT_EQ(DOM_prompt_region(&d, 1), 0);  // decoded once: not asked again
    // Asks for a new decode after the call above had settled the domain; without it the next call
    // would return 0 again.
    DOM_set_prompt_region(1);
    EXPECT_EQ(DOM_prompt_region(&d, 0), 2);  // plot_domain only for flag 1
    EXPECT_FLOAT_EQ(d.clat, 42);
    DOM_set_prompt_region(0);
    // A marker value: when prompting is switched off, the call must not touch the caller's domain.
    d.proj = 7;
    EXPECT_EQ(DOM_prompt_region(&d, 1), 0);
    EXPECT_EQ(d.proj, 7);
}

// A bad domain from a resource ends the program with code 43, as nobody is there to correct it,
// and so does one that decodes but cannot be drawn. A typed "-1" is a wish to leave and ends with
// 0. Each call exits in a child process, so the test itself goes on.
TEST_F(Region, PromptRegionEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RES_put("file_path", kRegions);
    RES_put("plot_domain", "ps,abc");
    EXPECT_EXIT(DOM_prompt_region(&d, 1), testing::ExitedWithCode(43), "Invalid domain\n");
    // Drops plot_domain so that the next case depends on region alone; file_path goes with it and
    // has to be put again.
    RES_reset_module();
    RES_put("file_path", kRegions);
    RES_put("region", "nowhere");
    EXPECT_EXIT(DOM_prompt_region(&d, 0), testing::ExitedWithCode(43), "Invalid domain\n");
    RES_reset_module();
    RES_put("file_path", kRegions);
    RES_put("plot_domain", "40,-100,1,17,1.2");
    EXPECT_EXIT(DOM_prompt_region(&d, 1), testing::ExitedWithCode(43), "Invalid domain\n");
    RES_reset_module();
    RES_put("file_path", kRegions);
    answer("-1\n");
    EXPECT_EXIT(DOM_prompt_region(&d, 0), testing::ExitedWithCode(0), "");
}

TEST_F(Region, ShippedRegionFile) {
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    CaptureStderr();
    ASSERT_EQ(DOM_read_menu("zor.reg"), 1);
    // Broken or overlong lines are reported while the menu is read, so silence means that the
    // shipped file has none.
    EXPECT_EQ(GetCapturedStderr(), "");
    // Start-up keeps the contiguous US as its default.
    Domain builtin;
    DOM_init(&builtin);
    ASSERT_EQ(DOM_get_def_region("us", &builtin), 1);
    ASSERT_EQ(DOM_get_region(&d, 4), 2);
    EXPECT_EQ(DOM_comp(&d, &builtin), 1);

    // Indexed by projection code, which is why the range of d.proj is asserted before each write.
    bool projections[100] = {false};
    int shown = 0;
    // Starts at 1 to leave out the return entry and stops at the null name after the last region.
    for (int i = 1; DOM_get_region_name(i) != nullptr; i++) shown++;
    EXPECT_LE(shown, 19);
    FILE* f = std::fopen(ZOR_SOURCE_DIR "/etc/zor.reg", "r");
    ASSERT_NE(f, nullptr);
    // Room for 500 characters and the null, the longest line the region file reader accepts.
    char line[501];
    int entries = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char abbr[80], name[80], domstr[80];
        int sw;
        // Reads the file independently of the library. Comments and lines without all four fields
        // are skipped, and the width 79 leaves space for the null in each 80-byte buffer.
        if (line[0] == '#' || std::sscanf(line, "%79s %79s %d %79s", abbr, name, &sw, domstr) != 4) continue;
        SCOPED_TRACE(abbr);
        entries++;
        // Every region gives its domain itself, never by another name.
        EXPECT_EQ(DOM_decode(domstr, &d), 1);
        ASSERT_GE(d.proj, 0);
        ASSERT_LT(d.proj, 100);
        projections[d.proj] = true;
        // The same region reached by its abbreviation, which gives 2 where its domain string gave
        // 1.
        EXPECT_EQ(DOM_decode(abbr, &d), 2);
    }
    std::fclose(f);
    // Each entry in the file is also in the menu, so none is switched off or dropped as broken.
    EXPECT_EQ(entries, shown);
    for (int proj : {1, 2, 3, 4, 5, 7, 8, 9}) EXPECT_TRUE(projections[proj]) << proj;
    for (const char* builtin_name : {"us", "ne", "at", "se", "mw", "sp", "nw", "sw"}) {
        SCOPED_TRACE(builtin_name);
        Domain want;
        DOM_init(&want);
        DOM_get_def_region(builtin_name, &want);
        ASSERT_EQ(DOM_decode(builtin_name, &d), 2);
        // DOM_comp lets a missing pole stand for the centre, so the shipped entry and the built-in
        // one may be written differently as long as they mean the same domain.
        EXPECT_EQ(DOM_comp(&d, &want), 1);
    }
}
