// Prompts, exit and timing.
#include "foundation/reset_internal.h"
#include "foundation/system.h"
#include "foundation/system_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// Feeds each test its typed answers from a temporary file that takes the place of standard input.
// The library is reset before and after, so resources set in one test do not reach the next.
class System : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        ZOR_reset_all();
        char tmpl[] = "/tmp/zor_sys_XXXXXX";
        // mkstemp writes the chosen name over the X's, so tmpl has to be a writable array. Only
        // the name is needed afterwards, since input() opens the file again by path.
        int fd = mkstemp(tmpl);
        close(fd);
        path = tmpl;
    }
    void TearDown() override {
        unlink(path.c_str());
        ZOR_reset_all();
    }
    void input(const char* text) {
        {
            // The inner block closes the stream, and so flushes the text to disk, before stdin is
            // opened on the file.
            std::ofstream f(path);
            f << text;
        }
        // Reopening drops whatever stdin had buffered and its end-of-file state, so one test can
        // call input() several times.
        ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
    }
};
}  // namespace

TEST_F(System, Version) { EXPECT_STREQ(ZOR_version(), "5.60.2-LINUX-X11"); }

TEST_F(System, PromptsFirstWord) {
    input("  hello world\n");
    char buf[20] = "old";
    CaptureStdout();
    // The caller's own buffer comes back. Leading blanks are skipped, and "world" is not part of
    // the answer.
    EXPECT_EQ(ZOR_prompts("Enter: ", buf, 20), buf);
    EXPECT_EQ(GetCapturedStdout(), "Enter: ");
    EXPECT_STREQ(buf, "hello");
}

TEST_F(System, PromptsLengthLimits) {
    input("abcdefghijkl\nxyz\n");
    char buf[20];
    // Size 9 leaves room for eight characters and the terminator. The leftover "ijkl" is discarded
    // with its line, so the next prompt starts at "xyz".
    ZOR_prompts("", buf, 9);
    EXPECT_STREQ(buf, "abcdefgh");
    // Size 1 still yields one character, so the buffer must hold two bytes even then.
    ZOR_prompts("", buf, 1);
    EXPECT_STREQ(buf, "x");
}

TEST_F(System, PromptsEmptyLineKeepsWord) {
    input("\n");
    char buf[20] = "kept";
    // An empty line leaves the buffer alone, which lets a caller put a default answer there before
    // asking.
    ZOR_prompts("", buf, 20);
    EXPECT_STREQ(buf, "kept");
}

TEST_F(System, PromptsAllocates) {
    input("word\n");
    // With a null buffer the prompt allocates the answer, and the caller must free it. ZOR_promptl
    // below does the same.
    char* s = ZOR_prompts("", nullptr, 10);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "word");
    free(s);
    input("menu\n");
    s = ZOR_promptl("", nullptr);
    EXPECT_STREQ(s, "menu");
    free(s);
}

TEST_F(System, PromptShowsUserTextVerbatim) {
    input("x\n");
    char buf[8];
    CaptureStdout();
    // The prompt text must not serve as a printf format: %s and %d would then fetch arguments that
    // were not passed.
    ZOR_prompts("file %s %d: ", buf, 8);
    EXPECT_EQ(GetCapturedStdout(), "file %s %d: ");
}

TEST_F(System, SetStoresAndAsksAgain) {
    // Both separators are covered, "=" and blanks. The value runs to the end of the line, so "gfs
    // x" keeps its inner blank. Two set lines and one answer make three prompts.
    input("set hour=12\nset  model   gfs x\nanswer\n");
    char buf[20];
    CaptureStdout();
    ZOR_prompts("Q: ", buf, 20);
    EXPECT_EQ(GetCapturedStdout(), "Q: Q: Q: ");
    EXPECT_STREQ(buf, "answer");
    EXPECT_STREQ(RES_get("hour"), "12");
    EXPECT_STREQ(RES_get("model"), "gfs x");
}

TEST_F(System, SetAloneLists) {
    RES_put("a", "1");
    // The command word is recognized in capitals too. Without a name it prints the list and a
    // blank line, then asks again.
    input("SET\nok\n");
    char buf[20];
    CaptureStdout();
    ZOR_prompts("Q: ", buf, 20);
    EXPECT_EQ(GetCapturedStdout(), "Q: Set resources\na: 1\n\nQ: ");
}

