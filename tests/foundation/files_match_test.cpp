// Matching file specs against the naming convention, listing data files,
// current and latest files from a base time, and file sequences.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "tests/common/files_fixture.h"
#include "tests/common/test_util.h"

namespace fs = std::filesystem;

namespace {

using zor_test::date_of;

long secs_of(int year, int month, int day, int hour, int min) {
    Date d = date_of(year, month, day, hour, min);
    return DATE_num_sec(&d);
}

void write_file(const fs::path& path, size_t size) { std::ofstream(path) << std::string(size, 'x'); }

class FilesMatchTest : public zor_test::NamingTest {
  protected:
    void SetUp() override {
        unsetenv("zorcurtime");
        NamingTest::SetUp();
    }
    void TearDown() override {
        unsetenv("zorcurtime");
        NamingTest::TearDown();
    }

    std::string set_file(const char* spec) {
        char out[FILE_NAME_LEN];
        FILE_set_file(spec, out);
        return out;
    }
    std::string current(const char* cur, long* result = nullptr) {
        char out[FILE_NAME_LEN];
        long t = FILE_set_current(cur, out);
        if (result) *result = t;
        return out;
    }
    // Hourly files in the temporary directory.
    void hourly() {
        RES_put("data_path", dir.c_str());
        FILE_set_name("@%D/%y%m%d%h.dat");
    }
    std::string in_dir(const char* name) { return (dir / name).string(); }
};

void expect_date(const char* what, int year, int month, int day, int hour, int min) {
    Date d;
    FILE_get_date(&d);
    EXPECT_EQ(d.year, year) << what;
    EXPECT_EQ(d.month, month) << what;
    EXPECT_EQ(d.day, day) << what;
    EXPECT_EQ(d.hour, hour) << what;
    EXPECT_EQ(d.min, min) << what;
}

TEST_F(FilesMatchTest, SpecsCompleteTheTemplate) {
    FILE_set_name("@%D/%y%m%d%h.wmo");
    struct Case {
        const char* spec;
        const char* name;
        int year, hour;
    } cases[] = {
        {"26121012", "/data/26121012.wmo", 2026, 12},
        {"26121012.wmo", "/data/26121012.wmo", 2026, 12},
        {"99121012", "/data/99121012.wmo", 1999, 12},
        {"/arch/26121012.wmo", "/arch/26121012.wmo", 2026, 12},  // its own directory
        // A relative directory is placed after the template's one; the file
        // part still dates the file.
        {"arch/26121012.wmo", "/data/arch/26121012.wmo", 2026, 12},
        {"arch/obs.txt", "/data/arch/obs.txt", -9999, -9999},
        {"obs.txt", "/data/obs.txt", -9999, -9999},
        {"2612", "/data/2612", 2026, -9999},
        // A field cut short is none: "7" is no year 2007, "1" no hour 1.
        {"7.wmo", "/data/7.wmo", -9999, -9999},
        {"2612101", "/data/2612101", 2026, -9999},
        {"@26121012", "26121012", -9999, -9999},
        {"-", "-", -9999, -9999},
        {"None", "none", -9999, -9999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set_file(c.spec), c.name) << c.spec;
        Date d;
        FILE_get_date(&d);
        EXPECT_EQ(d.year, c.year) << c.spec;
        EXPECT_EQ(d.hour, c.hour) << c.spec;
    }
    set_file("26121012");
    expect_date("full date", 2026, 12, 10, 12, -9999);
    EXPECT_EQ(FILE_get_late_off(), 3600);

    // Month names, days of the year and minutes.
    FILE_set_name("@%D/%b%d_%Y%j.%h%n");
    EXPECT_EQ(set_file("dec10_2026344.1430"), "/data/dec10_2026344.1430");
    expect_date("month name and day of year", 2026, 12, 10, 14, 30);
    EXPECT_EQ(FILE_get_late_off(), 60);

    // A full template and a full file spec: the file spec is the name.
    FILE_set_name("@/data/%y%m%d");
    EXPECT_EQ(set_file("/other/x"), "/other/x");
    // Without a template the file spec becomes the current name.
    FILE_set_name("none");
    EXPECT_EQ(set_file("plain.txt"), "plain.txt");
    EXPECT_STREQ(FILE_get_filename(nullptr), "plain.txt");
}

TEST_F(FilesMatchTest, ExtensionIsLearntFromTheSpec) {
    FILE_set_name("@%y%m%d%h_%e.grd");
    EXPECT_EQ(set_file("26121012_eta.grd"), "26121012_eta.grd");
    Date d = date_of(2026, 12, 11, 0, 0);
    char out[FILE_NAME_LEN];
    FILE_set_date(&d, out);
    EXPECT_STREQ(out, "26121100_eta.grd");
    // Without anything after %e the rest of the file spec is the extension. (A
    // selection through the "name_conv" file forgets the extension.)
    std::ofstream(dir / "name_conv") << "other x\n";
    EXPECT_EQ(FILE_set_name("%y%m%d%h_%e"), 0);
    EXPECT_EQ(set_file("26121012_gfs"), "26121012_gfs");
}

TEST_F(FilesMatchTest, DateSuffixAndQualifierTail) {
    FILE_set_name("@%D/%y%m%d%h.wmo");
    EXPECT_EQ(set_file("26121012#2026121006"), "/data/26121012.wmo");
    Date over;
    FILE_get_time(&over);
    EXPECT_EQ(over.year, 2026);
    EXPECT_EQ(over.month, 12);
    EXPECT_EQ(over.day, 10);
    EXPECT_EQ(over.hour, 6);
    EXPECT_EQ(over.min, -9999);
    // The override stays for later names.
    Date d = date_of(2026, 1, 2, 3, 4);
    char out[FILE_NAME_LEN];
    FILE_set_date(&d, out);
    EXPECT_STREQ(out, "/data/26121006.wmo");

    FILE_reset_time();
    FILE_set_type(1);
    FILE_set_name("none");
    EXPECT_EQ(set_file("gfs.grb:500"), "gfs.grb");
    EXPECT_STREQ(FILE_get_ext_info(), ":500");
    EXPECT_EQ(set_file("a-b+c"), "a-b") << "the first three characters are never searched";
    EXPECT_STREQ(FILE_get_ext_info(), "+c");

    char spec[] = "+-ab#cd";
    FILE_extract_extra_info(spec);
    EXPECT_STREQ(spec, "+-ab");
    EXPECT_STREQ(FILE_get_ext_info(), "#cd");
}

TEST_F(FilesMatchTest, NegativeOverridesSetTheFilePeriodToTheirStep) {
    struct Case {
        int hour, min;
        const char* tmpl;
        const char* spec;
        int late_off;
    } cases[] = {
        {-306, -9999, "%y%m%d%h", "26121015", 21600},
        {-9999, -15, "%y%m%d%h%n", "2612101430", 900},
        {-9999, -9999, "%y%m%d%3h", "26121012", 10800},
    };
    for (const Case& c : cases) {
        Date over = date_of(-9999, -9999, -9999, c.hour, c.min);
        FILE_set_time(&over);
        std::string type = std::string("@") + c.tmpl;
        FILE_set_name(type.c_str());
        set_file(c.spec);
        EXPECT_EQ(FILE_get_late_off(), c.late_off) << c.tmpl;
    }
}

TEST_F(FilesMatchTest, ExitEndsTheProgram) {
    FILE_set_name("@%y%m%d");
    EXPECT_EXIT(set_file("EXIT"), testing::ExitedWithCode(0), "");
}

// Output of the system's own column lister for the same names.
std::string reference_listing(const std::vector<std::string>& names) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    std::vector<char*> argv;
    const char* fixed[] = {"ls", "-x", "-N", "-d", "-T", "0", "--"};
    for (const char* a : fixed) argv.push_back(const_cast<char*>(a));
    for (const std::string& n : names) argv.push_back(const_cast<char*>(n.c_str()));
    argv.push_back(nullptr);
    const char* env[] = {"COLUMNS=80", "LC_ALL=C", nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execve("/usr/bin/ls", argv.data(), const_cast<char**>(env));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(fds[0]);
    zor_test::finish_child(pid);
    return out;
}

std::string listing() {
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_list_file(), 0);
    return testing::internal::GetCapturedStdout();
}

