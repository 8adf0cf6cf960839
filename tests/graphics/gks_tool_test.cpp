// The GPH layer over the kernel.
#include "gks_fixture.h"

#include "graphics/gks_tool.h"

TEST_F(GksWindow, SetColorDefinesTheIndexOnTheWorkstation) {
    // Without a workstation nothing is defined.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GPH_set_color(3, 1, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gset_colr_rep: GKS not opened\n\n");

    ASSERT_EQ(open_own(), 0);
    EXPECT_EQ(gget_color_ind(3), -1);
    EXPECT_EQ(GPH_set_color(3, 0.2f, 0.4f, 0.6f), 0);
    float r, g, b;
    gget_color_rgb(3, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.2f);
    EXPECT_FLOAT_EQ(g, 0.4f);
    EXPECT_FLOAT_EQ(b, 0.6f);
    EXPECT_NE(gget_color_ind(3), -1);
    EXPECT_EQ(gget_max_colr(), 3);
}
