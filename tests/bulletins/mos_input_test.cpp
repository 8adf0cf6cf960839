// The bulletin file a MOS reader takes: a name that cannot be read is said
// to be what it is, and a stream that gives its bytes once (a FIFO, the
// standard input, a command's output) is read whole and kept as a file the
// readers can open again and again, unless it does not end.
#include "bulletins/mos_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "tests/common/test_util.h"

namespace {

const std::string kBulletin = std::string(ZOR_TEST_DATA) + "/bulletins/avn_mos.txt";

class MosInput : public testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        ZOR_reset_all();
        MESS_set(0, 0);
        MESS_set(1, M_ERROR | M_WARN);
        dir = zor_test::make_temp_dir("zor_mos_input_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ZOR_reset_all();
        std::filesystem::remove_all(dir);
    }
    // MOS_input_file with what it said on the standard error.
    int input(const std::string& name, std::string* use, std::string* said) {
        char buf[FILE_NAME_LEN] = "";
        testing::internal::CaptureStderr();
        int r = MOS_input_file(name.c_str(), buf);
        *said = testing::internal::GetCapturedStderr();
        *use = buf;
        return r;
    }
};

TEST_F(MosInput, NamesThatDoNotReadSayWhatTheyAre) {
    std::filesystem::create_directory(dir + "/adir");
    const struct {
        std::string name;
        int result;
        std::string said;  // "" for nothing
    } cases[] = {
        {kBulletin, 1, ""},
        {"|cat " + kBulletin, 1, ""},
        // What a failing command wrote is still read.
        {"|cat " + kBulletin + "; exit 3", 1, "|cat " + kBulletin + "; exit 3: the command ended with status 3"},
        {dir + "/none.txt", 0, dir + "/none.txt: no such file"},
        {dir + "/adir", 0, dir + "/adir is a directory, not a bulletin file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string use, said;
        EXPECT_EQ(input(c.name, &use, &said), c.result);
        if (c.result == 1 && c.name[0] == '|') {
            // The command's output, kept; messages name the command.
            EXPECT_EQ(zor_test::slurp(use), zor_test::slurp(kBulletin));
            EXPECT_STREQ(MOS_input_shown(use.c_str()), c.name.c_str());
        } else if (c.result == 1) {
            EXPECT_EQ(use, c.name);
        }
        if (c.said.empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
    // Root reads every file: a file without read permission is one only
    // for another user.
    if (geteuid() != 0) {
        const std::string locked = dir + "/locked.txt";
        std::ofstream(locked) << "x\n";
        chmod(locked.c_str(), 0);
        std::string use, said;
        EXPECT_EQ(input(locked, &use, &said), 0);
        EXPECT_NE(said.find(locked + " cannot be read: Permission denied"), std::string::npos) << said;
    }
}

// A file whose name begins with "|" (as the file prompt finds one) is that
// file: nothing runs, and the readers get a name the file opener takes.
TEST_F(MosInput, AFileNamedLikeACommandIsThatFile) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::copy_file(kBulletin, "|touch ran");
    std::string use, said;
    EXPECT_EQ(input("|touch ran", &use, &said), 1) << said;
    EXPECT_EQ(use, "./|touch ran");
    EXPECT_FALSE(std::filesystem::exists("ran"));
    std::filesystem::current_path(before);
}

// A FIFO is read once, while its writer writes; the copy holds every
// byte and opens as often as wanted, and the same FIFO named again gives
// the same copy (its writer is gone).
TEST_F(MosInput, FifoKeptWhole) {
    const std::string fifo = dir + "/feed";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = zor_test::slurp(kBulletin);
    ASSERT_FALSE(text.empty());
    std::thread writer([&] {
        std::ofstream(fifo) << text;
    });
    std::string use, said;
    const int r = input(fifo, &use, &said);
    writer.join();
    ASSERT_EQ(r, 1) << said;
    EXPECT_NE(use, fifo);
    EXPECT_EQ(zor_test::slurp(use), text);
    EXPECT_EQ(zor_test::slurp(use), text);
    std::string again;
    EXPECT_EQ(input(fifo, &again, &said), 1);
    EXPECT_EQ(again, use);
    EXPECT_TRUE(FILE_is_file(use.c_str()));
}

// The standard input ("-") likewise, from a pipe.
TEST_F(MosInput, StandardInputKeptWhole) {
    const std::string text = zor_test::slurp(kBulletin);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    std::thread writer([&] {
        ssize_t n = write(fds[1], text.data(), text.size());
        (void)n;
        close(fds[1]);
    });
    dup2(fds[0], 0);
    close(fds[0]);
    std::clearerr(stdin);
    std::string use, said;
    const int r = input("-", &use, &said);
    writer.join();
    dup2(saved, 0);
    close(saved);
    std::clearerr(stdin);
    ASSERT_EQ(r, 1) << said;
    EXPECT_EQ(zor_test::slurp(use), text);
    EXPECT_STREQ(MOS_input_shown("-"), "the standard input");
    EXPECT_STREQ(MOS_input_shown("kmco.txt"), "kmco.txt");
}

// A stream that does not end within the bound is not kept: the message
// says so, and the copy made so far is gone with every descriptor of it.
TEST_F(MosInput, EndlessStreamsAreNotKept) {
    auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto open_before = descriptors();
    std::string use, said;
    EXPECT_EQ(input("|yes MOS GUIDANCE", &use, &said), 0);
    EXPECT_EQ(said, "|yes MOS GUIDANCE did not end within 256 MB; no bulletin is that long\n");
    EXPECT_EQ(descriptors(), open_before);
}

}  // namespace
