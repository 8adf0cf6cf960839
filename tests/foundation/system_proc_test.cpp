// Child processes: the process table, programs in the foreground and the
// background, functions in a child, and detaching into the background.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/system.h"
#include "foundation/system_proc_internal.h"
#include "tests/common/test_util.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using zor_test::slurp;

// Waits for pred, kWaitSeconds at most.
template <class F>
bool eventually(F pred) {
    return zor_test::wait_until(pred);
}

// argv for the shell running script.
struct Shell {
    explicit Shell(const std::string& script) : text(script) {}
    char** argv() {
        args = {const_cast<char*>("sh"), const_cast<char*>("-c"), text.data(), nullptr};
        return args.data();
    }
    std::string text;
    std::vector<char*> args;
};

class ProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZOR_reset_all();
        dir_ = zor_test::make_temp_dir("zor_proc_");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        ZOR_reset_all();
        std::filesystem::remove_all(dir_);
    }
    int sh(const std::string& script, int flag = 0, char** env = nullptr) {
        Shell s(script);
        return ZOR_run("/bin/sh", s.argv(), env, flag);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// Before anything touches it, every slot of the table is free. Checked in a
// freshly started copy of this test program.
TEST(ProcTableStart, EverySlotStartsFree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int bad = 0;
            for (int i = 0; i < ZOR_MAX_PROC; i++)
                if (ZOR_proc_id(i) != -1) bad++;
            if (ZOR_numproc() != 0) bad++;
            if (ZOR_add_proc(4242, "first") != 0) bad++;
            std::exit(bad);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ProcTest, TableFillsFreesAndReusesSlots) {
    for (int i = 0; i < ZOR_MAX_PROC; i++) EXPECT_EQ(ZOR_add_proc(1000 + i, "prog"), i);
    EXPECT_EQ(ZOR_add_proc(2000, "more"), -1) << "all ten taken";
    EXPECT_EQ(ZOR_numproc(), 10);
    EXPECT_EQ(ZOR_proc(1003), 3);
    EXPECT_EQ(ZOR_proc(2000), -1);
    EXPECT_EQ(ZOR_proc(-1), -1);

    EXPECT_EQ(ZOR_clr_proc(3), 0);
    EXPECT_EQ(ZOR_proc_id(3), -1);
    EXPECT_STREQ(ZOR_proc_name(3), "");
    EXPECT_EQ(ZOR_add_proc(3000, "a_rather_long_program_name"), 3);
    EXPECT_STREQ(ZOR_proc_name(3), "a_rather_long_") << "names keep at most 14 characters";
    EXPECT_EQ(ZOR_numproc(), 10) << "the count does not shrink or grow on reuse";

    EXPECT_EQ(ZOR_set_proc(5, 77), 0);
    EXPECT_EQ(ZOR_proc_id(5), 77);
    // Slots outside the table are refused, not touched.
    EXPECT_EQ(ZOR_proc_id(10), -1);
    EXPECT_EQ(ZOR_proc_id(-1), -1);
    EXPECT_STREQ(ZOR_proc_name(12), "");
    EXPECT_EQ(ZOR_set_proc(10, 1), -1);
    EXPECT_EQ(ZOR_clr_proc(-1), -1);
    EXPECT_EQ(ZOR_chk_proc(99), 0);
}

TEST_F(ProcTest, ForegroundResultIsTheExitStatus) {
    EXPECT_EQ(sh("exit 0"), 0);
    EXPECT_EQ(sh("exit 3"), 3);

    CaptureStderr();
    char* argv[] = {const_cast<char*>("zor_no_such_program"), nullptr};
    int missing = ZOR_run("zor_no_such_program", argv, nullptr, 0);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(missing, 2);
    EXPECT_NE(err.find("Running zor_no_such_program: "), std::string::npos) << err;

    // A child killed by a signal is a failure, never a success.
    CaptureStderr();
    int killed = sh("kill -9 $$");
    GetCapturedStderr();
    EXPECT_EQ(killed, -1);

    CaptureStderr();
    EXPECT_EQ(ZOR_run(nullptr, argv, nullptr, 0), -1);
    GetCapturedStderr();
}

TEST_F(ProcTest, ForegroundRedirectionsAndEnvironment) {
    std::ofstream(path("in.txt")) << "hello\n";
    ZOR_set_infile(path("in.txt").c_str());
    ZOR_set_outfile(path("out.txt").c_str());
    EXPECT_EQ(sh("tr a-z A-Z"), 0);
    EXPECT_EQ(slurp(path("out.txt")), "HELLO\n");
    EXPECT_EQ(sh("echo again"), 0);
    EXPECT_EQ(slurp(path("out.txt")), "again\n") << "the output file is truncated";

    // A redirection that cannot be opened ends the child with status 1.
    CaptureStderr();
    ZOR_set_infile(path("missing.txt").c_str());
    EXPECT_EQ(sh("exit 0"), 1);
    ZOR_set_infile("");
    ZOR_set_outfile(path("no/such/dir/out.txt").c_str());
    EXPECT_EQ(sh("exit 0"), 1);
    GetCapturedStderr();
    ZOR_set_outfile("");

    // The child's environment is the one given, not the parent's.
    setenv("ZOR_PARENT_ONLY", "1", 1);
    char e1[] = "ZOR_CHILD=42";
    char e2[] = "PATH=/usr/bin:/bin";
    char* env[] = {e1, e2, nullptr};
    EXPECT_EQ(sh("test \"$ZOR_CHILD\" = 42 && test -z \"$ZOR_PARENT_ONLY\"", 0, env), 0);
    unsetenv("ZOR_PARENT_ONLY");
}

// With the directory bit the child first changes into the directory named
// like the program, then runs the program found along the command path.
TEST_F(ProcTest, WorkingDirectoryBit) {
    std::filesystem::create_directory(path("sh"));
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    char e1[] = "PATH=/usr/bin:/bin";
    char* env[] = {e1, nullptr};
    Shell s("pwd > where");
    int rc = ZOR_run("sh", s.argv(), env, ZOR_RUN_CHDIR);
    CaptureStderr();
    int bad = ZOR_run("no_such_dir", s.argv(), env, ZOR_RUN_CHDIR);
    GetCapturedStderr();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(slurp(path("sh/where")), std::filesystem::canonical(path("sh")).string() + "\n");
    EXPECT_EQ(bad, 1);
}

TEST_F(ProcTest, BackgroundProgramIsTrackedAndDetached) {
    ZOR_set_outfile(path("bg.txt").c_str());
    int slot = sh("if read x; then echo got; else echo eof; fi; echo $$; cut -d' ' -f5 /proc/$$/stat",
                  ZOR_RUN_BACK);
    ZOR_set_outfile("");
    ASSERT_EQ(slot, 0);
    EXPECT_STREQ(ZOR_proc_name(0), "sh");
    int pid = ZOR_proc_id(0);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(ZOR_numproc(), 1);

    // Once it has ended, checking the slot frees it.
    ASSERT_TRUE(eventually([] { return ZOR_chk_proc(0) == 0; }));
    EXPECT_EQ(ZOR_proc_id(0), -1);
    std::istringstream out(slurp(path("bg.txt")));
    std::string first;
    int own = 0, group = 0;
    out >> first >> own >> group;
    EXPECT_EQ(first, "eof") << "standard input is /dev/null";
    EXPECT_EQ(own, pid);
    EXPECT_EQ(group, pid) << "the program leads a process group of its own";
}

TEST_F(ProcTest, ForegroundWaitFreesEndedBackgroundSlots) {
    ASSERT_EQ(sh("exit 0", ZOR_RUN_BACK), 0);
    // The foreground program runs until the background one has ended (it
    // then waits, a zombie, for this process to reap it), a minute at most.
    const std::string stat = "/proc/" + std::to_string(ZOR_proc_id(0)) + "/stat";
    EXPECT_EQ(sh("i=0; until grep -q '^[0-9]* ([^)]*) Z' " + stat + " || [ $i -ge 600 ]; do sleep 0.1; i=$((i + 1)); done"),
              0);
    EXPECT_EQ(ZOR_proc_id(0), -1) << "the background program ended during the wait";

    // A running program stays in its slot.
    ASSERT_EQ(sh("sleep 5", ZOR_RUN_BACK), 0);
    EXPECT_EQ(ZOR_chk_proc(0), 1);
    kill(ZOR_proc_id(0), SIGKILL);
    EXPECT_TRUE(eventually([] { return ZOR_chk_proc(0) == 0; }));
}

TEST_F(ProcTest, FullTableStartsNoBackgroundProgram) {
    for (int i = 0; i < ZOR_MAX_PROC; i++) ZOR_add_proc(0x7ffffff0 + i, "fake");
    EXPECT_EQ(sh("touch " + path("started"), ZOR_RUN_BACK), 0);
    EXPECT_EQ(sh("exit 4"), 4) << "the foreground still runs";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(path("started")));
}

