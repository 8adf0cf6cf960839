// The zormos program's outputs when they cannot be written: every failure
// is told on standard error (in batch mode too) and ends the run with a
// status of its own, and no file is left that looks whole; output folders
// are made as needed, each directory only once, and a directory given as a
// "|command" runs nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/realdata.h"
#include "tests/common/test_util.h"
#include "tests/common/x_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kEtc = ZOR_SOURCE_DIR "/etc";
const std::string kSample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
const int kOutputFailed = 5;  // the README's status of an output not written

struct Result {
    int status = -1;
    std::string out;  // standard output and standard error together
};

// A text metafile without its creation time: what was drawn.
std::string drawing(const std::string& meta) {
    std::string text = zor_test::slurp(meta), out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("#CreationDate", 0) != 0) out += line + "\n";
    return out;
}

std::string shell_word(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class ZormosOutput : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        if (!zor_test::exists(kEtc + "/mos.cty") || !zor_test::exists(kEtc + "/zor.map"))
            GTEST_SKIP() << "etc/mos.cty or etc/zor.map missing: run scripts/setup.sh";
        dir = zor_test::make_temp_dir("zormos_output_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs zormos in the test's directory on the sample bulletin with the
    // arguments, standard input closed and no zor* variable but `env`
    // ("NAME=value ..."). `prefix` is shell text run first (a file-size
    // limit); a run that does not end within two minutes is stopped.
    Result run(const std::vector<std::string>& args, const std::string& prefix = "", const std::string& env = "",
               const std::string& display = "") {
        Result r;
        r.status = zor_test::run_command(command(dir, "zormos", args, prefix, env, display) + " 2>&1", &r.out);
        return r;
    }
    // The shell text of such a run of `program` (zormos, or a tool of
    // tests/) in `folder`.
    static std::string command(const std::string& folder, const std::string& program,
                               const std::vector<std::string>& args, const std::string& prefix = "",
                               const std::string& env = "", const std::string& display = "") {
        std::string cmd = "cd " + shell_word(folder) + " && " + prefix;
        cmd += " exec env $(env | sed -n 's/^\\(zor[^=]*\\)=.*/-u \\1/p') -u DISPLAY " + env;
        if (!display.empty()) cmd += " DISPLAY=" + display;
        cmd += " timeout -k 5 120 ";
        cmd += shell_word(zor_test::binary_dir() + (program == "zormos" ? "/" : "/tests/") + program);
        for (const std::string& a : args) {
            cmd += ' ';
            cmd += shell_word(a);
        }
        return cmd + " </dev/null";
    }
    // The arguments of a small plot of the sample with `extra` before the
    // bulletin's name.
    std::vector<std::string> plot(std::vector<std::string> extra) const {
        std::vector<std::string> a = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", "temp::cf,temp::value"};
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back(kSample);
        return a;
    }
    // Every regular file under the test's directory.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
        return out;
    }
};

// A page, picture or file that cannot be written ends the run with the
// output status and a message naming the output and the reason, also in
// batch mode, whose foreground process answers for the whole plot.
TEST_F(ZormosOutput, FailedWritesEndWithAStatus) {
    const std::string long_name = dir + "/" + std::string(300, 'n');
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"-ba", "-de", "p,/dev/full"}, "/dev/full: No space left on device"},
        {{"-de", "p,/dev/full"}, "/dev/full: No space left on device"},
        {{"-ba", "-de", "p,/dev/full,eps"}, "/dev/full: No space left on device"},
        {{"-ba", "-de", "m,/dev/full"}, "/dev/full: No space left on device"},
        {{"-ba", "-de", "m,/dev/full,cgm"}, "/dev/full: No space left on device"},
        {{"-ba", "-de", "h,/dev/full"}, "/dev/full: No space left on device"},
        {{"-ba", "-de", "p,|false"}, "|false: the command ended with status 1"},
        // The messages' log: the messages go on to the terminal.
        {{"-ba", "-de", "p,/dev/null", "-me", "mess,fi:/dev/full"},
         "MESS: cannot write log file /dev/full: No space left on device"},
        // A log that cannot be opened, or whose name is too long to be
        // taken whole, ends alike.
        {{"-ba", "-de", "p,/dev/null", "-me", "warn,fi:" + dir}, "MESS: cannot open log file " + dir + ": Is a directory"},
        {{"-ba", "-de", "p,/dev/null", "-me", "warn,fi:/proc/version"}, "log file /proc/version: "},
        {{"-ba", "-de", "p,/dev/null", "-me", "mess,dfi:" + long_name},
         "MESS: cannot open log file " + long_name + ": the name is longer than 159 characters"},
        {{"-ba", "-de", "p,/dev/null", "-me", "mess,+fi:" + long_name},
         "MESS: cannot open log file " + long_name + ": the name is longer than 159 characters"},
        // A folder that cannot be made is named with its own reason.
        {{"-ba", "-de", "p,/dev/null", "-of", "zor", "-gp", "/proc/nodir/g"},
         "Unable to make the folder /proc/nodir/: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        Result r = run(plot(c.args));
        EXPECT_EQ(r.status, kOutputFailed) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    // A page written to a full standard output: nothing can be told there,
    // the status still tells.
    Result r = run(plot({"-ba", "-de", "p,-"}), "exec >/dev/full;");
    EXPECT_EQ(r.status, kOutputFailed);
}

// Every grid file form keeps the units and the description of its grids:
// a netCDF file written into a folder that is not there yet lists "[F]" as
// the text file does (and ncdump finds the units), and the calculator
// computes the same relative humidity from either. A grid without units
// (a file written before they were kept) is refused by a function that
// needs them, with a message and status 1, and no file is written.
TEST_F(ZormosOutput, GridFilesKeepTheirUnits) {
    const std::vector<std::string> items = {"-va", "temp::cf,dewp::cf"};
    for (const char* form : {"cdf", "zor"}) {
        std::vector<std::string> args = {"-ba", "-de", "p,/dev/null", "-of", form, "-gp", std::string("new/") + form,
                                         "-rp", std::string("new/") + form};
        args.insert(args.end(), items.begin(), items.end());
        std::vector<std::string> a = plot(args);
        Result r = run(a);
        ASSERT_EQ(r.status, 0) << form << r.out;
    }
    auto tool = [&](const std::string& program, const std::vector<std::string>& args) {
        Result r;
        r.status = zor_test::run_command(command(dir, program, args) + " 2>&1", &r.out);
        return r;
    };
    const std::string temp = "gfs26121000_24_temp.grd", dewp = "gfs26121000_24_dewp.grd";
    std::string rh[2];
    int k = 0;
    for (const char* form : {"cdf", "zor"}) {
        SCOPED_TRACE(form);
        const std::string folder = std::string("new/") + form + "/";
        Result r = tool("grd_list", {"-p", kEtc, folder + temp});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Surface Temperature (F)\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Var: 11 [F]"), std::string::npos) << r.out;
        r = tool("grd_math", {"-r", "file_path=" + kEtc, "-l", "warn", "rhum", "./" + folder + temp,
                              "./" + folder + dewp, "=", "./" + folder + "rh.grd"});
        EXPECT_EQ(r.status, 0) << r.out;
        r = tool("grd_math", {"-r", "file_path=" + kEtc, "-l", "warn", "maxmin", "./" + folder + "rh.grd"});
        EXPECT_EQ(r.status, 0) << r.out;
        rh[k++] = r.out;
    }
    EXPECT_EQ(rh[0], rh[1]);
    float hi = 0, lo = 0;
    ASSERT_EQ(std::sscanf(rh[0].c_str(), "%f %f", &hi, &lo), 2) << rh[0];
    EXPECT_GT(lo, 0);
    EXPECT_LE(hi, 100);
    EXPECT_LT(lo, hi);
    std::string dump;
    ASSERT_EQ(zor_test::run_command("/usr/bin/ncdump -v units,description " + path("new/cdf/" + temp), &dump), 0);
    EXPECT_NE(dump.find("units =\n  \"F\" ;"), std::string::npos) << dump;
    EXPECT_NE(dump.find("description =\n  \"Surface Temperature (F)\" ;"), std::string::npos) << dump;

    // The text grid without its units.
    std::string text = zor_test::slurp(path("new/zor/" + temp));
    const size_t at = text.find(" 11:F\n");
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at + 3, 2);
    std::ofstream(path("bare.grd")) << text;
    Result r = tool("grd_math", {"-r", "file_path=" + kEtc, "-l", "warn", "rhum", "./bare.grd", "./new/zor/" + dewp,
                                 "=", "./rh_bare.grd"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("rhum: grid operand 1 (Surface Temperature (F)) has no units"), std::string::npos) << r.out;
    EXPECT_FALSE(zor_test::exists(path("rh_bare.grd")));
}

