// Far-off, huge and non-finite positions, values and sizes through the
// drawing layers above the kernel (map items, station values with their
// barbs and symbols, contours, vectors, raw files), run by the tools on
// every file device: each run ends as on ordinary data (the sanitizers of
// the test build end a run that meets undefined behaviour), and the file it
// writes is read whole by the file's own reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../common/meta_records.h"
#include "../common/test_util.h"

using zor_test::run_command;
using zor_test::slurp;

namespace {

const std::string kEtc = ZOR_SOURCE_DIR "/etc";
// Kept as text because the values go into command lines and data files as they stand, so each
// tool's own number parsing meets them too. 3.4e38 is just below the largest float: doubling it
// overflows to infinity, and so does squaring 1e30.
const char* const kFar[] = {"1e6", "-1e9", "1e30", "-1e30", "3.4e38", "nan", "inf", "-inf"};

std::string tool(const char* name) { return zor_test::binary_dir() + "/tests/" + name; }

// read_back picks the reader from the first letter of word and from options, so a new device needs
// a branch there as well.
struct Device {
    const char* name;
    const char* word;     // the device word of the tools
    const char* file;     // the file written
    const char* options;  // after the file name
};

// The order matters: the station and raw jobs take PostScript as kDevices[0] and the text metafile
// as kDevices[1].
const Device kDevices[] = {
    {"PostScript", "p", "far.ps", ""},
    {"metafile", "m", "far.meta", ""},
    {"CGM", "m", "far.cgm", ",cgm"},
    {"HPGL", "h", "far.hpgl", ",nopcl"},
};

class FarValues : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = zor_test::make_temp_dir("far_values");
        ASSERT_FALSE(dir.empty());
        // Both grids hold the 20 values that write_grid's header calls for. Large values of
        // opposite sign stand close together: v has 3.4e38 and -3.4e38 two places apart, and their
        // difference, 6.8e38, is beyond float. The last point is far off in both components.
        write_grid("u.zor", {"1", "2", "3", "1e30", "5", "6", "-1e30", "8", "9", "10", "11", "12", "13", "14", "15",
                             "16", "17", "18", "19", "3.4e38"});
        write_grid("v.zor", {"3.4e38", "2", "-3.4e38", "4", "5", "6", "7", "8", "1e30", "10", "11", "12", "13", "14",
                             "15", "16", "17", "18", "19", "-1e9"});
        // Station items and a raw file: far positions with ordinary values,
        // and far values at an ordinary position, in every plot type.
        std::ofstream items(path("items.txt"));
        // Both streams close when SetUp returns, which flushes the files before a tool opens them.
        std::ofstream raw(path("far.raw"));
        // The header names four columns after id, lat and lon, so each record below needs seven
        // fields, and "$" ends the header.
        raw << "ZORRAW\n12Z  5 MAR 24\n!far file\nid lat lon\ntemp:air_temp:value\nwd:wind_dir:barb\n"
               "ws:wind_speed:-\nwx:present_weather:symb\n$\n";
        int id = 0;
        // Ten types, eight values and four lines for each pair give 320 items. The first two lines
        // put the far value in the latitude, then in the longitude.
        for (const char* type : {"value", "text", "mark", "barb", "vect", "strm", "cloud", "wbarb", "symb", "line"}) {
            for (const char* v : kFar) {
                items << v << " -100 " << type << " 270 15 ABC -\n" << "40 " << v << " " << type << " 270 15 ABC -\n";
                // Here the position is ordinary and the far value replaces 270, then 15, the two
                // numbers that a barb or vector is drawn from.
                items << "40 -100 " << type << " " << v << " 15 ABC -\n" << "40 -100 " << type << " 270 " << v
                      << " R+ -\n";
            }
        }
        // Three records per value, K1 to K24: far latitude, far longitude, then temperature,
        // direction and speed all far at 40, -100. Counting id up in each record keeps the station
        // names distinct.
        for (const char* v : kFar) {
            raw << "K" << ++id << " " << v << " -100 21.5 270 15 RA\n";
            raw << "K" << ++id << " 40 " << v << " 21.5 270 15 RA\n";
            raw << "K" << ++id << " 40 -100 " << v << " " << v << " " << v << " RA\n";
        }
    }
    void TearDown() override {
        std::string out;
        run_command("rm -rf " + dir, &out);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The header is fixed at 5 by 4 points, so callers must pass 20 values; the count isn't
    // checked here.
    void write_grid(const std::string& name, const std::vector<std::string>& values) {
        std::ofstream f(path(name));
        f << "ZORGRID\n12Z 15 JAN 24\n2-Field (m)\n1 2 7 2 100 500 0 7:m\n"
             "LL 40.000000 -100.000000 1.000000 1.000000 5 4\n";
        for (const std::string& v : values) f << v << "\n";
    }
    // What the file's own reader says of it: "" when it reads it whole.
    std::string read_back(const Device& d) {
        const std::string file = path(d.file);
        std::string out;
        // Comes first, so a tool that exits with 0 but writes nothing still fails the test.
        if (!zor_test::exists(file)) return "no file";
        if (d.word[0] == 'p') {
            // The nullpage device interprets the whole page without producing an image. Anything
            // printed on a successful run is returned too, and so counts as a failure.
            if (run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + file + " 2>&1", &out) != 0)
                return "gs: " + out.substr(0, out.find('\n'));
            return out;
        }
        if (d.word[0] == 'h') {
            // hp2xx is optional: where it isn't installed, the plotter file is only checked to
            // exist.
            if (access("/usr/bin/hp2xx", X_OK) != 0) return "";
            if (run_command("/usr/bin/hp2xx -q -m png -f " + path("far.png") + " " + file + " 2>&1", &out) != 0)
                return "hp2xx: " + out.substr(0, out.find('\n'));
            return "";
        }
        // CGM shares the device word "m" with the text metafile, so it must be told apart by its
        // options before the fall-through to read_meta.
        if (std::string(d.options) == ",cgm") {
            run_command("/usr/bin/python3 " ZOR_SOURCE_DIR "/tests/graphics/cgm_check.py " + file, &out);
            return out.rfind("valid:", 0) == 0 ? "" : out;
        }
        return zor_test::read_meta(slurp(file)).error;
    }
};

}  // namespace

