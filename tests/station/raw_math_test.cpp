// The raw-file calculator and the station buffers of the analysis.
#include "station/raw_math.h"
#include "station/raw_math_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "station/raw_read.h"
#include "tests/common/test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Fixture for in-process calculator tests. Each test gets its own temporary directory holding the
// same five inputs, so a command's output can't leak into another test. run() feeds a command line
// to the calculator and read_back() turns the file it wrote into one comparable string. Since
// read_back() goes through the raw-file reader, an expected text checks writer and reader
// together.
class RawMath : public testing::Test {
  protected:
    std::filesystem::path dir;

    void SetUp() override {
        // The calculator takes its settings from process-wide state, so leftovers of an earlier
        // test are cleared before the two paths are put.
        ZOR_reset_all();
        FLAG_reset(-9999);
        std::string made = zor_test::make_temp_dir("zor_rawmath_");
        ASSERT_FALSE(made.empty());
        dir = made;
        RES_put("raw_path", dir.c_str());
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        // The overlaps between the files carry the expectations: K001 and K002 are also in bb.raw,
        // K003 has a missing value, K004 is in no other file, and K005 is in bb.raw and cc.raw but
        // not here.
        put("aa.raw", "ZORRAW\n12Z  5 MAR 24\nfile a\nK001 40 -100 1\nK002 41 -101 2\nK003 42 -102 -\nK004 43 -103 7\n");
        put("bb.raw", "ZORRAW\n00Z  6 MAR 24\nfile b\nK001 40 -100 10\nK002 41 -101 20\nK005 44 -104 50\n");
        put("cc.raw", "ZORRAW\n00Z  6 MAR 24\nfile c\nK001 40 -100 100\nK005 44 -104 500\n");
        // A zero and a non-zero divisor in one file: K001 must come out missing or be left out,
        // while K002 still gives a number.
        put("zz.raw", "ZORRAW\n00Z  6 MAR 24\nzeros\nK001 40 -100 0\nK002 41 -101 4\n");
        // Three named fields, numbered from 0, so "tt.raw-1" picks dewp. K002 has no temp, which
        // is why extracting temp writes K001 alone.
        put("tt.raw",
            "ZORRAW\n12Z  5 MAR 24\n!surface\nid lat lon\ntemp:Temperature:%3.0f\ndewp::\nwind::\n$\n"
            "K001 40 -100 21.5 10.5 -\nK002 41 -101 - 8 -\n");
    }
    void TearDown() override {
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }

    void put(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the text is on disk
        // before a command opens the file.
        std::ofstream((dir / name).string()) << text;
    }

    // Runs one command of blank-separated words; messages are collected.
    int run(const std::string& line, std::string* err = nullptr) {
        std::vector<std::string> words;
        size_t p = 0;
        while (p < line.size()) {
            size_t q = line.find(' ', p);
            if (q == std::string::npos) q = line.size();
            // Adjacent blanks give an empty stretch, which is skipped rather than passed on as an
            // empty word.
            if (q > p) words.push_back(line.substr(p, q - p));
            p = q + 1;
        }
        // The pointers are taken in a second pass, once the word list is complete. Taken while it
        // grows, they could dangle, because a reallocation moves the strings and short ones keep
        // their characters inside the object. The first entry is the first word of the command,
        // not a program name.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        CaptureStdout();
        CaptureStderr();
        int r = RAW_math_command(static_cast<int>(argv.size()), argv.data());
        // The text is dropped, but the call is still needed: it ends the capture, and gtest allows
        // one active capture per stream, so the next run() would otherwise abort.
        GetCapturedStdout();
        std::string e = GetCapturedStderr();
        if (err != nullptr) *err = e;
        return r;
    }

    // The records of a raw file as "id=value" words ("-" missing), after
    // its header's date and description.
    std::string read_back(const std::string& name) {
        std::string p = (dir / name).string();
        // RAW_open() gets a writable, null-terminated copy of the path instead of the string's own
        // constant buffer.
        std::vector<char> text(p.begin(), p.end());
        text.push_back('\0');
        int type = 0;
        int fd = RAW_open(text.data(), 0, &type);
        // This text matches no expected result, so an output that was never written shows up as an
        // ordinary mismatch.
        if (fd < 0) return "(cannot open)";
        RAW_info info{};
        RAW_getinfo(fd, &info);
        std::string out = std::string(info.datim) + "|" + info.info + "|";
        RAW_report r{};
        for (int n = 0; RAW_read(fd, &r, RAW_field_code(10), &n) != -1; n++) {
            char buf[80];
            // -9999 marks a missing value and is printed as "-", which keeps a record with a
            // missing value distinct from a record that was not written.
            if (r.value[0] == -9999)
                std::snprintf(buf, sizeof buf, " %s=-", r.id);
            else
                std::snprintf(buf, sizeof buf, " %s=%g", r.id, static_cast<double>(r.value[0]));
            out += buf;
        }
        RAW_close(fd);
        return out;
    }
};

