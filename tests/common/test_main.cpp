// The main of every unit test: the library is started as every program
// starts it, then the cases run.
#include <gtest/gtest.h>

#include "driver/zor_init.h"

int main(int argc, char** argv) {
    ZOR_init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
