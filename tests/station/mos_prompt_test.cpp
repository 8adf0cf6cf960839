// The forecast-time prompt of the MOS plotting program: the resource
// `time`, the built-in menu in its variants by model, answers typed at
// the prompt, and the time menu file that replaces the built-in rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "station/mos_prompt.h"
#include "station/mos_prompt_internal.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"

namespace {

class TimePrompt : public ::testing::Test {
protected:
    std::string dir;
    std::vector<std::string> args;
    std::vector<char*> argv;

    void SetUp() override {
        ZOR_reset_all();
        dir = zor_test::make_temp_dir("zor_mos_prompt_");
        ASSERT_FALSE(dir.empty());
        setenv("zordefault", dir.c_str(), 1);
        args = {"/usr/bin/zormos"};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        static res_type keys[] = {RES_file_path, RES_time, RES_model, RES_batch, RES_null};
        static res_type pos[] = {RES_null};
        RES_init(1, argv.data(), keys, pos);
        RES_put("file_path", dir.c_str());
        VAR_set_model_str("gfs");
        FLAG_set(FL_in_kind, 12);
    }
    void TearDown() override {
        ZOR_reset_all();
        unsetenv("zordefault");
        std::filesystem::remove_all(dir);
    }
    void tim_file(const std::string& text) { std::ofstream(dir + "/zormos.tim") << text; }
    // Answers for the prompts on standard input.
    void answers(const std::string& text) {
        std::string in = dir + "/answers.txt";
        std::ofstream(in) << text;
        ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
    }
    std::vector<std::string> times() {
        std::vector<std::string> t;
        for (int p = 0; p < MOS_get_num_times(); p++) t.emplace_back(MOS_get_time(p));
        return t;
    }
};

// The resource answers one pass; the next call ends the time loop.
TEST_F(TimePrompt, ResourceGivesOnePass) {
    const struct {
        const char* time;
        std::vector<std::string> list;
        int hour;
    } cases[] = {
        {"h12,h18,h24", {"h12", "h18", "h24"}, 12},
        {"d2", {"d2"}, 48},
        {"e4", {"e4"}, 108},
        {"init", {"init"}, 0},
        {"Initial", {"init"}, 0},  // a row's name stands for its abbreviation
        {"12 hour", {"h12"}, 12},
        {"h06-6acc", {"h06-6acc"}, 4000006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        MOS_reset_prompt_module();
        RES_put("time", c.time);
        EXPECT_EQ(MOS_prompt_time(), 1);
        EXPECT_EQ(times(), c.list);
        EXPECT_EQ(FLAG_get(FL_fhour), c.hour);
        EXPECT_EQ(MOS_prompt_time(), 0);
    }
}

// A resource that is no forecast-time list: batch mode ends with a
// message, a terminal asks at the menu, from then on at every pass.
TEST_F(TimePrompt, BadTimesAreNamed) {
    const struct {
        const char* time;
        const char* said;
    } cases[] = {
        {"h12,tomorrow", "not a forecast time: tomorrow"},
        {"h2147483647", "not a forecast time: h2147483647"},
        {",,", "no forecast time in \",,\""},
        {"h12,", "no forecast time in \"h12,\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        MOS_reset_prompt_module();
        FLAG_set_batch(1);
        RES_put("time", c.time);
        EXPECT_EXIT(MOS_prompt_time(), ::testing::ExitedWithCode(14), c.said);
        FLAG_set_batch(0);
        answers("d3\n");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(MOS_prompt_time(), 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.said), std::string::npos);
        EXPECT_NE(out.find("Forecast Time Menu"), std::string::npos) << out;
        EXPECT_EQ(times(), std::vector<std::string>{"d3"});
        answers("0\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(MOS_prompt_time(), 0);  // the menu again, answered "back"
        testing::internal::GetCapturedStdout();
    }
    // Batch mode never asks: without the resource it says how to give it.
    MOS_reset_prompt_module();
    RES_put("time", "");
    FLAG_set_batch(1);
    EXPECT_EXIT(MOS_prompt_time(), ::testing::ExitedWithCode(1), "-ft");
}

// The menu shown by model code, and typed answers.
TEST_F(TimePrompt, MenuVariantsAndAnswers) {
    const struct {
        int model;
        const char* typed;
        std::vector<std::string> shown, hidden;
        int result;
        std::vector<std::string> list;
        int hour;
    } cases[] = {
        // Hours (NGM): 6 to 60 hours, no days, no "Initial".
        {2, "3\n", {"6 hour", "60 hour"}, {"Initial", "1 day"}, 1, {"h18"}, 18},
        // Upper-air: "Initial" and 6 to 48 hours; "Initial" plots hour 0.
        {4, "Initial\n", {"Initial", "6 hour", "48 hour"}, {"60 hour", "1 day"}, 1, {"init"}, 0},
        {4, "1\n", {}, {}, 1, {"init"}, 0},
        // A row not shown in this variant, named in full.
        {2, "Initial\n", {}, {}, 1, {"init"}, 0},
        // Days (MRF extended): 1 to 7 days.
        {6, "2\n", {"1 day", "7 day"}, {"6 hour", "Initial", "1.5 day"}, 1, {"d2"}, 48},
        // A list matching no row is taken as typed; half days decode.
        {12, "h06,h12\n", {}, {}, 1, {"h06", "h12"}, 6},
        {12, "e1\n", {}, {}, 1, {"e1"}, 36},
        // No forecast time: asked again.
        {12, "soon\nd3\n", {}, {}, 1, {"d3"}, 72},
        // Back: the menu's own row, its number or "main".
        {12, "back\n", {}, {}, 0, {}, 0},
        {12, "0\n", {}, {}, 0, {}, 0},
        {12, "main\n", {}, {}, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.typed);
        MOS_reset_prompt_module();
        FLAG_set(FL_in_kind, c.model);
        answers(c.typed);
        testing::internal::CaptureStdout();
        int r = MOS_prompt_time();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result) << out;
        EXPECT_NE(out.find("Forecast Time Menu"), std::string::npos);
        EXPECT_NE(out.find("Enter the time: "), std::string::npos);
        for (const auto& s : c.shown) EXPECT_NE(out.find(": " + s + " "), std::string::npos) << s << "\n" << out;
        for (const auto& s : c.hidden) EXPECT_EQ(out.find(": " + s + " "), std::string::npos) << s << "\n" << out;
        if (r == 1) {
            EXPECT_EQ(times(), c.list);
            EXPECT_EQ(FLAG_get(FL_fhour), c.hour);
        }
    }
    // "-1" ends the program with status 0.
    MOS_reset_prompt_module();
    answers("-1\n");
    EXPECT_EXIT(MOS_prompt_time(), ::testing::ExitedWithCode(0), "");
}

// The time menu file replaces the built-in rows in every variant: names
// with blanks for "_", rows shown by model pattern, rows without a time
// code refused with a warning.
TEST_F(TimePrompt, MenuFile) {
    tim_file("h03 3_hour_fcst 1\n"
             "h04 hidden 0\n"
             "t3 three_o'clock 1\n"
             "h09 eta_only mo=eta\n"
             "h15 gfs_or_nam mo=nam|gfs,xx\n"
             "\n"
             "d2 two_days 1\n");
    const struct {
        int model;
        const char* model_str;
        const char* typed;
        std::vector<std::string> shown, hidden;
        std::vector<std::string> list;
        int hour;
    } cases[] = {
        {12, "gfs", "1\n", {"3 hour fcst", "gfs or nam", "two days"}, {"hidden", "eta only", "6 hour", "three"}, {"h03"}, 3},
        {7, "eta", "2\n", {"3 hour fcst", "eta only", "two days"}, {"gfs or nam"}, {"h09"}, 9},
        {6, "mrfx", "h03\n", {"3 hour fcst", "two days"}, {"1 day"}, {"h03"}, 3},
        {4, "ngm_ua", "d2\n", {"two days"}, {"Initial"}, {"d2"}, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model_str);
        MOS_reset_prompt_module();
        FLAG_set(FL_in_kind, c.model);
        VAR_set_model_str(c.model_str);
        answers(c.typed);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int r = MOS_prompt_time();
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, 1) << out;
        EXPECT_NE(err.find("not a forecast time, row skipped: t3"), std::string::npos) << err;
        for (const auto& s : c.shown) EXPECT_NE(out.find(": " + s), std::string::npos) << s << "\n" << out;
        for (const auto& s : c.hidden) EXPECT_EQ(out.find(": " + s), std::string::npos) << s << "\n" << out;
        EXPECT_EQ(times(), c.list);
        EXPECT_EQ(FLAG_get(FL_fhour), c.hour);
    }
}

TEST_F(TimePrompt, MenuFileKeepsAtMost38Rows) {
    std::string text;
    for (int h = 1; h <= 45; h++) text.append("h").append(std::to_string(h)).append(" row_").append(std::to_string(h)).append(" 1\n");
    tim_file(text);
    MOS_reset_prompt_module();
    EXPECT_EQ(MOS_read_time_menu(), 1);
    const MENU_item* m = MOS_get_time_menu();
    int n = 0;
    while (m[n].name != nullptr) n++;
    EXPECT_EQ(n, 39);  // "back" and 38 rows
    EXPECT_STREQ(m[38].name, "row 38");
    // An absent file leaves the built-in rows.
    std::filesystem::remove(dir + "/zormos.tim");
    MOS_reset_prompt_module();
    EXPECT_EQ(MOS_read_time_menu(), 0);
    EXPECT_STREQ(MOS_get_time_menu()[3].abbr, "h12");
}

}  // namespace
