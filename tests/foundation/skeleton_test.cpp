/*
 * Checks that foundation.h compiles in a test and that RES_sat_path is 114.
 */
#include <gtest/gtest.h>
#include "foundation.h"
TEST(Skeleton, Builds) { EXPECT_EQ(RES_sat_path, 114); }
