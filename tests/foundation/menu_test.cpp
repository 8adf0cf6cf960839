// Text menus: the one- and two-column layouts, the exit, main and help
// lines, and the choice by number, abbreviation, name, "?" and "main".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/reset_internal.h"
#include "foundation/zmenu.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/zstring.h"

namespace {

// Menu rows shown in variant 0; rows with show0 = false only in variant 1.
struct Rows {
    std::vector<std::string> names, abbrs;
    std::vector<MENU_item> items;

    Rows(const char* main_name, const char* main_abbr, int n, int separator_at = -1, int hidden_at = -1) {
        names.reserve(n + 1);
        abbrs.reserve(n + 1);
        names.push_back(main_name);
        abbrs.push_back(main_abbr);
        for (int k = 1; k <= n; k++) {
            names.push_back(k == separator_at ? std::string("-") : zor_format("Row number %d", k));
            abbrs.push_back(zor_format("r%d", k));
        }
        for (int k = 0; k <= n; k++) {
            MENU_item it{};
            it.name = names[k].c_str();
            it.abbr = abbrs[k].c_str();
            it.index = k == 0 ? 500 : 100 + k;
            it.disp[0] = k == hidden_at ? 0 : 1;
            it.disp[1] = 1;
            items.push_back(it);
        }
        items.push_back(MENU_item{});  // name NULL ends the menu
    }
    MENU_item* menu() { return items.data(); }
};

std::string print_menu(MENU_item* menu, int variant, int flag) {
    testing::internal::CaptureStdout();
    MENU_print("Title", menu, variant, flag);
    return testing::internal::GetCapturedStdout();
}

std::string cell(int k, const std::string& name, const char* end) {
    char buf[80];
    std::snprintf(buf, sizeof buf, " %2d: %-30s%s", k, name.c_str(), end);
    return buf;
}

// Runs MENU_process with `input` on the standard input; returns the result,
// the answer text and what was printed.
struct Choice {
    int result;
    std::string answer, printed;
};

Choice choose(MENU_item* menu, int variant, int flag, const std::string& input) {
    char path[] = "/tmp/menu_inputXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::fputs(input.c_str(), f);
    std::fclose(f);
    EXPECT_NE(std::freopen(path, "r", stdin), nullptr);
    char answer[81] = "previous";
    testing::internal::CaptureStdout();
    int result = MENU_process("Title", menu, variant, "Choice: ", answer, flag);
    std::string printed = testing::internal::GetCapturedStdout();
    std::remove(path);
    return {result, answer, printed};
}

class MenuTest : public testing::Test {
  protected:
    void SetUp() override { ZOR_reset_all(); }
};

TEST_F(MenuTest, OneColumnWithSeparatorAndEveryFlagLine) {
    Rows rows("Main menu", "main", 3, 2);
    std::string expect = "Title\n" + cell(1, "Row number 1", "\n") +
                         " --------------------               \n" + cell(3, "Row number 3", "\n") +
                         " 99: Help                          \n" + "  0: Main menu                     \n" +
                         " -1: Exit program                  \n\n";
    EXPECT_EQ(print_menu(rows.menu(), 0, 7), expect);

    // Exit alone and main alone.
    EXPECT_NE(print_menu(rows.menu(), 0, 1).find("\n  0: Exit program                  \n\n"), std::string::npos);
    std::string main_only = print_menu(rows.menu(), 0, 2);
    EXPECT_NE(main_only.find("\n  0: Main menu                     \n\n"), std::string::npos);
    EXPECT_EQ(main_only.find("Exit"), std::string::npos);
}

TEST_F(MenuTest, TwoColumnsFromThirteenRows) {
    // 12 shown rows: one column of 12 lines.
    Rows twelve("Main", "m", 12);
    std::string one = print_menu(twelve.menu(), 0, 0);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 1 + 12 + 1);

    // 13 rows: rows r and r + 7 side by side, row 7 alone on the last line.
    Rows thirteen("Main", "m", 13);
    std::string expect = "Title\n";
    for (int r = 1; r <= 6; r++)
        expect += cell(r, "Row number " + std::to_string(r), " ") +
                  cell(r + 7, "Row number " + std::to_string(r + 7), "\n");
    expect += cell(7, "Row number 7", "\n");
    char main_line[80];
    std::snprintf(main_line, sizeof main_line, "  0: %-30s ", "Main");
    expect += std::string(main_line) + " -1: Exit program                  \n\n";
    EXPECT_EQ(print_menu(thirteen.menu(), 0, 3), expect);

    // 14 rows with a separator on the right: seven full lines.
    Rows fourteen("Main", "m", 14, 14);
    std::string even = print_menu(fourteen.menu(), 0, 0);
    EXPECT_NE(even.find(cell(7, "Row number 7", " ") + " --------------------               \n"),
              std::string::npos);
    EXPECT_EQ(std::count(even.begin(), even.end(), '\n'), 1 + 7 + 1);
}