TEST_F(System, MenuPromptSetOnlyLists) {
    // At the menu prompt a set line lists the resources but stores nothing, so "hour" stays unset
    // and "3" becomes the answer.
    input("set hour=12\n3\n");
    char buf[81];
    CaptureStdout();
    ZOR_promptl("M: ", buf);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Set resources"), std::string::npos);
    EXPECT_EQ(RES_get("hour"), nullptr);
    EXPECT_STREQ(buf, "3");
}

// Answers are taken whole up to what they fill: a menu answer of 80
// characters, a word prompt's of its buffer less one. A longer one is
// refused with a message and asked again, and the rest of a long line is
// never read as the next answer.
TEST_F(System, WordPromptsTakeWholeAnswersOrAskAgain) {
    // The first two lengths sit on either side of the menu limit, and the third is far beyond it.
    const std::string w80(80, 'a'), w81(81, 'b'), w300(300, 'c');
    const struct {
        std::string typed;
        int size;  // 0: the menu prompt
        std::string taken;
        int asked;
    } cases[] = {
        {w80 + "\n", 0, w80, 1},
        {"h06,h12,h18,h24,h30,h36 more\n", 0, "h06,h12,h18,h24,h30,h36", 1},
        {w81 + "\nshort\n", 0, "short", 2},
        {w300 + " tail\nnext\n", 0, "next", 2},
        {"abcdefgh\n", 9, "abcdefgh", 1},
        {"abcdefghi\nabc\n", 9, "abc", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 30));
        input(c.typed.c_str());
        // Larger than the menu limit needs, so an 81-character answer taken by mistake would show
        // up as a mismatch instead of running past the buffer.
        char buf[161] = "";
        CaptureStdout();
        testing::internal::CaptureStderr();
        if (c.size == 0)
            ZOR_promptl("Q: ", buf);
        else
            ZOR_promptw("Q: ", buf, c.size);
        std::string out = GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(buf), c.taken);
        size_t asked = 0;
        // Counts the prompts printed: 1 means the first line was taken, 2 that one line was
        // refused.
        for (size_t p = out.find("Q: "); p != std::string::npos; p = out.find("Q: ", p + 1)) asked++;
        EXPECT_EQ((int)asked, c.asked) << out;
        EXPECT_EQ(err.find("not taken") != std::string::npos, c.asked > 1) << err;
    }
}

TEST_F(System, SetNameBoundedTo23) {
    // The 60-character name is cut to 23, yet the value after "=" is still found.
    std::string line = "set " + std::string(60, 'n') + "=v\nok\n";
    input(line.c_str());
    char buf[20];
    ZOR_prompts("", buf, 20);
    EXPECT_STREQ(RES_get(std::string(23, 'n').c_str()), "v");
}

TEST_F(System, NumberPrompts) {
    // The empty line answers the first prompt with 0. The second refuses "abc" and reads 2.5 from
    // "2.5mb", ignoring the letters after it, which makes three prompts in all.
    input("\nabc\n2.5mb\n");
    CaptureStdout();
    EXPECT_FLOAT_EQ(ZOR_promptf("N: "), 0);
    EXPECT_FLOAT_EQ(ZOR_promptf("N: "), 2.5f);
    EXPECT_EQ(GetCapturedStdout(), "N: N: N: ");
    input("x\n-42 \n\n");
    EXPECT_EQ(ZOR_promptd(""), -42);
    EXPECT_EQ(ZOR_promptd(""), 0);
    // Words that merely read as infinity or not-a-number are asked again.
    input("inf\nNaN\n-infinity\n.5\n");
    CaptureStdout();
    EXPECT_FLOAT_EQ(ZOR_promptf("N: "), 0.5f);
    EXPECT_EQ(GetCapturedStdout(), "N: N: N: N: ");
    // A number the type cannot hold is asked again, quoted as typed; the
    // answer taken is kept as typed for a caller that refuses it.
    const struct {
        // 1e400 is too large even for a double, while -1E39 exceeds only a float and 1e-50 would
        // round to 0 in one. -2147483649 is one below the smallest 32-bit int.
        const char* line;
        bool whole;  // an int prompt, else a float one
        const char* told;
    } big[] = {{"1e400", false, "Number too large: 1e400;"},
               {"-1E39", false, "Number too large: -1E39;"},
               {"1e-50", false, "Number too small to be told from 0: 1e-50;"},
               {"99999999999", true, "Number too large: 99999999999;"},
               {"-2147483649", true, "Number too large: -2147483649;"}};
    for (const auto& c : big) {
        // The second line answers the repeated prompt. An int prompt drops its fraction and gives
        // -7, a float prompt gives -7.5.
        input((std::string(c.line) + "\n -7.50 \n").c_str());
        CaptureStderr();
        const float got = c.whole ? (float)ZOR_promptd("") : ZOR_promptf("");
        const std::string err = GetCapturedStderr();
        EXPECT_FLOAT_EQ(got, c.whole ? -7.0f : -7.5f) << c.line;
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
        // The kept text loses the blanks around it but not its final zero.
        EXPECT_STREQ(ZOR_prompt_answer(), "-7.50") << c.line;
    }
}