int g_touched = 0;
int double_it(int arg) {
    g_touched = 1;
    return arg * 2;
}
int die_by_signal(int) {
    raise(SIGKILL);
    return 0;
}

TEST_F(ProcTest, FunctionRunsInAChild) {
    EXPECT_EQ(ZOR_run_func(double_it, 7), 14);
    EXPECT_EQ(g_touched, 0) << "the function ran in another process";
    CaptureStderr();
    EXPECT_EQ(ZOR_run_func(die_by_signal, 0), -1);
    EXPECT_EQ(ZOR_run_func(nullptr, 0), -1);
    GetCapturedStderr();
}

// Runs body in a forked child with stdout and stderr going to the file log;
// returns the child's wait status.
template <class F>
int in_child(const std::string& log, F body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        body();
        _exit(99);
    }
    return zor_test::finish_child(pid);
}

TEST_F(ProcTest, BackProcEndsForegroundAndGoesOnDetached) {
    std::string result = path("result.txt");
    std::string log = path("log.txt");
    int status = in_child(log, [&] {
        std::printf("before\n");
        int r = ZOR_back_proc();
        // Only the background process gets here.
        std::printf("noise on stdout\n");
        std::fprintf(stderr, "noise on stderr\n");
        MESS_print(0xF00, "noise from messages\n");
        struct stat null_st, out_st, err_st;
        stat("/dev/null", &null_st);
        fstat(1, &out_st);
        fstat(2, &err_st);
        char c;
        ssize_t n = read(0, &c, 1);
        std::ofstream f(result + ".tmp");
        f << r << " " << (getpgrp() == getpid()) << " " << n << " " << (out_st.st_rdev == null_st.st_rdev) << " "
          << (err_st.st_rdev == null_st.st_rdev) << "\n";
        f.close();
        std::rename((result + ".tmp").c_str(), result.c_str());
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the foreground process ends with status 0";
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(result); }));
    EXPECT_EQ(slurp(result), "1 1 0 1 1\n") << "returns 1, own group, input at end, output to /dev/null";
    std::string out = slurp(log);
    EXPECT_EQ(out, "before\n") << "the background process writes nothing to the terminal";
}

