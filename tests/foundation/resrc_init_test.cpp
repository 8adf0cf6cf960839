// Resource table, start-up and help; sources and the command
// line, in process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "foundation/zstring.h"
#include "tests/common/test_util.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
class ResInit : public ::testing::Test {
protected:
    std::string dir;
    std::vector<std::string> args;
    std::vector<char*> argv;
    void SetUp() override {
        ZOR_reset_all();
        dir = zor_test::make_temp_dir("zor_resinit_");
        ASSERT_FALSE(dir.empty());
        setenv("zordefault", dir.c_str(), 1);
        unsetenv("zorplot");
        unsetenv("zortz");
    }
    void TearDown() override {
        ZOR_reset_all();
        std::string cmd = "rm -rf " + dir;
        if (system(cmd.c_str()) != 0) ADD_FAILURE();
    }
    int init(std::vector<std::string> a, res_type* keys, res_type* pos) {
        args = a;
        args.insert(args.begin(), "/usr/bin/zormos");
        argv.clear();
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        return RES_init((int)args.size(), argv.data(), keys, pos);
    }
    std::string val(const char* name) {
        const char* v = RES_get(name);
        return v ? v : "<unset>";
    }
};

res_type mos_keys[] = {RES_help, RES_batch, RES_message, RES_file_path, RES_in_file, RES_plot_type,
                       RES_con_interval, RES_time, RES_icon, RES_draw, RES_file_param, RES_null};
res_type mos_pos[] = {RES_filenames, RES_null};

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}
}  // namespace

TEST_F(ResInit, FlagsResetAndCommandLine) {
    FLAG_set(FL_plot_type, 3);
    ASSERT_EQ(init({"-ba", "-pl", "CF", "-in", "5", "x", "y", "z"}, mos_keys, mos_pos), 1);
    EXPECT_EQ(FLAG_get(FL_batch), 1);
    EXPECT_EQ(FLAG_get(FL_plot_type), 15);
    EXPECT_EQ(FLAG_get(FL_help), -9999);
    EXPECT_EQ(FLAG_get(FL_file_param), -9999);
    EXPECT_EQ(MESS_get(), 0xFFu);
    float ci = 0;
    RES_getval("con_interval", &ci, CV_float);
    EXPECT_FLOAT_EQ(ci, 5);
    EXPECT_EQ(val("filename"), "x\ny\nz");
    int c = 0;
    char** v = nullptr;
    EXPECT_EQ(RES_getvals("filename", &c, &v), 3);
    free_parsed_array(c, v);
}

TEST_F(ResInit, MessageNoneWithBatch) {
    init({"-me", "none", "-ba"}, mos_keys, mos_pos);
    EXPECT_EQ(MESS_get(), 0u);
    ZOR_reset_all();
    init({"-ba", "-me", "mess"}, mos_keys, mos_pos);
    EXPECT_EQ(MESS_get(), 0xFFFu);
}

TEST_F(ResInit, SwitchOptions) {
    init({"-ic", "no"}, mos_keys, mos_pos);
    EXPECT_EQ(val("icon"), "");
    EXPECT_EQ(val("filename"), "no");
    RES_reset_module();
    init({"-ic=no", "-b", "f"}, mos_keys, mos_pos);
    EXPECT_EQ(val("icon"), "no");
    EXPECT_EQ(val("batch"), "");
    EXPECT_EQ(val("filename"), "f");
    EXPECT_EQ(FLAG_batch(), 1);
    // A switch given a value takes yes and no; another word sets it, as the
    // switch alone does, with a warning.
    const struct {
        const char* arg;
        int batch;
    } words[] = {{"-ba=no", 0}, {"-ba=OFF", 0}, {"-ba=0", 0}, {"-ba=false", 0}, {"-ba=yes", 1},
                 {"-ba=on", 1}, {"-ba=1", 1},   {"-ba=maybe", 1}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.arg);
        ZOR_reset_all();
        testing::internal::CaptureStderr();
        init({w.arg}, mos_keys, mos_pos);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(FLAG_batch(), w.batch);
        EXPECT_EQ(err.find("takes no value but yes or no") != std::string::npos, std::string(w.arg) == "-ba=maybe")
            << err;
    }
}

