// The set-up script as a user without root or sudo meets it: packages are
// missing, and it says what to run instead of failing on a missing sudo.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/test_util.h"

namespace {

namespace fs = std::filesystem;

void script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

TEST(Setup, WithoutRootOrSudoSaysWhatToRun) {
    const std::string dir = zor_test::make_temp_dir("zor_setup_");
    ASSERT_FALSE(dir.empty());
    // Every package missing, an ordinary user, and no sudo on the path.
    script(fs::path(dir) / "dpkg-query", "exit 1");
    script(fs::path(dir) / "id", "echo 1000");
    fs::create_symlink("/bin/grep", fs::path(dir) / "grep");
    const std::string err = dir + "/err.txt";
    const std::string cmd = "env -i PATH=" + dir + " /bin/sh " ZOR_SOURCE_DIR "/scripts/setup.sh >/dev/null 2>" + err;
    std::string out;
    const int st = zor_test::run_command(cmd, &out);
    const std::string said = zor_test::slurp(err);
    fs::remove_all(dir);
    EXPECT_EQ(st, 1);
    EXPECT_NE(said.find("apt-get install -y"), std::string::npos) << said;
    EXPECT_NE(said.find("weather-util-data"), std::string::npos) << said;
    EXPECT_EQ(said.find("not found"), std::string::npos) << said;
}

}  // namespace
