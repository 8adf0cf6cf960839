// Station access and prompts of a sounding program: opening the input
// file, listing, finding and reading stations, the station prompt and the
// level prompt with its menu file. Prompts run in a child process with the
// answers on a pipe.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "variables/plt_labl.h"
#include "variables/plt_labl_internal.h"
#include "tests/common/realdata.h"
#include "tests/common/test_util.h"
#include "upperair/ua_read.h"
#include "upperair/ua_tool.h"
#include "upperair/ua_tool_internal.h"
#include "variables/var_tool.h"

namespace {

constexpr float M = -9999.0f;

// What a child process wrote and how it ended.
struct Child {
    // Also -1 when the descriptors could not be set up or the child did not exit normally. Values
    // such as 0 and 31 in the tests mean that the code under test called exit itself, so the body
    // never returned.
    int status;  // exit status; 100 + the body's result when it returned
    std::string out, err;
};

// Returns the whole content and closes fd, so a descriptor can be passed here just once.
std::string slurp_fd(int fd) {
    std::string s;
    char buf[4096];
    // The child wrote through a duplicate of this descriptor, and duplicates share one file
    // offset. It therefore stands at the end of the output, and without the rewind the first read
    // would return nothing.
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

// Runs body in a child whose standard input is `input` on a pipe.
Child run_child(const std::string& input, const std::function<int()>& body) {
    // fork copies unflushed stdio buffers. Without these flushes, text pending in the parent would
    // be written a second time by the child and turn up in its captured output.
    std::fflush(stdout);
    std::fflush(stderr);
    // Output goes to files and not to pipes because the parent reads it after the child has ended;
    // a child that filled a pipe nobody reads would block.
    char out_name[] = "/tmp/zor_ua_outXXXXXX", err_name[] = "/tmp/zor_ua_errXXXXXX";
    int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
    // The names are removed at once; the files live on through the open descriptors and vanish
    // when the last of these is closed, whatever way the test ends.
    unlink(out_name);
    unlink(err_name);
    int in[2];
    if (out_fd < 0 || err_fd < 0 || pipe(in) != 0) return {-1, "", ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        // The child has to drop its own copy of the write end. As long as one writer is open,
        // reading past the last answer would wait instead of reporting end of input.
        close(in[1]);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // stdin is inherited with its state, so an end-of-file mark set in the parent would
        // otherwise carry over to the new input.
        std::clearerr(stdin);
        int result = body();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips the exit handlers and buffers inherited from the test program, which is why
        // the two flushes above are done by hand. The offset of 100 keeps a returned result (1
        // gives 101) apart from an exit code chosen by the code under test.
        _exit(100 + result);
    }
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "no input";
    // Ends the input after the last answer: a prompt that asks once more meets end of file and
    // does not hang.
    close(in[1]);
    const int status = zor_test::finish_child(pid);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp_fd(out_fd), slurp_fd(err_fd)};
}

// Counts overlapping matches too, as the search resumes one character after each hit: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Gives each test a fresh temporary directory, reset module state, resources set up from a bare
// command line, and a station file to read.
class UaStationTest : public testing::Test {
protected:
    // file is the path of the station file that SetUp writes into dir.
    std::string dir, file;
    std::vector<std::string> args;
    // Points into the strings of args, so args must not be changed or grown once this is filled.
    // Both are members so that the pointers stay valid for the whole test.
    std::vector<char*> argv;

