// Messages and message levels.
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/system.h"
#include "tests/common/test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {
using zor_test::slurp;

class Mess : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        ZOR_reset_all();
        dir = zor_test::make_temp_dir("zor_mess_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        ZOR_reset_all();
        std::string cmd = "rm -rf " + dir;
        if (system(cmd.c_str()) != 0) ADD_FAILURE();
    }
};
}  // namespace

TEST_F(Mess, DefaultMask) {
    EXPECT_EQ(MESS_get(), 0xFFFFFu);
    EXPECT_EQ(MESS_check_set(), 0);
    CaptureStdout();
    EXPECT_EQ(MESS_print(0x100000, "out3\n"), 0);
    EXPECT_EQ(MESS_print(0x10000000, "debug\n"), 0);
    EXPECT_EQ(MESS_print(0x1000, "out1 %d\n", 7), 1);
    EXPECT_EQ(GetCapturedStdout(), "out1 7\n");
}

TEST_F(Mess, ErrorsAndWarningsGoToStderr) {
    CaptureStdout();
    CaptureStderr();
    MESS_print(48, "error\n");
    MESS_print(0x40, "warn\n");
    MESS_print(15, "prompt\n");
    MESS_print(0xF00, "info\n");
    EXPECT_EQ(GetCapturedStderr(), "error\nwarn\n");
    EXPECT_EQ(GetCapturedStdout(), "prompt\ninfo\n");
}

TEST_F(Mess, LevelWords) {
    MESS_set_str("+debug");
    EXPECT_EQ(MESS_get(), 0xF00FFFFFu);
    MESS_reset_module();
    MESS_set_str("-warn");
    EXPECT_EQ(MESS_get(), 0xFFF3Fu);
    MESS_reset_module();
    MESS_set_str("warn,+out1a");
    EXPECT_EQ(MESS_get(), 0x10FFu);
    MESS_set_str("warn");
    EXPECT_EQ(MESS_get(), 0xFFu);
    MESS_set_str("mess");
    EXPECT_EQ(MESS_get(), 0xFFFu);
    MESS_set_str("debug");
    EXPECT_EQ(MESS_get(), 0xFFFFFFFFu);
    MESS_set_str("out2b");
    EXPECT_EQ(MESS_get(), 0x3FFFFu);
    MESS_set_str("warnc");
    EXPECT_EQ(MESS_get(), 0x7Fu);  // 0x40 filled downwards
    MESS_set_str("errorc");
    EXPECT_EQ(MESS_get(), 0u);
    MESS_set_str("print");
    MESS_set_str("+errora");
    EXPECT_EQ(MESS_get(), 0x1Fu);
    // An unknown word is reported on the terminal and keeps the mask.
    CaptureStderr();
    for (const char* w : {"bogus", "+bogus", "-bogus"}) {
        MESS_set_str(w);
        EXPECT_EQ(MESS_get(), 0x1Fu) << w;
    }
    EXPECT_NE(GetCapturedStderr().find("unknown message level -bogus"), std::string::npos);
    EXPECT_EQ(MESS_check_set(), 12);
}