// Grid and raw files of an earlier run are kept, and the plot takes its
// grid from the grid file, with a message that says so and how to have
// them replaced (-pf over), which then analyses again and writes both.
TEST_F(ZormosOutput, ExistingGridAndRawFilesKeptUnlessReplaced) {
    const std::vector<std::string> out = {"-ba", "-de", "m," + path("t.meta"), "-of", "zor", "-gp", "g", "-rp", "g"};
    Result r = run(plot(out));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string grid, raw;
    for (const std::string& f : files()) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".grd") grid = f;
        if (f.size() > 4 && f.substr(f.size() - 4) == ".raw") raw = f;
    }
    ASSERT_FALSE(grid.empty() || raw.empty()) << r.out;
    const std::string picture = drawing(path("t.meta"));
    std::ofstream(path(raw), std::ios::app) << "kept\n";

    r = run(plot(out));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Unable"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the grid of temp is that of the existing grid file " + grid + "; -pf over"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("the raw file " + raw + " exists and is kept as it is; -pf over replaces it"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(drawing(path("t.meta")), picture);
    EXPECT_NE(zor_test::slurp(path(raw)).find("kept\n"), std::string::npos);

    std::vector<std::string> over = out;
    over.insert(over.end(), {"-pf", "over"});
    r = run(plot(over));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("exist"), std::string::npos) << r.out;
    EXPECT_EQ(zor_test::slurp(path(raw)).find("kept\n"), std::string::npos);
    EXPECT_EQ(drawing(path("t.meta")), picture);
}

// Grid and raw files whose names would be longer than 159 characters are
// refused whole with the output status, never written under a cut name,
// and a later run at another hour reads no grid from such a name: a folder
// of 146 characters cut the names to "gfs26121000_"; one of 206 made the
// names empty.
TEST_F(ZormosOutput, LongOutputNamesAreRefusedWhole) {
    for (size_t width : {146u, 206u}) {
        SCOPED_TRACE(width);
        const std::string folder(width, 'd');
        for (const char* hour : {"h24", "h48"}) {
            for (const char* kind : {"zor", "cdf"}) {
                SCOPED_TRACE(std::string(hour) + " " + kind);
                const bool zor = std::string(kind) == "zor";
                std::vector<std::string> a = {"-ba", "-fp", kEtc, "-mo", "gfs", "-ft", hour, "-in", "5",
                                              "-va", zor ? "temp::cf,dewp::value" : "temp::cf", "-of", kind,
                                              "-gp", folder, "-rp", folder, "-de", "m,t.meta", kSample};
                Result r = run(a);
                EXPECT_EQ(r.status, kOutputFailed) << r.out;
                EXPECT_NE(r.out.find("File name too long (more than 159 characters): " + folder.substr(0, 140)),
                          std::string::npos)
                    << r.out;
                EXPECT_NE(r.out.find("GRD_save_file: Unable to create grid file"), std::string::npos) << r.out;
                EXPECT_EQ(r.out.find("existing grid file"), std::string::npos) << r.out;
                if (zor) {
                    EXPECT_NE(r.out.find("RAW_date_open: Unable to create raw file"), std::string::npos) << r.out;
                }
                EXPECT_EQ(files(), std::vector<std::string>{"t.meta"}) << r.out;
            }
        }
    }
}

// A word of the draw list, a colour that names nothing or a plot scale out
// of range is refused with a warning naming it, once, and the page is the
// one drawn without it: every part, every item in its default colour and
// size. So is every other word nothing takes: an unknown option, a second
// bulletin, a word of -pp, -fm or -pf, an -if entry without a model, a
// device option, a plot type or position word of an item misspelt, an
// analysis parameter or a contour base that is no number or out of range.
// An interval that is no number is told of once, and the interval is
// computed from the data.
TEST_F(ZormosOutput, UnknownDrawWordsAndColoursKeepTheDefaults) {
    const std::vector<std::string> base = {"-ba", "-va", "temp::cf,temp::value,wind::wbarb", "-pp", "lalo=10"};
    auto picture = [&](const std::vector<std::string>& extra, Result* r, const std::string& device_words = "") {
        std::vector<std::string> a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        a.insert(a.end(), {"-de", "m," + path("t.meta") + device_words});
        fs::remove(path("t.meta"));
        *r = run(plot(a));
        return drawing(path("t.meta"));
    };
    Result r;
    const std::string expected = picture({}, &r);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(expected.empty());
    // The colours are refused together: each is told of once.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> said;
        std::string device_words = "";
    } cases[] = {
        {{"-dr", "bogus"}, {"draw: unknown word bogus (-dr): the draw list is not taken"}},
        {{"-cod", "#GGGGGG", "-com", "xxxx", "-cowd", "xxxx", "-coln", "xxxx"},
         {"color_data #GGGGGG: no such colour", "color_map xxxx: no such colour", "color_wind xxxx: no such colour",
          "color_line xxxx: no such colour"}},
        // A scale is checked once at start: every size drawn with it would
        // be refused at every station.
        {{"-sc", "1e6"}, {"Plot scale \"1e6\" (-sc) is refused: a number from 0.01 to 100 is needed; 1 is used"}},
        {{"-sc", "0"}, {"Plot scale \"0\" (-sc) is refused"}},
        {{"-sc", "nan"}, {"Plot scale \"nan\" (-sc) is refused"}},
        {{"-pp", "bogus,lalo=10"}, {"Plot parameter \"bogus\" (-pp) is no word of this program: it is ignored"}},
        {{"-fm", "abc"}, {"Plot format word \"abc\" (-fm) is no word of a plot format: it is ignored"}},
        {{"-pf", "bogus"}, {"file_param: unknown word \"bogus\" (-pf): it is not taken"}},
        {{"-if", "bogus"}, {"Input file type \"bogus\" (-if) holds no model word: the bulletins are read as gfs"}},
        {{"-inn", "5"}, {"Unknown option -inn: it is ignored"}},
        {{kSample}, {"zormos plots one bulletin file: " + kSample + ", named after the first one, is not read"}},
        {{"-dr", "all"}, {"gopen_ws: unknown metafile option \"colour\": it is ignored; the options are cgm and zor"},
         ",colour"},
        {{"-va", "temp::cf,temp::valu,wind::wbarb"},
         {"The word \"valu\" of the variable temp (-va) is no plot type"}},
        {{"-va", "temp::cf,temp::value:xx,wind::wbarb"},
         {"The word \"xx\" of the variable temp (-va) is no plot type",
          "position (ul, uc, ur"}},
        {{"-va", "temp::cf:bogus,temp::value,wind::wbarb:bogus"}, {"The word \"bogus\" of the variable temp"}},
        {{"-oa", "abc"}, {"Analysis parameter 1 of -oa \"abc\" (the filter, a number above 0): \"abc\" is no number; 1 is used"}},
        {{"-oa", "-5"}, {"Analysis parameter 1 of -oa \"-5\" (the filter, a number above 0): \"-5\" is out of range; 1 is used"}},
        {{"-oa", "1,,7"}, {"Analysis parameter 3 of -oa \"1,,7\" (the number of passes, a whole number from 1 to 4): \"7\" "
                          "is out of range; 1 is used"}},
        {{"-oa", "1,,,5x"}, {"Analysis parameter 4 of -oa \"1,,,5x\" (the convergence, a number from 0.01 to below 1): "
                            "\"5x\" has text after its number; 0.2 is used"}},
        {{"-cb", "abc"}, {"Contour base \"abc\" (-cb) is no number: it is ignored"}},
        {{"-cb", "<,>"}, {"Contour base \"<\" (-cb) is no number", "Contour base \">\" (-cb) is no number"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(picture(c.args, &r, c.device_words), expected);
        EXPECT_EQ(r.status, 0) << r.out;
        for (const std::string& said : c.said) {
            const size_t at = r.out.find(said);
            EXPECT_NE(at, std::string::npos) << said << "\n" << r.out;
            EXPECT_EQ(at, r.out.rfind(said)) << said << "\n" << r.out;
        }
    }
    // An interval is decided once for the analysis and the values' bands.
    const struct {
        const char* interval;
        std::string said;
        const char* drawn;
    } intervals[] = {
        {"abc", "Contour interval \"abc\" (-in) is no number; the interval is computed from the data", "INTERVAL:   5.0"},
        {"inf", "Contour interval \"inf\" (-in) is refused: a finite interval above 0 is needed", "INTERVAL:   5.0"},
        {"-1", "Contour interval \"-1\" (-in) is refused", "INTERVAL:   5.0"},
        {"12abc", "Contour interval \"12abc\" (-in) is no number; 12 is used", "INTERVAL:  12.0"},
    };
    for (const auto& c : intervals) {
        SCOPED_TRACE(c.interval);
        EXPECT_NE(picture({"-in", c.interval, "-va", "temp::cf,dewp::cf,temp::value"}, &r).find(c.drawn),
                  std::string::npos);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.said), r.out.rfind(c.said)) << r.out;
        EXPECT_EQ(r.out.find("con_interval"), std::string::npos) << r.out;
    }
    // The British spelling of a PostScript word: told once for all the
    // pages, which are gray, as without the word.
    r = run(plot({"-ba", "-ft", "h12,h24", "-de", "p," + path("t.ps") + ",colour"}));
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string device = "gopen_ws: unknown PostScript option \"colour\": it is ignored";
    EXPECT_NE(r.out.find(device), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(device), r.out.rfind(device)) << r.out;
}