    void SetUp() override {
        // The modules under test keep global state. It is reset here and again in TearDown, so
        // that a test neither inherits nor leaves behind resources, flags or labels.
        ZOR_reset_all();
        PLT_reset_module();
        dir = zor_test::make_temp_dir("zor_ua_station_");
        ASSERT_FALSE(dir.empty());
        // The program "sounder", its defaults path an empty directory.
        setenv("zordefault", dir.c_str(), 1);
        // The last part of this path is the program name, and the level menu file written by
        // write_lev is named after it.
        args = {"/usr/bin/sounder"};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Static, so that the lists outlive SetUp. Each ends with RES_null; the positional list
        // holds nothing else.
        static res_type keys[] = {RES_file_path, RES_identifier, RES_level, RES_in_file, RES_batch, RES_null};
        static res_type pos[] = {RES_null};
        RES_init(1, argv.data(), keys, pos);
        RES_put("file_path", dir.c_str());
        file = stations_file();
    }
    void TearDown() override {
        ZOR_reset_all();
        PLT_reset_module();
        // The directory is about to be removed, so the variable must not go on pointing to it for
        // later tests.
        unsetenv("zordefault");
        std::filesystem::remove_all(dir);
    }

    // Seventeen stations in the own layout with position: "S01" to "S17",
    // WMO numbers 72001 up; station 5 is "OUN" with 72357 and station 6
    // "ABQX" with 72365.
    std::string stations_file() {
        std::string name = dir + "/stations.upa";
        // The number of the layout to write; the tools are given other numbers with -to when they
        // copy this file.
        int t = 5;
        int fd = UPA_open(name.c_str(), 1, &t);
        UPA_info info{};
        std::strcpy(info.datim, "12Z 15 MAY 24");
        UPA_putinfo(fd, &info);
        for (int i = 0; i < 17; i++) {
            UPA_report r;
            // The report is a plain local, so the tests set its type by hand before the first UPA
            // call that gets it.
            r.type = 0;
            UPA_initialize(&r);
            std::snprintf(r.id, sizeof r.id, "S%02d", i + 1);
            r.wmo = 72001 + i;
            // Replaces both identifiers of the station, so 72005 and 72006 do not occur in the
            // file, while S07 still has 72007.
            if (i == 4) std::strcpy(r.id, "OUN"), r.wmo = 72357;
            if (i == 5) std::strcpy(r.id, "ABQX"), r.wmo = 72365;
            r.lat = 30.0f + i;
            r.lon = -100;
            r.man[0] = {1000.0f - i, M, 20, 10, 180, 10};
            // The height tells the stations apart in later checks: S02 (i = 1) has 5710, OUN (i =
            // 4) has 5740 and S17 (i = 16) has 5860.
            r.man[5] = {500, 5700.0f + 10 * i, -15, -20, 250, 40};
            int n = 0;
            UPA_write(fd, &r, 30, &n);
        }
        UPA_close(fd);
        return name;
    }
    // Replaces any earlier menu file. The stream is a temporary that closes at the end of the
    // statement, so the text is on disk before the menu is read.
    void write_lev(const std::string& text) const { std::ofstream(dir + "/sounder.lev") << text; }
};

TEST_F(UaStationTest, OpenFileListAndRead) {
    MESS_set(0, 0);
    MESS_set(1, 0xF00 | 15);
    testing::internal::CaptureStdout();
    // The opened file becomes module state: the calls that follow take no handle and work on it
    // until UPA_close_file.
    EXPECT_EQ(UPA_open_file(file.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Date: 12Z 15 MAY 24\n");
    EXPECT_STREQ(UPA_get_datim(), "12Z 15 MAY 24");
    // Opening the file also puts its date into a plot label, with no further call.
    EXPECT_STREQ(PLT_get_label(2, 0), "12Z 15 MAY 24");
    Date d;
    UPA_get_date(&d);
    // The two-digit year 24 of the file is expanded to 2024.
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 5);
    EXPECT_EQ(d.day, 15);
    EXPECT_EQ(d.hour, 12);

    testing::internal::CaptureStdout();
    // Each station is right-aligned in four columns and followed by a blank, fifteen to a row, so
    // seventeen stations give rows of fifteen and two. Listing does not use up the stations: the
    // reading below still starts with S01.
    UPA_list_stations();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Possible stations\n"
              " S01  S02  S03  S04  OUN ABQX  S07  S08  S09  S10  S11  S12  S13  S14  S15 \n"
              " S16  S17 \n\n");

    // Stations one after another; the counter moves on also past the end.
    UPA_report r;
    r.type = 0;
    std::vector<std::string> ids;
    while (UPA_read_station(&r) == 0) ids.push_back(r.id);
    ASSERT_EQ(ids.size(), 17u);
    EXPECT_EQ(ids[4], "OUN");
    // Reading one after another leaves numsig at 0, whereas the lookup by UPA_get_station in the
    // next test yields 1.
    EXPECT_EQ(r.numsig, 0);
    EXPECT_EQ(UPA_read_station(&r), -1);
    // Needed to start over, because a read past the end goes on returning -1.
    UPA_rewind_file();
    ASSERT_EQ(UPA_read_station(&r), 0);
    EXPECT_STREQ(r.id, "S01");
    ASSERT_EQ(UPA_read_station(&r), 0);
    EXPECT_STREQ(r.id, "S02");
    EXPECT_EQ(r.man[5].h, 5710);
    UPA_close_file();

    MESS_set(0, 0);
    MESS_set(1, 192);
    testing::internal::CaptureStderr();
    EXPECT_EQ(UPA_open_file((dir + "/none.upa").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "UPA_open_file: Unable to open file:" + dir + "/none.upa\n");
    // A file that opens but is in no layout the readers know, and a
    // directory, are said to be what they are.
    const std::string odd = dir + "/odd.snd";
    std::ofstream(odd) << "hello world\n";
    // One capture covers both refusals; each message holds its own path, so they can be told
    // apart. The last check makes sure that neither falls back on the general "Unable to open"
    // text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(UPA_open_file(odd.c_str()), 0);
    EXPECT_EQ(UPA_open_file(dir.c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(odd + " is no upper-air file of a known layout"), std::string::npos) << err;
    EXPECT_NE(err.find(dir + " is a directory"), std::string::npos) << err;
    EXPECT_EQ(err.find("Unable to open"), std::string::npos) << err;
    // A FIFO (here with no writer) and a device (one that never ends) are no
    // files to look at: refused at once, neither waited for nor read.
    const std::string fifo = dir + "/feed";
    // Opening a FIFO for reading normally blocks until a writer comes, so an implementation that
    // simply opened it would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [name, kind] : {std::pair{fifo, "FIFO"}, {std::string("/dev/zero"), "device"}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(UPA_open_file(name.c_str()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "UPA_open_file: " + name + " is a " + kind +
                                                              ", not a file: upper-air files are read from files\n");
    }
}

TEST_F(UaStationTest, FindStationByIdentifierOrNumber) {
    MESS_set(0, 0);
    UPA_open_file(file.c_str());
    const struct {
        const char* ask;
        const char* id;  // "" when none is found
    } cases[] = {{"OUN", "OUN"}, {"oun", "OUN"}, {"abqx", "ABQX"}, {"72365", "ABQX"},
                 {"72010", "S10"}, {"S17", "S17"}, {"XYZ", ""}, {"72999", ""}};
    for (const auto& c : cases) {
        UPA_report r;
        r.type = 0;
        MESS_set(0, 0);
        MESS_set(1, 0xF00 | 192);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Identifiers match in either case and numbers match the WMO field. The file stays open
        // between the cases, and "oun" directly after "OUN" finds the same station again, so a
        // search does not merely go on from where the last one stopped.
        int found = UPA_get_station(c.ask, &r);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        // The message repeats the request as it was given, without upper-casing it.
        EXPECT_EQ(out, std::string("Searching for ") + c.ask + "...\n");
        if (c.id[0] == '\0') {
            EXPECT_EQ(found, 0) << c.ask;
            EXPECT_EQ(err, std::string("UPA_get_station: No such station:") + c.ask + "\n");
            continue;
        }
        EXPECT_EQ(found, 1) << c.ask;
        EXPECT_STREQ(r.id, c.id) << c.ask;
        EXPECT_EQ(r.numsig, 1) << c.ask;  // the whole record was read
        EXPECT_EQ(r.man[5].p, 500) << c.ask;
    }
    UPA_close_file();
}

// A malformed record is passed over: the stations after it are listed,
// read one after another and found; the station whose report it is is said
// to be unreadable, not missing; the record is told once.
TEST_F(UaStationTest, AMalformedRecordIsPassedOver) {
    std::string text = zor_test::slurp(file);
    // S03 is the third station; messages count records from 0 and so call it record 2.
    const size_t at = text.find("72003:S03");
    ASSERT_NE(at, std::string::npos);
    const size_t group = text.find(' ', text.find(' ', at) + 1) + 1;  // the first temperature group
    // Five characters replace five, so the rest of the file keeps its offsets and line breaks and
    // just this one value is unreadable.
    text.replace(group, 5, "/////");
    const std::string damaged = dir + "/damaged.upa";
    std::ofstream(damaged) << text;
    MESS_set(0, 0);
    ASSERT_EQ(UPA_open_file(damaged.c_str()), 1);
    MESS_set(1, 0xF0 | 15);
    testing::internal::CaptureStdout();
    // Stays active through listing, reading and all the lookups, so that the counts at the end
    // cover every pass over the bad record.
    testing::internal::CaptureStderr();
    // Rows are filled by the stations that could be read, so S16 moves up into the first row.
    UPA_list_stations();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Possible stations\n"
              " S01  S02  S04  OUN ABQX  S07  S08  S09  S10  S11  S12  S13  S14  S15  S16 \n"
              " S17 \n\n");
    UPA_report r;
    r.type = 0;
    std::vector<std::string> ids;
    while (UPA_read_station(&r) == 0) ids.push_back(r.id);
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids[2], "S04");
    const struct {
        const char* ask;
        int found;
        const char* said;
    } cases[] = {
        {"S01", 1, ""},
        {"S03", 0, "UPA_get_station: the report of station S03 (record 2) could not be read\n"},
        {"72003", 0, "UPA_get_station: the report of station 72003 (record 2) could not be read\n"},
        {"OUN", 1, ""},
        {"72017", 1, ""},
        {"XYZ", 0, "UPA_get_station: No such station:XYZ\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UPA_get_station(c.ask, &r), c.found) << c.ask;
        if (c.found == 1) {
            EXPECT_EQ(r.man[5].p, 500) << c.ask;
        }
    }
    // Collected once for all cases, so each expected message is looked for anywhere in the joint
    // text.
    const std::string err = testing::internal::GetCapturedStderr();
    for (const auto& c : cases) EXPECT_NE(err.find(c.said), std::string::npos) << c.ask << "\n" << err;
    // The record is met again by several of the calls above, yet it may be reported a single time.
    EXPECT_EQ(count(err, "UPA_read: record 2 (station S03, line "), 1u) << err;
    // The shorter text also matches the message just counted, so a count of 1 rules out any
    // further UPA_read message, for instance about a neighbouring record.
    EXPECT_EQ(count(err, "UPA_read"), 1u) << err;
    UPA_close_file();
}