// The rows differ in which stations survive. "sum" keeps a station of the first file even if later
// files lack it, so K004 stays 7, while "sub" on two files drops it: 1-10=-9, 2-20=-18 and no
// K004. K003, missing in aa.raw, is left out unless "outmiss" is given; with miss=0 it then counts
// as 0, and adding 1 gives 1. With miss=0, "sum" also takes in K005, 50+500=550.
TEST_F(RawMath, Commands) {
    // "ge" and "le" blank out the values for which the comparison holds: "aa.raw ge #5" keeps 1
    // and 2 and makes 7 missing. A zero divisor also depends on the form: "#8 div zz.raw" writes
    // K001 as missing, whereas "bb.raw div zz.raw" leaves K001 out and writes just K002, 20/4=5.
    struct Case {
        const char* param;     // resource parameter
        const char* ident;     // resource identifier
        const char* command;   // writes oo.raw
        const char* expected;  // oo.raw read back
    } cases[] = {
        // The stations of the first file, each combined with the later files
        // that hold it.
        {"", "", "sum aa.raw bb.raw cc.raw = oo.raw", "12Z  5 MAR 24|file a| K001=111 K002=22 K004=7"},
        {"miss=0", "", "sum aa.raw bb.raw cc.raw = oo.raw",
         "12Z  5 MAR 24|file a| K001=111 K002=22 K004=7 K005=550"},
        {"", "", "aa.raw sub bb.raw = oo.raw", "12Z  5 MAR 24|file a| K001=-9 K002=-18"},
        {"", "", "#10 sub aa.raw = oo.raw", "12Z  5 MAR 24|file a| K001=9 K002=8 K004=3"},
        {"", "", "aa.raw sub #10 = oo.raw", "12Z  5 MAR 24|file a| K001=-9 K002=-8 K004=-3"},
        {"", "", "aa.raw ge #5 = oo.raw", "12Z  5 MAR 24|file a| K001=1 K002=2 K004=-"},
        {"", "", "aa.raw le #5 = oo.raw", "12Z  5 MAR 24|file a| K001=- K002=- K004=7"},
        {"", "", "aa.raw MUL #2 = oo.raw", "12Z  5 MAR 24|file a| K001=2 K002=4 K004=14"},
        {"", "", "max aa.raw bb.raw = oo.raw", "12Z  5 MAR 24|file a| K001=10 K002=20 K004=7"},
        {"", "", "min aa.raw bb.raw = oo.raw", "12Z  5 MAR 24|file a| K001=1 K002=2 K004=7"},
        {"", "", "copy aa.raw bb.raw = oo.raw", "12Z  5 MAR 24|file a| K001=10 K002=20 K004=7"},
        {"miss=-1", "", "merge aa.raw bb.raw = oo.raw",
         "12Z  5 MAR 24|file a| K001=10 K002=20 K004=7 K005=50"},
        {"miss=0,outmiss", "", "aa.raw add #1 = oo.raw", "12Z  5 MAR 24|file a| K001=2 K002=3 K003=1 K004=8"},
        {"", "K002", "sum aa.raw bb.raw = oo.raw", "12Z  5 MAR 24|file a| K002=22"},
        {"", "", "ext tt.raw-dewp - oo.raw", "12Z  5 MAR 24|surface-dewp| K001=10.5 K002=8"},
        {"", "", "ext tt.raw-temp - oo.raw", "12Z  5 MAR 24|surface-Temperature| K001=21.5"},
        {"", "", "ext tt.raw-1 - oo.raw", "12Z  5 MAR 24|surface| K001=10.5 K002=8"},
        {"", "", "series aa.raw:00z bb.raw:12z = oo.raw",
         "12Z  5 MAR 24|file a| 00z=1 00z=2 00z=7 12z=10 12z=20 12z=50"},
        {"", "", "series aa.raw cc.raw = oo.raw", "12Z  5 MAR 24|file a| 1=1 1=2 1=7 2=100 2=500"},
        {"", "", "series tt.raw-temp = oo.raw", "12Z  5 MAR 24|Temperature| 1=21.5"},
        // Header words: a description and a date; "-" keeps the input's.
        {"", "", "aa.raw add #0 - oo.raw New_text 00Z_1_JAN_25", "00Z_1_JAN_25|New_text| K001=1 K002=2 K004=7"},
        {"", "", "aa.raw add #0 - oo.raw - 00Z_1_JAN_25", "00Z_1_JAN_25|file a| K001=1 K002=2 K004=7"},
        {"", "", "sum aa.raw bb.raw = oo.raw Sums", "12Z  5 MAR 24|Sums| K001=11 K002=22 K004=7"},
        // Division and remainder by zero give missing values.
        {"", "", "aa.raw div #0 = oo.raw", "12Z  5 MAR 24|file a| K001=- K002=- K004=-"},
        {"", "", "aa.raw mod #0 = oo.raw", "12Z  5 MAR 24|file a| K001=- K002=- K004=-"},
        {"", "", "#8 div zz.raw = oo.raw", "00Z  6 MAR 24|zeros| K001=- K002=2"},
        {"", "", "#9 mod zz.raw = oo.raw", "00Z  6 MAR 24|zeros| K001=- K002=1"},
        {"", "", "aa.raw mod #4 = oo.raw", "12Z  5 MAR 24|file a| K001=1 K002=2 K004=3"},
        {"", "", "bb.raw div zz.raw = oo.raw", "00Z  6 MAR 24|file b| K002=5"},
    };
    for (const Case& c : cases) {
        // Clears the parameter and identifier of the previous row; the paths are put again because
        // they are settings of the same kind.
        ZOR_reset_all();
        RES_put("raw_path", dir.c_str());
        RES_put("file_path", ZOR_SOURCE_DIR "/etc");
        RES_put("parameter", c.param);
        RES_put("identifier", c.ident);
        // Without this, a command that wrote nothing could be judged by the previous row's file.
        std::filesystem::remove(dir / "oo.raw");
        std::string err;
        EXPECT_EQ(run(c.command, &err), 1) << c.command << "\n" << err;
        EXPECT_EQ(read_back("oo.raw"), c.expected) << c.command;
    }
}