// A damaged line of the region file is told of once, however often the
// file is read (for the plot domain and the grid domain of every frame).
TEST_F(ZormosOutput, RegionFileLineWarnedOnce) {
    fs::create_directory(path("etc"));
    for (const auto& e : fs::directory_iterator(kEtc))
        if (e.path().filename() != "zor.reg") fs::create_symlink(e.path(), fs::path(path("etc")) / e.path().filename());
    std::ofstream(path("etc/zor.reg")) << "bad line\n" << zor_test::slurp(kEtc + "/zor.reg");
    std::vector<std::string> a = plot({"-ba", "-re", "ne", "-ft", "h12,h24,h36", "-de", "m," + path("t.meta")});
    a[1] = path("etc");
    Result r = run(a);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string said = "Region file " + path("etc") + "/zor.reg line 1: ";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << r.out;
}

// A device file that cannot be made names the file and the reason and
// ends with the status of a device that does not open.
TEST_F(ZormosOutput, DeviceFileThatCannotBeMade) {
    std::ofstream(path("plain")) << "x\n";
    Result r = run(plot({"-ba", "-de", "p," + path("plain/t.ps")}));
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find("unable to open postscript file " + path("plain/t.ps") + ": Not a directory"), std::string::npos)
        << r.out;
}

// On a full disk (a file-size limit of nothing) the analysed grid and the
// raw file of -of zor fail with the output status, and none of them is
// left behind, not even empty; the page itself goes to a device.
TEST_F(ZormosOutput, GridAndRawFilesOnAFullDisk) {
    Result r = run(plot({"-ba", "-de", "p,/dev/null", "-of", "zor", "-gp", dir, "-rp", dir}),
                   "trap '' XFSZ; ulimit -f 0;");
    EXPECT_EQ(r.status, kOutputFailed) << r.out;
    EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
    EXPECT_EQ(files(), std::vector<std::string>{}) << r.out;
}

// Every grid and raw file the run is asked for is written, also when
// nothing is drawn; output names that would give two outputs one file are
// refused before anything is written, naming both (one item analysed twice,
// or named twice, is one output); a forecast time given again is drawn
// once, with its files written once.
TEST_F(ZormosOutput, EveryFileAskedForIsWritten) {
    const std::string grd = "gfs26121000_24_temp.grd", raw = "gfs26121000_24_temp.raw";
    std::string repeats = "h24";
    for (int k = 1; k < 3000; k++) repeats += ",h24";
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> files;  // every file the run leaves, sorted
        const char* said;
        const char* temp_grid = "";  // the description the temp grid file holds
    } cases[] = {
        {{"-dr", "none", "-of", "zor"}, 0, {grd, raw}, ""},
        {{"-dr", "none", "-of", "zor", "-va", "temp::value,dewp::value"}, 0, {"gfs26121000_24_dewp.raw", raw}, ""},
        {{"-ft", repeats, "-of", "zor"}, 0, {grd, raw, "t.ps"},
         "the forecast time h24 repeats one before it in \"h24,h24,h24,"},
        {{"-ft", "h24,h36", "-of", "grd"}, 1, {},
         "The output names of -of \"grd\" give the grid of temp at the forecast time h24 and the raw file of temp at "
         "the forecast time h24 one file, grd"},
        {{"-va", "temp:C:value,temp:K:value", "-of", "zor"}, 1, {},
         "give the raw file of temp (C) at the forecast time h24 and the raw file of temp (K) at the forecast time "
         "h24 one file, ./gfs26121000_24_temp.raw"},
        // One item analysed twice, as an operand and by itself or by two
        // plot types, is one grid and one file: the item's own, in its units
        // (the function turns its operand into Kelvin).
        {{"-va", "rhum(temp::cf,dewp::cf),temp::cf", "-of", "zor"}, 0,
         {"gfs26121000_24_dewp.grd", "gfs26121000_24_rhum.grd", grd, "t.ps"}, "", "2-Surface Temperature (F)\n"},
        {{"-va", "temp::cf,temp::ln", "-of", "zor"}, 0, {grd, "t.ps"}, "", "2-Surface Temperature (F)\n"},
        // The same item named twice is one output: a function of the same
        // operands, a station item of the same plot type and format.
        {{"-va", "rhum(temp::cf,dewp::cf),rhum(temp::cf,dewp::cf)", "-of", "zor"}, 0,
         {"gfs26121000_24_dewp.grd", "gfs26121000_24_rhum.grd", grd, "t.ps"}, ""},
        {{"-va", "temp::value,dewp::value,temp::value", "-of", "zor"}, 0, {"gfs26121000_24_dewp.raw", raw, "t.ps"},
         ""},
        // A function of other operands, or of an operand in other units,
        // is another grid.
        {{"-va", "rhum(temp::cf,dewp::cf),rhum(dewp::cf,temp::cf)", "-of", "zor"}, 1, {},
         "give the grid of rhum at the forecast time h24 and the grid of rhum at the forecast time h24 one file"},
        {{"-va", "rhum(temp::cf,dewp::cf),rhum(temp:C:cf,dewp::cf)", "-of", "zor"}, 1, {}, "one would be lost"},
        // Two grids of temp in other units are two grids.
        {{"-va", "temp:C:cf,temp::cf", "-of", "zor"}, 1, {},
         "give the grid of temp (C) at the forecast time h24 and the grid of temp at the forecast time h24 one file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1].substr(0, 20) + " " + c.args.back());
        fs::remove_all(dir);
        fs::create_directory(dir);
        std::vector<std::string> args = {"-ba", "-de", "p,t.ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(plot(args));
        EXPECT_EQ(r.status, c.status) << r.out;
        std::vector<std::string> left = files();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.files) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("exists and is kept"), std::string::npos) << r.out;
        if (c.temp_grid[0] != '\0') {
            EXPECT_NE(zor_test::slurp(path(grd)).find(c.temp_grid), std::string::npos);
        }
        if (zor_test::exists(path("t.ps"))) {
            const std::string ps = zor_test::slurp(path("t.ps"));
            EXPECT_EQ(ps.find("showpage"), ps.rfind("showpage")) << "one page";
        }
    }
}