TEST_F(Mess, NoneShowsNothing) {
    MESS_set_str("none");
    EXPECT_EQ(MESS_get(), 0u);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(MESS_print(15, "prompt"), 0);
    EXPECT_EQ(MESS_print(48, "error"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(Mess, SetOperations) {
    MESS_set(20, 0xF00);  // only while nothing explicit
    EXPECT_EQ(MESS_get(), 0xFFFu);
    EXPECT_EQ(MESS_check_set(), 0);
    MESS_set(11, 0x10000000);
    EXPECT_EQ(MESS_get(), 0x10000FFFu);
    MESS_set(9, 0x10000000);
    EXPECT_EQ(MESS_get(), 0xFFFu);
    MESS_set(1, 0x1000);
    EXPECT_EQ(MESS_check_set(), 1);
    MESS_set(21, 0xF0000000);  // ignored after an explicit setting
    EXPECT_EQ(MESS_get(), 0x1FFFu);
    MESS_set(-1, 0xF);
    EXPECT_EQ(MESS_get(), 0x1FF0u);
    MESS_set(0, 0x20000);
    EXPECT_EQ(MESS_get(), 0x3FFFFu);
    MESS_set(0, 0);
    EXPECT_EQ(MESS_get(), 0u);
    EXPECT_EQ(MESS_check_set(), 4);
}

TEST_F(Mess, FileOnly) {
    std::string log = dir + "/run.log";
    MESS_set_str(("fi=" + log).c_str());
    CaptureStdout();
    EXPECT_EQ(MESS_print(0xF00, "hello %s\n", "world"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    MESS_reset_module();  // closes the log
    EXPECT_EQ(slurp(log), "hello world\n");
}

TEST_F(Mess, TerminalAndTimeStampedLog) {
    std::string log = dir + "/run.log";
    MESS_set_str(("@fi=" + log).c_str());
    CaptureStdout();
    EXPECT_EQ(MESS_print(0xF00, "hello\n"), 1);
    EXPECT_EQ(GetCapturedStdout(), "hello\n");
    MESS_reset_module();
    std::string text = slurp(log);
    // "26 DEC 10  12:13:26Z -- hello\n"
    ASSERT_GE(text.size(), 21u);
    EXPECT_EQ(text.substr(20), " -- hello\n");
    EXPECT_EQ(text[19], 'Z');
}

TEST_F(Mess, AppendAndWriteLogs) {
    std::string log = dir + "/a.log";
    {
        std::ofstream f(log);
        f << "old\n";
    }
    MESS_set_str(("+fi:" + log).c_str());
    CaptureStdout();
    MESS_print(0xF00, "new\n");
    EXPECT_EQ(GetCapturedStdout(), "new\n");
    MESS_reset_module();
    EXPECT_EQ(slurp(log), "old\nnew\n");
    MESS_set_str(("-fi=" + log).c_str());
    CaptureStdout();
    MESS_print(0xF00, "fresh\n");
    GetCapturedStdout();
    MESS_reset_module();
    EXPECT_EQ(slurp(log), "fresh\n");
}

TEST_F(Mess, DelayedLogOpensPerMessage) {
    std::string log = dir + "/d.log";
    MESS_set_str(("dfi=" + log).c_str());
    CaptureStdout();
    MESS_print(0xF00, "one\n");
    EXPECT_EQ(slurp(log), "one\n");  // closed again after each message
    MESS_print(0xF00, "two\n");
    EXPECT_EQ(GetCapturedStdout(), "one\ntwo\n");
    EXPECT_EQ(slurp(log), "one\ntwo\n");
}

// A log that cannot be opened (a command name, a folder, a name under a
// regular file) is refused once on standard error, with the reason, and
// every message goes on to the terminal; opening it prints nothing through
// the log itself. The per-message log is refused at its first message.
TEST_F(Mess, UnopenableLogWarnsOnceAndTerminalGoesOn) {
    {
        std::ofstream f(dir + "/plain");  // a file where a directory would be
    }
    const struct {
        std::string name;
        const char* why;
    } names[] = {
        {"|x", "a file name is never run as a command"},
        {dir, "Is a directory"},
        {dir + "/plain/run.log", "Not a directory"},
    };
    for (const char* item : {"fi=", "@fi=", "+fi=", "-fi=", "dfi="}) {
        for (const auto& n : names) {
            SCOPED_TRACE(item + n.name);
            MESS_reset_module();
            CaptureStdout();
            CaptureStderr();
            MESS_set_str((item + n.name).c_str());
            for (const char* m : {"one\n", "two\n"}) EXPECT_EQ(MESS_print(0xF00, "%s", m), 1);
            MESS_print(M_WARN, "warned\n");
            EXPECT_EQ(GetCapturedStdout(), "one\ntwo\n");
            const std::string err = GetCapturedStderr();
            EXPECT_EQ(err, "MESS: cannot open log file " + n.name + ": " + n.why + "\nwarned\n");
            // The run ends with the output status, as for a log that
            // cannot be written.
            EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);
            ZOR_reset_all();
        }
    }
}

// A log name longer than a file name holds is refused whole, never cut
// (the messages would go to another file), by every log item: once, with
// the output status, and the messages go on to the terminal. One that fits
// exactly is taken.
TEST_F(Mess, LongLogNameRefusedNotCut) {
    const std::string longest = dir + "/" + std::string(159 - dir.size() - 1, 'n');
    ASSERT_EQ(longest.size(), 159u);
    const std::string over = dir + "/" + std::string(300, 'n');
    for (const char* item : {"fi=", "@fi=", "+fi=", "-fi=", "dfi="}) {
        SCOPED_TRACE(item);
        ZOR_reset_all();
        CaptureStdout();
        CaptureStderr();
        MESS_set_str((item + over).c_str());
        for (const char* m : {"one\n", "two\n"}) EXPECT_EQ(MESS_print(0xF00, "%s", m), 1);
        EXPECT_EQ(GetCapturedStdout(), "one\ntwo\n");
        EXPECT_EQ(GetCapturedStderr(),
                  "MESS: cannot open log file " + over + ": the name is longer than 159 characters\n");
        EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);

        ZOR_reset_all();
        std::remove(longest.c_str());
        CaptureStdout();
        MESS_set_str((item + longest).c_str());
        MESS_print(0xF00, "kept\n");
        MESS_reset_module();
        GetCapturedStdout();
        EXPECT_NE(slurp(longest).find("kept\n"), std::string::npos);
        EXPECT_EQ(ZOR_get_status(), 0);
    }
    std::remove(longest.c_str());
}

// What a message quotes is shown with every byte a terminal would act on
// (control bytes, bytes above 0x7F, NUL) as "\xHH", on the terminal, in
// the log and in the copy file, gathered or not; printable text, the
// newline and the tab stay as they are.
TEST_F(Mess, QuotedBytesAreEscaped) {
    const struct {
        std::string word;
        std::string shown;
    } cases[] = {
        {"\x1b[2J", "\\x1b[2J"},
        {"ring\a", "ring\\x07"},
        {"caf\xc3\xa9", "caf\\xc3\\xa9"},
        {"27\xe9", "27\\xe9"},
        {"back\bspace\rover", "back\\x08space\\x0dover"},
        {"del\x7f", "del\\x7f"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"KMSP plain ~!", "KMSP plain ~!"},
    };
    const std::string log = dir + "/q.log", copy = dir + "/q.txt";
    MESS_set_str(("+fi=" + log).c_str());
    MESS_file(copy.c_str(), "w");
    std::string expected;
    CaptureStdout();
    CaptureStderr();
    for (const auto& c : cases) {
        MESS_print(M_WARN, "word \"%s\" %d\n", c.word.c_str(), 7);
        expected += "word \"" + c.shown + "\" 7\n";
    }
    // A NUL through %c, and a format of plain string conversions.
    MESS_print(M_WARN, "[%c]\n", 0);
    MESS_print(M_WARN, "%s|\n", "\x1b\x07");
    expected += "[\\x00]\n\\x1b\\x07|\n";
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), expected);
    MESS_file_close();
    MESS_reset_module();
    EXPECT_EQ(slurp(log), expected);
    EXPECT_EQ(slurp(copy), expected);

    CaptureStdout();
    MESS_gather(1);
    MESS_print(M_PRINT, "%s\n", "\x1b[2J");
    MESS_print(M_PRINT, "%s %d\n", "\x07", 1);
    MESS_gather(0);
    EXPECT_EQ(GetCapturedStdout(), "\\x1b[2J\n\\x07 1\n");

    // What the layer says of its own files, and MESS_escape for text
    // written around it (cut within its buffer).
    std::ofstream(dir + "/plain") << "x\n";
    CaptureStderr();
    MESS_set_str(("fi=" + dir + "/plain/\x1b[2J\x07").c_str());
    EXPECT_EQ(GetCapturedStderr(), "MESS: cannot open log file " + dir + "/plain/\\x1b[2J\\x07: Not a directory\n");
    char out[6];
    EXPECT_STREQ(MESS_escape("a\x1b" "bc", out, sizeof out), "a\\x1b");
}

// A log or copy file that cannot take what is written into it (a full
// disk) is told once on standard error, and the messages go on to the
// terminal, the one that failed too; the run keeps the output failure.
TEST_F(Mess, UnwritableLogWarnsOnceAndTerminalGoesOn) {
    const std::string told = "MESS: cannot write %s /dev/full: No space left on device; the messages go on to the "
                             "terminal\n";
    for (const char* item : {"fi=", "@fi=", "+fi=", "-fi=", "dfi=", "copy"}) {
        SCOPED_TRACE(item);
        ZOR_reset_all();
        const bool copy = std::string(item) == "copy";
        if (copy)
            MESS_file("/dev/full", "w");
        else
            MESS_set_str((item + std::string("/dev/full")).c_str());
        CaptureStdout();
        CaptureStderr();
        for (const char* m : {"one\n", "two\n"}) EXPECT_EQ(MESS_print(0xF00, "%s", m), 1);
        MESS_print(M_WARN, "warned\n");
        EXPECT_EQ(GetCapturedStdout(), "one\ntwo\n");
        std::string said = told;
        said.replace(said.find("%s"), 2, copy ? "copy file" : "log file");
        EXPECT_EQ(GetCapturedStderr(), said + "warned\n");
        EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);
    }
}