TEST_F(UaStationTest, StationPrompt) {
    // The answers show how input is treated. Three letters, or a leading capital, are upper-cased,
    // other text is searched as typed, and input is cut to 10 characters. After four failed
    // attempts the program exits with 31, so "eee" is not searched. A resource that matches no
    // station also ends with 31 and does not fall back on the prompt, although "oun" is waiting
    // there.
    const struct {
        const char* what;
        const char* resource;  // NULL: unset
        const char* answers;
        int status;            // 101 when a station was found
        const char* found;     // station found, also for status 101
        // The exact texts searched for, after cutting and upper-casing. Their number is compared
        // with the number of searches, so an additional search fails the case.
        std::vector<std::string> searched;
    } cases[] = {
        {"three letters upper-cased", nullptr, "xyz\noun\n", 101, "OUN", {"XYZ", "OUN"}},
        {"leading capital upper-cases", nullptr, "Abqx\n", 101, "ABQX", {"ABQX"}},
        {"four lower-case letters as typed", nullptr, "abqx\n", 101, "ABQX", {"abqx"}},
        {"WMO number", nullptr, "72357\n", 101, "OUN", {"72357"}},
        {"long answer cut", nullptr, "oun4567890123\noun\n", 101, "OUN", {"oun4567890", "OUN"}},
        {"four attempts", nullptr, "aaa\nbbb\nccc\nddd\neee\n", 31, "", {"AAA", "BBB", "CCC", "DDD"}},
        {"exit", nullptr, "EXIT\n", 0, "", {}},
        {"resource", "oun", "", 101, "OUN", {"OUN"}},
        {"unknown resource", "XYZ", "oun\n", 31, "", {"XYZ"}},
        {"long resource cut", "S17XXXXXXXXXXX", "", 31, "", {"S17XXXXXXX"}},
        {"list", "LIST", "", 0, "", {}},
    };
    for (const auto& c : cases) {
        Child child = run_child(c.answers, [&]() {
            MESS_set(0, 0);
            MESS_set(1, 0xF00 | 15 | 48 | 64);
            if (c.resource != nullptr) RES_put("identifier", c.resource);
            // The returns 90, 91 and 92 reach the parent as 190, 191 and 192 and tell which step
            // failed.
            if (UPA_open_file(file.c_str()) != 1) return 90;
            UPA_report r;
            r.type = 0;
            if (UPA_prompt_station(&r) != 1) return 91;
            std::printf("found %s\n", r.id);
            // Asked once per run.
            return UPA_prompt_station(&r) == 0 ? 1 : 92;
        });
        EXPECT_EQ(child.status, c.status) << c.what << "\n" << child.out << child.err;
        if (c.found[0] != '\0') {
            EXPECT_NE(child.out.find(std::string("found ") + c.found), std::string::npos) << c.what;
        }
        EXPECT_EQ(count(child.out, "Searching for "), c.searched.size()) << c.what << "\n" << child.out;
        for (const std::string& s : c.searched)
            EXPECT_NE(child.out.find("Searching for " + s + "...\n"), std::string::npos) << c.what << ": " << s;
        // The list appears ahead of the interactive prompt or when the resource asks for it, but
        // not when the resource names a station.
        bool listed = c.resource == nullptr || std::string(c.resource) == "LIST";
        EXPECT_EQ(child.out.find("Possible stations\n") != std::string::npos, listed) << c.what;
        size_t asked = count(child.out, "Enter station to be used in the analysis: ");
        // A resource suppresses the prompt altogether. Leaving by EXIT takes one prompt without a
        // search; otherwise each prompt leads to one search, so "four attempts" expects 4.
        EXPECT_EQ(asked, c.resource != nullptr ? 0u : c.status == 0 ? 1u : c.searched.size()) << c.what;
        if (c.status == 31) {
            EXPECT_NE(child.err.find("Unable to find a station\n"), std::string::npos) << c.what;
        }
        if (std::string(c.what) == "long resource cut") {
            EXPECT_NE(child.err.find("identifier cut to 10 characters: S17XXXXXXX"), std::string::npos) << child.err;
        }
    }
}