// Relative grid and raw folders are made when missing and hold the files
// themselves (not a second folder of the same name inside); so do device
// files and image folders.
TEST_F(ZormosOutput, RelativeFoldersMadeOnce) {
    Result r = run(plot({"-ba", "-de", "p,pages/a/t.ps", "-of", "zor", "-gp", "gdir", "-rp", "rdir/sub"}));
    ASSERT_EQ(r.status, 0) << r.out;
    bool grid = false, raw = false;
    for (const std::string& f : files()) {
        EXPECT_EQ(f.find("gdir/gdir"), std::string::npos) << f;
        EXPECT_EQ(f.find("rdir/sub/rdir"), std::string::npos) << f;
        grid |= f.rfind("gdir/", 0) == 0 && f.size() > 4 && f.substr(f.size() - 4) == ".grd" &&
                f.find('/', 5) == std::string::npos;
        raw |= f.rfind("rdir/sub/", 0) == 0 && f.size() > 4 && f.substr(f.size() - 4) == ".raw" &&
               f.find('/', 9) == std::string::npos;
    }
    EXPECT_TRUE(grid) << r.out;
    EXPECT_TRUE(raw) << r.out;
    std::string ps = zor_test::slurp(path("pages/a/t.ps"));
    ASSERT_GE(ps.size(), 6u);
    EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");
}

// A directory is never a command: a path resource or defaults-path element
// beginning with "|", from the command line, the environment or a defaults
// file in the folder where the program runs, is refused with a message and
// a failure status, and runs nothing.
TEST_F(ZormosOutput, DirectoriesNeverRunCommands) {
    const std::string touch = "|touch " + path("ran") + ";true";
    const struct {
        std::vector<std::string> args;
        std::string env;
        std::string zordef;
    } cases[] = {
        {{"-of", "zor", "-gp", touch}, "", ""},
        {{"-of", "zor", "-rp", touch}, "", ""},
        {{"-ip", touch, "-pp", "png=t.png"}, "", ""},
        {{"-dp", touch}, "", ""},
        {{"-df", touch}, "", ""},
        {{}, "zordefault=" + shell_word(touch), ""},
        {{}, "zorgrid=" + shell_word(touch), ""},
        {{"-of", "zor"}, "", "*.grid_path \"" + touch + "\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.args.empty() ? c.env : c.args[c.args.size() - 2]) + c.zordef);
        fs::remove(path(".zordef"));
        if (!c.zordef.empty()) std::ofstream(path(".zordef")) << c.zordef;
        std::vector<std::string> args = {"-ba", "-de", "p,t.ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(plot(args), "", c.env);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("never run as a command: " + touch), std::string::npos) << r.out;
        EXPECT_FALSE(zor_test::exists(path("ran")));
    }
    // The file -fp names: the lookup files are never read from a command.
    Result r = run({"-ba", "-fp", touch, "-mo", "gfs", "-ft", "h24", "-va", "temp", kSample});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(zor_test::exists(path("ran")));
}

// No name but the device's output and the bulletin named on the command
// line runs a command. "|touch MARKER" in every other place that takes a
// name, from the options, map lists, a defaults file or a naming
// convention of an output, of the program (started in the folder of its
// lookup files, without -fp) and of the tools, runs nothing and writes
// nothing but the run's own page, picture or other outputs: the opener
// refuses it, or a reader that opens exactly the name it is given finds no
// such file. The cases run side by side, each in a folder of its own.
TEST_F(ZormosOutput, NamesNeverRunCommands) {
    // No blank: image names turn blanks into '_'. Relative: each run
    // stands in its own folder.
    const std::string touch = "|touch$IFS./MARKER";
    const std::string refused = "never run as a command: " + touch;
    const std::string refused_out = touch + ": a file name is never run as a command";
    zor_test::Xvfb x;
    const bool window = x.start("1024x768x24");
    const std::string rich = ZOR_TEST_DATA "/upperair/rich.t4";
    const std::vector<std::string> page = {"-ba", "-de", "p,page.ps"};
    const std::vector<std::string> win = {"-de", "x", "-ge", "400x300", "-pp", "png=t_%i.png"};
    const std::vector<std::string> x_only = {"-de", "x", "-ge", "400x300"};
    struct Case {
        std::string program;
        std::vector<std::string> mode;  // zormos: the device and mode
        std::vector<std::string> args;
        std::string said;
        std::string zordef = "";  // a defaults file in the folder
        std::string conv = "";    // a naming convention line put first
        bool bulletin = true;     // zormos: the sample bulletin named on the command line
        std::string env = "";     // zor* variables of the run
    };
    std::vector<Case> cases = {
        {"zormos", page, {"-cf", touch}, refused},
        {"zormos", page, {"-nc", touch}, refused},
        {"zormos", page, {"-ct", touch}, refused},
        {"zormos", page, {"-fl", touch}, refused},
        {"zormos", page, {"-df", touch}, refused},
        {"zormos", page, {"-mf", touch}, refused},
        {"zormos", page, {"-mf", "rf:" + touch}, refused},
        {"zormos", page, {"-mf", "mf:" + touch}, "Map file mf:" + touch + " (a text metafile) does not open"},
        {"zormos", page, {}, refused, "*.map_file \"rf:" + touch + "\"\n"},
        {"zormos", page, {}, refused, "*.filename \"" + touch + "\"\n", "", false},
        {"zormos", page, {"-of", "zor"}, refused, "", "mos_grd " + touch + " - 0\n"},
        {"zormos", page, {"-of", "zor"}, refused, "", "mos_raw " + touch + " - 0\n"},
        {"zormos", win, {"-mf", "im:" + touch}, refused},
        {"zormos", win, {"-mf", "if:" + touch}, refused},
        {"zormos", win, {}, refused, "*.map_file \"im:" + touch + "\"\n"},
        {"zormos", page, {"-re", touch + ":KJFK"}, refused},
        // A message log so named is refused once; the messages go on.
        {"zormos", page, {"-me", "mess,dfi:" + touch}, "MESS: cannot open log file " + touch},
        {"zormos", page, {}, "MESS: cannot open log file " + touch, "*.message \"mess,dfi:" + touch + "\"\n"},
        {"zormos", page, {"-me", "mess,+fi:" + touch}, "MESS: cannot open log file " + touch},
        // A device command of a defaults file nobody named, found in the
        // folder where the program starts: without -de the run has no
        // page (and here no display to draw on).
        {"zormos", {"-ba"}, {}, "the device command \"p," + touch + "\" of a defaults file in the working folder is not run",
         "*.device \"p," + touch + "\"\n"},
        // Each spelling of the line the reader takes, and the folder's file
        // reached through an empty zordefault.
        {"zormos", {"-ba"}, {}, "the device command \"p," + touch + "\" of a defaults file in the working folder is not run",
         "*.device p," + touch + "\n"},
        {"zormos", {"-ba"}, {}, "the device command \"p," + touch + "\" of a defaults file in the working folder is not run",
         " \t Zor*Device:\t\"p," + touch + "\"\r\n"},
        {"zormos", {"-ba"}, {}, "the device command \"p," + touch + "\" of a defaults file in the working folder is not run",
         "#" + std::string(248, '-') + "zormos.device \"p," + touch + "\"\n"},
        {"zormos", {"-ba"}, {}, "the device command \"p," + touch + "\" of a defaults file in the working folder is not run",
         "*.device \"p," + touch + "\"\n", "", true, "zordefault="},
        {"zormos", x_only, {"-pp", "png=" + touch}, refused_out},
        {"zormos", x_only, {"-pp", "img=" + touch}, refused_out},
        {"grd_math", {}, {"-l", "warn", "add", "heights.zor", "heights.zor", "=", touch}, refused},
        {"grd_math", {}, {"-r", "file_path=.", "-l", "warn", "add", "heights.zor", "heights.zor", "=", "own"}, refused,
         "", "own " + touch + " - 0\n"},
        {"snd_anal", {}, {"-plot_param", "nopage", "-identifier", "ABQ", "-out_file", "raw:" + touch, rich}, refused},
        {"snd_anal", {}, {"-plot_param", "nopage", "-identifier", "ABQ", "-out_file", "raw", "-file_path", ".", rich},
         refused, "", "upa_snd " + touch + " - 0\n"},
        {"map_plot", {}, {"-device", "p,page.ps", "-region", "us", touch}, refused},
    };
    // Every directory option: the store refuses the value.
    for (const char* p : {"-fp", "-dp", "-cp", "-gp", "-rp", "-ip", "-wp", "-tp", "-mp", "-sp"})
        cases.push_back({"zormos", page, {p, touch}, refused});

    // The folders, each one as the program's lookup folder with the
    // sample bulletin and a grid; the runs, six at a time.
    const std::string conv = zor_test::slurp(kEtc + "/name_conv");
    auto listing = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::string script;
    std::vector<std::vector<std::string>> before;
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const std::string folder = path("c" + std::to_string(i));
        fs::create_directory(folder);
        for (const auto& e : fs::directory_iterator(kEtc))
            if (e.path().filename() != "name_conv") fs::create_symlink(e.path(), folder + "/" + e.path().filename().string());
        fs::create_symlink(kSample, folder + "/26121000.mos");
        fs::create_symlink(ZOR_TEST_DATA "/grid/heights.zor", folder + "/heights.zor");
        std::ofstream(folder + "/name_conv") << c.conv << conv;
        if (!c.zordef.empty()) std::ofstream(folder + "/.zordef") << c.zordef;
        before.push_back(listing(folder));
        std::vector<std::string> args = c.args;
        if (c.program == "zormos") {
            args = {"-mo", "gfs", "-pr", "7", "-ft", "h24", "-in", "5", "-va", "temp::cf,temp::value"};
            args.insert(args.end(), c.mode.begin(), c.mode.end());
            args.insert(args.end(), c.args.begin(), c.args.end());
            if (c.bulletin) args.push_back("26121000.mos");
        }
        const bool needs_window = c.mode.size() > 1 && c.mode[1] == "x";
        if (needs_window && !window) continue;
        script += "{ (" + command(folder, c.program, args, "", c.env, needs_window ? x.name() : "") + ") >" +
                  shell_word(path("out" + std::to_string(i))) + " 2>&1; echo $? >" +
                  shell_word(path("status" + std::to_string(i))) + "; } &\n";
        if (i % 6 == 5) script += "wait\n";
    }
    script += "wait\n";
    std::string out;
    zor_test::run_command(script, &out);

    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const std::string folder = path("c" + std::to_string(i));
        SCOPED_TRACE(c.program + " " + (c.args.empty() ? "" : c.args.front()) + " " + c.zordef + c.conv);
        if (!zor_test::exists(path("status" + std::to_string(i)))) {
            EXPECT_FALSE(window) << "not run";
            continue;
        }
        const std::string said = zor_test::slurp(path("out" + std::to_string(i)));
        const int status = std::atoi(zor_test::slurp(path("status" + std::to_string(i))).c_str());
        EXPECT_FALSE(zor_test::exists(folder + "/MARKER")) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_LT(status, 124) << said;  // ended by itself, no signal
        // Nothing else written: the run's own outputs go.
        for (const char* own : {"page.ps", "t_win.png", "gfs26121000_24_temp.grd", "gfs26121000_24_temp.raw"})
            fs::remove(folder + "/" + own);
        EXPECT_EQ(listing(folder), before[i]) << said;
    }
}