TEST_F(System, ExitWordEndsWithZero) {
    // EXPECT_EXIT runs the block in a child process, so the exit does not end the test program.
    // Capitals make no difference to the word.
    EXPECT_EXIT(
        {
            input("Exit\n");
            char buf[10];
            ZOR_prompts("", buf, 10);
        },
        testing::ExitedWithCode(0), "");
    // A word that merely begins with "exit" ends the program as well, here at a number prompt.
    EXPECT_EXIT(
        {
            input("exitnow\n");
            ZOR_promptf("");
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(System, EndOfInputEndsWithError) {
    // With nothing left to read, asking again could never succeed, so the program ends with status
    // 1.
    EXPECT_EXIT(
        {
            input("");
            char buf[10];
            ZOR_prompts("", buf, 10);
        },
        testing::ExitedWithCode(1), "End of standard input");
    // "abc" is refused first, and the repeated prompt then meets the end of input.
    EXPECT_EXIT(
        {
            input("abc\n");
            ZOR_promptf("");
        },
        testing::ExitedWithCode(1), "End of standard input");
}

TEST_F(System, ZorExit) { EXPECT_EXIT(ZOR_exit(7), testing::ExitedWithCode(7), ""); }

// A harness that runs the program's start in its own process takes every
// end back through the hook, with the status the process would end with
// (a kept output failure for 0); without the hook the process ends.
TEST_F(System, ExitHookTakesTheEndBack) {
    struct Ended {
        int status;
    };
    // Throwing carries control out of ZOR_exit and back to status_of, so the test process lives
    // on.
    ZOR_set_exit_hook([](int status) { throw Ended{status}; });
    auto status_of = [](auto end) {
        try {
            end();
        } catch (const Ended& e) {
            return e.status;
        }
        // Reached only if the call returns without the hook having thrown.
        return -1;
    };
    EXPECT_EQ(status_of([] { ZOR_exit(7); }), 7);
    EXPECT_EQ(status_of([] { ZOR_exit_now(0); }), 0);
    // The kept status replaces a 0 only: the 3 passed below comes through unchanged although this
    // one is still set.
    ZOR_set_status(ZOR_EXIT_OUTPUT);
    EXPECT_EQ(status_of([] { ZOR_exit(0); }), ZOR_EXIT_OUTPUT);
    EXPECT_EQ(status_of([] { ZOR_exit_now(3); }), 3);
    // Removed before the last check, so that ZOR_exit really ends the child process there.
    ZOR_set_exit_hook(nullptr);
    EXPECT_EXIT(ZOR_exit(6), testing::ExitedWithCode(6), "");
}

TEST_F(System, SetCommand) {
    // The result tells whether the text was a set command: 1 if so, 0 for other text or null.
    EXPECT_EQ(ZOR_set_command("hello"), 0);
    EXPECT_EQ(ZOR_set_command("set a b"), 1);
    EXPECT_STREQ(RES_get("a"), "b");
    EXPECT_EQ(ZOR_set_command(nullptr), 0);
}

TEST_F(System, SleepAndElapsed) {
    EXPECT_EQ(ZOR_sleep(0), -1);
    // Starts the clock that ZOR_elapse_time reads, so it has to come before the sleep being
    // measured.
    EXPECT_EQ(ZOR_init_time(), 0);
    EXPECT_EQ(ZOR_sleep(0.05f), 0);
    float e = ZOR_elapse_time();
    EXPECT_GE(e, 0.05f);
    // A generous upper bound, since a busy machine may wake the sleeper late.
    EXPECT_LT(e, 5.0f);
}

TEST_F(System, VirtualMemoryAndPid) {
    EXPECT_EQ(ZOR_get_pid(), (int)getpid());
    long vm = ZOR_get_virt_mem();
    EXPECT_GT(vm, 1000000);
}