TEST_F(UaStationTest, LevelPrompt) {
    const struct {
        const char* what;
        const char* resource;
        bool batch;
        const char* answers;
        int status;  // 100 + the first result
        // Expected values of flags 7 and 8 after the first call. An ltype of -1 is a marker for
        // the table alone: that case checks the message about the cut instead of the flags.
        int ltype, level;
        const char* str;
        // A level from the resource or from batch mode is delivered once and the next call returns
        // 0. With the menu the user is asked again, so a second choice returns 1 again.
        int second;  // the second call's result
    } cases[] = {
        {"resource", "700mb", false, "", 101, 100, 700, "700mb", 0},
        {"batch", nullptr, true, "", 101, 100, 500, "500", 0},
        {"menu row by number", nullptr, false, "5\n3\n", 101, 100, 850, "850mb", 1},
        {"menu row by word", nullptr, false, "Surface\n1\n", 101, 1, 0, "sfc", 1},
        {"back", nullptr, false, "back\nback\n", 100, -9999, -9999, "", 0},
        {"main menu", nullptr, false, "main\n0\n", 100, -9999, -9999, "", 0},
        {"exit", nullptr, false, "-1\n", 0, 0, 0, "", 0},
        {"long resource cut", "500mb_and_a_text_longer_than_the_level_string_of_the_variable_layer_more_more_"
                              "more_more", false, "", 101, -1, -1, "", 0},
    };
    for (const auto& c : cases) {
        Child child = run_child(c.answers, [&]() {
            MESS_set(0, 0);
            MESS_set(1, 15 | 48 | 64);
            if (c.resource != nullptr) RES_put("level", c.resource);
            FLAG_set_batch(c.batch ? 1 : 0);
            int first = UPA_prompt_level();
            // Printed before the second call, which may change the flags and the level string.
            std::printf("\nflags %d %d str %s\n", FLAG_get(7), FLAG_get(8), VAR_get_level_str());
            std::printf("second %d\n", UPA_prompt_level());
            return first;
        });
        EXPECT_EQ(child.status, c.status) << c.what << "\n" << child.out << child.err;
        // The program exited inside the first call, so none of the lines printed by the body
        // exist.
        if (c.status == 0) continue;
        if (c.ltype != -1) {
            EXPECT_NE(child.out.find("flags " + std::to_string(c.ltype) + " " + std::to_string(c.level) + " str " +
                                     c.str + "\n"),
                      std::string::npos)
                << c.what << "\n" << child.out;
        } else {
            EXPECT_NE(child.err.find("level cut to 79 characters"), std::string::npos) << c.what << child.err;
        }
        EXPECT_NE(child.out.find("second " + std::to_string(c.second) + "\n"), std::string::npos) << c.what;
        // The menu is shown just when neither the resource nor batch mode settles the level.
        bool menu = c.resource == nullptr && !c.batch;
        EXPECT_EQ(child.out.find("Vertical Level Menu") != std::string::npos, menu) << c.what;
    }
}

