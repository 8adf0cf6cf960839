// Fixture of the naming-convention tests: every module they use back to
// its start, and a fresh temporary directory as the file path.
#ifndef ZOR_TESTS_COMMON_FILES_FIXTURE_H
#define ZOR_TESTS_COMMON_FILES_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/test_util.h"

namespace zor_test {

class NamingTest : public testing::Test {
  protected:
    std::filesystem::path dir;  // the file path ("file_path"); data_path is "/data"

    void SetUp() override {
        ZOR_reset_all();
        std::string made = make_temp_dir("zor_files_");
        ASSERT_FALSE(made.empty());
        dir = made;
        RES_put("file_path", dir.c_str());
        RES_put("data_path", "/data");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

}  // namespace zor_test

#endif