TEST_F(FilesMatchTest, ListingGlobsInProcessAndPrintsColumns) {
    // A directory name full of shell syntax and glob characters.
    fs::path data = dir / "my data;touch pwned $(touch pwned2) 'q' \"d\" [x]";
    fs::create_directories(data);
    std::vector<std::string> expected;
    for (int day = 10; day <= 13; day++)
        for (int hour = 0; hour < 24; hour += 6) {
            std::string name = "26" + std::string("12") + std::to_string(day) + (hour < 10 ? "0" : "") +
                               std::to_string(hour) + ".mos";
            write_file(data / name, 10);
            expected.push_back((data / name).string());
        }
    write_file(data / "notes.txt", 10);
    write_file(data / "2612101.mos", 10);  // one digit short
    RES_put("data_path", data.c_str());
    FILE_set_name("@%D/%y%m%d%h.mos");

    setenv("COLUMNS", "80", 1);
    std::string got = listing();
    unsetenv("COLUMNS");
    EXPECT_EQ(got, reference_listing(expected));
    EXPECT_NE(got.find("[x]/26121000.mos\n"), std::string::npos) << got;
    EXPECT_FALSE(fs::exists("pwned") || fs::exists("pwned2") || fs::exists(dir / "pwned"));

    // Shorter names share lines: columns as wide as their longest name.
    std::vector<std::string> shorter;
    for (int hour = 0; hour < 5; hour++) {
        std::string name = "2612100" + std::to_string(hour) + (hour == 2 ? "_long_name.m" : ".m");
        write_file(dir / name, 1);
        shorter.push_back(in_dir(name.c_str()));
    }
    RES_put("data_path", dir.c_str());
    FILE_set_name("@%D/%y%m%d%h*.m");
    setenv("COLUMNS", "80", 1);
    got = listing();
    unsetenv("COLUMNS");
    EXPECT_EQ(got, reference_listing(shorter));
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 3) << got;

    // Keys: an empty key is any text, or N characters with a width.
    write_file(dir / "gfs_a.k", 1);
    write_file(dir / "eta_bb.k", 1);
    RES_put("data_path", dir.c_str());
    FILE_set_name("@%D/%x_%2v.k");
    EXPECT_EQ(listing(), in_dir("eta_bb.k") + "\n");
    FILE_set_key('x', "gfs");
    FILE_set_name("@%D/%x_%v.k");
    EXPECT_EQ(listing(), in_dir("gfs_a.k") + "\n");

    // Nothing matches: nothing listed, still 0.
    FILE_set_name("@%D/%y%m%d%h.none");
    EXPECT_EQ(listing(), "");
}