TEST_F(FarValues, EveryLayerOnEveryDevice) {
    std::string map_items;
    for (const char* v : kFar) {
        const std::string s = v;
        // Each value adds eight items, so all 64 go into a single run per device. The leading
        // blank separates them from the region before them.
        map_items += " xy:" + s + ":0.5:X xy:0.5:" + s + ":Y text:" + s + ":-100:T text:40:" + s + ":T mark:" + s +
                     ":-100:plus mark:40:" + s + ":x range:40:-100:" + s + " range:" + s + ":-100:50";
    }
    for (const Device& d : kDevices) {
        // For CGM this gives "m,<dir>/far.cgm,cgm"; options brings its own comma, or is empty.
        const std::string dev = std::string(d.word) + "," + path(d.file) + d.options;
        // Built anew for each device because the commands contain dev. The contour intervals are
        // extreme as well: u spans about 3.4e38, so steps of 1e-30 would mean some 3.4e68 levels,
        // more than any integer type can count.
        const struct Job {
            std::string what;
            std::string command;
        } jobs[] = {
            {"map items", tool("map_plot") + " -file_path " + kEtc + " -device " + dev + " -region us" + map_items},
            {"filled contours", tool("cont_plot") + " -file_path " + kEtc + " -device " + dev +
                                    " -plot_type cf -con_interval 1e-30 " + path("u.zor")},
            {"line contours", tool("cont_plot") + " -file_path " + kEtc + " -device " + dev +
                                  " -plot_type lcf -con_interval nan -con_base 1e30 " + path("v.zor")},
            {"barbs", tool("vect_plot") + " -r file_path=" + kEtc + " -r device=" + dev + " -r plot_type=barb " +
                          path("u.zor") + " " + path("v.zor")},
            {"streamlines", tool("vect_plot") + " -r file_path=" + kEtc + " -r device=" + dev +
                                " -r plot_type=strm -f ss=1e30 " + path("u.zor") + " " + path("v.zor")},
        };
        for (const Job& j : jobs) {
            SCOPED_TRACE(std::string(d.name) + ": " + j.what);
            std::string out;
            // With /dev/null as input, a tool that reads standard input gets end of file instead
            // of waiting. Error output is merged in so that a sanitizer's report appears in the
            // failure message.
            EXPECT_EQ(run_command(j.command + " </dev/null 2>&1", &out), 0) << out;
            EXPECT_EQ(read_back(d), "");
            // Jobs on one device share a file name; without this, a later job that wrote nothing
            // would be judged by the previous job's file.
            unlink(path(d.file).c_str());
        }
    }
    // The station drawing and the raw files write PostScript and metafiles.
    const struct Job {
        std::string what;
        std::string command;
        // Selects the reader and the file to check and delete, so its file must be the one named
        // in the command. The reference stays valid because kDevices lives as long as the program.
        const Device& device;
    } jobs[] = {
        {"station items", tool("stn_draw") + " ps " + path("far.ps") + " " + path("items.txt") + " file_path=" + kEtc,
         kDevices[0]},
        {"station items", tool("stn_draw") + " meta " + path("far.meta") + " " + path("items.txt") + " file_path=" + kEtc,
         kDevices[1]},
        {"raw values", tool("raw_map") + " " + path("far.meta") + " label " + path("far.raw") + " file_path=" + kEtc,
         kDevices[1]},
        {"raw analysis", tool("raw_map") + " " + path("far.meta") + " driver " + path("far.raw") + " file_path=" + kEtc,
         kDevices[1]},
    };
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.what + " on " + j.device.name);
        std::string out;
        EXPECT_EQ(run_command(j.command + " </dev/null 2>&1", &out), 0) << out;
        EXPECT_EQ(read_back(j.device), "");
        unlink(path(j.device.file).c_str());
    }
}