TEST_F(ResInit, OptionSearchPasses) {
    // Option text, then resource name, then resource-name prefix.
    init({"-plot_type", "ln", "-con", "2", "-TI", "6", "-zz", "7", "--dr=map"}, mos_keys, mos_pos);
    EXPECT_EQ(val("plot_type"), "ln");
    EXPECT_EQ(val("con_interval"), "2");
    EXPECT_EQ(val("time"), "6");
    EXPECT_EQ(val("zz"), "7");  // no definition: a resource of its own
    EXPECT_EQ(val("draw"), "map");
    EXPECT_EQ(FLAG_getplot(PL_map), 1);
    EXPECT_EQ(FLAG_getplot(PL_data), 0);
}

// An option that takes a value and is left without one (the last word, or
// one followed by another option) is refused with a message: taken as empty,
// it would put its resource back to the default unseen. Switches stand alone.
TEST_F(ResInit, OptionWithoutItsValueIsRefused) {
    const struct {
        std::vector<std::string> args;
        const char* told;  // NULL: taken
    } cases[] = {
        {{"-ft", "h24", "-in"}, "Option -in (con_interval) needs a value"},
        {{"-ft"}, "Option -ft (time) needs a value"},
        {{"-pl", "-ba"}, "Option -pl (plot_type) needs a value"},
        {{"x", "-me"}, "Option -me (message) needs a value"},
        {{"-dr", "-ft", "h24"}, "Option -dr (draw) needs a value"},
        {{"-pf"}, "Option -pf (file_param) needs a value"},
        {{"-fp"}, "Option -fp (file_path) needs a value"},
        // The program's name and the defaults path, taken before the rest.
        {{"-df"}, "Option -df (default) needs a value"},
        {{"-na", "-ba"}, "Option -na (name) needs a value"},
        {{"-default"}, "Option -default (default) needs a value"},
        {{"-df", "nosuch.def", "-na", "zz"}, nullptr},
        {{"-ft", "h24", "-ba"}, nullptr},
        {{"-ic"}, nullptr},
        {{"-in="}, nullptr},  // given, empty
        {{"-in", "-5"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        ZOR_reset_all();
        testing::internal::CaptureStderr();
        const int r = init(c.args, mos_keys, mos_pos);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.told == nullptr ? 1 : 0) << err;
        if (c.told != nullptr) {
            EXPECT_EQ(occurrences(err, c.told), 1) << err;
        }
    }
    EXPECT_EQ(val("con_interval"), "-5");
}

TEST_F(ResInit, InputAndConIntervalShareIn) {
    res_type a[] = {RES_input, RES_con_interval, RES_null};
    init({"-in", "grib"}, a, nullptr);
    EXPECT_EQ(val("input"), "grib");
    EXPECT_EQ(val("con_interval"), "<unset>");
    RES_reset_module();
    res_type b[] = {RES_inputg, RES_null};
    init({"-in", "grib"}, b, nullptr);
    EXPECT_EQ(val("input"), "grib");
}

TEST_F(ResInit, PositionalSlots) {
    res_type pos[] = {RES_filename, RES_values, RES_null};
    init({"a", "b", "c"}, nullptr, pos);
    EXPECT_EQ(val("filename"), "a");
    EXPECT_EQ(val("value"), "b\nc");
    RES_reset_module();
    res_type only1[] = {RES_filename, RES_null};
    init({"a", "b"}, nullptr, only1);
    EXPECT_EQ(val("filename"), "a");
}

TEST_F(ResInit, FilenameOptionIsNotPositional) {
    init({"-filename", "a,b"}, mos_keys, mos_pos);
    int c = 0;
    char** v = nullptr;
    EXPECT_EQ(RES_getvals("filename", &c, &v), 2);
    free_parsed_array(c, v);
}

TEST_F(ResInit, DoubleDashDfHasNoEffect) {
    {
        std::ofstream f(dir + "/other.def");
        f << "*.time 99\n";
    }
    init({"--df", dir + "/other.def", "-ft", "3"}, mos_keys, mos_pos);
    EXPECT_EQ(val("time"), "3");
    EXPECT_EQ(val("default"), dir);
    EXPECT_EQ(val("filename"), "<unset>");
    RES_reset_module();
    init({"-df=" + dir + "/other.def"}, mos_keys, mos_pos);
    EXPECT_EQ(val("time"), "99");
}

TEST_F(ResInit, DefaultsFileThenEnvironmentThenCommandLine) {
    {
        std::ofstream f(dir + "/.zordef");
        f << "*.plot_type ln\n*.time 6\nzormos.extra yes\nother.extra2 no\n";
    }
    setenv("zorplot", "dln", 1);
    init({"-ft", "12"}, mos_keys, mos_pos);
    EXPECT_EQ(val("plot_type"), "dln");
    EXPECT_EQ(val("time"), "12");
    EXPECT_EQ(val("extra"), "yes");
    EXPECT_EQ(val("extra2"), "<unset>");
    EXPECT_EQ(FLAG_get(FL_plot_type), 13);
    unsetenv("zorplot");
}

// A device command comes from the command line, the environment or a
// defaults file the user names; a defaults file found only because it lies
// in the folder where the program starts (the built-in path's ".", an
// empty path or element) may set everything but that. The rule holds for
// the value the reader makes of the line, however the line is spelt: one
// warning for each, and the same text from a named file is taken.
TEST_F(ResInit, DeviceCommandOnlyFromAChosenDefaultsFile) {
    {
        std::ofstream f(dir + "/.zordef");
        f << "*.device \"p,|lpr\"\n*.time 6\n";
    }
    res_type with_device[] = {RES_device, RES_time, RES_null};
    const struct {
        bool working;  // built-in defaults path, started in the folder
        std::vector<std::string> args;
        const char* device;
        bool told;
        res_type* keys;  // without a device row the line is a resource of its own
        const char* zordefault = nullptr;  // in the folder: zordefault set to this
    } cases[] = {
        {true, {}, "<unset>", true, with_device},
        {true, {}, "<unset>", true, mos_keys},
        {true, {"-de", "p,|cat"}, "p,|cat", true, with_device},
        {false, {}, "p,|lpr", false, with_device},  // zordefault names the folder
        {false, {}, "p,|lpr", false, mos_keys},
        {true, {"-df", dir + "/.zordef"}, "p,|lpr", false, with_device},
        // An empty path, an empty element: the folder's ".zordef" again.
        {true, {}, "<unset>", true, with_device, ""},
        {true, {}, "<unset>", true, mos_keys, ""},
        {true, {}, "<unset>", true, with_device, "/nowhere:"},
        {true, {"-df", ""}, "<unset>", true, with_device},
        {true, {"-df", ":"}, "<unset>", true, with_device},  // read twice, told twice
        {true, {"-df", "."}, "p,|lpr", false, with_device},   // the folder named
    };
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.working ? "working folder " : "zordefault ") + (c.args.empty() ? "" : c.args[1]) +
                     (c.zordefault != nullptr ? std::string(" zordefault=") + c.zordefault : ""));
        ZOR_reset_all();
        if (c.working) {
            if (c.zordefault != nullptr)
                setenv("zordefault", c.zordefault, 1);
            else
                unsetenv("zordefault");
            ASSERT_EQ(chdir(dir.c_str()), 0);
        }
        testing::internal::CaptureStderr();
        init(c.args, c.keys, mos_pos);
        EXPECT_EQ(val("device"), c.device);
        EXPECT_EQ(val("time"), "6");
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(chdir(here), 0);
        setenv("zordefault", dir.c_str(), 1);
        const std::string warning = ".zordef: the device command \"p,|lpr\" of a defaults file in the working folder "
                                    "is not run; give it with -de";
        EXPECT_EQ(err.find(warning) != std::string::npos, c.told) << err;
        const bool twice = c.args.size() == 2 && c.args[1] == ":";
        EXPECT_EQ(occurrences(err, warning), c.told ? (twice ? 2 : 1) : 0) << err;
    }
}