TEST_F(UaStationTest, LevelMenuFile) {
    MESS_set(0, 0);
    // Built in without a file.
    EXPECT_EQ(UPA_read_level_menu(), 0);
    // Fetched once and used to the end of the test: reading a menu file has to refill this same
    // table. A null name marks its end, here after rows 0 to 21.
    MENU_item* menu = UPA_get_level_menu();
    EXPECT_STREQ(menu[0].name, "Back to previous menu");
    EXPECT_STREQ(menu[21].name, "Whole sounding");
    EXPECT_EQ(menu[21].index, 1600);
    EXPECT_EQ(menu[22].name, nullptr);

    // The conditions in the menu file are checked against the current model and forecast time, so
    // both must be set before the file is read.
    VAR_set_model_str("eta");
    VAR_set_time_str("12");
    // Each line holds abbreviation, name and condition; underscores in the name stand for blanks.
    // With eta and 12, "&" needs both parts and "," needs one, so "both" and "either" stay while
    // "neither" goes. "hidden" and "odd" are left out as well, which leaves five rows ahead of
    // "r0".
    std::string lev =
        "sfc      Surface_level   1\n"
        "hidden   Hidden          0\n"
        "both     Eta_at_12h      mo=eta&ft=12\n"
        "either   Ngm_or_12h      mo=ngm,ft=12\n"
        "neither  Ngm_at_12h      mo=ngm&ft=12\n"
        "odd      Odd_condition   mo=eta&le=500\n"
        "longabbreviation A_name_of_more_than_thirty_characters__ 1\n"
        "trail    Trailing___     1\n";
    // More rows than the table takes. Rows 6 to 38 hold "Row 0" to "Row 32"; the remaining ones
    // are dropped and row 39 is the end mark.
    for (int i = 0; i < 40; i++) {
        char row[40];
        std::snprintf(row, sizeof row, "r%d Row_%d 1\n", i, i);
        lev += row;
    }
    // A last line without a condition must not keep the read from returning 1.
    lev += "partial Entry\n";
    write_lev(lev);
    EXPECT_EQ(UPA_read_level_menu(), 1);
    // Names are cut to 30 characters and abbreviations to 8, and trailing underscores leave no
    // blanks behind. Row 0 is supplied by the program and does not come from the file.
    const struct {
        int row;
        const char* name;
        const char* abbr;
    } rows[] = {
        {0, "Back to previous menu", "back"},
        {1, "Surface level", "sfc"},
        {2, "Eta at 12h", "both"},
        {3, "Ngm or 12h", "either"},
        {4, "A name of more than thirty cha", "longabbr"},
        {5, "Trailing", "trail"},
        {6, "Row 0", "r0"},
        {38, "Row 32", "r32"},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(menu[r.row].name, r.name) << r.row;
        EXPECT_STREQ(menu[r.row].abbr, r.abbr) << r.row;
        EXPECT_EQ(menu[r.row].index, r.row == 0 ? 0 : 1) << r.row;
        EXPECT_EQ(menu[r.row].disp[0], 1) << r.row;
        EXPECT_EQ(menu[r.row].disp[1], 0) << r.row;
    }
    EXPECT_EQ(menu[39].name, nullptr);

    // Read again at every prompt: a forecast time that no longer matches
    // drops its row.
    VAR_set_time_str("24");
    // With the resource set, the prompt takes its level from there and does not wait on the test's
    // standard input; the menu is read again all the same.
    RES_put("level", "sfc");
    UPA_prompt_level();
    EXPECT_STREQ(menu[2].name, "A name of more than thirty cha");
}