// A later file item replaces the log: a stamped log that cannot be opened
// after a file-only log leaves the terminal on; a per-message log closes
// the open one.
TEST_F(Mess, LaterLogItemsReplaceTheLog) {
    {
        std::ofstream f(dir + "/plain");
    }
    std::string a = dir + "/a.log", b = dir + "/b.log";
    CaptureStderr();
    MESS_set_str(("fi=" + a + ",@fi=" + dir + "/plain/x.log").c_str());
    GetCapturedStderr();
    CaptureStdout();
    EXPECT_EQ(MESS_print(0xF00, "shown\n"), 1);
    EXPECT_EQ(GetCapturedStdout(), "shown\n");

    MESS_reset_module();
    MESS_set_str(("fi=" + a + ",dfi=" + b).c_str());
    CaptureStdout();
    MESS_print(0xF00, "later\n");
    EXPECT_EQ(GetCapturedStdout(), "later\n");
    EXPECT_EQ(slurp(a), "");
    EXPECT_EQ(slurp(b), "later\n");
}

TEST_F(Mess, ThreeSinksHoldTheSameText) {
    std::string log = dir + "/run.log", copy = dir + "/copy.txt";
    MESS_set_str(("+fi=" + log).c_str());
    MESS_file(copy.c_str(), "w");
    CaptureStdout();
    MESS_print(0x1000, "%s=%d %5.2f|%c\n", "x", 42, 3.14159, 'z');
    EXPECT_EQ(GetCapturedStdout(), "x=42  3.14|z\n");
    MESS_file_close();
    MESS_reset_module();
    EXPECT_EQ(slurp(log), "x=42  3.14|z\n");
    EXPECT_EQ(slurp(copy), "x=42  3.14|z\n");
}