// Every spelling of a device command line that the defaults reader takes:
// quoted or not, blanks and tabs around it, a line end of CR LF, each form
// of the resource name, inside a tag's section, the piece of an overlong
// line that the reader takes as a line of its own, and each file name a
// folder may hold. In the working folder none is taken, each with one
// warning naming the value; the same file named with -df sets the device.
TEST_F(ResInit, DeviceCommandSpellingsOfAWorkingFolderFile) {
    const struct {
        std::string line;
        std::string value = "p,|touch M";  // the value the reader makes of it
        const char* file = ".zordef";
        bool any_table = true;  // also names "device" for a program without a device row
    } cases[] = {
        {"*.device \"p,|touch M\"\n"},
        {"*.device p,|touch\n", "p,|touch"},
        {"*device \"p,|touch M\"\n"},
        {"zormos.device:\t\"p,|touch M\"\n"},
        {"Zor*Device \"p,|touch M\"\n"},
        {"zormos*device \"p,|touch M\"\n"},
        {"ZORMOS.DEVICE: \"p,|touch M\"\n"},
        {"*ce \"p,|touch M\"\n", "p,|touch M", ".zordef", false},
        {" \t *.device \t \"p,|touch M\"  \t\n"},
        {"*.device \"p,|touch M\"\r\n"},
        {"*.device \" p,|touch M\n", " p,|touch M"},
        {"*.device \"P,|touch M\"\n", "P,|touch M"},
        {"*.device \"m,|touch M\"\n", "m,|touch M"},
        {"DEF here\nIF here\n*.device \"p,|touch M\"\nEND\n"},
        // A comment of 249 characters, and the rest of its line.
        {"#" + std::string(248, '-') + "*.device \"p,|touch M\"\n"},
        {"*.device \"p,|touch M\"\n", "p,|touch M", "zor.cfg"},
        {"*.device \"p,|touch M\"\n", "p,|touch M", "Zor.res"},
    };
    res_type with_device[] = {RES_device, RES_time, RES_null};
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (const auto& c : cases) {
        for (res_type* keys : {with_device, mos_keys}) {
            if (keys == mos_keys && !c.any_table) continue;
            for (bool named : {false, true}) {
                SCOPED_TRACE(std::string(c.file) + " holding " + c.line + (named ? " named by -df" : " in the folder") +
                             (keys == mos_keys ? ", no device row" : ""));
                ZOR_reset_all();
                for (const char* f : {".zordef", "zor.cfg", "Zor.res"}) unlink((dir + "/" + f).c_str());
                std::ofstream(dir + "/" + c.file) << c.line << "*.time 6\n";
                unsetenv("zordefault");
                ASSERT_EQ(chdir(dir.c_str()), 0);
                testing::internal::CaptureStderr();
                init(named ? std::vector<std::string>{"-df", dir} : std::vector<std::string>{}, keys, mos_pos);
                const std::string err = testing::internal::GetCapturedStderr();
                ASSERT_EQ(chdir(here), 0);
                EXPECT_EQ(val("device"), named ? c.value : "<unset>");
                EXPECT_EQ(val("time"), "6");
                EXPECT_EQ(occurrences(err, "the device command \"" + c.value + "\" of a defaults file in the "
                                               "working folder is not run"),
                          named ? 0 : 1)
                    << err;
            }
        }
    }
    setenv("zordefault", dir.c_str(), 1);
}

