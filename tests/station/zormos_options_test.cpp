// Every option of `zormos -h` given a value it does not take, on the bundled
// sample over two forecast times: the value is told once, naming the option
// and the value, and the run goes on with what is used instead, or ends
// with the status of its kind; values from a defaults file and from the
// environment go through the same converters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_util.h"

namespace {

namespace fs = std::filesystem;

const std::string kEtc = ZOR_SOURCE_DIR "/etc";
const std::string kSample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";

std::string shell_word(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Words of a message that refuses or passes over a value: a value that is
// taken says none of them.
const char* const kRefusals[] = {"refused", "unknown", "no such", "is ignored", "not taken", "no effect",
                                 "no number", "does not load", "does not open", "is no "};

struct Case {
    std::vector<std::string> args;
    std::string said;  // a part of the one message; "" for a value that is taken
    int status = 0;
    bool bulletin = true;  // the sample named on the command line
    bool page = true;      // a status 0 draws the page (the help draws none)
    bool as_default = false;  // the page is the one drawn without the option
};

// A case whose page is drawn as without its option: the default is used.
Case same(Case c) {
    c.as_default = true;
    return c;
}

// A text metafile without its creation time: what was drawn.
std::string drawing(const std::string& meta) {
    std::string out;
    std::istringstream in(zor_test::slurp(meta));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("#CreationDate", 0) != 0) out += line + "\n";
    return out;
}

class ZormosOptions : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        if (!zor_test::exists(kEtc + "/mos.cty") || !zor_test::exists(kEtc + "/zor.map"))
            GTEST_SKIP() << "etc/mos.cty or etc/zor.map missing: run scripts/setup.sh";
        dir = zor_test::make_temp_dir("zormos_options_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // The shell text of run i: the plot of two forecast times with the
    // case's options last (later options win), no zor* variable but `env`.
    std::string command(const Case& c, size_t i, const std::string& env = "") const {
        std::string cmd = "env $(env | sed -n 's/^\\(zor[^=]*\\)=.*/-u \\1/p') -u DISPLAY " + env +
                          " timeout -k 5 120 " + shell_word(zor_test::binary_dir() + "/zormos");
        std::vector<std::string> args = {"-ba", "-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24,h36", "-in", "5",
                                         "-va", "temp::cf,temp::value,wind::wbarb", "-de",
                                         "m," + path("f" + std::to_string(i) + ".meta")};
        if (!c.bulletin) args.insert(args.end(), {"-dp", ZOR_SOURCE_DIR "/data/sample"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.bulletin) args.push_back(kSample);
        for (const std::string& a : args) cmd += " " + shell_word(a);
        return cmd + " </dev/null >" + path("out" + std::to_string(i)) + " 2>&1; echo $? >" +
               path("status" + std::to_string(i));
    }

    // Runs the cases, six at a time, and checks each; the last run is the
    // plot without any of their options.
    void check(const std::vector<Case>& cases, const std::string& env = "") {
        std::string script;
        for (size_t i = 0; i <= cases.size(); i++) {
            script += "{ " + command(i < cases.size() ? cases[i] : Case{}, i, i < cases.size() ? env : "") + "; } &\n";
            if (i % 6 == 5) script += "wait\n";
        }
        script += "wait\n";
        std::string ignored;
        zor_test::run_command("cd " + shell_word(dir) + " && {\n" + script + "}", &ignored);
        for (size_t i = 0; i < cases.size(); i++) {
            const Case& c = cases[i];
            std::string shown;
            for (const std::string& a : c.args) shown += a + " ";
            SCOPED_TRACE(shown);
            const std::string out = zor_test::slurp(path("out" + std::to_string(i)));
            EXPECT_EQ(std::atoi(zor_test::slurp(path("status" + std::to_string(i))).c_str()), c.status) << out;
            if (c.said.empty()) {
                for (const char* w : kRefusals) EXPECT_EQ(out.find(w), std::string::npos) << w << "\n" << out;
            } else {
                // Told once, for the run, not once a frame.
                const size_t at = out.find(c.said);
                EXPECT_NE(at, std::string::npos) << c.said << "\n" << out;
                EXPECT_EQ(at, out.rfind(c.said)) << "told twice: " << c.said << "\n" << out;
            }
            EXPECT_EQ(zor_test::exists(path("f" + std::to_string(i) + ".meta")), c.status == 0 && c.page) << out;
            if (c.as_default) {
                EXPECT_TRUE(drawing(path("f" + std::to_string(i) + ".meta")) ==
                            drawing(path("f" + std::to_string(cases.size()) + ".meta")))
                    << "not the page drawn without the option";
            }
        }
    }
};

// One or more rows for each of the 61 options of the help, in its order;
// options that take numbers are given 0, -1, nan, inf, 1e30, 12abc and an
// empty value (which sets nothing).
TEST_F(ZormosOptions, EveryOptionTellsAValueItDoesNotTake) {
    const std::string bad_path = "|x";
    auto no_effect = [](const std::string& opt, const std::string& v) {
        return "Option -" + opt + " \"" + v + "\" has no effect on the MOS plot";
    };
    auto colour = [](const std::string& name, const std::string& opt, const std::string& v = "xyz") {
        return name + " " + v + ": no such colour (-" + opt + "); the colour is kept as it was";
    };
    const std::string ft = "MOS_prompt_time: ", pr = "(-pr) is refused: give a whole number from 1 to 7";
    const std::string ho = "is refused: ", sc = "(-sc) is refused: a number from 0.01 to 100 is needed; 1 is used";
    const std::string oa = "Analysis parameter 1 of -oa ", in = "(-in) is refused: a finite interval above 0";
    const std::string ge = "(-ge) is refused: ", ge_used = "; the device's own size and place are used";
    const std::vector<Case> cases = {
        // Switches take yes or no; any other word is told, and they are on.
        {{"-h=xyz"}, "Switch -h (help) takes no value but yes or no", 0, true, false},
        same({{"-ba=xyz"},
              "Switch -ba (batch) takes no value but yes or no (on, off, true, false, 1, 0): \"xyz\" is not taken; it "
              "is on"}),
        same({{"-me", "xyz"}, "MESS: unknown message level xyz (-me); the message mask is kept"}),
        // Directories never run a command: the run ends.
        {{"-fp", bad_path}, "file_path (-fp): a directory is never run as a command: |x", 1},
        {{"-dp", bad_path}, "data_path (-dp): a directory is never run as a command", 1},
        {{"-cp", bad_path}, "con_path (-cp): a directory is never run as a command", 1},
        {{"-gp", bad_path}, "grid_path (-gp): a directory is never run as a command", 1},
        {{"-rp", bad_path}, "raw_path (-rp): a directory is never run as a command", 1},
        {{"-ip", bad_path}, "image_path (-ip): a directory is never run as a command", 1},
        {{"-wp", bad_path}, "watch_path (-wp): a directory is never run as a command", 1},
        {{"-tp", bad_path}, "text_path (-tp): a directory is never run as a command", 1},
        {{"-mp", bad_path}, "model_path (-mp): a directory is never run as a command", 1},
        {{"-sp", bad_path}, "sat_path (-sp): a directory is never run as a command", 1},
        {{"-cf", "nosuch.cty"}, "The station list " + kEtc + "/nosuch.cty does not open", 13},
        {{"-mf", "nosuch.map,zor.map"}, "MAP_process: Map file not found: " + kEtc + "/nosuch.map"},
        same({{"-nc", "nosuch"},
              "No file name convention file: " + kEtc + "/nosuch (-nc nosuch); every file type is taken as a name "
              "template of its own"}),
        same({{"-if", "xyz"}, "Input file type \"xyz\" (-if) holds no model word: the bulletins are read as gfs"}),
        {{"-of", "xyz"}, "The output names of -of \"xyz\" give the grid of temp at the forecast time h24 and", 1},
        same({{"-pf", "xyz"}, "file_param: unknown word \"xyz\" (-pf): it is not taken"}),
        {{"-mo", "xyz"}, "Unknown model word: xyz", 11},
        {{"-cu", "xyz"}, "Not a current time, offset or latest-file text: xyz", 10, false},
        {{"-cu", "12abc"}, "Not a current time, offset or latest-file text: 12abc", 10, false},
        // The bulletin named on the command line is plotted over -cu.
        same({{"-cu", "xyz"}, "Option -cu \"xyz\" is not used: the bulletin file named on the command line, "}),
        same({{"-cu", "99"}, "Option -cu \"99\" is not used"}),
        {{"-ho", "24"}, "-ho \"24\" " + ho + "hour 24 is past 23", 18},
        {{"-ho", "nan"}, "-ho \"nan\" " + ho + "no number", 18},
        {{"-ho", "inf"}, "-ho \"inf\" " + ho + "no number", 18},
        {{"-ho", "1e30"}, "-ho \"1e30\" " + ho, 18},
        {{"-ho", "12abc"}, "-ho \"12abc\" " + ho + "\"abc\" is left over", 18},
        {{"-ho", "0"}, ""},
        {{"-ho", ""}, ""},
        same({{"-nh", "5"}, no_effect("nh", "5") + " (it gives a span of files"}),
        {{"-pd", "xyz"}, "Invalid domain: \"xyz\" (-pd) is no region", 43},
        {{"-gd", "xyz"}, "Invalid domain: the grid domain -gd \"xyz\" is no region", 43},
        {{"-re", "xyz"}, "Invalid domain: \"xyz\" (-re) is no region", 43},
        // The region's priority is used for a priority that is none.
        {{"-pr", "xyz"}, "Station priority \"xyz\" " + pr},
        {{"-pr", "0"}, "Station priority \"0\" " + pr},
        {{"-pr", "nan"}, "Station priority \"nan\" " + pr},
        {{"-pr", "inf"}, "Station priority \"inf\" " + pr},
        {{"-pr", "1e30"}, "Station priority \"1e30\" " + pr},
        {{"-pr", "12abc"}, "Station priority \"12abc\" " + pr + " (7 plots every station), or + or - and a digit"},
        {{"-pr", "99"}, "Station priority \"99\" " + pr},
        {{"-pr", "-1"}, ""},  // one below the region's
        {{"-pr", ""}, ""},
        {{"-ft", "xyz"}, ft + "not a forecast time: xyz", 14},
        {{"-ft", "0"}, ft + "the bulletin holds no forecast time 0", 14},
        {{"-ft", "-1"}, ft + "not a forecast time: -1", 14},
        {{"-ft", "nan"}, ft + "not a forecast time: nan", 14},
        {{"-ft", "inf"}, ft + "not a forecast time: inf", 14},
        {{"-ft", "1e30"}, ft + "not a forecast time: 1e30 (\"e30\" is left over)", 14},
        {{"-ft", "12abc"}, ft + "not a forecast time: 12abc (\"abc\" is left over)", 14},
        {{"-ft", ""}, ft + "batch mode asks no forecast time", 1},
        {{"-va", "xyz"}, "the MOS data have no variable xyz", 15},
        same({{"-gn", "xyz"}, no_effect("gn", "xyz") + " (it chooses a grid in a grid file): it is ignored"}),
        same({{"-gt", "12abc"}, no_effect("gt", "12abc") + " (it chooses grids in grid files): it is ignored"}),
        same({{"-oa", "abc"}, oa + "\"abc\" (the filter, a number above 0): \"abc\" is no number; 1 is used"}),
        same({{"-oa", "0"}, oa + "\"0\" (the filter, a number above 0): \"0\" is out of range; 1 is used"}),
        {{"-oa", "-1"}, oa + "\"-1\" (the filter, a number above 0): \"-1\" is out of range; 1 is used"},
        {{"-oa", "nan"}, oa + "\"nan\" (the filter, a number above 0): \"nan\" is no number; 1 is used"},
        same({{"-oa", "inf"}, oa + "\"inf\" (the filter, a number above 0): \"inf\" is no number; 1 is used"}),
        {{"-oa", "12abc"}, oa + "\"12abc\" (the filter, a number above 0): \"12abc\" has text after its number; 1 is "
                           "used"},
        {{"-oa", "1,inf"}, "Analysis parameter 2 of -oa \"1,inf\" (the radius of influence, a number above 0): \"inf\" "
                           "is no number; 1000 is used"},
        {{"-oa", "1e30"}, ""},
        {{"-oa", ""}, ""},
        same({{"-pl", "xyz"},
              "plot_type: unknown word \"xyz\" (-pl): it is not taken, and every item keeps its own plot type; its "
              "words are raw, ln"}),
        same({{"-sc", "xyz"}, "Plot scale \"xyz\" " + sc}),
        {{"-sc", "0"}, "Plot scale \"0\" " + sc},
        {{"-sc", "-1"}, "Plot scale \"-1\" " + sc},
        {{"-sc", "nan"}, "Plot scale \"nan\" " + sc},
        same({{"-sc", "inf"}, "Plot scale \"inf\" " + sc}),
        {{"-sc", "1e30"}, "Plot scale \"1e30\" " + sc},
        {{"-sc", "12abc"}, "Plot scale \"12abc\" " + sc},
        {{"-sc", ""}, ""},
        same({{"-fm", "xyz"}, "Plot format word \"xyz\" (-fm) is no word of a plot format: it is ignored"}),
        same({{"-pp", "xyz"}, "Plot parameter \"xyz\" (-pp) is no word of this program: it is ignored"}),
        same({{"-dr", "xyz"}, "draw: unknown word xyz (-dr): the draw list is not taken"}),
        {{"-la", "ul:Plot,xx:text"}, "Label \"xx:text\" (-la) names no slot: it is ignored"},
        {{"-in", "xyz"}, "Contour interval \"xyz\" (-in) is no number; the interval is computed from the data"},
        {{"-in", "-1"}, "Contour interval \"-1\" " + in},
        {{"-in", "nan"}, "Contour interval \"nan\" " + in},
        {{"-in", "inf"}, "Contour interval \"inf\" " + in},
        {{"-in", "12abc"}, "Contour interval \"12abc\" (-in) is no number; 12 is used"},
        {{"-in", "0"}, ""},  // computed from the data
        {{"-in", "1e30"}, ""},
        {{"-in", ""}, ""},
        {{"-cb", "xyz"}, "Contour base \"xyz\" (-cb) is no number: it is ignored"},
        {{"-cb", "nan"}, "Contour base \"nan\" (-cb) is no number: it is ignored"},
        {{"-cb", "inf"}, "Contour base \"inf\" (-cb) is no number: it is ignored"},
        {{"-cb", "12abc"}, "Contour base \"12abc\" (-cb) is no number; 12 is used"},
        {{"-cb", "0"}, ""},
        {{"-cb", "-1"}, ""},
        {{"-cb", "1e30"}, ""},
        same({{"-fl", "xyz"},
              "gsetup_fonts: the font xyz of the font list (-fl) does not load; the font modern.fnt is used"}),
        {{"-ct", "nosuch"}, "CLR_read_table: no colour table file opens: nosuch (-ct); the colours stay as they were"},
        same({{"-cot", "xyz"}, colour("color_text", "cot")}),
        same({{"-cot", "12abc"}, colour("color_text", "cot", "12abc")}),
        same({{"-cod", "xyz"}, colour("color_data", "cod")}),
        // A number with text after it, or in exponent form, is no index.
        same({{"-cod", "12abc"}, colour("color_data", "cod", "12abc")}),
        same({{"-cod", "1e30"}, colour("color_data", "cod", "1e30")}),
        same({{"-com", "xyz"}, colour("color_map", "com")}),
        same({{"-com", "12abc"}, colour("color_map", "com", "12abc")}),
        same({{"-cogr", "xyz"}, no_effect("cogr", "xyz")}),
        same({{"-coln", "xyz"}, colour("color_line", "coln")}),
        same({{"-coln", "12abc"}, colour("color_line", "coln", "12abc")}),
        same({{"-cocm", "xyz"}, colour("color_cmap", "cocm")}),
        same({{"-cocm", "12abc"}, colour("color_cmap", "cocm", "12abc")}),
        same({{"-coco", "xyz"}, colour("color_cont", "coco")}),
        same({{"-coco", "12abc"}, colour("color_cont", "coco", "12abc")}),
        {{"-cof", "xyz"}, "Unable to read contour level file: " + kEtc + "/xyz (-cof: a list of two or more colours, "
                          "or a file of them); the built-in band colours are used"},
        {{"-cof", "red,xyz"}, colour("color_fill", "cof")},
        {{"-cof", "red,12abc"}, colour("color_fill", "cof", "12abc")},
        same({{"-cola", "xyz"}, colour("color_label", "cola")}),
        same({{"-cola", "12abc"}, colour("color_label", "cola", "12abc")}),
        same({{"-cocl", "xyz"}, colour("color_clabel", "cocl")}),
        same({{"-cocl", "12abc"}, colour("color_clabel", "cocl", "12abc")}),
        same({{"-cowd", "xyz"}, colour("color_wind", "cowd")}),
        same({{"-cowd", "12abc"}, colour("color_wind", "cowd", "12abc")}),
        same({{"-cocd", "xyz"}, colour("color_cloud", "cocd")}),
        same({{"-cocd", "12abc"}, colour("color_cloud", "cocd", "12abc")}),
        same({{"-cowx", "xyz"}, colour("color_wx", "cowx")}),
        same({{"-cowx", "12abc"}, colour("color_wx", "cowx", "12abc")}),
        same({{"-cod", "999"}, "color_data 999: no such colour (-cod): the colour table holds 35 colours"}),
        same({{"-copp", "xyz"}, no_effect("copp", "xyz")}),
        // A device word that selects no device would open the window unasked.
        {{"-de", "eps,t.eps"}, "Device \"eps\" (-de \"eps,t.eps\") is no device: give x (the window), p", 4},
        {{"-ti", "any text, as a title"}, ""},
        same({{"-ic=maybe"},
              "Switch -ic (icon) takes no value but yes or no (on, off, true, false, 1, 0): \"maybe\" is not taken; "
              "it is on"}),
        same({{"-bg", "xyz"}, "background xyz: no such colour (-bg); the colour is kept as it was"}),
        same({{"-bg", "999"}, "background 999: no such colour (-bg): the colour table holds 35 colours"}),
        same({{"-bg", "12abc"}, "background 12abc: no such colour (-bg); the colour is kept as it was"}),
        same({{"-bg", "1e30"}, "background 1e30: no such colour (-bg); the colour is kept as it was"}),
        same({{"-ge", "abc"},
              "Geometry \"abc\" " + ge + "a geometry is a size WxH, a place +X+Y or both, as 1000x800+0+0" + ge_used}),
        same({{"-ge", "0"}, "Geometry \"0\" " + ge + "a size from 1 to 32767 is needed" + ge_used}),
        {{"-ge", "-1"}, "Geometry \"-1\" " + ge + "the place is + or - and a number, twice" + ge_used},
        {{"-ge", "nan"}, "Geometry \"nan\" " + ge},
        {{"-ge", "1e30x5"}, "Geometry \"1e30x5\" " + ge + "the width is followed by x and the height" + ge_used},
        same({{"-ge", "12abc"}, "Geometry \"12abc\" " + ge}),
        {{"-ge", "99999x800"}, "Geometry \"99999x800\" " + ge + "a size from 1 to 32767 is needed"},
        {{"-ge", "1000x800+0-0"}, ""},
        {{"-ge", "P2x2+1+0"}, ""},
    };
    check(cases);
}

// The defaults file and the environment give their values to the same
// converters as the command line: each refused value is told once.
TEST_F(ZormosOptions, DefaultsFileAndEnvironmentValuesAreToldAlike) {
    std::ofstream(path("defaults")) << "zormos.geometry abc\n"
                                       "zormos.icon maybe\n"
                                       "zormos.plot_scale 1e30\n";
    check({{{"-df", path("defaults")}, "Geometry \"abc\" (-ge) is refused"},
           {{"-df", path("defaults")}, "Switch -ic (icon) takes no value but yes or no"},
           {{"-df", path("defaults")}, "Plot scale \"1e30\" (-sc) is refused"},
           {{}, "plot_type: unknown word \"xyz\" (-pl): it is not taken"},
           {{}, "background xyz: no such colour (-bg)"}},
          "zorplot=xyz zorback=xyz");
}

// Lists of any length with bad entries in every option that takes a list:
// each entry is told once, quoting the entry and not the whole option, the
// first 20 of them, then one line says that more are passed over; the run
// prints a few kilobytes and goes on (a warning quoting the whole option
// once per entry printed gigabytes).
TEST_F(ZormosOptions, LongListsAreToldInAFewLines) {
    auto list = [](const char* form, char sep, int n) {
        std::string v;
        for (int i = 0; i < n; i++) {
            char entry[32];
            std::snprintf(entry, sizeof entry, form, i);
            v += (i > 0 ? std::string(1, sep) : "") + entry;
        }
        return v;
    };
    std::vector<std::string> unknown, files;
    for (int i = 0; i < 2000; i++) {
        // An unknown option takes the word after it as its value.
        unknown.insert(unknown.end(), {"-zz" + std::to_string(i), "v"});
        files.push_back(path("more" + std::to_string(i) + ".mos"));
    }
    struct ListCase {
        std::vector<std::string> args;
        std::string first;  // the first entry's warning
        std::string last;   // the 20th entry's warning
        std::string more;   // the line that ends them; "" where one line names them
        std::string unseen; // a text no warning may hold
    };
    const std::string big = list("bad%d", ',', 5000);
    const std::vector<ListCase> cases = {
        {{"-la", big}, "Label \"bad0\" (-la) names no slot", "Label \"bad19\" (-la)", "More labels of -la", "bad20"},
        {{"-la", list("x", ',', 50000)}, "Label \"x\" (-la) names no slot", "", "", "x,x"},
        {{"-cb", big}, "Contour base \"bad0\" (-cb) is no number", "\"bad19\"", "More contour bases of -cb", "bad20"},
        {{"-pp", big}, "Plot parameter \"bad0\" (-pp)", "\"bad19\"", "More plot parameters of -pp", "bad20"},
        {{"-fm", list("bad%d", ':', 5000)}, "Plot format word \"bad0\" (-fm)", "\"bad19\"", "More plot format words",
         "bad20"},
        {{"-if", big}, "Input file type \"bad0\" (-if)", "\"bad19\"", "More input file types of -if", "bad20"},
        {{"-me", "warn," + big}, "unknown message level bad0 (-me)", "level bad19 ", "more unknown message levels",
         "bad20"},
        {{"-cof", big}, "color_fill bad0: no such colour (-cof)", "color_fill bad19:", "More colours of -cof", "bad20"},
        {{"-dr", big}, "draw: unknown word bad0, bad1", "bad19 and 4980 more (-dr)", "", "bad20"},
        {{"-va", list("temp::value:b%d", ',', 40)}, "The word \"b0\" of the variable temp (-va)", "\"b19\"",
         "More words of -va", "\"b20\""},
        {unknown, "Unknown option -zz0:", "Unknown option -zz19:", "More unknown options", "-zz20"},
        {files, "more0.mos, named after the first one", "more19.mos, named", "More bulletin files", "more20.mos"},
    };
    std::vector<Case> runs;
    for (const ListCase& c : cases) runs.push_back({c.args, c.first});
    // The bulletin comes first for the files named after it.
    runs.back().args.insert(runs.back().args.begin(), kSample);
    // The commands are longer than one argument of a shell may be: they go
    // into a script.
    std::string script = "cd " + shell_word(dir) + " || exit 1\n";
    for (size_t i = 0; i < runs.size(); i++) script += "{ " + command(runs[i], i) + "; } &\n";
    std::ofstream(path("lists.sh")) << script << "wait\n";
    std::string ignored;
    zor_test::run_command("sh " + shell_word(path("lists.sh")), &ignored);
    for (size_t i = 0; i < cases.size(); i++) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.args[0] + " " + c.args.back().substr(0, 40));
        const std::string out = zor_test::slurp(path("out" + std::to_string(i)));
        EXPECT_LT(out.size(), 8000u) << out.substr(0, 4000);
        EXPECT_EQ(std::atoi(zor_test::slurp(path("status" + std::to_string(i))).c_str()), 0) << out.substr(0, 4000);
        for (const std::string& said : {c.first, c.last, c.more}) {
            if (said.empty()) continue;
            const size_t at = out.find(said);
            EXPECT_NE(at, std::string::npos) << said << "\n" << out;
            EXPECT_EQ(at, out.rfind(said)) << "told twice: " << said << "\n" << out;
        }
        EXPECT_EQ(out.find(c.unseen), std::string::npos) << c.unseen << "\n" << out;
    }
    // The model words are listed once, after the input file types told.
    const std::string if_out = zor_test::slurp(path("out5"));
    const size_t table = if_out.find("The model words (-mo)");
    EXPECT_NE(table, std::string::npos);
    EXPECT_EQ(table, if_out.rfind("The model words (-mo)"));
}

}  // namespace