TEST_F(Mess, PageLengthItems) {
    MESS_set_str("line=0");
    EXPECT_EQ(MESS_get_max_lines(), 22);
    MESS_set_str("line=x");
    EXPECT_EQ(MESS_get_max_lines(), 22);
    MESS_set_str("line=40");
    EXPECT_EQ(MESS_get_max_lines(), 40);
    // File and paging items still count as one explicit setting.
    EXPECT_EQ(MESS_get(), 0xFFFFFu);
    EXPECT_EQ(MESS_check_set(), 3);
}

// Paging reads one character from standard input; the tests give it a file.
static void stdin_from(const std::string& path, const char* text) {
    {
        std::ofstream f(path);
        f << text;
    }
    ASSERT_NE(freopen(path.c_str(), "r", stdin), nullptr);
}

TEST_F(Mess, PagePausesAfter22Lines) {
    stdin_from(dir + "/in", "\n\n");
    MESS_set_str("page");
    CaptureStdout();
    for (int i = 0; i < 22; i++) MESS_print(15, "line\n");
    std::string before = GetCapturedStdout();
    EXPECT_EQ(before.find("Press return"), std::string::npos);
    CaptureStdout();
    MESS_print(15, "line\n");
    EXPECT_EQ(GetCapturedStdout(), "line\nPress return to continue\n");
}