TEST_F(MenuTest, AnswersChooseRowsByNumberAbbreviationOrName) {
    // Row 2 is a separator, row 3 hidden in variant 0: the shown rows are
    // r1, separator, r4, r5 numbered 1 to 4.
    Rows rows("Main menu", "main", 5, 2, 3);
    struct Case {
        int flag;
        const char* input;
        int result;
        const char* answer;
    } cases[] = {
        {0, "1\n", 101, "r1"},
        {0, "3\n", 104, "r4"},          // numbers count shown rows only
        {0, "2\n", 102, "r2"},          // a separator takes a number too
        {0, "5\n", -9999, "5"},         // beyond the shown rows
        {0, "0\n", -9999, "0"},         // 0 needs the exit or main line
        {1, "0\n", 0, "0"},
        {1, "-1\n", -1, "-1"},
        {2, "-1\n", -9999, "-1"},
        {4, "99\n", -9999, "99"},       // help is the caller's business
        {0, "R5\n", 105, "r5"},
        {0, "row NUMBER 4\n", -9999, "row"},  // one word only
        {0, "r3\n", -9999, "r3"},       // not shown in this variant
        {0, "MAIN\n", 500, "main"},     // row 0 by its abbreviation
        {2, "Main\n", 0, "Main"},       // the main-menu answer
        {0, "nothing\n", -9999, "nothing"},
        {0, "\n", -9999, ""},           // an empty answer chooses nothing
        {0, "set\nr4\n", 104, "r4"},    // "set" lists the resources and asks again
        {0, "9999999999999999999\n", -9999, "9999999999999999999"},
    };
    for (const Case& c : cases) {
        Choice got = choose(rows.menu(), 0, c.flag, c.input);
        EXPECT_EQ(got.result, c.result) << c.input;
        EXPECT_EQ(got.answer, c.answer) << c.input;
    }
    // Variant 1 shows the hidden row: 3 is now r3.
    EXPECT_EQ(choose(rows.menu(), 1, 0, "3\n").result, 103);
    // "exit" ends the program at a menu, whatever the flags.
    EXPECT_EXIT(choose(rows.menu(), 0, 0, "Exit\n"), testing::ExitedWithCode(0), "");
}

TEST_F(MenuTest, QuestionMarkListsTheShortWordsAndAsksAgain) {
    Rows rows("Main menu", "main", 3, -1, 2);
    Choice got = choose(rows.menu(), 0, 0, "?\nr3\n");
    EXPECT_EQ(got.result, 103);
    EXPECT_NE(got.printed.find("main,r1,r3\n\n"), std::string::npos) << got.printed;
    // The menu is printed once only.
    EXPECT_EQ(got.printed.find("Title"), got.printed.rfind("Title"));
}

TEST_F(MenuTest, SearchAbbreviationAndCheck) {
    Rows rows("Main menu", "main", 4, -1, 2);
    rows.items[4].disp[0] = 2;  // shown as a special entry: not listed, but checked
    EXPECT_EQ(MENU_search("R2", rows.menu()), 102);  // whatever the variant
    EXPECT_EQ(MENU_search("main menu", rows.menu()), 500);
    EXPECT_EQ(MENU_search("r9", rows.menu()), -9999);
    EXPECT_EQ(MENU_search("", rows.menu()), -9999);
    EXPECT_STREQ(MENU_get_abbr(103, rows.menu()), "r3");
    EXPECT_EQ(MENU_get_abbr(7, rows.menu()), nullptr);
    EXPECT_EQ(MENU_check(102, rows.menu(), 0), 0);
    EXPECT_EQ(MENU_check(102, rows.menu(), 1), 1);
    EXPECT_EQ(MENU_check(104, rows.menu(), 0), 1);
    EXPECT_EQ(MENU_check(77, rows.menu(), 0), 0);
    EXPECT_EQ(MENU_check(101, rows.menu(), 12), 0);

    std::string printed = print_menu(rows.menu(), 0, 0);
    EXPECT_EQ(printed.find("Row number 4"), std::string::npos);
    EXPECT_NE(printed.find(cell(2, "Row number 3", "\n")), std::string::npos);
}

TEST_F(MenuTest, AbbreviationIsTestedBeforeTheNameOfLaterRows) {
    // Row 1's name equals row 2's abbreviation: row 1 comes first.
    MENU_item menu[4] = {};
    menu[0] = MENU_item{"Main", "m", 0, {1}};
    menu[1] = MENU_item{"temp", "t", 1, {1}};
    menu[2] = MENU_item{"Dew point", "temp", 2, {1}};
    EXPECT_EQ(MENU_search("temp", menu), 1);
    EXPECT_EQ(choose(menu, 0, 0, "TEMP\n").answer, "t");
}

}  // namespace