// When no process can be created (the process limit of an unprivileged
// user reached), programs and functions fail with -1 and detaching goes on
// in the foreground instead of ending the program.
TEST_F(ProcTest, NoChildProcessPossible) {
    std::string log = path("log.txt");
    int status = in_child(log, [] {
        if (geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        }
        struct rlimit lim = {0, 0};
        if (setrlimit(RLIMIT_NPROC, &lim) != 0) _exit(77);
        pid_t probe = fork();
        if (probe == 0) _exit(0);
        if (probe > 0) {  // the limit does not hold here
            waitpid(probe, nullptr, 0);
            _exit(77);
        }
        int bits = 0;
        Shell s("exit 0");
        if (ZOR_run("/bin/sh", s.argv(), nullptr, 0) == -1) bits |= 1;
        if (ZOR_run("/bin/sh", s.argv(), nullptr, ZOR_RUN_BACK) == -1) bits |= 2;
        if (ZOR_run_func(double_it, 1) == -1) bits |= 4;
        if (ZOR_back_proc() == 1) bits |= 8;
        if (ZOR_numproc() == 0) bits |= 16;
        _exit(bits);
    });
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot limit the number of processes here";
    EXPECT_EQ(WEXITSTATUS(status), 31);
    std::string out = slurp(log);
    EXPECT_NE(out.find("Unable to start /bin/sh: "), std::string::npos) << out;
    EXPECT_NE(out.find("Unable to go into the background: "), std::string::npos) << out;
}

}  // namespace