TEST_F(Mess, NoPauseInBatchOrNopage) {
    stdin_from(dir + "/in", "");
    MESS_set_str("page");
    FLAG_set_batch(1);
    CaptureStdout();
    for (int i = 0; i < 30; i++) MESS_print(15, "line\n");
    EXPECT_EQ(GetCapturedStdout().find("Press return"), std::string::npos);
    FLAG_set_batch(0);
    MESS_set_str("nopage");
    CaptureStdout();
    for (int i = 0; i < 30; i++) MESS_print(15, "line\n");
    EXPECT_EQ(GetCapturedStdout().find("Press return"), std::string::npos);
}

TEST_F(Mess, HoldAfterErrorPromptsOnStdout) {
    stdin_from(dir + "/in", "x");
    CaptureStdout();
    CaptureStderr();
    MESS_hold(0x30, "Press\n");
    EXPECT_EQ(GetCapturedStdout(), "Press\n");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(Mess, HoldMixedLevelOnStderr) {
    stdin_from(dir + "/in", "x");
    CaptureStdout();
    CaptureStderr();
    MESS_hold(0xF0, "Press\n");
    EXPECT_EQ(GetCapturedStderr(), "Press\n");
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(Mess, HoldAtEndOfInputEnds) {
    EXPECT_EXIT(
        {
            stdin_from(dir + "/in", "");
            MESS_hold(15, "Press\n");
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(Mess, Banner) {
    CaptureStdout();
    MESS_print_prog("ZID AVER AZIZEZOD");
    EXPECT_EQ(GetCapturedStdout(), "      ZID AVER AZIZEZOD (Ver 5.60.2-LINUX-X11)\n\n");
}

TEST_F(Mess, OutputModeZeroShowsNothingOnTerminal) {
    MESS_set_out(0);
    CaptureStdout();
    EXPECT_EQ(MESS_print(15, "x\n"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

// Gathered lines come out as the C formatter makes them, those of plain
// text and string conversions (taken without it) and the rest alike.
TEST_F(Mess, GatheredLinesAsTheFormatterMakesThem) {
    const struct {
        const char* format;
        const char* a;
        const char* b;
    } cases[] = {
        {" %-10s  %s\n", "-h", "help"},
        {" %-10s  %s\n", "-longer_than_ten", ""},
        {"%10s|%s%%\n", "right", "x"},
        {"%s%s", "", "no newline"},
        {"100%% %-3s %3s\n", "abcdef", "ab"},
        {"%.2s|%-6.3s|\n", "precision", "cut"},
        {"plain text %% only\n", "", ""},
    };
    std::string expected;
    CaptureStdout();
    MESS_gather(1);
    for (const auto& c : cases) {
        char buf[200];
        std::snprintf(buf, sizeof buf, c.format, c.a, c.b);
        expected += buf;
        MESS_print(M_PRINT, c.format, c.a, c.b);
    }
    MESS_print(M_PRINT, "%s %d %-4s|\n", "mixed", 42, "x");
    expected += "mixed 42 x   |\n";
    MESS_gather(0);
    EXPECT_EQ(GetCapturedStdout(), expected);
}

// Gathered standard output leaves whole when released, long lines
// included; errors are not held; a page pause shows the lines before it.
TEST_F(Mess, GatheredOutputLeavesWhenReleased) {
    const std::string longline(700, 'w');
    CaptureStdout();
    CaptureStderr();
    MESS_gather(1);
    MESS_print(M_PRINT, "a %d\n", 1);
    MESS_print(M_PRINT, "%s\n", longline.c_str());
    MESS_print(M_ERROR, "e\n");
    EXPECT_EQ(GetCapturedStderr(), "e\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    CaptureStdout();
    MESS_gather(0);
    MESS_print(M_PRINT, "b\n");
    EXPECT_EQ(GetCapturedStdout(), "a 1\n" + longline + "\nb\n");

    stdin_from(dir + "/in", "\n");
    MESS_set_str("page");
    CaptureStdout();
    MESS_gather(1);
    for (int i = 0; i < 23; i++) MESS_print(M_PRINT, "%d\n", i);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("22\nPress return to continue\n"), std::string::npos) << out;
    MESS_gather(0);
}
