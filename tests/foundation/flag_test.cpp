// Flag slots and draw switches.
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>

// Exercises two separate groups of global settings, the numbered slots and the draw switches. Both
// outlive a test, so the fixture resets everything before each one. Slots hold independent values,
// while setting one draw switch can change others.
class Flag : public ::testing::Test {
protected:
    void SetUp() override { ZOR_reset_all(); }
};

TEST_F(Flag, SlotsStartZeroAndResetToMissing) {
    EXPECT_EQ(FLAG_get(FL_plot_type), 0);
    FLAG_reset(-9999);
    for (int i = 0; i < FLAG_NUM; i++) EXPECT_EQ(FLAG_get(i), -9999);
    EXPECT_EQ(FLAG_set(FL_plot_type, 15), 0);
    EXPECT_EQ(FLAG_get(FL_plot_type), 15);
    EXPECT_EQ(FLAG_setl(3, 1L << 40), 0);
    EXPECT_EQ(FLAG_getl(3), 1L << 40);
    FLAG_resetl(7);
    EXPECT_EQ(FLAG_getl(29), 7);
}

TEST_F(Flag, OutOfRangeSlots) {
    // Index 29 is the last slot. A bad index reads as 0, just like a slot holding 0, so the
    // getters cannot reveal it; the setters return -1.
    EXPECT_EQ(FLAG_get(30), 0);
    EXPECT_EQ(FLAG_get(-1), 0);
    EXPECT_EQ(FLAG_getl(30), 0);
    EXPECT_EQ(FLAG_set(30, 1), -1);
    EXPECT_EQ(FLAG_set(-1, 1), -1);
    EXPECT_EQ(FLAG_setl(30, 1), -1);
}

TEST_F(Flag, BatchAndHelp) {
    // With -9999 in the slots, both queries must still give 0: a missing value counts as off.
    FLAG_reset(-9999);
    EXPECT_EQ(FLAG_batch(), 0);
    EXPECT_EQ(FLAG_help(), 0);
    FLAG_set_batch(1);
    EXPECT_EQ(FLAG_batch(), 1);
    EXPECT_EQ(FLAG_get(FL_batch), 1);
    FLAG_set(FL_help, 1);
    EXPECT_EQ(FLAG_help(), 1);
}

TEST_F(Flag, DrawSwitchesStartAtOne) {
    for (int i = 0; i < PLOT_NUM; i++) EXPECT_EQ(FLAG_getplot(i), 1);
    FLAG_reset(-9999);  // slots only
    EXPECT_EQ(FLAG_getplot(PL_all), 1);
}

TEST_F(Flag, SumRules) {
    FLAG_setplot(12, 0);
    for (int i = 0; i < PLOT_NUM; i++) EXPECT_EQ(FLAG_getplot(i), 0);
    FLAG_setplot(1, 1);
    EXPECT_EQ(FLAG_getplot(0), 1);
    EXPECT_EQ(FLAG_getplot(12), 2);
}

TEST_F(Flag, ClearingTextClearsLabels) {
    FLAG_setplot(0, 0);
    for (int i = 0; i <= 6; i++) EXPECT_EQ(FLAG_getplot(i), 0);
    EXPECT_EQ(FLAG_getplot(12), 5);  // switches 7 to 11
}

TEST_F(Flag, ResetPlot) {
    FLAG_resetplot(0);
    for (int i = 0; i < PLOT_NUM; i++) EXPECT_EQ(FLAG_getplot(i), 0);
    FLAG_setplot(PL_map, 1);
    FLAG_setplot(PL_data, 1);
    // Switches 7 and 8 add up to 2 in entry 12; entry 0 stays 0, as neither belongs to its group,
    // 1 to 6.
    int expect[PLOT_NUM] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2};
    for (int i = 0; i < PLOT_NUM; i++) EXPECT_EQ(FLAG_getplot(i), expect[i]) << i;
}