TEST_F(RawMath, RefusedCommands) {
    const char* cases[] = {
        "aa.raw pow bb.raw = oo.raw",  // unknown operator
        "aa.raw sub bb.raw =",         // too few words
        "ext aa.raw -",
        "sum",
        "series",
        "aa.raw",
    };
    for (const char* c : cases) {
        std::string err;
        EXPECT_EQ(run(c, &err), 0) << c;
        EXPECT_NE(err.find("RAW_math_command: Invalid operation\n"), std::string::npos) << c << ": " << err;
        // A refusal has to come before the output is created. The directory starts without oo.raw,
        // so its mere existence would show a file opened too early.
        EXPECT_FALSE(std::filesystem::exists(dir / "oo.raw")) << c;
    }
    // With a count of zero the word list is a null pointer, so the command must return before
    // looking at its first word.
    EXPECT_EQ(RAW_math_command(0, nullptr), 0);
}

TEST_F(RawMath, FilesThatCannotBeOpened) {
    // K001 has words where numbers belong, K002 ends early, and blank lines follow.
    put("bad.raw", "ZORRAW\n12Z\nbad\nK001 x y\nK002 40\n\n\n");
    // A directory that cannot be made: its parent is a file.
    std::string gone = (dir / "aa.raw" / "oo.raw").string();
    struct Case {
        std::string command;
        int result;
    } cases[] = {
        {"sum aa.raw missing.raw = oo.raw", 0},
        {"missing.raw sub bb.raw = oo.raw", 0},
        {"aa.raw sub missing.raw = oo.raw", 0},
        {"missing.raw add #1 = oo.raw", 0},
        {"ext missing.raw - oo.raw", 0},
        {"series aa.raw missing.raw = oo.raw", 0},
        {"aa.raw add #1 = " + gone, 0},
        {"sum aa.raw bb.raw = " + gone, 0},
        {"ext aa.raw - " + gone, 0},
        {"series aa.raw = " + gone, 0},
        {"aa.raw add #x = oo.raw", 0},
        // A malformed file is read as far as it goes.
        {"bad.raw add #1 = oo.raw", 1},
        {"sum bad.raw aa.raw = oo.raw", 1},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.command, &err), c.result) << c.command;
        // Messages are demanded for failures only; what a successful run on the malformed file
        // prints is left open.
        if (c.result == 0) {
            EXPECT_FALSE(err.empty()) << c.command;
        }
    }
    // Every output was closed: ten more commands in this process still
    // find free handles, and each output is complete.
    for (int i = 0; i < 10; i++) {
        std::string out = std::string("o").append(std::to_string(i)).append(".raw");
        EXPECT_EQ(run("sum aa.raw bb.raw cc.raw = " + out), 1) << i;
        // This failing command names the output just written. The read-back below still expects
        // the sums, so a command whose input can't be opened must leave an existing output
        // untouched.
        EXPECT_EQ(run("aa.raw sub missing.raw = " + out), 0) << i;
        // The prefix makes this a different file, such as so0.raw, so it has no part in the
        // read-back of o0.raw.
        EXPECT_EQ(run("series aa.raw missing.raw = s" + out), 0) << i;
        EXPECT_EQ(read_back(out), "12Z  5 MAR 24|file a| K001=111 K002=22 K004=7") << i;
    }
}

