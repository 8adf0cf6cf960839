// Grid function names and the label type.
#include "grid/grd_tool.h"

#include <gtest/gtest.h>

#include "plot/plt_labl.h"
#include "plot/plt_labl_internal.h"

TEST(GrdTool, VectFunc) {
    EXPECT_EQ(GRD_is_vect_func("grad"), 1);
    EXPECT_EQ(GRD_is_vect_func("vdiff-500"), 1);
    EXPECT_EQ(GRD_is_vect_func("Grad"), 0);
    EXPECT_EQ(GRD_is_vect_func("gradient"), 0);
    EXPECT_EQ(GRD_is_vect_func(""), 0);
}

TEST(GrdTool, MathFunc) {
    EXPECT_EQ(GRD_is_math_func("wind"), 20);
    EXPECT_EQ(GRD_is_math_func("vect"), 21);
    EXPECT_EQ(GRD_is_math_func("stream"), 23);
    EXPECT_EQ(GRD_is_math_func("strm-1"), 23);
    EXPECT_EQ(GRD_is_math_func("adv"), 10);
    EXPECT_EQ(GRD_is_math_func("log10"), 10);
    EXPECT_EQ(GRD_is_math_func("wchill2"), 10);
    EXPECT_EQ(GRD_is_math_func("ADD"), 0);
    EXPECT_EQ(GRD_is_math_func("temp"), 0);
    // At most nine characters before the '-'.
    EXPECT_EQ(GRD_is_math_func("addxxxxxxxx"), 0);
}

TEST(PltLabl, LabelType) {
    PLT_reset_module();
    EXPECT_EQ(PLT_get_label_type(), 0);
    EXPECT_EQ(PLT_set_label_type(-2), 0);
    EXPECT_EQ(PLT_get_label_type(), -2);
    PLT_set_label_type(7);
    EXPECT_EQ(PLT_get_label_type(), 7);
    PLT_reset_module();
    EXPECT_EQ(PLT_get_label_type(), 0);
}
