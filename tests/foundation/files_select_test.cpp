// Input file selection: the command line, the resource "current", the latest
// file in batch mode, and the file prompt with its answers and retries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "tests/common/files_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives FILE_get_file and FILE_get_file_only through each source of a file name and checks the
// name chosen, the return value, the printed text and the exit status. The fixture fixes the clock
// and creates two small data files, then each test sets resources, batch mode or a redirected
// standard input before it calls the selector. FILE_get_file can end the process, so those
// outcomes run in child processes, while FILE_get_file_only is expected to return 0 for the same
// kind of miss.
constexpr const char* kPrompt = "Enter the surface filename: ";

// With the base time at 14 h on 10 December 2026, the files lie two and six hours back. They hold
// 10 and 16 bytes, so a minimum size can tell them apart.
class FilesSelectTest : public zor_test::NamingTest {
  protected:
    fs::path input;

    void SetUp() override {
        NamingTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would run with a directory that may not exist.
        if (HasFatalFailure()) return;
        input = dir / "stdin.txt";
        setenv("zorcurtime", "2026121014", 1);
        RES_put("data_path", dir.c_str());
        FILE_set_name("@%D/%y%m%d%h.dat");
        std::ofstream(dir / "26121012.dat") << "bulletins\n";
        std::ofstream(dir / "26121008.dat") << "older bulletins\n";
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a fixed time left here would reach
        // later tests.
        unsetenv("zorcurtime");
        NamingTest::TearDown();
    }

    std::string in_dir(const char* name) { return (dir / name).string(); }

    // The standard input reads `text` from now on.
    void feed(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before stdin is reopened on it.
        std::ofstream(input) << text;
        ASSERT_NE(std::freopen(input.c_str(), "r", stdin), nullptr);
    }
};

TEST_F(FilesSelectTest, CommandLineFileIsTakenWithoutAsking) {
    char out[FILE_NAME_LEN] = "";
    RES_put("filename", "26121012");
    EXPECT_EQ(FILE_get_file(kPrompt, out), 1);
    EXPECT_EQ(std::string(out), in_dir("26121012.dat"));
    EXPECT_EQ(std::string(FILE_get_filename(nullptr)), in_dir("26121012.dat"));
    Date d;
    FILE_get_date(&d);
    // Day and hour come from the name: 26121012 gives day 10, hour 12.
    EXPECT_EQ(d.day, 10);
    EXPECT_EQ(d.hour, 12);

    // A missing file: 0, the name kept, nothing printed.
    RES_put("filename", "26121013");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_get_file(kPrompt, out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::string(out), in_dir("26121013.dat"));
    EXPECT_EQ(FILE_get_file_only(kPrompt, nullptr), 0);

    RES_put("filename", "LIST");
    EXPECT_EXIT(FILE_get_file(kPrompt, out), testing::ExitedWithCode(0), "");
}

TEST_F(FilesSelectTest, CurrentResourceAndBatchMode) {
    char out[FILE_NAME_LEN] = "";
    RES_put("current", "-2");  // two hours before the base time
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_get_file(kPrompt, out), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Current filename: " + in_dir("26121012.dat")),
              std::string::npos);

    RES_put("current", "#2026121013");
    EXPECT_EQ(FILE_get_file_only(kPrompt, out), 0) << "no message, no exit";
    EXPECT_EXIT(FILE_get_file(kPrompt, out), testing::ExitedWithCode(10),
                "File not found: .*26121013.dat");

    // Batch mode takes the latest file that is large enough.
    RES_reset_module();
    // The reset also clears the data path, which %D in the name pattern needs.
    RES_put("data_path", dir.c_str());
    FLAG_set_batch(1);
    EXPECT_EQ(FILE_get_file(kPrompt, out), 1);
    EXPECT_EQ(std::string(out), in_dir("26121012.dat"));
    // The newest file has 10 bytes and falls below 12, so the search goes back to the 16-byte one.
    FILE_set_min_size(12);
    EXPECT_EQ(FILE_get_file(kPrompt, out), 1);
    EXPECT_EQ(std::string(out), in_dir("26121008.dat"));
    // None large enough: the message names the span searched, not a file
    // that never was.
    FILE_set_min_size(100);
    EXPECT_EXIT(FILE_get_file(kPrompt, out), testing::ExitedWithCode(10),
                "No file found for \"la\": the latest-file search found none from .*\\.dat to ");
}

TEST_F(FilesSelectTest, PromptAnswers) {
    // Relative answers count from 14 h: "cu-2" gives 12 and "CU-6" gives 08. "#2026121011la"
    // searches back from 11 h, so the 12 h file is too late and 08 is taken.
    struct Case {
        const char* input;
        const char* name;
    } cases[] = {
        {"26121012\n", "26121012.dat"},
        {"26121012.dat\n", "26121012.dat"},
        {"#2026121008\n", "26121008.dat"},
        {"cu-2\n", "26121012.dat"},
        {"CU-6\n", "26121008.dat"},
        {"la\n", "26121012.dat"},
        {"la#3\n", "26121012.dat"},
        {"#2026121011la\n", "26121008.dat"},
        // Misses, a listing that does not use up an attempt, then a hit.
        {"nothing\nlist\n26121099\n999\n26121008\n", "26121008.dat"},
        // An empty answer names no file (never the standard input).
        {"\n26121012\n", "26121012.dat"},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that none depends on what the previous answer did to the
        // naming.
        FILE_set_name("@%D/%y%m%d%h.dat");
        feed(c.input);
        char out[FILE_NAME_LEN] = "";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(FILE_get_file(kPrompt, out), 1) << c.input;
        std::string printed = testing::internal::GetCapturedStdout();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string(out), in_dir(c.name)) << c.input;
        // Searching backwards from position 0 can match only at the start, so the list must come
        // before anything else printed.
        EXPECT_EQ(printed.rfind("List of available files:\n", 0), 0u) << printed;
        EXPECT_NE(printed.find(in_dir("26121008.dat")), std::string::npos) << "the files are listed";
        EXPECT_NE(printed.find(kPrompt), std::string::npos);
        if (c.input[0] == '\n') {
            EXPECT_NE(errors.find("No file name given"), std::string::npos);
        }
    }
    // The whole path, and a literal name.
    std::string full = in_dir("26121008.dat") + "\n";
    feed(full);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_get_file(kPrompt, nullptr), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(FILE_get_filename(nullptr)), in_dir("26121008.dat"));
    // The leading "@" marks the rest of the answer as a literal name.
    feed("@" + full);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_get_file_only(kPrompt, nullptr), 1);
    testing::internal::GetCapturedStdout();
}

TEST_F(FilesSelectTest, FourMissesEndTheProgram) {
    // The input is fed inside the child, so the parent's stdin stays as it was. "list" costs no
    // attempt and "d" is the fourth miss; the valid name after it would let the call return, and
    // fail the test, if a fifth attempt were allowed.
    EXPECT_EXIT(
        {
            feed("a\nb\nlist\nc\nd\n26121012\n");
            FILE_get_file(kPrompt, nullptr);
        },
        testing::ExitedWithCode(10), "File not found: .*a\n.*File not found: .*b\n.*File not found: .*c\n.*d");
    EXPECT_EXIT(
        {
            feed("exit\n");
            FILE_get_file(kPrompt, nullptr);
        },
        testing::ExitedWithCode(0), "");

    // One answer only without ending the program.
    feed("nothing\n26121012\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The second line names an existing file, so a result of 0 shows that it was not tried.
    EXPECT_EQ(FILE_get_file_only(kPrompt, nullptr), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