TEST_F(UaStationTest, ToolCopiesAndPrints) {
    std::string tool = zor_test::binary_dir() + "/tests/upa_file";
    std::string out;
    ASSERT_EQ(zor_test::run_command(tool + " -to 12 " + dir + "/copy.nc " + file, &out), 0) << out;
    EXPECT_NE(out.find("17 stations written"), std::string::npos) << out;
    ASSERT_EQ(zor_test::run_command(tool + " " + dir + "/copy.nc 72357", &out), 0) << out;
    // The height of OUN, 5700 + 10 * 4, has survived the copy into the other layout.
    EXPECT_NE(out.find("500.0     5740"), std::string::npos) << out;
    // The exit status tells the failures apart: 1 for a station that is not found, 2 for a call
    // without arguments.
    EXPECT_EQ(zor_test::run_command(tool + " " + dir + "/copy.nc NONE 2>/dev/null", &out), 1);
    EXPECT_EQ(zor_test::run_command(tool + " 2>/dev/null", &out), 2);

    // A foreign table of numbers is refused, not listed as a file without
    // stations under a "date" of its first numbers.
    std::string foreign = zor_test::realdata() + "/upperair/ncl_sounding_testdata.asc";
    // Placed after the checks that need no real data, so these have run even when the test is
    // reported as skipped.
    if (!zor_test::exists(foreign)) GTEST_SKIP() << "real data absent: " << foreign;
    EXPECT_EQ(zor_test::run_command(tool + " " + foreign + " 2>&1", &out), 1) << out;
    EXPECT_NE(out.find(foreign + " is no upper-air file of a known layout"), std::string::npos) << out;
    EXPECT_EQ(out.find("Date:"), std::string::npos) << out;
}

