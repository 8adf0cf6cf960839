// The zormos program run as a user runs it on real bulletins saved under
// names of their own (copies made at run time in a temporary directory)
// and on typed answers: dates from the bulletin, answers taken whole, and
// failures that say why and end with a status of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_util.h"
#include "../common/realdata.h"

namespace {

namespace fs = std::filesystem;
using zor_test::slurp;

const std::string kReal = zor_test::realdata() + "/mos/";
const std::string kEtc = ZOR_SOURCE_DIR "/etc";

struct Result {
    int status = -1;
    std::string out;  // standard output and standard error together
};

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The corner labels and station texts of a text metafile ("TE" records).
std::string texts(const std::string& meta) {
    std::string all, line;
    std::istringstream in(slurp(meta));
    while (std::getline(in, line))
        if (line.rfind("TE ", 0) == 0) all += line.substr(line.find(' ', 3) + 1) + "\n";
    return all;
}

class ZormosInput : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        if (!zor_test::exists(kReal)) GTEST_SKIP() << "no real data at " << kReal;
        dir = zor_test::make_temp_dir("zormos_input_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // A copy of a real bulletin under a name of the test's choosing.
    void copy(const std::string& real, const std::string& name) {
        fs::copy_file(kReal + real, dir + "/" + name, fs::copy_options::overwrite_existing);
    }
    // Runs zormos in the directory with -fp etc, the arguments and the
    // answers on standard input.
    Result run(const std::vector<std::string>& args, const std::string& answers = "") {
        std::ofstream(dir + "/answers") << answers;
        std::string cmd = "cd " + shell_quoted(dir) + " && " + shell_quoted(zor_test::binary_dir() + "/zormos") + " -fp " +
                          shell_quoted(kEtc);
        for (const std::string& a : args) cmd.append(" ").append(shell_quoted(a));
        cmd += " <answers 2>&1";
        Result r;
        r.status = zor_test::run_command(cmd, &r.out);
        return r;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// A bulletin saved under a name without a date is dated by its own "MOS
// GUIDANCE" line: the valid time of the labels, the raw file's name and
// date line, and the maximum or minimum of the cycle, checked against the
// bulletin's X/N row.
TEST_F(ZormosInput, DatesFromTheBulletin) {
    const struct {
        const char* real;
        const char* name;
        const char* model;
        const char* time;
        const char* var;
        const char* valid;     // the valid-time label
        const char* raw;       // the raw file written
        const char* date_line; // its second line
        const char* station;   // a station and its value of the X/N row
        const char* value;
    } cases[] = {
        // GFS MAV, 00Z: the maximum ends at 00Z, hour 24.
        {"pyiem_MAVWC0.txt", "mav.txt", "gfs", "h24", "maxt", "24 hour GFS valid 0Z THU  2 JAN 14",
         "gfs14010100_24_maxt.raw", "0000Z  1 JAN 14", "KEED", "68.000000"},
        {"avwx_mav_KJFK.txt", "kjfk.txt", "gfs", "h36", "mint", "36 hour GFS valid 12Z TUE 19 MAY 20",
         "gfs20051800_36_mint.raw", "0000Z 18 MAY 20", "KJFK", "50.000000"},
        // NAM MET, 12Z: the minimum ends at 12Z, hour 24; the maximum at 36.
        {"pyiem_METNC1.txt", "FOUS46.txt", "nam", "h24", "mint", "24 hour NAM valid 12Z SUN 13 AUG 17",
         "nam17081212_24_mint.raw", "1200Z 12 AUG 17", "KFOZ", "47.000000"},
        {"pyiem_METNC1.txt", "FOUS46.txt", "nam", "h36", "maxt", "36 hour NAM valid 0Z MON 14 AUG 17",
         "nam17081212_36_maxt.raw", "1200Z 12 AUG 17", "KFOZ", "68.000000"},
        // NAM MET of the Pacific, 00Z.
        {"pyiem_MET_empty.txt", "metpa0.txt", "nam", "h24", "maxt", "24 hour NAM valid 0Z SAT 27 JAN 18",
         "nam18012600_24_maxt.raw", "0000Z 26 JAN 18", "PHTO", "79.000000"},
        // GFSX MEX, 12Z and 00Z.
        {"pyiem_MEXNC1.txt", "mex.txt", "gfsx", "h36", "maxt", "36 hour GFSX valid 0Z SUN 12 JUL 20",
         "gfsx20071012_36_maxt.raw", "1200Z 10 JUL 20", "KY63", "73.000000"},
        {"avwx_mex_KMCO.txt", "kmco.txt", "gfsx", "d1", "maxt", "24 hour GFSX valid 0Z TUE 19 MAY 20",
         "gfsx20051800_24_maxt.raw", "0000Z 18 MAY 20", "KMCO", "89.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.time);
        copy(c.real, c.name);
        const std::string meta = path("p.meta");
        fs::remove(meta);
        const std::string region = std::string(c.station)[0] == 'P' ? "hi" : "us";
        Result r = run({"-mo", c.model, "-pr", "7", "-re", region, "-ft", c.time, "-va",
                        std::string(c.var) + "::value", "-of", "zor", "-rp", dir, "-de", "m," + meta, c.name});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("date from the bulletin"), std::string::npos) << r.out;
        EXPECT_NE(texts(meta).find(c.valid), std::string::npos) << texts(meta);
        const std::string raw = slurp(path(c.raw));
        ASSERT_FALSE(raw.empty()) << c.raw;
        std::istringstream lines(raw);
        std::string magic, date_line;
        std::getline(lines, magic);
        std::getline(lines, date_line);
        EXPECT_EQ(date_line, c.date_line);
        EXPECT_NE(raw.find(std::string(c.station) + " "), std::string::npos) << raw;
        EXPECT_NE(raw.find(c.value), std::string::npos) << raw;
        fs::remove(path(c.raw));
    }
}

// A name that gives a date keeps it, with a warning when the bulletin
// says another; reports of another run later in the file are named; a
// date given after '#' opens the file named, whatever its name.
TEST_F(ZormosInput, NameAndBulletinDates) {
    const std::string meta = path("p.meta");
    // The name's date (2 JAN 14 12Z) against the bulletin's (1 JAN 14 00Z).
    copy("pyiem_MAVWC0.txt", "14010212.mos");
    Result r = run({"-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::value", "-de", "m," + meta,
                    "./14010212.mos"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("the file name gives 1/2/2014 1200 UTC, the bulletin 1/1/2014 0000 UTC"), std::string::npos)
        << r.out;
    EXPECT_NE(texts(meta).find("valid 12Z FRI  3 JAN 14"), std::string::npos) << texts(meta);

    // Two runs in one file: the first report's date, and a warning naming
    // the station of the other run.
    std::ofstream(path("two.txt")) << slurp(kReal + "avwx_mav_KJFK.txt") << "\n"
                                  << slurp(kReal + "pyiem_MAVWC0.txt");
    r = run({"-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::value", "-de", "m," + meta, "two.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("not all of one run: KEED is of 1/1/2014 0000 UTC, the first report of 5/18/2020 0000 UTC"),
              std::string::npos)
        << r.out;
    EXPECT_NE(texts(meta).find("valid 0Z TUE 19 MAY 20"), std::string::npos) << texts(meta);

    // The date after '#': the file named is the one opened.
    copy("avwx_mav_KJFK.txt", "kjfk.txt");
    r = run({"-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "maxt::value", "-de", "m," + meta,
             "kjfk.txt#2020051800"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Unable to open"), std::string::npos) << r.out;
    const std::string t = texts(meta);
    EXPECT_NE(t.find("24 hour GFS valid 0Z TUE 19 MAY 20"), std::string::npos) << t;
    EXPECT_EQ(t.rfind("66\n", 0), 0u) << t;  // KJFK's maximum of the X/N row, its only station text

    // The hour given with -ho is that of the file's date: the file named
    // is still the one read.
    r = run({"-mo", "gfs", "-pr", "7", "-ho", "12", "-ft", "h24", "-va", "temp::value", "-de", "m," + meta,
             "kjfk.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Unable to open"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the file time override (-ho 12) makes its date 5/18/2020 1200 UTC, the bulletin's is "
                         "5/18/2020 0000 UTC"),
              std::string::npos)
        << r.out;
    const std::string ho = texts(meta);
    EXPECT_NE(ho.find("24 hour GFS valid 12Z TUE 19 MAY 20"), std::string::npos) << ho;
    EXPECT_EQ(ho.rfind("59\n", 0), 0u) << ho;  // KJFK's temperature at hour 24
}

// The standard input ("-", here a pipe), a FIFO and a command's output are
// read once and kept: the plot is the one the file gives, values, barbs
// and the date from the bulletin's "MOS GUIDANCE" line included, here also
// through a command that takes the picture. The bulletin has no heading.
// Messages name the stream as the user gave it, never the kept copy.
TEST_F(ZormosInput, StandardInputAndFifoPlotAsTheFile) {
    copy("avwx_mav_KJFK.txt", "kjfk.txt");
    ASSERT_EQ(mkfifo(path("feed").c_str(), 0600), 0);
    const std::string args = "-ba -me mess -mo gfs -pr 7 -ft h24 -in 5 -va temp::cf,temp::value,wind::wbarb -de m,";
    const std::string prog = "timeout 120 " + shell_quoted(zor_test::binary_dir() + "/zormos") + " -fp " +
                             shell_quoted(kEtc) + " " + args;
    // Picture records only: the header's creation time differs.
    auto picture = [&](const std::string& meta) {
        std::string all, line;
        std::istringstream in(slurp(path(meta)));
        while (std::getline(in, line))
            if (line.rfind("#CreationDate", 0) != 0) all += line + "\n";
        return all;
    };
    const struct {
        const char* meta;
        std::string command;  // run in the directory
        std::string parsing;  // the bulletin's name in "Parsing: ..."
    } cases[] = {
        {"file.meta", prog + "file.meta kjfk.txt", "./kjfk.txt"},
        {"pipe.meta", "cat kjfk.txt | " + prog + "pipe.meta -", "the standard input"},
        {"fifo.meta", "(cat kjfk.txt > feed &) ; " + prog + "fifo.meta ./feed", "./feed"},
        {"cmd.meta", prog + "'|cat >cmd.meta' '|cat -- kjfk.txt; echo >>ran'", "|cat -- kjfk.txt; echo >>ran"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta);
        std::string out;
        EXPECT_EQ(zor_test::run_command("cd " + shell_quoted(dir) + " && (" + c.command + ") 2>&1", &out), 0) << out;
        EXPECT_EQ(picture(c.meta), picture("file.meta"));
        EXPECT_NE(out.find("Parsing: " + c.parsing + "\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("/fd/"), std::string::npos) << out;
    }
    const std::string t = texts(path("pipe.meta"));
    EXPECT_NE(t.find("24 hour GFS valid 0Z TUE 19 MAY 20"), std::string::npos) << t;
    EXPECT_NE(t.find("59\n"), std::string::npos) << t;
    // The bulletin's command ran once: nothing runs it again to type it.
    EXPECT_EQ(slurp(path("ran")), "\n");

    // A PostScript page through a command is the page of the file.
    auto page = [&](const std::string& ps) {
        std::string all, line;
        std::istringstream in(slurp(path(ps)));
        while (std::getline(in, line))
            if (line.rfind("%%CreationDate", 0) != 0) all += line + "\n";
        return all;
    };
    const std::string ps = "timeout 120 " + shell_quoted(zor_test::binary_dir() + "/zormos") + " -fp " +
                           shell_quoted(kEtc) + " -ba -mo gfs -pr 7 -ft h24 -in 5 -va temp::cf,temp::value -de ";
    std::string out;
    EXPECT_EQ(zor_test::run_command("cd " + shell_quoted(dir) + " && " + ps + "p,file.ps kjfk.txt 2>&1", &out), 0)
        << out;
    EXPECT_EQ(zor_test::run_command("cd " + shell_quoted(dir) + " && " + ps + "'p,|cat >pipe.ps' '|cat kjfk.txt' 2>&1",
                                    &out),
              0)
        << out;
    EXPECT_NE(page("file.ps").find("showpage"), std::string::npos);
    EXPECT_EQ(page("pipe.ps"), page("file.ps"));
}

// A bulletin stream that never ends (a device, the standard input) is read
// up to a bound far above any bulletin: the run then ends with the
// bulletin status and says so, and leaves nothing in the temporary folder.
TEST(ZormosEndlessInput, EndsAtTheBound) {
    const std::string dir = zor_test::make_temp_dir("zormos_endless_");
    ASSERT_FALSE(dir.empty());
    const std::string prog = "TMPDIR=" + shell_quoted(dir) + " timeout 60 " +
                             shell_quoted(zor_test::binary_dir() + "/zormos") + " -ba -fp " + shell_quoted(kEtc) +
                             " -mo gfs -ft h24 -va temp -de p," + shell_quoted(dir + "/t.ps") + " ";
    const struct {
        std::string command;
        std::string said;
    } cases[] = {
        {prog + "/dev/zero", "/dev/zero did not end within 256 MB and holds no \"MOS GUIDANCE\" line"},
        {"yes 'MOS GUIDANCE' | " + prog + "-", "the standard input did not end within 256 MB; no bulletin is that long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string out;
        EXPECT_EQ(zor_test::run_command("(" + c.command + ") 2>&1", &out), 10) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_TRUE(fs::is_empty(dir));
    }
    fs::remove_all(dir);
}

// A FIFO that no program writes (a bulletin) or reads (the page, the
// messages' log) is waited for within a bound, and then refused with a
// message naming it and the status of what it was to be; the tools that
// read bulletins, GRIB and raw files end likewise. The runs wait side by
// side, each on a FIFO of its own.
TEST(ZormosEndlessInput, FifoThatNoProgramWritesOrReads) {
    const std::string dir = zor_test::make_temp_dir("zormos_fifo_");
    ASSERT_FALSE(dir.empty());
    const std::string bin = zor_test::binary_dir();
    const std::string sample = shell_quoted(ZOR_SOURCE_DIR "/data/sample/26121000.mos");
    const std::string prog = "zorcurtime=2026121012 " + shell_quoted(bin + "/zormos") + " -ba -fp " +
                             shell_quoted(kEtc) + " -mo gfs -ft h24 -va temp::value ";
    const std::string tools = shell_quoted(bin + "/tests") + "/";
    const std::string unread = "ff: no program wrote to this FIFO within 10 s";
    const std::string unwritten = "no program opened this FIFO to read it within 10 s";
    const struct {
        std::string command;
        int status;
        std::string said;
    } cases[] = {
        {prog + "-de p,t.ps ff", 10, "./" + unread},
        {prog + "-de p,ff " + sample, 4, "unable to open postscript file ff: " + unwritten},
        {prog + "-de p,t2.ps -me warn,fi:ff " + sample, 5, "cannot open log file ff: " + unwritten},
        {tools + "mos_dump gfs ff", 1, unread},
        {tools + "mos_table ff KMSP", 1, unread},
        {tools + "grib_dump ff", 1, unread},
        {tools + "raw_list ff", 1, unread},
    };
    std::string all;
    for (size_t i = 0; i < std::size(cases); i++) {
        const std::string sub = dir + "/" + std::to_string(i);
        ASSERT_TRUE(fs::create_directory(sub));
        ASSERT_EQ(mkfifo((sub + "/ff").c_str(), 0600), 0);
        all += "(cd " + shell_quoted(sub) + " && " + cases[i].command + " >out 2>&1; echo $? >" + shell_quoted(sub) +
               "/rc) & ";
    }
    std::string out;
    ASSERT_EQ(zor_test::run_command(all + "wait", &out, 120), 0) << out;
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].command);
        const std::string sub = dir + "/" + std::to_string(i);
        const std::string said = slurp(sub + "/out");
        EXPECT_EQ(slurp(sub + "/rc"), std::to_string(cases[i].status) + "\n") << said;
        EXPECT_NE(said.find(cases[i].said), std::string::npos) << said;
    }
    fs::remove_all(dir);
}

// Every failure names what was wrong and how to get what was meant, ends
// with its own status, and draws nothing.
TEST_F(ZormosInput, FailuresSayWhyAndEndWithAStatus) {
    copy("pyiem_MAVWC0.txt", "mav.txt");
    copy("avwx_mav_KJFK.txt", "kjfk.txt");
    copy("avwx_mav_PHNL.txt", "phnl.txt");
    copy("pyiem_METNC1.txt", "met.txt");
    copy("pyiem_LAVUSA.txt", "lamp.txt");
    copy("pyiem_MEXNC1.txt", "mex.txt");
    copy("pyiem_MET_empty.txt", "met_pacific.txt");
    const struct {
        std::vector<std::string> args;
        const char* file;
        int status;
        std::vector<std::string> said;
        std::vector<std::string> unsaid = {};
        bool page = false;  // frames of it are drawn
    } cases[] = {
        {{}, "nosuch.txt", 10, {"File not found: ./nosuch.txt"}},
        {{"-mo", "ecmx"}, "mav.txt", 11, {"Unknown model word: ecmx", "gfsx    GFSX MOS: MEX", "nam     NAM MOS: MET"}},
        {{}, "met.txt", 12, {"met.txt holds no report of the model gfs", "It holds reports of: nam"}},
        {{}, "lamp.txt", 12, {"lamp.txt holds no report of the model gfs", "gfs     GFS MOS: MAV"}},
        // Hawaii on the contiguous US; JFK, of priority 6, on its default 2.
        {{"-pr", "7"}, "phnl.txt", 13, {"of the 1 read", "outside the plot domain: 1", "-re hi"}},
        {{}, "kjfk.txt", 13, {"of the 1 read", "above the plot priority 2: 1", "-pr 7"}},
        {{"-pr", "7", "-ft", "h99"}, "kjfk.txt", 14,
         {"holds no forecast time h99; its forecast hours: 6,9,12,", ",60,66,72"}},
        {{"-pr", "7", "-ft", "d4"}, "kjfk.txt", 14, {"holds no forecast time d4"}},
        {{"-pr", "7", "-ft", "h24,h99"}, "kjfk.txt", 14, {"holds no forecast time h99"}},
        {{"-pr", "7", "-ft", "h2147483647"}, "kjfk.txt", 14, {"not a forecast time: h2147483647"}},
        {{"-pr", "7", "-ft", "h99999999999999"}, "kjfk.txt", 14, {"not a forecast time: h99999999999999"}},
        {{"-pr", "7", "-ft", ",,,,"}, "kjfk.txt", 14, {"no forecast time in \",,,,\""}},
        {{"-pr", "7", "-ft", "h12,,h24"}, "kjfk.txt", 14, {"no forecast time in \"h12,,h24\""}},
        // A missing comma: the second time would be dropped unsaid.
        {{"-pr", "7", "-ft", "h24h36"}, "kjfk.txt", 14, {"not a forecast time: h24h36 (\"h36\" is left over)", "h24,h36"}},
        {{"-pr", "7", "-ft", "h12,24x"}, "kjfk.txt", 14, {"not a forecast time: 24x (\"x\" is left over)"}},
        // The list names what the bulletin has values of, not every name
        // the surface guidance may carry.
        {{"-pr", "7", "-va", "foo"}, "kjfk.txt", 15, {"the MOS data have no variable foo", "temp,dewp"},
         {"nmaxt", ",snwfl,"}},
        {{"-mo", "gfsx", "-pr", "7", "-ft", "d2", "-va", "pop24"}, "mex.txt", 15,
         {"the MOS data have no variable pop24", "temp,dewp", "wspd"}, {"wdir", "pop6", "cldcl", "obvis"}},
        // The MEX gives wind speeds only: barbs would draw an empty map.
        {{"-mo", "gfsx", "-pr", "7", "-ft", "d2", "-va", "wind::wbarb"}, "mex.txt", 16,
         {"No station plotted from ./mex.txt has a value of wind at the forecast time d2; it has none at any "
          "forecast hour (the bulletin gives wind speeds without directions: wspd::value plots the speeds)"}},
        // A draw list with nothing the plot draws, and a grid domain that
        // does not decode, end the run before anything is drawn.
        {{"-pr", "7", "-dr", "sum"}, "kjfk.txt", 17, {"Nothing to draw: the draw list -dr \"sum\""}},
        {{"-pr", "7", "-dr", "none"}, "kjfk.txt", 17, {"Nothing to draw"}},
        {{"-pr", "7", "-gd", "bogus"}, "kjfk.txt", 43, {"the grid domain -gd \"bogus\" is no region"}},
        {{"-pr", "7", "-re", "xx"}, "kjfk.txt", 43, {"Invalid domain: \"xx\" (-re) is no region"}},
        {{"-pr", "7", "-va", ","}, "kjfk.txt", 15, {"no variable in \",\""}},
        // A calculator function makes a grid of grids: over station values
        // it would draw nothing.
        {{"-pr", "7", "-va", "rhum(temp,dewp)"}, "kjfk.txt", 15,
         {"the function rhum computes a grid from grids", "rhum(temp::cf,dewp::cf)", "rhum::value"}},
        // Vectors, streamlines and a grid's barbs need component grids that
        // no station value makes, and a mark item a marker to draw: each
        // would leave the map empty.
        {{"-pr", "7", "-va", "wind"}, "kjfk.txt", 15,
         {"the item wind of \"wind\" (plot type wind) draws a grid's vectors", "wind::wbarb"}},
        {{"-pr", "7", "-va", "temp::cf,wind::vect"}, "kjfk.txt", 15, {"(plot type vect) draws a grid's vectors"}},
        {{"-pr", "7", "-va", "wind::strm"}, "kjfk.txt", 15, {"(plot type strm) draws a grid's vectors"}},
        {{"-pr", "7", "-va", "temp::barb"}, "kjfk.txt", 15, {"(plot type barb) draws a grid's vectors"}},
        {{"-pr", "7", "-va", "temp::mark"}, "kjfk.txt", 15,
         {"the item temp::mark of \"temp::mark\" draws at each station the marker that its format names, and none "
          "is named: give one with mk=, as in temp::mark:mk=crcl"}},
        // The MET gives its 12-hour probability at 00Z and 12Z only.
        {{"-mo", "nam", "-pr", "7", "-ft", "h30", "-va", "pop12::value"}, "met.txt", 16,
         {"No station plotted from ./met.txt has a value of pop12 at the forecast time h30",
          "it has values at the forecast hours 24,36,48,60,72"}},
        {{"-mo", "nam", "-pr", "7", "-ft", "h24,h30,h36", "-va", "pop12::value,maxt::value"}, "met.txt", 16,
         {"value of pop12 at the forecast time h30", "value of maxt at the forecast time h30",
          "No frame is drawn at the forecast time h30"},
         {},
         true},
        // A station outside the region is told when the others are drawn,
        // and the station search does not call it unknown.
        {{"-mo", "nam", "-pr", "7", "-re", "hi", "-me", "debug"}, "met_pacific.txt", 0,
         {"1 station of the bulletin lies outside the plot domain and is not drawn: PMDY; choose a region that "
          "holds it with -re"},
         {"Not in database"},
         true},
        {{"-pr", "7", "-cf", "nosuch.cty"}, "kjfk.txt", 13,
         {"The station list " + kEtc + "/nosuch.cty does not open", "-fp", "-cf"}},
        {{"-pr", "7", "-fp", "."}, "kjfk.txt", 13, {"The station list ./mos.cty does not open"}},
        {{"-pr", "7", "-cf", "./empty.cty"}, "kjfk.txt", 13, {"The station list ./empty.cty is empty: give"}},
        {{"-pr", "7", "-cf", "./adir"}, "kjfk.txt", 13, {"The station list ./adir is a directory: give"},
         {"not in the station list"}},
        {{}, "adir", 10, {"adir is a directory, not a bulletin file"}},
        // A region file that holds no region: named, and the domain refused.
        {{"-pr", "7", "-re", "./adir:ne"}, "kjfk.txt", 43, {"Region file ./adir is a directory\n", "Invalid domain"}},
        {{"-pr", "7", "-re", "./empty.cty:ne"}, "kjfk.txt", 43, {"Region file ./empty.cty is empty\n"}},
        // A value that is no number is missing, not its first digits.
        {{"-pr", "7", "-ft", "h21"}, "bad_value.txt", 16,
         {"KJFK: \"341e9\" in the TMP row is no number: the values at hours 21,24 are taken as missing",
          "has a value of temp at the forecast time h21"}},
    };
    std::ofstream(path("empty.cty")).close();
    fs::create_directory(path("adir"));
    {
        std::string mav = slurp(kReal + "avwx_mav_KJFK.txt");
        const size_t tmp = mav.find("TMP  53 52 53 60 63 62 59");
        ASSERT_NE(tmp, std::string::npos);
        mav.replace(tmp, 25, "TMP  53 52 53 60 63 341e9");
        std::ofstream(path("bad_value.txt")) << mav;
    }
    // The runs, six at a time, each with a picture file of its own.
    std::string script;
    const size_t n = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < n; i++) {
        const auto& c = cases[i];
        std::vector<std::string> args = {"-ba", "-mo", "gfs", "-ft", "h24", "-va", "temp::value"};
        args.insert(args.end(), c.args.begin(), c.args.end());  // later options win
        args.insert(args.end(), {"-de", "m," + path("f" + std::to_string(i) + ".meta"), c.file});
        std::string cmd = shell_quoted(zor_test::binary_dir() + "/zormos") + " -fp " + shell_quoted(kEtc);
        for (const std::string& a : args) cmd.append(" ").append(shell_quoted(a));
        script += "{ " + cmd + " </dev/null >out" + std::to_string(i) + " 2>&1; echo $? >status" +
                  std::to_string(i) + "; } &\n";
        if (i % 6 == 5) script += "wait\n";
    }
    script += "wait\n";
    std::string ignored;
    zor_test::run_command("cd " + shell_quoted(dir) + " && {\n" + script + "}", &ignored);
    for (size_t i = 0; i < n; i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.file) + " " + (c.args.empty() ? "" : c.args.back()));
        Result r;
        r.out = slurp(path("out" + std::to_string(i)));
        r.status = std::atoi(slurp(path("status" + std::to_string(i))).c_str());
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string& s : c.said) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        for (const std::string& s : c.unsaid) EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        EXPECT_EQ(zor_test::exists(path("f" + std::to_string(i) + ".meta")), c.page);
    }
    // A frame that lacks one of its variables draws the others and says
    // which one it lacks.
    Result r = run({"-ba", "-mo", "nam", "-pr", "7", "-ft", "h24", "-va", "temp::value,maxt::value", "-de",
                    "m," + path("w.meta"), "met.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No station plotted from ./met.txt has a value of maxt at the forecast time h24; it has "
                         "values at the forecast hours 36,60"),
              std::string::npos)
        << r.out;
    EXPECT_NE(texts(path("w.meta")).find("Surface Temperature"), std::string::npos) << texts(path("w.meta"));

    // A mark item of a number draws the marker or text named for it, by
    // its format, the plot format or the plot parameters; one of a letter
    // code draws the marker its code names, and is not refused.
    const struct {
        std::vector<std::string> args;
        const char* drawn;  // a part of a metafile line it draws, if any at JFK
    } marks[] = {
        {{"-va", "temp::mark:mk=crcl"}, "\nPM "},
        {{"-va", "temp::mark", "-pp", "mark=crcl"}, "\nPM "},
        {{"-va", "temp::mark", "-fm", "mk=x"}, "\nPM "},
        {{"-va", "temp::mark:tx=Q"}, " Q\n"},
        {{"-va", "cldcv::mark"}, nullptr},
    };
    for (const auto& m : marks) {
        std::vector<std::string> args = {"-ba", "-mo", "gfs", "-pr", "7", "-ft", "h24", "-de", "m," + path("mk.meta")};
        args.insert(args.end(), m.args.begin(), m.args.end());
        args.push_back("kjfk.txt");
        r = run(args);
        SCOPED_TRACE(m.args[1]);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("the marker that its format names"), std::string::npos) << r.out;
        if (m.drawn != nullptr) {
            EXPECT_NE(slurp(path("mk.meta")).find(m.drawn), std::string::npos);
        }
    }

    // A station list and a region file with CR-only line ends plot as the
    // shipped ones do, and so does the value that is whole.
    for (const char* name : {"mos.cty", "zor.reg"}) {
        std::string text = slurp(kEtc + "/" + name);
        for (char& c : text)
            if (c == '\n') c = '\r';
        std::ofstream(path(std::string("cr_") + name), std::ios::binary) << text;
    }
    r = run({"-ba", "-mo", "gfs", "-pr", "7", "-ft", "h18", "-va", "temp::value", "-cf", "./cr_mos.cty", "-re",
             "./cr_zor.reg:ne", "-de", "m," + path("cr.meta"), "bad_value.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(texts(path("cr.meta")).find("63\n"), std::string::npos) << texts(path("cr.meta"));
}

// At the 06Z and 18Z cycles the extremes row is read as extt only: a request
// for the maxima or minima says why the bulletin has none and what to ask
// instead, with the status of a frame without values; extt itself plots.
TEST(ZormosCycles, ExtremesOfTheOffCyclesAreAskedAsExtt) {
    const std::string dir = zor_test::make_temp_dir("zormos_cycles_");
    ASSERT_FALSE(dir.empty());
    const struct {
        const char* file;
        const char* variable;
        int status;
        std::string said;
    } cases[] = {
        {"mav_06z.txt", "maxt::value", 16, "the bulletin of the 06Z cycle gives no maxt"},
        {"mav_06z.txt", "mint::value", 16, "the bulletin of the 06Z cycle gives no mint"},
        {"mav_18z.txt", "maxt::value", 16, "the bulletin of the 18Z cycle gives no maxt"},
        {"mav_18z.txt", "mint::value", 16, "the bulletin of the 18Z cycle gives no mint"},
        // The frame draws its temperatures and tells of the maxima.
        {"mav_18z.txt", "temp::value,maxt::value", 0, "the bulletin of the 18Z cycle gives no maxt"},
        {"mav_06z.txt", "extt::value", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.variable);
        const std::string meta = dir + "/t.meta";
        fs::remove(meta);
        std::string out;
        const int status = zor_test::run_command(
            "cd " + shell_quoted(dir) + " && " + shell_quoted(zor_test::binary_dir() + "/zormos") + " -ba -fp " +
                shell_quoted(kEtc) + " -mo gfs -pr 7 -ft h18 -va " + shell_quoted(c.variable) + " -de m," +
                shell_quoted(meta) + " " + shell_quoted(ZOR_TEST_DATA "/station/" + std::string(c.file)) +
                " </dev/null 2>&1",
            &out);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_EQ(zor_test::exists(meta), c.status == 0) << out;
        EXPECT_EQ(out.find("none at any forecast hour"), std::string::npos) << out;
        if (c.said.empty()) {
            EXPECT_EQ(out.find("No station plotted"), std::string::npos) << out;
            continue;
        }
        EXPECT_NE(out.find(c.said + ": maxima and minima are read from its extremes row (X/N, N/X) at the 00Z and "
                           "12Z cycles only"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("ask for extt::value (values at the forecast hours 18,30,42,54,66)"), std::string::npos)
            << out;
    }
    fs::remove_all(dir);
}

// Items that draw nothing for their kind, functions the calculator refuses
// and frames without a value, on the bundled sample: each is told and ends
// the run with its status; the page is drawn when anything of it can be
// (the frames that have values, the items that are computed).
TEST(ZormosNothingDrawn, ItemsFunctionsAndFramesEndWithAStatus) {
    const std::string dir = zor_test::make_temp_dir("zormos_nothing_");
    ASSERT_FALSE(dir.empty());
    const struct {
        std::vector<std::string> args;
        int status;
        std::string said;
        std::vector<std::string> frames = {};  // hours of the frames drawn; none: no page
    } cases[] = {
        {{"-va", "temp::wbarb"}, 15, "the item temp::wbarb of \"temp::wbarb\" draws a wind's direction and speed "
                                     "at each station, and temp gives no wind; the stations' winds are drawn by "
                                     "wind::wbarb"},
        {{"-va", "cldcl::wbarb"}, 15, "cldcl gives no wind"},
        {{"-va", "temp::symb"}, 15, "the item temp::symb of \"temp::symb\" draws the weather symbol its text names "
                                    "at each station, and temp gives numbers only: plot them with temp::value"},
        {{"-va", "wind::symb"}, 15, "wind gives numbers only"},
        {{"-va", "temp::text"}, 15, "draws the station's text at each station, and temp gives numbers only"},
        {{"-va", "temp::mark:mk="}, 15, "the marker \"mk=\" of the item temp of \"temp::mark:mk=\" names no marker"},
        {{"-va", "temp::mark:mk=nosuch"}, 15, "the marker \"mk=nosuch\" of the item temp"},
        {{"-va", "temp::value", "-fm", "mk=nosuch"}, 15, "the marker \"mk=nosuch\" of the item temp"},
        {{"-va", "wind::wbarb,obvis::symb,temp::mark:mk=crcl"}, 0, "", {"24"}},
        // A function the calculator refuses draws nothing: the rest of the
        // page is drawn and the run fails.
        {{"-va", "temp::value,avort(wind::cf)"}, 19, "Not computed at the forecast time h24, so not drawn and no "
                                                      "grid file written: avort", {"24"}},
        {{"-va", "temp::value,rvort(wind::cf)"}, 19, "written: rvort", {"24"}},
        {{"-va", "temp::value,theta(wind::cf)"}, 19, "theta: grid operand 1 (Surface Wind (knt)) is in knt, which "
                                                      "does not convert to K", {"24"}},
        {{"-va", "temp::value,rhum(temp::cf,wind::cf)"}, 19, "written: rhum", {"24"}},
        {{"-va", "temp::value,wspd(temp::cf,dewp::cf)"}, 19, "is in F, which does not convert to m/s", {"24"}},
        // The frames that have values are drawn; the others are told.
        {{"-ft", "h12,h15,h18", "-va", "pop6::value"}, 16, "No frame is drawn at the forecast time h15, which no "
                                                            "plotted station has a value of", {"12", "18"}},
        {{"-ft", "h12,h24,h36", "-va", "maxt::value"}, 16, "No frame is drawn at the forecast times h12, h36",
         {"24"}},
        {{"-ft", "h15", "-va", "pop6::value"}, 16, "has a value of pop6 at the forecast time h15", {}},
        // An option left without its value at the end of the line.
        {{"-va"}, 1, "Option -va (variable) needs a value, and none follows it"},
        {{"-mo"}, 1, "Option -mo (model) needs a value"},
        {{"-in"}, 1, "Option -in (con_interval) needs a value"},
        {{"-fm", "-ba"}, 1, "Option -fm (plot_format) needs a value"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const auto& c = cases[i];
        const std::string meta = dir + "/f" + std::to_string(i) + ".meta";
        std::string cmd = shell_quoted(zor_test::binary_dir() + "/zormos") + " -ba -fp " + shell_quoted(kEtc) +
                          " -mo gfs -pr 7 -ft h24 -de m," + shell_quoted(meta) + " " +
                          shell_quoted(ZOR_SOURCE_DIR "/data/sample/26121000.mos");
        // Last, so that an option may stand at the end of the line.
        for (const std::string& a : c.args) cmd += " " + shell_quoted(a);
        SCOPED_TRACE(cmd);
        std::string out;
        const int status = zor_test::run_command("cd " + shell_quoted(dir) + " && " + cmd + " </dev/null 2>&1", &out);
        EXPECT_EQ(status, c.status) << out;
        if (!c.said.empty()) {
            EXPECT_NE(out.find(c.said), std::string::npos) << c.said << "\n" << out;
        }
        ASSERT_EQ(zor_test::exists(meta), !c.frames.empty()) << out;
        if (c.frames.empty()) continue;
        // The frames by the hours of their labels (every item labels its frame).
        std::vector<std::string> hours;
        std::istringstream labels(texts(meta));
        for (std::string l; std::getline(labels, l);)
            if (const size_t at = l.find(" hour GFS valid"); at != std::string::npos)
                if (hours.empty() || hours.back() != l.substr(0, at)) hours.push_back(l.substr(0, at));
        EXPECT_EQ(hours, c.frames) << texts(meta);
    }
    fs::remove_all(dir);
}

// What a run says names what it computed and what went wrong: a unit
// that does not convert is the item's fault, not missing data; a variable
// the bulletin gives nothing of (no weather in a dry bulletin) is one
// absence whatever kind of item asks for it; labels name converted units
// as the unit table spells them and a vector's result by its vector.
TEST(ZormosNothingDrawn, LabelsAndMessagesSayWhatWasComputed) {
    const std::string dir = zor_test::make_temp_dir("zormos_labels_");
    ASSERT_FALSE(dir.empty());
    const std::string sample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
    const std::string dry = ZOR_TEST_DATA "/station/mav_dry.txt";
    const std::string absent = "No station plotted from " + dry + " has a value of wx at the forecast time h24; it "
                               "has none at any forecast hour";
    const struct {
        std::string file, va;
        int status;
        std::vector<std::string> said, unsaid;
    } cases[] = {
        {sample, "temp:Q:value", 15,
         {"the item temp of \"temp:Q:value\" asks for its values in Q, and the MOS data give temp in F, which the "
          "unit table (units.lup) does not convert to Q"},
         {"No station plotted", "No conversion"}},
        {sample, "wind:mps:wbarb", 15, {"give wind in knt, which the unit table (units.lup) does not convert to mps"}, {}},
        {sample, "temp:c:value,diverg(uwnd::cf,vwnd::cf)", 0,
         {"Surface Temperature (C)", "Divergence of the surface wind (1e-05 /s)"},
         {"(c)", "u-component"}},
        {dry, "wx::symb", 16, {absent}, {"gives numbers only"}},
        {dry, "wx::value", 16, {absent}, {}},
        {dry, "wx::text", 16, {absent}, {"gives numbers only"}},
        {dry, "wx::mark", 16, {absent}, {"none is named"}},
        // Numbers where a text is asked for stay the item's fault.
        {dry, "temp::symb", 15, {"temp gives numbers only"}, {}},
    };
    for (const auto& c : cases) {
        const std::string meta = dir + "/l.meta";
        fs::remove(meta);
        const std::string cmd = shell_quoted(zor_test::binary_dir() + "/zormos") + " -ba -fp " + shell_quoted(kEtc) +
                                " -mo gfs -pr 7 -ft h24 -va " + shell_quoted(c.va) + " -de m," + shell_quoted(meta) +
                                " " + shell_quoted(c.file) + " </dev/null 2>&1";
        SCOPED_TRACE(cmd);
        std::string out;
        EXPECT_EQ(zor_test::run_command(cmd, &out), c.status) << out;
        const std::string all = out + (zor_test::exists(meta) ? texts(meta) : "");
        for (const std::string& s : c.said) EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;
        for (const std::string& s : c.unsaid) EXPECT_EQ(all.find(s), std::string::npos) << s << "\n" << all;
    }
    fs::remove_all(dir);
}

// The lookup files saved with CR LF or CR-only line ends (every text file of
// the lookup folder converted) give the page the LF ones give: the same
// titles, with the variable's description and the model's name, the same
// station values, the same status, and nothing cut.
TEST_F(ZormosInput, LookupFilesWithAnyLineEnd) {
    copy("avwx_mav_KJFK.txt", "kjfk.txt");
    const struct {
        const char* form;
        const char* end;
    } forms[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}};
    std::string pages[3];
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(forms[i].form);
        const std::string etc = path(std::string("etc_") + forms[i].form);
        fs::create_directory(etc);
        for (const auto& e : fs::directory_iterator(kEtc)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file()) continue;
            std::string text = slurp(e.path().string()), out;
            const bool is_text = name.find(".map") == std::string::npos && name.find(".fn") == std::string::npos;
            if (is_text) {
                for (char c : text) out += c == '\n' ? std::string(forms[i].end) : std::string(1, c);
            } else {
                out = text;
            }
            std::ofstream(etc + "/" + name, std::ios::binary) << out;
        }
        const std::string meta = "page_" + std::string(forms[i].form) + ".meta";
        Result r = run({"-ba", "-fp", etc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::value,dewp::value",
                        "-de", "m," + path(meta), "kjfk.txt"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("cut to"), std::string::npos) << r.out;
        pages[i] = texts(path(meta));
    }
    EXPECT_NE(pages[0].find("Surface Temperature (F)"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("24 hour GFS valid"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
}

// A report whose station the station list lacks is never dropped without
// a word: one warning for the run says how many reports and names their
// stations, the station is not drawn, and the raw file keeps its values
// without a position, once however often the bulletin repeats it, beside
// the stations drawn. For every reader: the surface reports (also with the
// NGM's three-letter ids), the upper-air and the extended ones. When no
// station is drawn, the failure names them too.
TEST_F(ZormosInput, ReportsOfStationsNotInTheListAreToldAndKept) {
    auto renamed = [](std::string t, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += to.size()) t.replace(at, from.size(), to);
        return t;
    };
    const std::string fix = ZOR_TEST_DATA "/bulletins/";
    std::string mav = slurp(kReal + "pyiem_MAVWC0.txt");
    mav = renamed(renamed(mav, "\nKELN   GFS", "\nKQQA   GFS"), "\nKEPH   GFS", "\nKQQB   GFS");
    std::ofstream(path("mav.txt")) << mav << mav;  // every report twice
    std::ofstream(path("ngm.txt")) << renamed(slurp(fix + "ngm_mos.txt"), "\nBWI   NGM", "\nQQQ   NGM");
    std::ofstream(path("ua.txt")) << renamed(renamed(slurp(fix + "ua_mos.txt"), "   MPX0", "   QQQ0"), "\nMPX", "\nQQQ");
    std::ofstream(path("ext.txt")) << renamed(slurp(fix + "ext_mos.txt"), "\nKDLH   MRF", "\nKQQD   MRF");
    const struct {
        const char* file;
        const char* model;
        const char* time;
        const char* var;
        const char* raw;     // the raw file of the first forecast time
        const char* placed;  // a station drawn and written with its position
        std::vector<std::pair<std::string, std::string>> unplaced;  // id and value
        const char* said;
        std::string drawn, not_drawn;  // station texts of the picture ("" not checked)
    } cases[] = {
        {"mav.txt", "gfs", "h24,h36", "temp::value", "gfs14010100_24_temp.raw", "KEED",
         {{"KQQA", "37.000000"}, {"KQQB", "29.000000"}},
         "4 reports of stations not in mos.cty are not drawn: KQQA, KQQB; the raw files keep their values without "
         "a position\n",
         "67\n", "37\n"},
        {"ngm.txt", "ngm", "h24", "temp::value", "ngm26121000_24_temp.raw", "KDCA", {{"QQQ", "36.000000"}},
         "1 report of a station not in mos.cty is not drawn: QQQ;", "46\n", "36\n"},
        {"ua.txt#2026121212", "nam_ua", "h12", "temp::value", "nam_ua26121212_12_temp.raw", "KOUN",
         {{"QQQ", "12.000000"}}, "1 report of a station not in mos.cty is not drawn: QQQ;", "", ""},
        {"ext.txt#2026121200", "mrfx", "d2", "maxt::value", "mrfx26121200_48_maxt.raw", "KMSP",
         {{"KQQD", "44.000000"}}, "1 report of a station not in mos.cty is not drawn: KQQD;", "55\n", "44\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string meta = path("p.meta");
        fs::remove(meta);
        Result r = run({"-ba", "-mo", c.model, "-pr", "7", "-re", "na", "-ft", c.time, "-va", c.var, "-of", "zor",
                        "-rp", dir, "-de", "m," + meta, c.file});
        EXPECT_EQ(r.status, 0) << r.out;
        size_t told = 0;
        for (size_t at = r.out.find(c.said); at != std::string::npos; at = r.out.find(c.said, at + 1)) told++;
        EXPECT_EQ(told, 1u) << r.out;
        const std::string raw = slurp(path(c.raw));
        ASSERT_FALSE(raw.empty()) << c.raw << "\n" << r.out;
        std::istringstream lines(raw);
        std::string line;
        std::map<std::string, std::vector<std::string>> rows;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string id, lat, lon, value;
            if (f >> id >> lat >> lon >> value) rows[id].push_back(lat + " " + lon + " " + value);
        }
        ASSERT_EQ(rows[c.placed].size(), 1u) << raw;
        EXPECT_NE(rows[c.placed][0].substr(0, 2), "- ") << raw;
        for (const auto& [id, value] : c.unplaced) {
            ASSERT_EQ(rows[id].size(), 1u) << id << "\n" << raw;
            EXPECT_EQ(rows[id][0], "- - " + value) << raw;
        }
        if (!c.drawn.empty()) {
            const std::string drawn = texts(meta);
            EXPECT_NE(drawn.find(c.drawn), std::string::npos) << drawn;
            EXPECT_EQ(drawn.find(c.not_drawn), std::string::npos) << drawn;
        }
    }
    std::ofstream(path("one.cty")) << "DENVER CO US KDEN *1 39.86 -104.67 1640 72565 0\n";
    Result r = run({"-ba", "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::value", "-cf", "./one.cty", "-de",
                    "m," + path("none.meta"), "mav.txt"});
    EXPECT_EQ(r.status, 13) << r.out;
    EXPECT_NE(r.out.find("not in the station list ./one.cty: 6 (KEED, KQQA, KQQB)\n"), std::string::npos) << r.out;
}

// Damaged and unusual bulletins, made at run time from real ones and the
// NGM fixture: the status each ends with, what it says and the label and
// station value it draws. A bulletin that nothing dates draws nothing and
// writes no file; none shows a made-up date anywhere.
TEST_F(ZormosInput, DamagedAndUnusualBulletins) {
    const std::string mav = slurp(kReal + "avwx_mav_KJFK.txt");
    const std::string met = slurp(kReal + "pyiem_METNC1.txt");
    const std::string ngm = slurp(ZOR_TEST_DATA "/bulletins/ngm_mos.txt");
    ASSERT_FALSE(ngm.empty());
    auto replaced = [](std::string t, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += to.size()) t.replace(at, from.size(), to);
        return t;
    };
    // The MAV cut after the first digit of KJFK's temperature at hour 24.
    const std::string cut = mav.substr(0, mav.find("TMP ") + std::string("TMP  53 52 53 60 63 62 5").size());
    const std::string kjfk_line = "KJFK   GFS MOS GUIDANCE    ";
    const struct {
        const char* what;
        std::string text;  // the bulletin
        const char* name;  // the name it is given (after '#', its date)
        const char* model;
        const char* time;
        const char* var;
        int status;
        std::string said;   // part of the messages (batch mode shows warnings and errors)
        const char* label;  // the valid-time label drawn ("" nothing drawn)
        const char* value;  // a station text drawn ("" none asked)
    } cases[] = {
        {"impossible day", replaced(mav, "5/18/2020", "2/30/2020"), "kjfk.txt", "gfs", "h24", "temp", 18,
         "kjfk.txt: no date for the bulletin: the line \"" + kjfk_line + "2/30/2020  0000 UTC\" gives none", "", ""},
        {"nines", replaced(mav, "5/18/2020  0000", "99/99/9999  9900"), "kjfk.txt", "gfs", "h24", "temp", 18,
         "the line \"" + kjfk_line + "99/99/9999  9900 UTC\" gives none", "", ""},
        {"month 13", replaced(mav, "5/18/2020", "13/45/2023"), "kjfk.txt", "gfs", "h24", "temp", 18,
         "the line \"" + kjfk_line + "13/45/2023  0000 UTC\" gives none", "", ""},
        {"standard input", replaced(mav, "5/18/2020", "2/30/2020"), "-", "gfs", "h24", "temp", 18,
         "the standard input: no date for the bulletin: the line \"" + kjfk_line +
             "2/30/2020  0000 UTC\" gives none, and its name gives none; give the date after \"#\" (-#YYYYMMDDHH)",
         "", ""},
        {"no guidance line", replaced(mav, "GUIDANCE", "GUIDE"), "kjfk.txt", "gfs", "h24", "temp", 18,
         "it has no \"GFS MOS GUIDANCE\" line with a date, and its name gives none", "", ""},
        // The name's date stands in for the line that gives none.
        {"dated name", replaced(mav, "5/18/2020", "2/30/2020"), "kjfk.txt#2020051800", "gfs", "h24", "temp", 0,
         "the line \"" + kjfk_line + "2/30/2020  0000 UTC\" gives no date; the date its name gives, 5/18/2020 0000 "
         "UTC, is used", "24 hour GFS valid 0Z TUE 19 MAY 20", "59"},
        // Two-digit years by the date rules.
        {"two-digit year", replaced(mav, "5/18/2020", "5/18/20"), "kjfk.txt", "gfs", "h24", "temp", 0, "",
         "24 hour GFS valid 0Z TUE 19 MAY 20", "59"},
        {"NGM of 1997", replaced(ngm, "12/10/26   0000", "01/26/97   1200"), "ngm.txt", "ngm", "h24", "temp", 0, "",
         "24 hour NGM valid 12Z MON 27 JAN 97", ""},
        // The last row cut in the middle of a number: that value is
        // missing (KJFK then has no temperature at hour 24), the one
        // before it is whole.
        {"cut at 24 h", cut, "kjfk.txt", "gfs", "h24", "temp", 16,
         "KJFK: the file ends in the middle of the TMP row's value at hour 24: that value is taken as missing", "",
         ""},
        {"cut, 21 h", cut, "kjfk.txt", "gfs", "h21", "temp", 0, "KJFK: the file ends in the middle of the TMP row",
         "21 hour GFS valid 21Z MON 18 MAY 20", "62"},
        // CR-only line ends, blank lines between the stations included.
        {"CR-only MAV", replaced(mav, "\n", "\r"), "kjfk.txt", "gfs", "h24", "temp", 0, "",
         "24 hour GFS valid 0Z TUE 19 MAY 20", "59"},
        {"CR-only MET", replaced(met, "\n", "\r"), "FOUS46.txt", "nam", "h24", "mint", 0, "",
         "24 hour NAM valid 12Z SUN 13 AUG 17", "47"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file of the name, or the standard input for "-".
        const std::string file = std::string(c.name).substr(0, std::string(c.name).find('#'));
        const bool piped = file == "-";
        if (!piped) std::ofstream(path(file), std::ios::binary) << c.text;
        const std::string meta = path("d.meta");
        fs::remove(meta);
        Result r = run({"-ba", "-mo", c.model, "-pr", "7", "-ft", c.time, "-va", std::string(c.var) + "::value", "-of",
                        "zor", "-rp", dir, "-de", "m," + meta, c.name},
                       piped ? c.text : "");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.said << "\n" << r.out;
        const std::string t = zor_test::exists(meta) ? texts(meta) : "";
        if (c.label[0] != '\0') {
            EXPECT_NE(t.find(c.label), std::string::npos) << t;
        }
        if (c.value[0] != '\0') {
            EXPECT_NE(t.find(std::string(c.value) + "\n"), std::string::npos) << t;
        }
        // No made-up date: no year 80, no file named with zeros.
        EXPECT_EQ(t.find(" 80\n"), std::string::npos) << t;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find("00000000"), std::string::npos) << name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".raw") {
                EXPECT_EQ(c.status, 0) << name;
                fs::remove(e.path());
            }
        }
        if (!piped) fs::remove(path(file));
    }
}

// On a terminal a forecast time the bulletin does not hold and a variable
// the MOS data do not have are asked again, given as options or typed.
TEST_F(ZormosInput, TerminalAsksAgain) {
    copy("avwx_mav_KJFK.txt", "kjfk.txt");
    const std::string meta = path("p.meta");
    // Typed: h99, then h24; foo, then temp::value; back twice.
    Result r = run({"-mo", "gfs", "-pr", "7", "-de", "m," + meta, "kjfk.txt"}, "h99\nh24\nfoo\ntemp::value\n0\n0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("holds no forecast time h99"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the MOS data have no variable foo"), std::string::npos) << r.out;
    EXPECT_NE(texts(meta).find("24 hour GFS valid 0Z TUE 19 MAY 20"), std::string::npos) << texts(meta);
    EXPECT_EQ(texts(meta).find(" v0"), std::string::npos) << texts(meta);

    // An empty answer names no variable, and a variable without a value at
    // the time draws nothing: both are asked again.
    copy("pyiem_METNC1.txt", "met.txt");
    fs::remove(meta);
    r = run({"-mo", "nam", "-pr", "7", "-de", "m," + meta, "met.txt"}, "h30\n\npop12::value\ntemp::value\n0\n0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no variable in \"\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("has a value of pop12 at the forecast time h30"), std::string::npos) << r.out;
    EXPECT_NE(texts(meta).find("Surface Temperature"), std::string::npos) << texts(meta);
    EXPECT_EQ(texts(meta).find("precipitation"), std::string::npos) << texts(meta);

    // Given as options: the message, then the menus.
    fs::remove(meta);
    r = run({"-mo", "gfs", "-pr", "7", "-ft", "4 day", "-va", "foo", "-de", "m," + meta, "kjfk.txt"},
            "h12\ndewp::value\n0\n0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("holds no forecast time d4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Forecast Time Menu"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the MOS data have no variable foo"), std::string::npos) << r.out;
    const std::string t = texts(meta);
    EXPECT_NE(t.find("Surface Dew point temperature"), std::string::npos) << t;
    EXPECT_NE(t.find("12 hour GFS valid 12Z MON 18 MAY 20"), std::string::npos) << t;

    // "la" (the latest file) in a folder without bulletins: the message
    // says none was found, not the name of a file that never was.
    fs::create_directory(path("none"));
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "typed");
        r = batch ? run({"-ba", "-mo", "gfs", "-dp", "none", "-ft", "h24", "-va", "temp::value"})
                  : run({"-mo", "gfs", "-dp", "none"}, "la\nexit\n");
        EXPECT_EQ(r.status, batch ? 10 : 0) << r.out;
        EXPECT_NE(r.out.find("No file found for \"la\": the latest-file search found none from"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("File not found"), std::string::npos) << r.out;
    }
}

// Typed answers are taken whole up to what they fill: six forecast times
// give six frames, a two-item variable text both items; an answer longer
// than a menu takes is refused and asked again, never cut. The file
// prompt takes a name as its listing shows it.
TEST_F(ZormosInput, TypedAnswersTakenWhole) {
    copy("pyiem_MAVWC0.txt", "14010100.mos");
    const std::string meta = path("p.meta");
    const std::string too_long = "temp::value," + std::string(80, 'x');
    fs::create_directory(path("data"));
    fs::rename(path("14010100.mos"), path("data/14010100.mos"));
    Result r = run({"-mo", "gfs", "-pr", "7", "-in", "5", "-dp", "data", "-de", "m," + meta},
                   "data/14010100.mos\nh06,h12,h18,h24,h30,h36\n" + too_long + "\ntemp::cf,wind::wbarb\n0\n0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("data/14010100.mos"), std::string::npos) << r.out;  // listed
    EXPECT_EQ(r.out.find("File not found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Answer longer than 80 characters, not taken"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("No pair of component grids"), std::string::npos) << r.out;
    const std::string t = texts(meta);
    for (const char* h : {"6 hour", "12 hour", "18 hour", "24 hour", "30 hour", "36 hour"})
        EXPECT_NE(t.find(std::string(h) + " GFS valid"), std::string::npos) << h << "\n" << t;
    EXPECT_NE(t.find("Surface Wind"), std::string::npos) << t;
}

}  // namespace