// A name as the listing shows it, the template's directory already in it,
// names the file listed, dated by its name; a name that names no file is
// still placed after the template's directory.
TEST_F(FilesMatchTest, ListedNamesAreTakenBack) {
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    fs::create_directories("data/sample");
    write_file("data/sample/26121000.mos", 10);
    RES_put("data_path", "data/sample");
    FILE_set_name("@%D/%y%m%d%h.mos");
    EXPECT_EQ(listing(), "data/sample/26121000.mos\n");
    EXPECT_EQ(set_file("data/sample/26121000.mos"), "./data/sample/26121000.mos");
    EXPECT_TRUE(FILE_exist(FILE_get_filename(nullptr)));
    expect_date("listed name", 2026, 12, 10, 0, -9999);
    EXPECT_EQ(set_file("26121000"), "data/sample/26121000.mos");
    EXPECT_EQ(set_file("data/sample/26121100.mos"), "data/sample/data/sample/26121100.mos");
    // A bulletin in the current directory, saved under a name of its own,
    // even one that begins as a latest-file or current-time text does.
    for (const char* name : {"kmco.txt", "lamp.txt", "current.mos"}) {
        write_file(name, 10);
        EXPECT_EQ(set_file(name), std::string("./") + name);
        expect_date(name, -9999, -9999, -9999, -9999, -9999);
    }
    // With its date after "#" too: no "la" or "cu" text is cut off it.
    for (const char* name : {"lax.txt", "cut18.txt", "kmco.txt"}) {
        write_file(name, 10);
        EXPECT_EQ(set_file((std::string(name) + "#2020051800").c_str()), std::string("./") + name);
        expect_date(name, 2020, 5, 18, 0, -9999);
        FILE_reset_time();
    }
    EXPECT_EQ(set_file("obs.txt"), "data/sample/obs.txt");
    fs::current_path(old);
}