TEST_F(ResInit, ConvertersRunInFirstStoredOrder) {
    {
        std::ofstream f(dir + "/.zordef");
        f << "*.message nopage\n";
    }
    // message (file items only) stored before batch: the mask stays.
    init({"-ba"}, mos_keys, mos_pos);
    EXPECT_EQ(MESS_get(), 0xFFFFFu);
}

TEST_F(ResInit, KeyWithoutRowPrintsItsNumber) {
    res_type keys[] = {RES_age, RES_time, RES_null};
    CaptureStdout();
    init({"-ft", "6"}, keys, nullptr);
    EXPECT_EQ(GetCapturedStdout(), "1\n");
    EXPECT_EQ(val("time"), "6");
    CaptureStdout();
    RES_help_print("prog", keys, nullptr);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Keyed options...\n -df file    Resource/defaults file name\n -na name    Program "
                       "name\n1\n -ft time    Forecast time to be plotted or contoured\nPositional options...\n"),
              std::string::npos)
        << out;
}

TEST_F(ResInit, TooManyKeysRefused) {
    std::vector<res_type> keys;
    for (int i = 0; i < 80; i++) keys.push_back(RES_time);
    keys.push_back(RES_null);
    testing::internal::CaptureStderr();
    EXPECT_EQ(init({"-ft", "6"}, keys.data(), mos_pos), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("exceed the definition table"), std::string::npos);
    EXPECT_EQ(val("time"), "<unset>");
    // 74 keys together still fit.
    keys.resize(73);
    keys.push_back(RES_null);
    EXPECT_EQ(init({"-ft", "6"}, keys.data(), mos_pos), 1);
    EXPECT_EQ(val("time"), "6");
}

TEST_F(ResInit, EnterAndHelpItem) {
    RES_defobj o;
    RES_enter(&o, RES_filenames);
    EXPECT_STREQ(o.def, "filename");
    EXPECT_STREQ(o.env, "zorfilename");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o.cmd), 10u);
    EXPECT_EQ(o.cvt, CV_strings);
    RES_enter(&o, RES_plot_type);
    EXPECT_STREQ(o.cmd, "pl");
    EXPECT_EQ(o.cvt, CV_plot_type);
    EXPECT_EQ(o.out, nullptr);
    CaptureStdout();
    RES_help_item(RES_object_param);
    RES_help_item(RES_filenames);
    EXPECT_EQ(GetCapturedStdout(),
              " -oa smooth[,radinf,pass,conv,min]\n             Objective analysis parameters\n"
              " file [file...]  Input file names\n");
}