// A device command given on the command line, in the environment or in a
// defaults file the user names (-df, zordefault) prints the page through
// the command, also where the working folder's defaults file holds one;
// so does each spelling of the line that the working folder's file may not
// use.
TEST_F(ZormosOutput, DeviceCommandFromAChosenSource) {
    const std::string line = "*.device \"p,|cat >piped.ps\"\n";
    const struct {
        std::vector<std::string> args;
        std::string env;
        bool working_zordef;  // the same line in the working folder's .zordef
        std::string line;
    } cases[] = {
        {{"-df", "my.def"}, "", false, line},
        {{}, "zordefault=my.def", false, line},
        {{}, "zordevice='p,|cat >piped.ps'", true, line},
        {{"-de", "p,|cat >piped.ps"}, "", true, line},
        {{}, "zordefault= zordevice='p,|cat >piped.ps'", true, line},
        {{"-df", "my.def"}, "", false, "*.device p,|cat>piped.ps\n"},
        {{"-df", "my.def"}, "", false, " \t Zor*Device:\t\"p,|cat >piped.ps\"\r\n"},
        {{"-df", "my.def"}, "", false, "#" + std::string(248, '-') + "zormos.device \"p,|cat >piped.ps\"\n"},
        {{"-de", "p,|cat >piped.ps"}, "", true, " \t Zor*Device:\t\"p,|cat >piped.ps\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env + (c.args.empty() ? "" : c.args[0]) + " " + c.line);
        fs::remove(path("piped.ps"));
        fs::remove(path(".zordef"));
        std::ofstream(path("my.def")) << c.line;
        if (c.working_zordef) std::ofstream(path(".zordef")) << c.line;
        std::vector<std::string> args = {"-ba"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(plot(args), "", c.env);
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string ps = zor_test::slurp(path("piped.ps"));
        EXPECT_NE(ps.find("showpage"), std::string::npos) << r.out;
    }
}

// Keys whose value comes from data (the station of an upper-air file or
// of a sounding's "!ID" line, a key given with a naming convention) never
// lead a name out of the folder its convention gives: the file is written
// inside it under a safe name, with a warning, and nothing else is written.
TEST_F(ZormosOutput, KeysFromDataStayInTheirFolder) {
    const std::string rich = zor_test::slurp(ZOR_TEST_DATA "/upperair/rich.t4");
    ASSERT_EQ(rich.rfind("ZORUPA+\n12Z 15 MAY 24\nABQ ", 0), 0u);
    // A sounding raw file of the same report, made by the tool itself.
    const std::string made = path("made");
    fs::create_directory(made);
    std::string out;
    ASSERT_EQ(zor_test::run_command(command(made, "snd_anal", {"-plot_param", "nopage", "-identifier", "ABQ", "-out_file",
                                                              "raw:abq.snd", "-file_path", kEtc,
                                                              ZOR_TEST_DATA "/upperair/rich.t4"}) + " >/dev/null 2>&1",
                                    &out),
              0);
    const std::string snd = zor_test::slurp(made + "/abq.snd");
    ASSERT_NE(snd.find("\n!ABQ Sounding\n"), std::string::npos) << snd;
    const std::string conv = zor_test::slurp(kEtc + "/name_conv") + "my_raw %R/%x_%i_%v.raw - 0\nmy_grd %G/%i_%v.zor - 0\n";
    int n = 0;
    for (const std::string bad : {"../x", "/abs", "a/b", "..", "../../.."}) {
        std::string safe = bad;
        for (char& ch : safe)
            if (ch == '/' || ch == '.') ch = '_';
        const struct {
            std::string program;
            std::vector<std::string> args;
            std::string file;  // written into the folder "out"
        } cases[] = {
            {"snd_anal", {"-plot_param", "nopage", "-identifier", bad, "-out_file", "raw", "input"},
             safe + "_24051512.snd"},
            {"snd_anal", {"-plot_param", "nopage", "-out_file", "raw", "input.snd"}, safe + "_24051512.snd"},
            {"zormos", {"-ba", "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::value", "-de", "p,page.ps", "-of",
                        "zor:my_raw:i=" + bad, kSample},
             "gfs_" + safe + "_temp.raw"},
            {"grd_math", {"-l", "warn", "add", "./heights.zor", "./heights.zor", "=", "my_grd:i=" + bad},
             safe + "_add.zor"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.program + " " + bad + " " + c.args.back());
            // Each run in a folder of its own two levels down, so that any
            // name leaving "out" would land inside the test's directory.
            const std::string top = path("k" + std::to_string(n++)), folder = top + "/a/b";
            fs::create_directories(folder + "/out");
            std::ofstream(folder + "/name_conv") << conv;
            std::string rich_bad = rich;
            rich_bad.replace(rich.find("ABQ "), 3, bad);
            std::ofstream(folder + "/input") << rich_bad;
            std::string snd_bad = snd;
            snd_bad.replace(snd.find("!ABQ "), 4, "!" + bad);
            std::ofstream(folder + "/input.snd") << snd_bad;
            fs::create_symlink(ZOR_TEST_DATA "/grid/heights.zor", folder + "/heights.zor");
            std::vector<std::string> args = c.args;
            if (c.program == "zormos") {
                args.insert(args.begin(), {"-fp", ".", "-rp", "out"});
                for (const auto& e : fs::directory_iterator(kEtc))
                    if (e.path().filename() != "name_conv")
                        fs::create_symlink(e.path(), folder + "/" + e.path().filename().string());
            } else if (c.program == "snd_anal") {
                args.insert(args.begin(), {"-file_path", kEtc, "-raw_path", "out"});
            } else {
                args.insert(args.begin(), {"-r", "file_path=.", "-r", "grid_path=out"});
            }
            std::string said;
            const int status = zor_test::run_command(command(folder, c.program, args) + " 2>&1", &said);
            EXPECT_EQ(status, 0) << said;
            EXPECT_NE(said.find("would lead the name out of its folder"), std::string::npos) << said;
            EXPECT_TRUE(zor_test::exists(folder + "/out/" + c.file)) << said;
            // Nothing but the inputs, the page and that file.
            std::vector<std::string> written;
            for (const auto& e : fs::recursive_directory_iterator(top))
                if (e.is_regular_file() && !e.is_symlink()) written.push_back(fs::relative(e.path(), top).string());
            std::sort(written.begin(), written.end());
            std::vector<std::string> expected = {"a/b/input", "a/b/input.snd", "a/b/name_conv", "a/b/out/" + c.file};
            if (c.program == "zormos") expected.push_back("a/b/page.ps");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(written, expected) << said;
        }
    }
}

// Every picture word of -pp (and -of) writes its file of every frame, of
// its own kind: a PNG and a GIF file of the same frame both, two names of
// one kind both; one word given twice, or two spellings of one file, write
// once. Two kinds named one file are refused with a message naming the
// file, and the run ends with the output status.
TEST_F(ZormosOutput, EveryPictureWordWritesItsFile) {
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> files;  // sorted
        int status;
        const char* said;
    } cases[] = {
        {{"-pp", "png=a.png,gif=a.gif"}, {"a.gif", "a.png"}, 0, ""},
        {{"-pp", "gif=a.gif,png=a.png"}, {"a.gif", "a.png"}, 0, ""},
        {{"-pp", "png,gif,xwd"}, {"zor.gif", "zor.png", "zor.xwd"}, 0, ""},
        // The own image format's name is that of XWD without one.
        {{"-pp", "xwd,img"}, {"zor.xwd"}, kOutputFailed,
         "PLT_set_dump: Two images of a frame are named zor.xwd: the img file is not written; name them apart"},
        {{"-pp", "gif=a.gif,png=a.png,xwd=a.xwd,img=a.img"}, {"a.gif", "a.img", "a.png", "a.xwd"}, 0, ""},
        {{"-pp", "png=a.png,png=b.png"}, {"a.png", "b.png"}, 0, ""},
        {{"-pp", "png=a.png,bar,png=a.png"}, {"a.png"}, 0, ""},
        {{"-pp", "png=a.png", "-of", "gif=b.gif"}, {"a.png", "b.gif"}, 0, ""},
        {{"-pp", "png=t%i.png,gif=t%i.gif", "-ft", "h12,h24"}, {"t00.gif", "t00.png", "t01.gif", "t01.png"}, 0, ""},
        {{"-pp", "png=a,gif=a"}, {"a"}, kOutputFailed,
         "PLT_set_dump: Two images of a frame are named a: the gif file is not written; name them apart"},
        // Two spellings of one file are one name.
        {{"-pp", "png=a.png,gif=./a.png"}, {"a.png"}, kOutputFailed,
         "PLT_set_dump: Two images of a frame are named ./a.png: the gif file is not written; name them apart"},
        {{"-pp", "png=a.png,png=" + dir + "/x/../a.png", "-me", "mess"}, {"a.png"}, 0, "Wrote PNG file: ./a.png"},
        {{"-pp", "png=a.png,gif=" + dir + "/a.png"}, {"a.png"}, kOutputFailed,
         "is the png file of frame 0 already: its gif file is not written; name them apart"},
    };
    const std::string kinds[][2] = {{".png", "\x89PNG"}, {".gif", "GIF89a"}, {".img", "ZORIMG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        fs::remove_all(dir);
        fs::create_directory(dir);
        std::vector<std::string> a = {"-de", "x", "-ge", "400x300", "-ip", "."};
        a.insert(a.end(), c.args.begin(), c.args.end());
        Result r = run(plot(a), "", "", x.name());
        EXPECT_EQ(r.status, c.status) << r.out;
        const std::string said = c.said;
        if (!said.empty()) {
            EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << r.out;
        }
        std::vector<std::string> left = files();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.files) << r.out;
        // Each file of the kind its name says.
        for (const std::string& f : left) {
            for (const auto& [ext, magic] : kinds) {
                if (f.size() > ext.size() && f.compare(f.size() - ext.size(), ext.size(), ext) == 0) {
                    EXPECT_EQ(zor_test::slurp(path(f)).substr(0, magic.size()), magic) << f;
                }
            }
        }
    }
}

// A station id cut to a width by the naming convention is cleaned as the
// cut leaves it: two one-character cuts of ".Q" side by side never make the
// folder "..", and the sounding is written inside the raw folder, from an
// upper-air bulletin (-identifier) and from a sounding file's "!ID" line.
TEST_F(ZormosOutput, KeysCutToAWidthStayInTheirFolder) {
    const std::string rich = zor_test::slurp(ZOR_TEST_DATA "/upperair/rich.t4");
    const std::string made = path("made");
    fs::create_directory(made);
    std::string out;
    ASSERT_EQ(zor_test::run_command(command(made, "snd_anal", {"-plot_param", "nopage", "-identifier", "ABQ", "-out_file",
                                                              "raw:abq.snd", "-file_path", kEtc,
                                                              ZOR_TEST_DATA "/upperair/rich.t4"}) + " >/dev/null 2>&1",
                                    &out),
              0);
    const std::string snd = zor_test::slurp(made + "/abq.snd");
    const std::string conv = "upa_snd %R/%1i%1i/%i_%y%m%d%h.snd - 0\n" + zor_test::slurp(kEtc + "/name_conv");
    const struct {
        std::string id;
        std::string file;  // under the raw folder "rp"
        bool told;
    } cases[] = {
        {".Q", "__/.Q_24051512.snd", true},      {"..", "__/___24051512.snd", true},
        {"a.", "aa/a._24051512.snd", false},     {"../x", "__/___x_24051512.snd", true},
        {"/abs", "__/_abs_24051512.snd", true},  {"a/b", "aa/a_b_24051512.snd", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool from_snd : {false, true}) {
            SCOPED_TRACE(c.id + (from_snd ? " from a sounding file" : " from a bulletin"));
            const std::string top = path("w" + std::to_string(n++)), folder = top + "/a/b";
            fs::create_directories(folder + "/rp");
            for (const auto& e : fs::directory_iterator(kEtc))
                if (e.path().filename() != "name_conv")
                    fs::create_symlink(e.path(), folder + "/" + e.path().filename().string());
            std::ofstream(folder + "/name_conv") << conv;
            std::string input = from_snd ? snd : rich;
            if (from_snd)
                input.replace(input.find("!ABQ "), 4, "!" + c.id);
            else
                input.replace(input.find("ABQ "), 3, c.id);
            const std::string input_name = from_snd ? "input.snd" : "input";
            std::ofstream(folder + "/" + input_name) << input;
            std::vector<std::string> args = {"-file_path", ".", "-raw_path", "rp", "-plot_param", "nopage"};
            if (!from_snd) args.insert(args.end(), {"-identifier", c.id});
            args.insert(args.end(), {"-out_file", "raw", input_name});
            std::string said;
            EXPECT_EQ(zor_test::run_command(command(folder, "snd_anal", args) + " 2>&1", &said), 0) << said;
            EXPECT_EQ(said.find("would lead the name out of its folder") != std::string::npos, c.told) << said;
            // Nothing written but that file, inside the raw folder.
            std::vector<std::string> written;
            for (const auto& e : fs::recursive_directory_iterator(top))
                if (e.is_regular_file() && !e.is_symlink()) written.push_back(fs::relative(e.path(), top).string());
            std::sort(written.begin(), written.end());
            std::vector<std::string> expected = {"a/b/" + input_name, "a/b/name_conv", "a/b/rp/" + c.file};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(written, expected) << said;
        }
    }
}

// Image dumps of the window that cannot be written (onto a folder, under a
// regular file, a name longer than any file name) end the run with the
// output status instead of waiting for the user; missing image folders
// are made.
TEST_F(ZormosOutput, WindowDumpsThatFail) {
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb";
    fs::create_directory(path("t_win.png"));
    std::ofstream(path("plain")) << "x\n";
    const struct {
        std::string ip;
        std::string param;
        const char* said;
    } cases[] = {
        {dir, "png=t_%i.png", "Is a directory"},
        {dir + "/plain", "png=t_%i.png", "Not a directory"},
        {dir, "png=" + std::string(4000, 'n'), "longer than 159 characters"},
        {dir + "/plain", "gif=t_%i.gif", "Not a directory"},
        {dir + "/plain", "xwd=t_%i.xwd", "Not a directory"},
        {dir + "/plain", "img=t_%i.img", "Not a directory"},
        // A write that fails names the file and the reason.
        {dir, "xwd=/dev/full", "XWD file /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param.substr(0, 20));
        Result r = run(plot({"-de", "x", "-ge", "400x300", "-ip", c.ip, "-pp", c.param}), "", "", x.name());
        EXPECT_EQ(r.status, kOutputFailed) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    for (const char* kind : {"png", "xwd"}) {
        const std::string folder = std::string("new/") + kind;
        Result r = run(plot({"-de", "x", "-ge", "400x300", "-ip", folder, "-pp", std::string(kind) + "=t_%i." + kind}), "",
                       "", x.name());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(zor_test::exists(path(folder + "/t_win." + kind))) << r.out;
    }
}

// One output form: a program, its output's name in the test's folder, its
// arguments ("@" stands for the output's name, "@DIR" for its folder) and
// its status when the output cannot be written.
struct Form {
    std::string program;
    std::string out;
    std::vector<std::string> args;
    int status;
    bool picture = false;  // drawn in a window on the test's X server
};

class WholeOutputs : public ZormosOutput {
protected:
    void SetUp() override {
        ZormosOutput::SetUp();
        if (IsSkipped()) return;
        root = geteuid() == 0;
        // A test that runs as the superuser makes its own full device, and
        // drops its right to write past a folder's mode (setpriv).
        if (!root) std::printf("not the superuser: no device node made, the full-device forms are not tried\n");
        closed = !root || zor_test::exists("/usr/bin/setpriv");
        if (!closed) std::printf("no setpriv: the folder closed to the run is not tried\n");
        std::ofstream(path("plain")) << "x\n";
    }
    // Each form under every kill: named as a full device node; written
    // under a file-size limit (the limit's signal ignored, and not) over a
    // file that holds something; named in a folder the run cannot write
    // that holds a writable file (refused as it opens: a device's file
    // with the status of a device that does not open); named in a folder
    // that cannot be made: a failure status (the signal's, where a signal
    // ends the run) and a message naming the output (and the reason); the
    // node stays a device, the file keeps what it held. Named as a link whose target is not
    // there yet: the target is written and the link stays. No temporary or
    // cut file is left by any.
    void check(const std::vector<Form>& forms, const std::string& display = "") {
        for (const Form& f : forms) {
            SCOPED_TRACE(f.program + " " + f.out + " " + (f.args.size() > 13 ? f.args[13] : f.args[0]));
            fs::create_directory(path("o"));
            const std::string out = path("o/" + f.out);
            if (root && !names) {
                SCOPED_TRACE("a full device");
                ASSERT_EQ(mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
                Result r = run_form(f, out, "", display);
                EXPECT_EQ(r.status, f.status) << r.out;
                EXPECT_NE(r.out.find(out), std::string::npos) << r.out;
                EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
                struct stat st;
                ASSERT_EQ(lstat(out.c_str(), &st), 0);
                EXPECT_TRUE(S_ISCHR(st.st_mode));
                fs::remove(out);
            }
            // Ended by the signal, the run names the output it was writing
            // (another one of the run's, it may be).
            const struct {
                const char* what;
                std::string prefix;
                int status;
                std::string said;
            } limits[] = {
                {"a size limit, its signal ignored", "trap '' XFSZ; ulimit -f 0;", f.status, f.out},
                {"a size limit", "ulimit -f 0;", 128 + SIGXFSZ, "Interrupted by signal 25: the unfinished output "}};
            for (const auto& l : limits) {
                if (names) break;
                SCOPED_TRACE(l.what);
                std::ofstream(out) << "held\n";
                Result r = run_form(f, out, l.prefix, display);
                EXPECT_EQ(r.status, l.status) << r.out;
                EXPECT_NE(r.out.find(l.said), std::string::npos) << r.out;
                EXPECT_EQ(zor_test::slurp(out), "held\n") << r.out;
            }
            if (closed && names) {
                SCOPED_TRACE("a folder closed to the run");
                std::ofstream(out) << "held\n";
                chmod(out.c_str(), 0666);
                chmod(path("o").c_str(), 0555);
                Result r = run_form(f, out, "", display, true);
                chmod(path("o").c_str(), 0755);
                EXPECT_NE(r.status, 0) << r.out;
                EXPECT_NE(r.out.find(out), std::string::npos) << r.out;
                EXPECT_EQ(zor_test::slurp(out), "held\n") << r.out;
            }
            if (names) {
                SCOPED_TRACE("a link whose target is not there yet");
                fs::remove(out);
                fs::create_directory(path("o/later"));
                fs::create_symlink("later/" + f.out, out);
                Result r = run_form(f, out, "", display);
                EXPECT_EQ(r.status, 0) << r.out;
                EXPECT_TRUE(fs::is_symlink(out));
                EXPECT_GT(zor_test::slurp(path("o/later/" + f.out)).size(), 0u) << r.out;
                fs::remove(out);
            }
            if (names) {
                SCOPED_TRACE("a folder that cannot be made");
                const std::string blocked = path("plain/" + f.out);
                Result r = run_form(f, blocked, "", display);
                EXPECT_NE(r.status, 0) << r.out;
                EXPECT_NE(r.out.find(blocked), std::string::npos) << r.out;
                EXPECT_EQ(zor_test::slurp(path("plain")), "x\n");
            }
            std::vector<std::string> left;
            for (const auto& e : fs::recursive_directory_iterator(dir))
                if (e.path().filename().string()[0] == '.') left.push_back(e.path().string());
            EXPECT_EQ(left, std::vector<std::string>{});
            fs::remove_all(path("o"));
        }
    }

    // The kills of the name (a closed folder, a link, a folder that cannot
    // be made), else those of the write (a full device, size limits): each
    // test runs one half, in its time.
    bool names = false;
    void programs();
    void tools();

private:
    bool root = false;    // full device nodes can be made
    bool closed = false;  // a folder can be closed to the run
    // The arguments with the output named `out` (its folder for "@DIR",
    // where the file there is to be replaced).
    static std::vector<std::string> named(const Form& f, const std::string& out) {
        std::vector<std::string> a = f.args;
        if (std::find(a.begin(), a.end(), "@DIR") != a.end()) a.insert(a.begin(), {"-pf", "over"});
        for (std::string& w : a) {
            if (w == "@DIR") {
                w = out.substr(0, out.rfind('/'));
                continue;
            }
            const size_t at = w.find('@');
            if (at != std::string::npos) w.replace(at, 1, out);
        }
        return a;
    }
    // `obey_modes`: the run's superuser cannot write past a folder's mode.
    Result run_form(const Form& f, const std::string& out, const std::string& prefix, const std::string& display,
                    bool obey_modes = false) {
        Result r;
        // In a subshell, whose status (128 + the signal for a run a signal
        // ended) the shell passes on.
        std::string cmd =
            "(" + command(dir, f.program, named(f, out), prefix, "", f.picture ? display : "") + " 2>&1); exit $?";
        if (obey_modes && root)
            cmd = "/usr/bin/setpriv --bounding-set -dac_override,-dac_read_search,-fowner /bin/sh -c " +
                  shell_word(cmd);
        r.status = zor_test::run_command(cmd, &r.out);
        return r;
    }
};

// Every page, picture, grid and raw file form of the program.
void WholeOutputs::programs() {
    const std::string grd = "gfs26121000_24_temp.grd", raw = "gfs26121000_24_temp.raw";
    std::vector<Form> forms = {
        {"zormos", "t.ps", plot({"-ba", "-de", "p,@"}), kOutputFailed},
        {"zormos", "t.eps", plot({"-ba", "-de", "p,@,eps"}), kOutputFailed},
        {"zormos", "t.meta", plot({"-ba", "-de", "m,@"}), kOutputFailed},
        {"zormos", "t.cgm", plot({"-ba", "-de", "m,@,cgm"}), kOutputFailed},
        {"zormos", "t.hpgl", plot({"-ba", "-de", "h,@"}), kOutputFailed},
        {"zormos", grd, plot({"-ba", "-de", "p,/dev/null", "-of", "zor", "-gp", "@DIR"}), kOutputFailed},
        {"zormos", grd, plot({"-ba", "-de", "p,/dev/null", "-of", "cdf", "-gp", "@DIR"}), kOutputFailed},
        {"zormos", raw, plot({"-ba", "-de", "p,/dev/null", "-of", "zor", "-rp", "@DIR"}), kOutputFailed},
    };
    check(forms);
    zor_test::Xvfb x;
    if (!x.start("1280x1024x24")) GTEST_SKIP() << "no Xvfb: the picture forms are not tried";
    std::vector<Form> pictures;
    for (const std::string kind : {"png", "gif", "xwd", "img"})
        pictures.push_back({"zormos", "t." + kind, plot({"-de", "x", "-ge", "400x300", "-pp", kind + "=@"}),
                            kOutputFailed, true});
    check(pictures, x.name());
}

// Every output of the tools that write one.
void WholeOutputs::tools() {
    std::ofstream(path("in.t4")) << zor_test::slurp(ZOR_SOURCE_DIR "/tests/data/upperair/rich.t4");
    std::ofstream(path("items")) << "40 -100 temp 50 - - -\n";
    std::ofstream(path("in.raw")) << "ZORRAW\n12Z 10 DEC 26\n!values\nID  TEMP $\nKOKC 45\n";
    const std::string grid = ZOR_SOURCE_DIR "/tests/data/grid/heights.zor";
    std::vector<Form> forms = {
        {"stn_draw", "s.ps", {"ps", "@", "items", "file_path=" + kEtc}, 1},
        {"stn_draw", "s.meta", {"meta", "@", "items", "file_path=" + kEtc}, 1},
        {"wx_sheet", "w.ps", {"-device", "p,@", "-file_path", kEtc}, 4},
        {"gks_draw", "g.cgm", {"-device", "m,@,cgm", "-file_path", kEtc}, 4},
        {"map_plot", "m.hpgl", {"-device", "h,@", "-region", "us", "-file_path", kEtc}, kOutputFailed},
        {"cont_plot", "c.ps", {"-device", "p,@", "-file_path", kEtc, "-plot_type", "cf", "-con_interval", "50", grid}, 1},
        {"vect_plot", "v.ps", {"-r", "device=p,@", "-r", "file_path=" + kEtc, "-r", "plot_type=barb", grid, grid}, 1},
        {"raw_map", "r.meta", {"@", "plot", "in.raw", "file_path=" + kEtc}, 1},
    };
    for (const char* type : {"1", "2", "3", "4", "5", "11", "12", "41", "51"})
        forms.push_back({"upa_file", "u." + std::string(type), {"-to", type, "@", "in.t4"}, 1});
    // The values file of grib_dump: from a real GRIB file, where there is one.
    const std::string grib = zor_test::realdata() + "/grib/pygrib_regular_latlon_surface.grib1";
    if (zor_test::exists(grib))
        forms.push_back({"grib_dump", "values", {"-o", "@", grib}, 1});
    else
        std::printf("no real GRIB file (%s): the values file of grib_dump is not tried\n", grib.c_str());
    check(forms);
}

TEST_F(WholeOutputs, ProgramOutputs) { programs(); }
TEST_F(WholeOutputs, ProgramOutputNames) {
    names = true;
    programs();
}
TEST_F(WholeOutputs, ToolOutputs) { tools(); }
TEST_F(WholeOutputs, ToolOutputNames) {
    names = true;
    tools();
}

// A run that a signal ends at a prompt (any signal whose default action
// ends a process), with its page open: the page is not left cut (the page
// that was there stays), the run says so and ends by that signal.
TEST_F(ZormosOutput, InterruptedRunsLeaveNoCutPage) {
    const std::string raw = "gfs26121000_24_temp.raw", grd = "gfs26121000_24_temp.grd";
    struct Case {
        std::vector<std::string> args;
        std::string prompt;
        int sig;
    };
    const Case cases[] = {
        {{"-va", "temp::cf"}, "Enter the contour interval: ", SIGINT},
        {{"-in", "5", "-va", "temp::value", "-of", "zor", "-rp", dir}, raw + ": exists overwrite", SIGINT},
        {{"-in", "5", "-va", "temp::cf,temp::value", "-of", "zor", "-rp", dir, "-gp", dir}, "grd: exists overwrite",
         SIGINT},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM})
        all.push_back({{"-va", "temp::cf"}, "Enter the contour interval: ", sig});
    for (const auto& c : all) {
        SCOPED_TRACE(c.prompt + " " + std::to_string(c.sig));
        std::ofstream(path("zor.ps")) << "the page before\n";
        std::ofstream(path(raw)) << "ZORRAW\n";
        std::ofstream(path(grd)) << "ZORGRID\n";
        std::vector<std::string> args = {"-fp", kEtc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-de", "p,zor.ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(kSample);
        int in[2];
        ASSERT_EQ(pipe(in), 0);
        const std::string said = path("said.txt");
        fs::remove(said);  // the prompt of the run before is no prompt of this one
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The run's input stays open and silent: it waits at the prompt.
            const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || chdir(dir.c_str()) != 0) _exit(127);
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
            dup2(in[0], STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(in[1]);
            unsetenv("DISPLAY");
            std::vector<std::string> own;
            for (char** e = environ; *e != nullptr; ++e)
                if (std::strncmp(*e, "zor", 3) == 0) own.emplace_back(*e, std::strcspn(*e, "="));
            for (const std::string& name : own) unsetenv(name.c_str());
            const std::string prog = zor_test::binary_dir() + "/zormos";
            std::vector<char*> argv = {const_cast<char*>(prog.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(prog.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        const bool asked =
            zor_test::wait_until([&] { return zor_test::slurp(said).find(c.prompt) != std::string::npos; });
        EXPECT_TRUE(asked) << zor_test::slurp(said);
        kill(pid, c.sig);
        int status = 0;
        const bool ended = zor_test::wait_child(pid, &status);
        close(in[1]);
        if (!ended) zor_test::end_child(pid);
        ASSERT_TRUE(ended);
        const std::string text = zor_test::slurp(said);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status << "\n" << text;
        EXPECT_NE(text.find("Interrupted by signal " + std::to_string(c.sig) +
                            ": the unfinished output zor.ps is not written"),
                  std::string::npos)
            << text;
        EXPECT_EQ(zor_test::slurp(path("zor.ps")), "the page before\n");
        EXPECT_EQ(zor_test::slurp(path(raw)), "ZORRAW\n");
        EXPECT_EQ(zor_test::slurp(path(grd)), "ZORGRID\n");
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

}  // namespace