TEST_F(RawMath, LongTextsAreCut) {
    // The station id has 14 characters, of which 10 are kept.
    put("ll.raw", "ZORRAW\n12Z\nlong ids\nABCDEFGHIJKLMN 40 -100 1\n");
    std::string desc(80, 'd');
    // Both operands are the same file, so the value stays 1 and the cut texts are what is tested:
    // the 80-character description must come back as 49.
    EXPECT_EQ(run("copy ll.raw ll.raw = oo.raw " + desc), 1);
    EXPECT_EQ(read_back("oo.raw"), "12Z|" + std::string(49, 'd') + "| ABCDEFGHIJ=1");
    // In a series the label after the colon becomes the record's id, so its 20 characters are cut
    // to 10 as well.
    EXPECT_EQ(run("series ll.raw:" + std::string(20, 'L') + " = oo.raw"), 1);
    EXPECT_EQ(read_back("oo.raw"), "12Z|long ids| " + std::string(10, 'L') + "=1");
}

TEST_F(RawMath, StationBuffersGrowOnce) {
    MESS_set(0, 0xF00);
    RAW_init_oa_data();
    EXPECT_EQ(RAW_oa_limit(), 800);
    RAW_add_oa_field(0);
    EXPECT_EQ(RAW_chk_oa_data(0), 1);
    EXPECT_EQ(RAW_chk_oa_data(1), 0);
    CaptureStdout();
    CaptureStderr();
    // Index 800 is the first beyond the initial limit, and 1200 then covers the remaining indices
    // up to 999, so one enlargement is enough.
    for (int i = 0; i < 1000; i++) {
        RAW_add_oa_loc(i, static_cast<float>(i), 0.5f * i);
        RAW_add_oa_data(0, i, static_cast<float>(i % 7));
    }
    // Both streams are joined, so the check does not depend on which one carries the message.
    std::string all = GetCapturedStdout() + GetCapturedStderr();
    EXPECT_EQ(RAW_oa_limit(), 1200);
    EXPECT_EQ(RAW_oa_num_stats(), 1000);
    size_t first = all.find("Increasing arrays to 1200\n");
    EXPECT_NE(first, std::string::npos) << all;
    // Searching from one past the first hit finds a second enlargement. If there was no first hit,
    // the position wraps round to 0 and the search simply covers the whole text.
    EXPECT_EQ(all.find("Increasing arrays", first + 1), std::string::npos) << all;
    // Out-of-range indices change nothing.
    EXPECT_EQ(RAW_add_oa_field(20), -1);
    EXPECT_EQ(RAW_add_oa_data(0, -1, 1), -1);
    EXPECT_EQ(RAW_add_oa_loc(-1, 1, 1), -1);
    RAW_free_oa_data();
    EXPECT_EQ(RAW_chk_oa_data(0), 0);
}

}  // namespace

namespace {

// Through the command tool: an extracted field keeps its plot format
// unless "noattr" is given; a refused command ends with status 1.
TEST(RawCalcTool, FormatsAndStatus) {
    const std::string dir = zor_test::make_temp_dir("zor_rawcalc_");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/tt.raw") << "ZORRAW\n12Z  5 MAR 24\n!surface\nid lat lon\ntemp:Temperature:%3.0f\n$\n"
                                      "K001 40 -100 21.5\n";
    struct Case {
        const char* args;
        int status;
        const char* record;  // the record written, "" for no output file
    } cases[] = {
        {"ext tt.raw-temp - oo.raw", 0, "K001  40.00 -100.00 21.500000:%3.0f"},
        {"-r parameter=noattr ext tt.raw-temp - oo.raw", 0, "K001  40.00 -100.00 21.500000"},
        {"tt.raw pow #2 = oo.raw", 1, ""},
    };
    for (const Case& c : cases) {
        // The refused row expects no output, so the file of the row before it must be gone.
        std::filesystem::remove(dir + "/oo.raw");
        std::string out;
        // The row's words come after the fixed options, which lets a row start with a further "-r"
        // setting of its own.
        const std::string cmd = zor_test::binary_dir() + "/tests/raw_calc -p " + dir + " -r file_path=" ZOR_SOURCE_DIR
                                "/etc " + c.args + " 2>&1";
        EXPECT_EQ(zor_test::run_command(cmd, &out), c.status) << c.args << "\n" << out;
        const std::string written = zor_test::slurp(dir + "/oo.raw");
        if (c.record[0] == '\0') {
            EXPECT_EQ(written, "") << c.args;
        } else {
            // The newlines on both sides pin the complete line. Without the closing one, the
            // "noattr" record would also match a line that still has ":%3.0f" after 21.500000.
            EXPECT_NE(written.find(std::string("\n") + c.record + "\n"), std::string::npos) << c.args << "\n" << written;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