// The tools read past a malformed record: the stations after it are
// copied, printed and analysed.
TEST_F(UaStationTest, ToolsReadPastAMalformedRecord) {
    std::string text = zor_test::slurp(file);
    const size_t at = text.find("72003:S03");
    ASSERT_NE(at, std::string::npos);
    // Without its end mark the record of S03 runs on into the header of S04, which is then taken
    // for a wind height. The reader has to go back to that header, or S04 would be lost too.
    text.replace(text.find('$', at), 1, "");  // its end mark lost
    const std::string damaged = dir + "/damaged.upa";
    std::ofstream(damaged) << text;
    const std::string bin = zor_test::binary_dir() + "/tests/";
    const std::string told =
        "UPA_read: record 2 (station S03, line 17) has a bad wind height \"72004:S04:33.00:-100.00\" at line 24; it "
        "is passed over\n";
    std::string out;
    ASSERT_EQ(zor_test::run_command(bin + "upa_file -to 4 " + dir + "/copy.upa " + damaged + " 2>&1", &out), 0);
    // Seventeen stations less S03; S04 is among those written although its header was first read
    // as part of the bad record.
    EXPECT_NE(out.find("16 stations written"), std::string::npos) << out;
    EXPECT_NE(out.find(told), std::string::npos) << out;
    ASSERT_EQ(zor_test::run_command(bin + "upa_file " + damaged + " S17 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("500.0     5860"), std::string::npos) << out;
    // Standard input is /dev/null, so that a prompt which is not covered by the options meets end
    // of file and cannot hang the test.
    EXPECT_EQ(zor_test::run_command(bin + "snd_anal -identifier 72017 -message out1 -plot_param nopage -file_path " +
                                        dir + " " + damaged + " 2>&1 </dev/null",
                                    &out),
              0)
        << out;
    // S17 has 5700 + 10 * 16 = 5860 at 500, so the analysis did use the last station, well behind
    // the bad record.
    EXPECT_NE(out.find("Conv cond level (CCL):   500.00 mb =  5860.00 m"), std::string::npos) << out;
    EXPECT_EQ(zor_test::run_command(bin + "upa_file " + damaged + " S03 2>&1", &out), 1) << out;
    EXPECT_NE(out.find("UPA_get_station: the report of station S03 (record 2) could not be read"), std::string::npos)
        << out;
}

TEST_F(UaStationTest, InputNamingConvention) {
    // Replaces the temporary directory set in SetUp, so that the naming conventions are looked up
    // in the source tree.
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    const struct {
        const char* in_file;
        // Upper and lower case are treated alike, and with nothing set the result is that of
        // "upa". Text after "@" is itself the convention and takes the place of the one that
        // belongs to the name before it.
        const char* conv;
    } cases[] = {{nullptr, "%D/%y%m%d%12h.upa"}, {"UPA", "%D/%y%m%d%12h.upa"}, {"mos_dat", "%D/%y%m%d%6h.mos"},
                 {"upa,@%D/%y.xyz", "%D/%y.xyz"}};
    for (const auto& c : cases) {
        // Cleared each time, so that the 20 expected below must come from this call and not from
        // the case before.
        FLAG_set(14, 0);
        // A resource stays set from one case to the next, so the case without one has to come
        // first.
        if (c.in_file != nullptr) RES_put("in_file", c.in_file);
        EXPECT_EQ(UPA_in_file(), 0);
        char conv[FILE_NAME_CONV_LEN];
        FILE_get_name_conv(conv);
        // Looks for the convention as a part of the result, so other text around it is accepted.
        EXPECT_NE(std::string(conv).find(c.conv), std::string::npos) << conv;
        EXPECT_EQ(FLAG_get(14), 20);
    }
}

}  // namespace