TEST_F(FilesMatchTest, CurrentFileFromABaseTimeAndOffsets) {
    FILE_set_name("@%D/%y%m%d%h.dat");
    struct Case {
        const char* cur;
        const char* name;
        long secs;
    } cases[] = {
        {"#202612101437", "/data/26121014.dat", secs_of(2026, 12, 10, 14, 0)},
        {"#202612101437-6", "/data/26121008.dat", secs_of(2026, 12, 10, 8, 0)},
        {"#2026121014376", "/data/26121008.dat", secs_of(2026, 12, 10, 8, 0)},  // no sign: earlier
        {"#202612101437+1d", "/data/26121114.dat", secs_of(2026, 12, 11, 14, 0)},
        {"#202612101437-1d2:30", "/data/26120912.dat", secs_of(2026, 12, 9, 12, 0)},
        {"#202612101437+:30", "/data/26121015.dat", secs_of(2026, 12, 10, 15, 0)},
        // Missing month or day are the first of the month or year.
        {"#202612", "/data/26120100.dat", secs_of(2026, 12, 1, 0, 0)},
        {"#2026", "/data/26010100.dat", secs_of(2026, 1, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        long t = 0;
        EXPECT_EQ(current(c.cur, &t), c.name) << c.cur;
        EXPECT_EQ(t, c.secs) << c.cur;
    }

    // The base time from the environment, with or without '#'.
    setenv("zorcurtime", "#2026121014", 1);
    EXPECT_EQ(current(""), "/data/26121014.dat");
    setenv("zorcurtime", "2026121014", 1);
    EXPECT_EQ(current("-12"), "/data/26121002.dat");
    EXPECT_EQ(set_file("cu-12"), "/data/26121002.dat");

    // An hour override moves the base time back to the last such hour.
    Date over = date_of(-9999, -9999, -9999, 12, -9999);
    FILE_set_time(&over);
    long t = 0;
    EXPECT_EQ(current("#2026121008", &t), "/data/26120912.dat");
    EXPECT_EQ(t, secs_of(2026, 12, 9, 12, 0));
    // Hour and minute: 12:30 of the day before, also in the time returned.
    over.min = 30;
    FILE_set_time(&over);
    FILE_set_name("@%D/%y%m%d%h%n.dat");
    EXPECT_EQ(current("#202612101215", &t), "/data/2612091230.dat");
    EXPECT_EQ(t, secs_of(2026, 12, 9, 12, 30));
    EXPECT_EQ(current("#202612101245", &t), "/data/2612101230.dat");
    EXPECT_EQ(t, secs_of(2026, 12, 10, 12, 30));
}

// Texts that are no current time, dates whose fields are out of range and
// offsets longer than any date can take are refused with a message naming
// the text: no name, result -1. So is a base time from zorcurtime that is
// no date.
TEST_F(FilesMatchTest, CurrentTimeTextsThatAreNoDateAreRefused) {
    hourly();
    const struct {
        const char* env;  // zorcurtime, or nullptr
        const char* cur;
        const char* named;
    } cases[] = {
        {nullptr, "bogus", "bogus"},
        {nullptr, "#abc", "#abc"},
        {nullptr, "#26", "#26"},
        {nullptr, "#2147483648", "#2147483648"},
        {nullptr, "#202613", "#202613"},
        {nullptr, "#2026121024", "#2026121024"},
        {nullptr, "#1+99999999999d", "#1+99999999999d"},
        {nullptr, "#2026121012+99999999999d", "#2026121012+99999999999d"},
        {nullptr, "#2026121012-999999d", "#2026121012-999999d"},
        {nullptr, "#2026121012la#x", "#2026121012la#x"},
        {nullptr, "-6x", "-6x"},
        {"bogus", "-6", "zorcurtime is not a date: bogus"},
        {"2026121014x", "", "zorcurtime is not a date: 2026121014x"},
        {"#2147483648", "la", "zorcurtime is not a date: #2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cur);
        if (c.env != nullptr)
            setenv("zorcurtime", c.env, 1);
        else
            unsetenv("zorcurtime");
        long t = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string name = current(c.cur, &t);
        std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(name, "");
        EXPECT_EQ(t, -1);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
    }
    // The same texts in range are taken.
    unsetenv("zorcurtime");
    EXPECT_EQ(current("#2026121023-999d"), in_dir("24031623.dat"));
}

TEST_F(FilesMatchTest, LatestFileSearch) {
    hourly();
    write_file(in_dir("26121010.dat"), 0);
    write_file(in_dir("26121009.dat"), 500);
    write_file(in_dir("26121008.dat"), 2000);
    struct Case {
        const char* cur;
        int min_size;
        const char* name;
    } cases[] = {
        {"#2026121014la", 0, "26121009.dat"},        // an empty file never counts
        {"#2026121014l", 1000, "26121008.dat"},      // the caller's minimum
        {"#2026121014la#3", 0, "26121011.dat"},      // 14, 13, 12 tried: one period beyond
        {"#2026121014la-6", 0, "26121003.dat"},      // then six hours earlier
        {"#2026121005+la", 0, "26121008.dat"},       // forwards
        {"#2026121014-1la", 0, "26121009.dat"},
    };
    for (const Case& c : cases) {
        FILE_set_min_size(c.min_size);
        EXPECT_EQ(current(c.cur), in_dir(c.name)) << c.cur;
    }
    FILE_set_min_size(0);

    // A current-time text as a file spec keeps its own '#' and signs: no
    // date suffix or qualifier is split off it.
    setenv("zorcurtime", "2026121014", 1);
    for (int type : {0, 1}) {
        FILE_set_type(type);
        FILE_set_ext_info("");
        EXPECT_EQ(set_file("#2026121014la#24"), in_dir("26121009.dat"));
        EXPECT_EQ(set_file("la#3-1"), in_dir("26121010.dat"));
        Date over;
        FILE_get_time(&over);
        EXPECT_EQ(over.year, -9999) << "file type " << type;
        EXPECT_STREQ(FILE_get_ext_info(), "");
    }
    FILE_set_type(0);

    // The convention's minimum size, and la as a file spec.
    std::ofstream(dir / "name_conv") << "hourly %D/%y%m%d%h.dat - 1000\n";
    EXPECT_EQ(FILE_set_name("hourly"), 1);
    EXPECT_EQ(set_file("la"), in_dir("26121008.dat"));
    EXPECT_EQ(current(nullptr), in_dir("26121008.dat"));

    // The search tries 500 file periods unless told otherwise.
    FILE_set_name("@%D/%y%m%d%h.old");
    long when = secs_of(2026, 12, 10, 14, 0) - 499 * 3600L;
    Date far;
    DATE_get_gmdate(&when, &far);
    char name[FILE_NAME_LEN];
    FILE_set_date(&far, name);
    write_file(name, 2000);
    EXPECT_EQ(current("#2026121014la"), name);
    fs::remove(name);
    MESS_set(1, 0xF0000000u);
    testing::internal::CaptureStdout();
    current("#2026121014la");
    std::string trace = testing::internal::GetCapturedStdout();
    MESS_set(-1, 0xF0000000u);
    size_t tried = 0;
    for (size_t at = trace.find("Candidate: "); at != std::string::npos; at = trace.find("Candidate: ", at + 1))
        tried++;
    EXPECT_EQ(tried, 500u);

    // A template without date codes names one file: one candidate.
    FILE_set_name("@%D/fixed.dat");
    EXPECT_EQ(current("la"), in_dir("fixed.dat"));
}

TEST_F(FilesMatchTest, TimeSequences) {
    FILE_set_name("@%y%m%d%h");
    Date d = date_of(2026, 12, 10, 14, 0);
    char out[FILE_NAME_LEN];
    FILE_set_date(&d, out);  // sets the file period

    auto sequence = [&](const char* num_hour) {
        if (num_hour) RES_put("num_hour", num_hour);
        FILE_first(&d);
        std::vector<std::string> names;
        while (FILE_get_next(out) && names.size() < 100) names.push_back(out);
        return names;
    };
    std::vector<std::string> back = sequence("-6");
    ASSERT_EQ(back.size(), 7u);
    EXPECT_EQ(back.front(), "26121008");
    EXPECT_EQ(back.back(), "26121014");
    EXPECT_EQ(FILE_get_num_file(), -21600);

    EXPECT_EQ(sequence("6,3"), (std::vector<std::string>{"26121014", "26121017", "26121020"}));
    EXPECT_EQ(sequence("1:30"), (std::vector<std::string>{"26121014", "26121015"}));

    RES_put("num_hour", "-0:30");
    EXPECT_EQ(FILE_num_hour(), -1800);
    EXPECT_EQ(FILE_get_skip(), 3600);
    RES_put("num_hour", "-1:30,:20");
    EXPECT_EQ(FILE_num_hour(), -5400);
    EXPECT_EQ(FILE_get_skip(), 1200);

    // Hours and minutes beyond a long used to overflow when negated or
    // turned into seconds; the seconds are clamped to an int instead.
    struct Huge {
        const char* value;
        int hours;
        int skip;
    };
    for (const Huge& h : {Huge{"99999999999999999999,99999999999999999999", INT_MAX, INT_MAX},
                          Huge{"-99999999999999999999,-99999999999999999999", INT_MIN + 1, INT_MIN + 1},
                          Huge{"-0:-9223372036854775808,:-9223372036854775808", INT_MAX, INT_MIN + 1},
                          Huge{"5:9223372036854775807", INT_MAX, 3600}}) {
        SCOPED_TRACE(h.value);
        RES_put("num_hour", h.value);
        EXPECT_EQ(FILE_num_hour(), h.hours);
        EXPECT_EQ(FILE_get_skip(), h.skip);
    }

    // Ten-minute files stepped by 30 minutes.
    FILE_set_name("@%y%m%d%h%10n");
    FILE_set_date(&d, out);
    std::vector<std::string> tens = sequence("6,:30");
    ASSERT_EQ(tens.size(), 13u);
    EXPECT_EQ(tens[1], "2612101430");
    FILE_next_file(out);
    EXPECT_STREQ(out, "2612101430");
    FILE_prev_file(out);
    EXPECT_STREQ(out, "2612101330");
}

TEST_F(FilesMatchTest, NameListSequences) {
    FILE_set_name("@%D/%y%m%d%h.wmo");
    Date d = date_of(2026, 12, 10, 12, 0);
    char out[FILE_NAME_LEN];

    RES_put("filename", "26121012,@literal");
    FILE_first(&d);
    EXPECT_EQ(FILE_get_num_file(), 1);
    ASSERT_EQ(FILE_get_next(out), 1);
    EXPECT_STREQ(out, "/data/26121012.wmo");
    ASSERT_EQ(FILE_get_next(out), 1);
    EXPECT_STREQ(out, "literal");
    EXPECT_EQ(FILE_get_next(out), 0);

    // One name with no span: that name, once.
    RES_put("filename", "26121018");
    FILE_first(&d);
    ASSERT_EQ(FILE_get_next(out), 1);
    EXPECT_STREQ(out, "/data/26121018.wmo");
    EXPECT_EQ(FILE_get_next(out), 0);

    // One name and a span: a time sequence from the date.
    RES_put("num_hour", "2");
    FILE_first(&d);
    int count = 0;
    while (FILE_get_next(out)) count++;
    EXPECT_EQ(count, 3);

    // "la" or "cu" first: no list.
    RES_put("filename", "la");
    RES_put("num_hour", "");
    FILE_set_def_hours(0);
    FILE_set_filename("kept.wmo");
    FILE_first(&d);
    ASSERT_EQ(FILE_get_next(out), 1);
    EXPECT_STREQ(out, "kept.wmo") << "a span of 0 gives the current name";
    EXPECT_EQ(FILE_get_next(out), 0);
}

}  // namespace
