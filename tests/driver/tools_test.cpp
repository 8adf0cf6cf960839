// The tools of tests/tools as a user meets them: -h and an unknown option,
// inputs that cannot be read or hold nothing of their kind, and GRIB files
// whose first product is damaged or follows bytes of another kind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_util.h"

namespace {

const std::string kEtc = ZOR_SOURCE_DIR "/etc";

std::string tool(const std::string& name) { return zor_test::binary_dir() + "/tests/" + name; }

class Tools : public ::testing::Test {
  protected:
    static std::string dir;

    // The hand-made GRIB products and a few inputs of every kind, made once.
    static void SetUpTestSuite() {
        dir = zor_test::make_temp_dir("zor_tools_");
        std::string out;
        ASSERT_EQ(zor_test::run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/data/grib/make_grib.py " + dir +
                                            " 2>&1",
                                        &out),
                  0)
            << out;
        put("empty", "");
        put("text", "a line of text\n");
        std::filesystem::create_directory(dir + "/folder");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    static std::string path(const std::string& name) { return dir + "/" + name; }
    static void put(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // Runs a command in the folder, standard error with standard output
    // and nothing on standard input; its status.
    static int run(const std::string& cmd, std::string* out) {
        return zor_test::run_command("cd " + dir + " && " + cmd + " </dev/null 2>&1", out);
    }
};

std::string Tools::dir;

// Every tool answers -h with its usage on standard output and status 0,
// and an option it does not know with its usage and a failure status,
// before it reads, draws or asks anything.
TEST_F(Tools, HelpAndUnknownOptions) {
    const char* tools[] = {"gks_draw", "grd_list",  "grd_math", "grib_dump", "map_plot",  "mos_dump", "mos_table",
                           "raw_list", "snd_anal",  "stn_draw", "upa_file",  "wx_sheet",  "cont_plot", "vect_plot",
                           "raw_calc", "obj_grid",  "raw_map",  "map_tran",  "var_parse", "win_owner", "loop_peer"};
    for (const char* t : tools) {
        SCOPED_TRACE(t);
        std::string out;
        EXPECT_EQ(zor_test::run_command(tool(t) + " -h </dev/null 2>/dev/null", &out), 0);
        EXPECT_NE(out.find(t), std::string::npos) << out;
        EXPECT_TRUE(out.find("usage") != std::string::npos || out.find("syntax") != std::string::npos) << out;
        // Alone, and in front of a file name that it would otherwise take
        // as its own.
        for (const std::string& args : {std::string(" -Z"), std::string(" -Z text")}) {
            const int status = run(tool(t) + args, &out);
            EXPECT_NE(status, 0) << args << ": " << out;
            EXPECT_NE(status, -1) << args << ": " << out;
            EXPECT_TRUE(out.find("usage") != std::string::npos || out.find("syntax") != std::string::npos)
                << args << ": " << out;
            EXPECT_EQ(out.find("Display (D)"), std::string::npos) << out;
        }
    }
}

// A tool that fails on its input (a file that is not there, one that
// holds nothing of its kind, one of several that cannot be read) renames
// nothing into place: the output it names keeps what it held, and no
// temporary file is left.
TEST_F(Tools, FailedInputLeavesTheOutputAsItWas) {
    put("none.raw", "ZORRAW\n12Z  5 MAR 24\n!no stations\nid lat lon\ntemp:air_temp:value\n");
    const struct {
        std::string before, after;
        std::vector<std::string> inputs;
    } commands[] = {
        {tool("grib_dump") + " -o out ", "", {"nosuch.grb", "empty", "text", "g21.grb nosuch.grb"}},
        {tool("stn_draw") + " ps out ", " file_path=" + kEtc, {"nosuch", "empty", "folder"}},
        {tool("stn_draw") + " meta out ", " file_path=" + kEtc, {"nosuch", "text"}},
        {tool("map_plot") + " -file_path " + kEtc + " -device m,out -region us ", "", {"empty", "none.raw"}},
        {tool("upa_file") + " -to 1 out ", "", {"nosuch", "empty"}},
    };
    for (const auto& c : commands) {
        for (const std::string& in : c.inputs) {
            SCOPED_TRACE(c.before + in);
            put("out", "held\n");
            std::string said;
            EXPECT_GT(run(c.before + in + c.after, &said), 0) << said;
            EXPECT_EQ(zor_test::slurp(path("out")), "held\n") << said;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
    }
}

// The standard output is an output: every tool whose standard output is a
// full device (a node the test makes) says so, "Unable to write the
// standard output: ...", and ends with a failure status, for its usage
// (-h) as for what it reads out.
TEST_F(Tools, StandardOutputOnAFullDevice) {
    std::string full = path("full");
    if (geteuid() != 0 || mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        if (!zor_test::exists("/dev/full")) GTEST_SKIP() << "no full device can be made here";
        full = "/dev/full";
    }
    put("in.raw", "ZORRAW\n12Z 10 DEC 26\n!values\nID  TEMP $\nKOKC 45\n");
    const std::string sample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
    std::vector<std::string> commands = {
        tool("grd_list") + " g21.grb",
        tool("grib_dump") + " g21.grb",
        tool("grd_math") + " -r file_path=" + kEtc + " -l warn val g21.grb 2,1",
        tool("mos_table") + " -full " + sample + " KORD",
        tool("mos_dump") + " gfs " + sample,
        tool("raw_list") + " in.raw",
        tool("upa_file") + " " ZOR_TEST_DATA "/upperair/rich.t4",
    };
    for (const char* t : {"gks_draw", "grd_list", "grd_math", "grib_dump", "map_plot", "mos_dump", "mos_table",
                          "raw_list", "snd_anal", "stn_draw", "upa_file", "wx_sheet", "cont_plot", "vect_plot",
                          "raw_calc", "obj_grid", "raw_map", "map_tran", "var_parse"})
        commands.push_back(tool(t) + " -h");
    for (const std::string& cmd : commands) {
        SCOPED_TRACE(cmd);
        std::string said;
        // Whole, it ends well.
        ASSERT_EQ(zor_test::run_command("cd " + dir + " && " + cmd + " </dev/null >/dev/null 2>&1", &said), 0);
        const int status = zor_test::run_command("cd " + dir + " && " + cmd + " </dev/null 2>&1 >" + full, &said);
        EXPECT_GT(status, 0) << said;
        EXPECT_NE(said.find("Unable to write the standard output: No space left on device"), std::string::npos)
            << said;
    }
    struct stat st;
    ASSERT_EQ(stat(full.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// An input that cannot be opened, a folder, a device that never ends, an
// empty file and a text of no kind the tool reads: a message naming it
// and a failure status, in every tool that reads a file. (map_plot draws a
// line of text as a station of a raw file without header; raw_list refuses
// a file without header none of whose lines gives a position or a number;
// the bulletin readers take up to 256 MB of a device before they give up,
// which is not tried here.)
TEST_F(Tools, InputsThatHoldNothing) {
    const std::vector<std::string> every = {"nosuch", "folder", "/dev/zero", "empty", "text"};
    const std::vector<std::string> raw = {"nosuch", "folder", "/dev/zero", "empty"};
    const std::vector<std::string> bulletin = {"nosuch", "folder", "empty", "text"};
    // Lookup files are found under file_path unless the name has a folder.
    const std::vector<std::string> lookup = {"nosuch", dir + "/folder", "/dev/zero", dir + "/empty", dir + "/text"};
    const struct {
        std::string before, after;
        const std::vector<std::string>& inputs;
    } commands[] = {
        {tool("grd_list") + " ", "", every},
        {tool("grib_dump") + " ", "", every},
        {tool("cont_plot") + " ", "", every},
        {tool("grd_math") + " -r file_path=" + kEtc + " -l warn maxmin ", "", every},
        {tool("upa_file") + " ", "", every},
        {tool("snd_anal") + " -batch -file_path " + kEtc + " -identifier abq ", "", every},
        {tool("stn_draw") + " meta out.meta ", " file_path=" + kEtc, every},
        {tool("raw_list") + " ", "", every},
        {tool("map_plot") + " -file_path " + kEtc + " -device m,out.meta -region us ", "", raw},
        {tool("mos_dump") + " gfs ", "", bulletin},
        {tool("mos_table") + " ", " KABQ", bulletin},
        {tool("wx_sheet") + " -file_path " + kEtc + " -device m,out.meta -symbols ", "", lookup},
    };
    for (const auto& c : commands) {
        for (const std::string& in : c.inputs) {
            SCOPED_TRACE(c.before + in);
            std::string out;
            const int status = run(c.before + in + c.after, &out);
            EXPECT_GT(status, 0) << out;
            EXPECT_NE(out.find(in), std::string::npos) << out;
        }
    }
    // A raw file with its header and no station is empty too.
    put("none.raw", "ZORRAW\n12Z  5 MAR 24\n!no stations\nid lat lon\ntemp:air_temp:value\n");
    std::string out;
    EXPECT_EQ(run(tool("raw_list") + " none.raw", &out), 1) << out;
    EXPECT_NE(out.find("none.raw holds no station"), std::string::npos) << out;
    // Without header: words alone are no raw file, and nothing of them is
    // listed; a line with a number makes it one, its lines of words too.
    put("words.raw", "hello world\nmore words\n");
    EXPECT_EQ(run(tool("raw_list") + " words.raw", &out), 1) << out;
    EXPECT_NE(out.find("words.raw is no raw file"), std::string::npos) << out;
    EXPECT_EQ(out.find("hello"), std::string::npos) << out;
    put("bare.raw", "KXYZ calm\nK001 40 -100 7\n");
    EXPECT_EQ(run(tool("raw_list") + " bare.raw", &out), 0) << out;
    EXPECT_NE(out.find("KXYZ"), std::string::npos) << out;
    EXPECT_NE(out.find("K001"), std::string::npos) << out;
    // So is an upper-air file with its date and no station; it is listed
    // or copied with a failure, and one of many stations is copied whole.
    put("none.upa", "ZORUPA\n12Z 15 MAY 24\n");
    EXPECT_EQ(run(tool("upa_file") + " none.upa", &out), 1) << out;
    EXPECT_NE(out.find("none.upa holds no station"), std::string::npos) << out;
    EXPECT_EQ(run(tool("upa_file") + " -to 1 copy.upa none.upa", &out), 1) << out;
    EXPECT_FALSE(zor_test::exists(path("copy.upa")));
    std::ifstream rich(ZOR_TEST_DATA "/upperair/rich.t3");
    std::string head, line, record;
    for (int i = 0; i < 2 && std::getline(rich, line); i++) head += line + "\n";
    while (std::getline(rich, line))
        if (!line.empty()) record += line + "\n";
    ASSERT_EQ(record.compare(0, 4, "ABQ "), 0);
    std::string many = head;
    for (int i = 0; i < 1001; i++)
        many += std::string{char('A' + i / 676), char('A' + i / 26 % 26), char('A' + i % 26)} + record.substr(3);
    put("many.upa", many);
    EXPECT_EQ(run(tool("upa_file") + " -to 1 copy.upa many.upa", &out), 0) << out;
    EXPECT_NE(out.find("1001 stations written"), std::string::npos) << out;
}

// Three intact edition-1 products after a first one whose magic is
// damaged, or after 300 bytes of another kind: every grid tool reads the
// intact ones (ecCodes finds the same), with one warning for what it
// passed. Files of other kinds are named.
TEST_F(Tools, GribAfterADamagedStart) {
    const std::string g = zor_test::slurp(path("g21.grb"));
    ASSERT_GT(g.size(), 200u);
    ASSERT_EQ(g.compare(0, 4, "GRIB"), 0);
    put("grix.grb", "GRIX" + g.substr(4) + g + g);
    put("ff.grb", std::string(300, '\xff') + g + g + g);
    put("zero.grb", std::string(300, '\0') + g + g + g);
    // Old own headers ("GRIB: size" lines) with the first product's end
    // marker lost: the size line after it is no second loss.
    const std::string p = zor_test::slurp(path("v3x2.grb"));
    const std::string size_line = "GRIB: " + std::to_string(p.size()) + "\n";
    put("lost.grb", size_line + p.substr(0, p.size() - 4) + "XXXX\n" + size_line + p + "\n" + size_line + p + "\n");
    // A line of text or bytes before the first product whose first byte
    // is a blank or a digit, as an old text grid's is: no grid header
    // reads, so the file is GRIB, told once.
    put("line.grb", "20240115 12Z run, 3 products follow\n" + g + g + g);
    put("three.grb", "3\n" + g + g + g);
    put("bytes.grb", " 1234567 bytes\n" + g + g + g);
    std::string noise = "7";
    for (int i = 1; i < 300; i++) noise += static_cast<char>((i * 151 + 17) % 251);
    ASSERT_EQ(noise.find("GRIB"), std::string::npos);
    put("noise.grb", noise + g + g + g);
    // The word "GRIB" in a note after a product that lost its end marker
    // is text, not more products lost.
    put("note.grb", g + g.substr(0, g.size() - 4) + "XXXX\nnote: GRIB GRIB and GRIB\n" + g);
    const struct {
        const char* file;
        int products;
        size_t warnings;
        const char* size;
        bool retyped;  // begins as an old text grid does
    } files[] = {{"grix.grb", 2, 1, "37 x 37", false},  {"ff.grb", 3, 0, "37 x 37", false},
                 {"zero.grb", 3, 0, "37 x 37", false},  {"lost.grb", 2, 1, "3 x 2", false},
                 {"line.grb", 3, 0, "37 x 37", true},   {"three.grb", 3, 0, "37 x 37", true},
                 {"bytes.grb", 3, 0, "37 x 37", true},  {"noise.grb", 3, 0, "37 x 37", true},
                 {"note.grb", 2, 1, "37 x 37", false}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        std::string out;
        // ecCodes finds the products after a line of text too.
        if (f.retyped) {
            ASSERT_EQ(run("/usr/bin/grib_count " + std::string(f.file), &out), 0) << out;
            EXPECT_EQ(std::atoi(out.c_str()), f.products) << out;
        }
        ASSERT_EQ(run(tool("grd_list") + " -p " + kEtc + " " + f.file, &out), 0) << out;
        EXPECT_NE(out.find("Grids: " + std::to_string(f.products) + "\n"), std::string::npos) << out;
        size_t warnings = 0;
        for (size_t at = out.find("GRD_read: "); at != std::string::npos; at = out.find("GRD_read: ", at + 1))
            warnings++;
        EXPECT_EQ(warnings, f.warnings) << out;
        const size_t retyped = out.find("holds no old text grid");
        EXPECT_EQ(retyped != std::string::npos, f.retyped) << out;
        if (f.retyped) {
            EXPECT_EQ(retyped, out.rfind("holds no old text grid")) << "told once: " << out;
            EXPECT_NE(out.find("Type: 21 "), std::string::npos) << out;
        }
        EXPECT_EQ(run(tool("cont_plot") + " -file_path " + kEtc + " -device m,c.meta -plot_type lcf -con_interval 0.5 " + f.file, &out),
                  0)
            << out;
        EXPECT_NE(out.find(std::string("plotted ") + f.size), std::string::npos) << out;
        EXPECT_EQ(run(tool("grd_math") + " -r file_path=" + kEtc + " -l warn copy " + std::string(f.file) +
                          "#0 = copy.zor",
                      &out),
                  0)
            << out;
        EXPECT_TRUE(zor_test::exists(path("copy.zor"))) << out;
        std::filesystem::remove(path("copy.zor"));
    }

    put("hdf5.nc", std::string("\x89HDF\r\n\x1a\n", 8) + std::string(300, '\0'));
    put("bufr.bin", std::string("BUFR\x00\x00\x24\x04", 8) + std::string(28, '\0') + "7777");
    put("words.txt", "no grid here\n");
    const struct {
        const char* file;
        const char* named;
    } others[] = {{"hdf5.nc", "netCDF-4"}, {"bufr.bin", "BUFR"}, {"words.txt", "text"}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.file);
        std::string out;
        EXPECT_EQ(run(tool("grd_list") + " " + o.file, &out), 1) << out;
        EXPECT_NE(out.find(o.named), std::string::npos) << out;
    }
}

// A netCDF file that a file-size limit stops before its header is told
// with that reason, not with one left by removing what was begun.
TEST_F(Tools, NetcdfStoppedByASizeLimitSaysSo) {
    std::string out;
    const int status = run("(trap '' XFSZ; ulimit -f 0; exec " + tool("grd_math") + " -r file_path=" + kEtc +
                               " -r out_file=cdf copy " ZOR_TEST_DATA "/grid/heights.zor = limit.nc)",
                           &out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("limit.nc: File too large"), std::string::npos) << out;
    EXPECT_FALSE(zor_test::exists(path("limit.nc")));
}

}  // namespace
