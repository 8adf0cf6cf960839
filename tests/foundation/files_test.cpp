// File paths, "~" expansion, standard streams, pipes, directory creation,
// file kinds by magic and the output-file decision.
#include <gtest/gtest.h>

#include <pwd.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/files_internal.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/system.h"
#include "tests/common/test_util.h"

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_reset_all();
        dir_ = zor_test::make_temp_dir("zor_files_");
        ASSERT_FALSE(dir_.empty());
        ASSERT_NE(getcwd(old_cwd_, sizeof(old_cwd_)), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd_), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ZOR_reset_all();
    }
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir_;
    char old_cwd_[4096];
};

std::string home_of_me() {
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_dir : "";
}

TEST_F(FilesTest, AddPathJoinsOnlyRelativeNames) {
    struct {
        const char* path;
        const char* file;
        const char* expect;
    } cases[] = {
        {"data", "x.grd", "data/x.grd"}, {"data/", "x.grd", "data/x.grd"}, {nullptr, "x.grd", "x.grd"},
        {"", "x.grd", "x.grd"},         {"data", "/tmp/x", "/tmp/x"},      {"data", "./x", "./x"},
        {"data", "~/x", "~/x"},         {"data", "-", "-"},                {"data", "", ""},
        {"data", "STD", "STD"},         {"data", "stdout", "data/stdout"}, {"data", "--", "data/--"},
    };
    for (auto& c : cases) {
        char out[FILE_NAME_LEN];
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FILE_add_path(c.path, c.file, out), out);
        EXPECT_STREQ(out, c.expect);
    }
    // The result may land in the buffer that holds the file name.
    char same[FILE_NAME_LEN] = "x.grd";
    EXPECT_STREQ(FILE_add_path("data", same, same), "data/x.grd");

    char path[FILE_NAME_LEN] = "data";
    FILE_add_path_delim(path);
    EXPECT_STREQ(path, "data/");
    FILE_add_path_delim(path);
    EXPECT_STREQ(path, "data/");
    path[0] = '\0';
    FILE_add_path_delim(path);
    EXPECT_STREQ(path, "");
}

TEST_F(FilesTest, AddPathRefusesNamesThatDoNotFit) {
    std::string path(150, 'p');
    char out[FILE_NAME_LEN + 16];
    std::memset(out, 'Z', sizeof(out));
    // 150 + '/' + 8 = 159 characters fits exactly.
    ASSERT_NE(FILE_add_path(path.c_str(), "12345678", out), nullptr);
    EXPECT_EQ(std::strlen(out), 159u);
    std::memset(out, 'Z', sizeof(out));
    EXPECT_EQ(FILE_add_path(path.c_str(), "123456789", out), nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(out[FILE_NAME_LEN], 'Z');  // nothing written past the name
    std::string longfile = "/" + std::string(170, 'f');
    EXPECT_EQ(FILE_add_path("data", longfile.c_str(), out), nullptr);
}

// A name too long that is tried again and again (in every folder of a
// search, for every frame) is told once, cut; after ten names no more.
TEST_F(FilesTest, NamesTooLongAreToldOnceEachAndCut) {
    MESS_set(0, 0xC0);
    char out[FILE_NAME_LEN];
    const std::string list = "zor." + std::string(5000, 'b');
    testing::internal::CaptureStderr();
    for (int i = 0; i < 50; i++) EXPECT_EQ(FILE_add_path("data", list.c_str(), out), nullptr);
    for (int i = 0; i < 30; i++) FILE_add_path(("d" + std::to_string(i)).c_str(), list.c_str(), out);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("File name too long (more than 159 characters): data/zor.bbb"), 0u) << said.substr(0, 300);
    EXPECT_LT(said.size(), 4000u);
    EXPECT_NE(said.find("More file names too long are not told"), std::string::npos);
}

TEST_F(FilesTest, StandardStreamNamesAndFullPaths) {
    struct {
        const char* name;
        int is_std;
        int full;
    } cases[] = {{"", 1, 0},    {"-", 1, 0},      {"std", 1, 0},     {"STD", 1, 0},   {"Stdn", 1, 0},
                 {"stdout", 0, 0}, {"--", 0, 0}, {"/x", 0, 1},      {".x", 0, 1},    {"~x", 0, 1},
                 {"x", 0, 0},   {"std ", 0, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FILE_is_stdio(c.name), c.is_std);
        EXPECT_EQ(FILE_fullpath(c.name), c.full);
    }
    EXPECT_EQ(FILE_exist(""), 1);
    EXPECT_EQ(FILE_exist("-"), 1);
    EXPECT_EQ(FILE_open("", "r"), stdin);
    EXPECT_EQ(FILE_open("-", "w"), stdout);
    EXPECT_EQ(FILE_open("STDN", "a"), stdout);
}

TEST_F(FilesTest, TildeExpansion) {
    char out[FILE_NAME_LEN];
    std::string home = home_of_me();
    ASSERT_FALSE(home.empty());
    ASSERT_EQ(FILE_add_user_path("~", out), 0);
    EXPECT_EQ(out, home);
    ASSERT_EQ(FILE_add_user_path("~/a/b", out), 0);
    EXPECT_EQ(out, home + "/a/b");
    struct passwd* root = getpwnam("root");
    if (root != nullptr) {
        ASSERT_EQ(FILE_add_user_path("~root/x", out), 0);
        EXPECT_EQ(out, std::string(root->pw_dir) + "/x");
    }
    ASSERT_EQ(FILE_add_user_path("~no_such_user_zq/x", out), 0);
    EXPECT_STREQ(out, "~no_such_user_zq/x");
    ASSERT_EQ(FILE_add_user_path("plain/name", out), 0);
    EXPECT_STREQ(out, "plain/name");

    // An expansion that would not fit fails cleanly.
    std::string tail = "~/" + std::string(158, 'n');
    char big[FILE_NAME_LEN + 16];
    std::memset(big, 'Z', sizeof(big));
    EXPECT_EQ(FILE_add_user_path(tail.c_str(), big), -1);
    EXPECT_STREQ(big, "");
    EXPECT_EQ(big[FILE_NAME_LEN], 'Z');
    EXPECT_EQ(FILE_exist(tail.c_str()), 0);
}

TEST_F(FilesTest, FileTests) {
    write("f.txt", "12345");
    ASSERT_EQ(mkdir("d", 0755), 0);
    ASSERT_EQ(mkfifo("p", 0644), 0);
    struct {
        const char* name;
        int exist, dir, file, fifo, dev;
    } cases[] = {{"f.txt", 1, 0, 1, 0, 0}, {"d", 1, 1, 0, 0, 0},         {"p", 1, 0, 0, 1, 0},
                 {"/dev/null", 1, 0, 0, 0, 1}, {"missing", 0, 0, 0, 0, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FILE_exist(c.name), c.exist);
        EXPECT_EQ(FILE_is_dir(c.name), c.dir);
        EXPECT_EQ(FILE_is_file(c.name), c.file);
        EXPECT_EQ(FILE_is_fifo(c.name), c.fifo);
        EXPECT_EQ(FILE_is_device(c.name), c.dev);
    }
    EXPECT_EQ(FILE_size("f.txt"), 5);
    EXPECT_EQ(FILE_size("missing"), -1);
    EXPECT_GT(FILE_modtime("f.txt"), 1000000000L);
    EXPECT_EQ(FILE_modtime("missing"), -1);
    FILE_delete("f.txt");
    EXPECT_EQ(FILE_exist("f.txt"), 0);
}

// What keeps an opened file from serving as a lookup file; a file that
// serves is read from its first byte all the same.
TEST_F(FilesTest, LookupFaults) {
    write("f.txt", "12345");
    write("empty", "");
    ASSERT_EQ(mkdir("d", 0755), 0);
    const struct {
        const char* name;
        const char* fault;  // nullptr: none
    } cases[] = {{"f.txt", nullptr}, {"empty", "is empty"}, {"d", "is a directory"},
                 {"/dev/zero", "is a device, not a file"}, {"/dev/null", "is a device, not a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = FILE_open(c.name, "r");
        ASSERT_NE(f, nullptr);
        const char* fault = FILE_lookup_fault(f);
        EXPECT_STREQ(fault, c.fault);
        if (fault == nullptr) {
            char buf[8] = "";
            EXPECT_EQ(std::fgets(buf, sizeof buf, f), buf);
            EXPECT_STREQ(buf, "12345");
        }
        std::fclose(f);
    }
}

TEST_F(FilesTest, OpenForWritingCreatesDirectories) {
    FILE* f = FILE_open("a\\b\\c.dat", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    EXPECT_EQ(read("a/b/c.dat"), "hello");
    EXPECT_EQ(FILE_is_dir("a/b"), 1);

    // Reading keeps back-slashes: the name is taken as it stands.
    EXPECT_EQ(FILE_open("a\\b\\c.dat", "r"), nullptr);
    write("x\\y", "raw");
    f = FILE_open("x\\y", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // Appending is chosen by the access mode, never by a '+' in the name.
    f = FILE_open("+plus", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(FILE_is_file("+plus"), 1);
    f = FILE_open("deep/er/log.txt", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("1", f);
    std::fclose(f);
    f = FILE_open("deep/er/log.txt", "a");
    std::fputs("2", f);
    std::fclose(f);
    EXPECT_EQ(read("deep/er/log.txt"), "12");

    // An absolute path with a doubled separator.
    std::string abs = dir_ + "//abs/dir/file.txt";
    f = FILE_open(abs.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(FILE_is_file((dir_ + "/abs/dir/file.txt").c_str()), 1);
}

TEST_F(FilesTest, MakeDirWorksOnACopy) {
    // A literal: rewriting it in place would fault.
    EXPECT_EQ(FILE_make_dir("m\\n\\o.dat", 1), 0);
    EXPECT_EQ(FILE_is_dir("m/n"), 1);
    EXPECT_EQ(FILE_exist("m/n/o.dat"), 0);
    EXPECT_EQ(FILE_make_dir("m\\n\\o.dat", 1), 1);  // parent exists now
    EXPECT_EQ(FILE_make_dir("q/r/s", 0), 0);
    EXPECT_EQ(FILE_is_dir("q/r/s"), 1);
}

TEST_F(FilesTest, Pipes) {
    FILE* f = FILE_open_command("|cat > piped.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("through a pipe\n", f);
    EXPECT_EQ(FILE_close_command(f), 0);
    EXPECT_EQ(read("piped.txt"), "through a pipe\n");

    // Binary and append modes on a pipe write as plain text.
    for (const char* mode : {"wb", "a"}) {
        f = FILE_open_command("|cat >> piped.txt", mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs(mode, f);
        EXPECT_EQ(FILE_close_command(f), 0);
    }
    EXPECT_EQ(read("piped.txt"), "through a pipe\nwba");

    f = FILE_open_command("|echo from-command; exit 3", "rb");
    ASSERT_NE(f, nullptr);
    char line[64] = "";
    ASSERT_NE(std::fgets(line, sizeof(line), f), nullptr);
    EXPECT_EQ(FILE_close_command(f), 3);
    EXPECT_STREQ(line, "from-command\n");

    // Only a name beginning with "|" is a command to it.
    EXPECT_EQ(FILE_open_command("piped.txt", "r"), nullptr);
    EXPECT_EQ(FILE_open_command("-", "r"), nullptr);
}

// A FIFO waits for the program at its other end, within a bound: data
// written at once or during the wait are read, a reader opened during the
// wait takes what is written; a FIFO that no program writes to or reads is
// refused at the bound, the wait told once it lasts, and the output opener
// names it with the reason.
TEST_F(FilesTest, FifosWaitWithinABound) {
    FILE_set_fifo_wait(1500);
    ASSERT_EQ(mkfifo("p", 0600), 0);
    const std::string waiting = "p is a FIFO: waiting up to 1.5 s for a program to ";
    enum Other { none, at_once, late };
    const struct {
        const char* access;
        Other other;
        const char* said;  // besides the wait, told when the other end is late or missing
    } cases[] = {
        {"r", at_once, ""},
        {"rb", late, ""},
        {"r", none, "p: no program wrote to this FIFO within 1.5 s\n"},
        {"w", at_once, ""},
        {"wb", late, ""},
        {"a", none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.access) + " " + std::to_string(c.other));
        const bool reading = c.access[0] == 'r';
        std::string got;
        std::thread other;
        if (c.other != none)
            other = std::thread([&] {
                if (c.other == late) usleep(1200 * 1000);
                if (reading)
                    std::ofstream("p", std::ios::binary) << "through a FIFO\n";
                else
                    got = read("p");
            });
        testing::internal::CaptureStderr();
        errno = 0;
        FILE* f = FILE_open("p", c.access);
        const int err = errno;
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string told = waiting + (reading ? "write to it\n" : "read it\n");
        if (c.other == at_once)  // told only should the machine be slow to start the other end
            EXPECT_TRUE(said.empty() || said == told) << said;
        else
            EXPECT_EQ(said, told + c.said);
        if (c.other == none) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(err, ETIMEDOUT);
            EXPECT_STREQ(FILE_why(err), reading ? "no program wrote to this FIFO within 1.5 s"
                                                : "no program opened this FIFO to read it within 1.5 s");
            continue;
        }
        ASSERT_NE(f, nullptr);
        if (reading) {
            char line[64] = "";
            EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
            got = line;
            std::fclose(f);
        } else {
            std::fputs("through a FIFO\n", f);
            EXPECT_EQ(FILE_close_out(f, "t", 1), 0);
        }
        other.join();
        EXPECT_EQ(got, "through a FIFO\n");
    }
    // An output that no program reads fails as an output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_create("p", "w", "gopen_ws"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              waiting + "read it\ngopen_ws: Unable to create p: no program opened this FIFO to read it within 1.5 s\n");
    EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);
}

// A name that a naming convention already put under its directory is not
// joined to it again; any other name is joined as FILE_add_path joins it.
TEST_F(FilesTest, AddPathOnceKeepsNamesUnderTheDirectory) {
    struct {
        const char* path;
        const char* file;
        const char* expect;
    } cases[] = {
        {"gdir", "gdir/x.grd", "gdir/x.grd"},   {"gdir/", "gdir/x.grd", "gdir/x.grd"},
        {"a/b", "a/b/x.raw", "a/b/x.raw"},      {"gdir", "x.grd", "gdir/x.grd"},
        {"gdir", "gdirx/y.grd", "gdir/gdirx/y.grd"}, {"gdir", "gdir", "gdir/gdir"},
        {"/abs", "/abs/x", "/abs/x"},           {"", "x", "x"},
        {nullptr, "gdir/x", "gdir/x"},
    };
    for (auto& c : cases) {
        char out[FILE_NAME_LEN];
        SCOPED_TRACE(std::string(c.path ? c.path : "(null)") + " " + c.file);
        EXPECT_EQ(FILE_add_path_once(c.path, c.file, out), out);
        EXPECT_STREQ(out, c.expect);
    }
}

// An output that does not reach its end is told with its name and the
// reason, kept for the exit status, and leaves nothing that looks whole: a
// file it made is removed, one it appended to cut back; what reached its
// end closes quietly.
TEST_F(FilesTest, OutputsThatFailAreToldAndUndone) {
    write("old.txt", "kept\n");
    struct {
        const char* name;
        const char* access;
        int ok;  // the writer's own word
        int result;
        const char* said;  // on standard error
        const char* left;  // what the file holds afterwards; NULL: no file
    } cases[] = {
        {"new.txt", "w", 1, 0, "", "text"},
        {"sub/made.txt", "w", 0, -1, "t: Unable to write sub/made.txt: not written whole\n", nullptr},
        {"old.txt", "a", 0, -1, "t: Unable to write old.txt: not written whole\n", "kept\n"},
        {"/dev/full", "w", 1, -1, "t: Unable to write /dev/full: No space left on device\n", nullptr},
        {"|cat >/dev/null; exit 3", "w", 1, -1, "t: Unable to write |cat >/dev/null; exit 3: the command ended with status 3\n",
         nullptr},
        {"|cat > piped.txt", "w", 1, 0, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZOR_reset_all();
        FILE* f = c.name[0] == '|' ? FILE_open_command(c.name, c.access) : FILE_open(c.name, c.access);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(FILE_is_out(f), 1);
        std::fputs("text", f);
        testing::internal::CaptureStderr();
        EXPECT_EQ(FILE_close_out(f, "t", c.ok), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(ZOR_get_status(), c.result == 0 ? 0 : ZOR_EXIT_OUTPUT);
        if (c.left != nullptr) {
            EXPECT_EQ(read(c.name), c.left);
        } else if (c.name[0] != '/' && c.name[0] != '|') {
            EXPECT_FALSE(FILE_exist(c.name));
        }
    }
    EXPECT_EQ(read("piped.txt"), "text");
    // A stream for reading is no output.
    FILE* in = FILE_open("old.txt", "r");
    EXPECT_EQ(FILE_is_out(in), 0);
    std::fclose(in);

    // An output that cannot be made names itself and the reason.
    write("plain", "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_create("plain/x.png", "wb", "PNG_write"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PNG_write: Unable to create plain/x.png: Not a directory\n");
    EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);
}

// The temporary files left in the current folder (names beginning with
// ".").
int temporaries() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string()[0] == '.') n++;
    return n;
}

// An output is written under a temporary name beside it and takes its
// name only once written whole: a failure leaves what the name held (or
// nothing), never a cut file or a temporary; a device is written directly
// and stays a device; an output through a link writes what the link leads
// to, whether it is there yet or not (a relative link read from its own
// folder, a link to a link followed to its end), and the link stays.
TEST_F(FilesTest, OutputsTakeTheirNameOnlyWhole) {
    struct {
        const char* name;
        const char* access;
        int ok;
        int result;
        const char* left;       // what the file written holds afterwards; NULL: nothing
        const char* file = "";  // the file written, where the name is a link
    } cases[] = {
        {"new.txt", "w", 1, 0, "text"},
        {"new.txt", "w", 0, -1, nullptr},
        {"old.txt", "w", 1, 0, "text"},
        {"old.txt", "w", 0, -1, "kept\n"},
        {"old.txt", "a", 0, -1, "kept\n"},
        {"old.txt", "a", 1, 0, "kept\ntext"},
        {"link.txt", "w", 1, 0, "text", "old.txt"},
        {"link.txt", "w", 0, -1, "kept\n", "old.txt"},
        {"chain.txt", "w", 1, 0, "text", "old.txt"},
        {"dangling.txt", "w", 1, 0, "text", "out/today.txt"},
        {"dangling.txt", "w", 0, -1, nullptr, "out/today.txt"},
        {"dangling.txt", "a", 1, 0, "text", "out/today.txt"},
        {"sub/up.txt", "wb", 1, 0, "text", "top.txt"},
        {"sub/dir/new.txt", "wb", 1, 0, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.access + " " + std::to_string(c.ok));
        ZOR_reset_all();
        std::filesystem::remove_all("out");
        std::filesystem::remove_all("sub");
        for (const char* n : {"new.txt", "top.txt", "link.txt", "chain.txt", "dangling.txt"})
            std::filesystem::remove(n);
        write("old.txt", "kept\n");
        chmod("old.txt", 0640);
        std::filesystem::create_directories("out");
        std::filesystem::create_directories("sub");
        ASSERT_EQ(symlink("old.txt", "link.txt"), 0);
        ASSERT_EQ(symlink("link.txt", "chain.txt"), 0);
        ASSERT_EQ(symlink("out/today.txt", "dangling.txt"), 0);
        ASSERT_EQ(symlink("../top.txt", "sub/up.txt"), 0);
        const std::string file = c.file[0] != '\0' ? c.file : c.name;
        const bool was = zor_test::exists(file);
        FILE* f = FILE_open_out(c.name, c.access);
        ASSERT_NE(f, nullptr);
        std::fputs("text", f);
        std::fflush(f);
        // Until it is closed the name holds what it held.
        if (std::string(c.access) != "a") {
            EXPECT_EQ(read(file), was ? "kept\n" : "");
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(FILE_close_out(f, "t", c.ok), c.result);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.result == 0 ? "" : std::string("t: Unable to write ") + c.name + ": not written whole\n");
        if (c.left != nullptr) {
            EXPECT_EQ(read(file), c.left);
        } else {
            EXPECT_FALSE(zor_test::exists(file));
        }
        for (const char* d : {".", "out", "sub"})
            for (const auto& e : std::filesystem::directory_iterator(d))
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        struct stat st;
        if (c.file[0] != '\0') {
            ASSERT_EQ(lstat(c.name, &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        ASSERT_EQ(stat("old.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    // Links that lead round in a circle are refused, and stay as they are.
    ASSERT_EQ(symlink("loop2.txt", "loop1.txt"), 0);
    ASSERT_EQ(symlink("loop1.txt", "loop2.txt"), 0);
    errno = 0;
    EXPECT_EQ(FILE_open_out("loop1.txt", "w"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    struct stat ls;
    ASSERT_EQ(lstat("loop1.txt", &ls), 0);
    EXPECT_TRUE(S_ISLNK(ls.st_mode));
    // A new file gets the mode the user's mask gives.
    FILE* f = FILE_open_out("fresh.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FILE_close_out(f, "t", 1), 0);
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("fresh.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A failed write on a device, under a file-size limit or into a folder
// that cannot be written is told with the name and the reason: the device
// stays, the file that was there keeps its bytes, no temporary is left.
TEST_F(FilesTest, FailedWritesLeaveEverythingAsItWas) {
    std::string big(100000, 'x');
    // The full device.
    testing::internal::CaptureStderr();
    FILE* f = FILE_open_out("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(big.c_str(), f);
    EXPECT_EQ(FILE_close_out(f, "t", 1), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("t: Unable to write /dev/full: No space left on device"),
              std::string::npos);
    EXPECT_TRUE(FILE_is_device("/dev/full"));

    // A file-size limit, in a child that the limit binds alone.
    write("old.txt", "kept\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        FILE* out = FILE_open_out("old.txt", "w");
        if (out == nullptr) _exit(2);
        std::fputs(big.c_str(), out);
        _exit(FILE_close_out(out, "t", 1) == -1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_TRUE(zor_test::wait_child(pid, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read("old.txt"), "kept\n");
    EXPECT_EQ(temporaries(), 0);

    // A folder where nothing can be made (a name under a plain file, as a
    // closed folder binds no superuser).
    write("plain", "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_create("plain/x.ps", "w", "gopen_ws"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gopen_ws: Unable to create plain/x.ps: Not a directory\n");
    EXPECT_EQ(read("plain"), "x");
}

// A run that a signal ends (any whose default action ends the process)
// removes the outputs it had not finished, says so and ends by that
// signal; what the names held before stays.
TEST_F(FilesTest, InterruptedRunsLeaveNoCutFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(sig);
        write("old.txt", "kept\n");
        std::filesystem::remove("new.txt");
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(err[1], STDERR_FILENO);
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
            FILE* a = FILE_open_out("old.txt", "w");
            FILE* b = FILE_open_out("new.txt", "wb");
            if (a == nullptr || b == nullptr) _exit(2);
            std::fputs("cut", a);
            std::fputs("cut", b);
            std::fflush(nullptr);
            raise(sig);
            _exit(3);
        }
        close(err[1]);
        int status = 0;
        ASSERT_TRUE(zor_test::wait_child(pid, &status));
        char buf[512] = "";
        const ssize_t n = ::read(err[0], buf, sizeof buf - 1);
        close(err[0]);
        const std::string said(buf, n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        const std::string why = "Interrupted by signal " + std::to_string(sig);
        EXPECT_EQ(said, why + ": the unfinished output old.txt is not written\n" + why +
                            ": the unfinished output new.txt is not written\n");
        EXPECT_EQ(read("old.txt"), "kept\n");
        EXPECT_FALSE(zor_test::exists("new.txt"));
        EXPECT_EQ(temporaries(), 0);
    }
}

// Drops the superuser's right to write where the modes forbid it, for the
// rest of the process (a child's).
bool obey_modes() {
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &head, data) == 0;
}

// Runs `body` in a child with standard error caught; its exit status
// (-1 for a child that did not end by itself) and what it said.
std::pair<int, std::string> in_child(const std::function<int()>& body) {
    int err[2];
    if (pipe(err) != 0) return {-1, ""};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        _exit(body());
    }
    close(err[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    if (pid < 0 || !zor_test::wait_child(pid, &status)) return {-1, said};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// An output is refused before its file is touched where it cannot be
// written whole: no file can be made beside it (a folder closed to the
// run, a file in it that may be written), another output of the run
// still open writes that file (by any spelling or link), or the run failed
// on its input. The file keeps what it held; the message says why.
TEST_F(FilesTest, OutputsRefusedBeforeTheFileIsTouched) {
    std::filesystem::create_directory("closed");
    write("closed/old.txt", "kept\n");
    chmod("closed/old.txt", 0666);
    chmod("closed", 0555);
    for (const char* access : {"w", "wb"}) {
        SCOPED_TRACE(access);
        auto [status, said] = in_child([&] {
            if (!obey_modes()) return 9;
            if (FILE_create("closed/old.txt", access, "t") != nullptr) return 2;
            char temp[600];
            if (FILE_stage("closed/old.txt", temp, sizeof temp) >= 0) return 3;
            return ZOR_get_status();
        });
        if (status == 9) GTEST_SKIP() << "capabilities cannot be dropped here";
        EXPECT_EQ(status, ZOR_EXIT_OUTPUT) << said;
        EXPECT_EQ(said, "t: Unable to create closed/old.txt: no file can be made beside it to write it whole "
                        "(Permission denied); it is kept as it was\n");
        EXPECT_EQ(read("closed/old.txt"), "kept\n");
    }
    chmod("closed", 0755);

    // Two outputs of one file, the second refused however it is named;
    // devices are shared freely; a file once closed may be written again.
    ASSERT_EQ(symlink("log.txt", "link.txt"), 0);
    FILE* log = FILE_open("log.txt", "w");
    ASSERT_NE(log, nullptr);
    for (const char* name : {"log.txt", "./log.txt", "link.txt"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(FILE_create(name, "w", "gopen_ws"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("gopen_ws: Unable to create ") + name +
                      ": the run writes it already as another output (log.txt); two outputs cannot be one file: "
                      "name them apart\n");
    }
    FILE* page = FILE_open_out("page.ps", "w");
    ASSERT_NE(page, nullptr);
    std::filesystem::create_directory("sub");
    errno = 0;
    EXPECT_EQ(FILE_open_out("sub/../page.ps", "wb"), nullptr);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(FILE_open("page.ps", "a"), nullptr);
    FILE* null1 = FILE_open_out("/dev/null", "w");
    FILE* null2 = FILE_open_out("/dev/null", "w");
    EXPECT_NE(null1, nullptr);
    EXPECT_NE(null2, nullptr);
    EXPECT_EQ(FILE_close_out(null1, "t", 1), 0);
    EXPECT_EQ(FILE_close_out(null2, "t", 1), 0);
    std::fputs("page", page);
    EXPECT_EQ(FILE_close_out(page, "t", 1), 0);
    std::fclose(log);  // closed by its owner, not by FILE_close_out
    for (const char* name : {"page.ps", "log.txt"}) {
        FILE* again = FILE_open_out(name, "w");
        ASSERT_NE(again, nullptr) << name;
        EXPECT_EQ(FILE_close_out(again, "t", 1), 0);
    }

    // A run that failed on its input keeps what its outputs held.
    write("old.txt", "kept\n");
    FILE* out = FILE_open_out("old.txt", "w");
    FILE* fresh = FILE_open_out("fresh.txt", "w");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(fresh, nullptr);
    std::fputs("part", out);
    FILE_input_failed("a data file could not be read");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_close_out(out, "t", 1), -1);
    EXPECT_EQ(FILE_close_out(fresh, "t", 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "t: Unable to write old.txt: a data file could not be read\n"
              "t: Unable to write fresh.txt: a data file could not be read\n");
    EXPECT_EQ(read("old.txt"), "kept\n");
    EXPECT_FALSE(zor_test::exists("fresh.txt"));
    EXPECT_EQ(temporaries(), 0);
}

// The standard output is an output: what could not be written to it is
// told, by the one check and by the check at the program's end, which
// then ends the program with the output status.
TEST_F(FilesTest, StandardOutputChecked) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    for (bool at_exit : {false, true}) {
        SCOPED_TRACE(at_exit);
        auto [status, said] = in_child([&]() -> int {
            dup2(full, STDOUT_FILENO);
            std::printf("a line\n");
            if (!at_exit) return FILE_check_stdout("tool", 1) == -1 ? ZOR_get_status() : 2;
            FILE_guard_stdout();
            std::exit(0);
        });
        EXPECT_EQ(status, ZOR_EXIT_OUTPUT);
        EXPECT_NE(said.find(": Unable to write the standard output: No space left on device\n"), std::string::npos)
            << said;
    }
    close(full);
    // Written whole, it passes.
    auto [status, said] = in_child([]() -> int {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        std::printf("a line\n");
        FILE_guard_stdout();
        std::exit(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "");
}

// The common opener opens files and standard streams only: a name
// beginning with "|" is refused with a message in every access, by the
// output opener with the output's message and status, and by the kind
// sniffer without a word; no command runs.
TEST_F(FilesTest, NamesNeverRunCommands) {
    const std::string name = "|touch ran.txt";
    for (const char* mode : {"r", "rb", "w", "wb", "a"}) {
        SCOPED_TRACE(mode);
        testing::internal::CaptureStderr();
        EXPECT_EQ(FILE_open(name.c_str(), mode), nullptr);
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "A file name is never run as a command: " + name + "\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_create(name.c_str(), "w", "RAW_write"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RAW_write: Unable to create " + name + ": a file name is never run as a command\n");
    EXPECT_EQ(ZOR_get_status(), ZOR_EXIT_OUTPUT);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FILE_type("|touch ran.txt-500"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(FILE_exist("ran.txt"));

    FILE* f = FILE_open("plain.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("data\n", f);
    std::fclose(f);
    f = FILE_open("plain.txt", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(FILE_open("-", "r"), stdin);
}

TEST_F(FilesTest, KindsByMagic) {
    ASSERT_EQ(mkdir("my-dir", 0755), 0);
    write("sfc", "ZORSFC 1");
    write("upa", "ZORUPA+xyz");
    write("upx", "ZORUPAx");
    write("raw", "ZORRAW\n");
    write("grid.dat", "ZORGRID4 header");
    write("my-dir/grid.dat", "ZORGRID\n");
    write("meta", "ZORMETA");
    write("img", "ZORIMGZ....");
    write("short", "ZORGR");
    write("shortsfc", "ZORSF");
    write("empty", "");
    write("other", "P6 image");
    struct {
        const char* name;
        int kind;
    } cases[] = {{"sfc", 11},
                 {"upa", 12},
                 {"upx", 12},
                 {"raw", 5},
                 {"grid.dat", 6},
                 {"meta", 8},
                 {"img", 9},
                 {"short", -1},
                 {"shortsfc", -1},
                 {"empty", -1},
                 {"other", -1},
                 {"missing", -1},
                 // A field spec after the last '-' of the base name.
                 {"grid.dat-500", 6},
                 {"my-dir/grid.dat-500", 6},
                 {"my-dir/grid.dat", 6},
                 {"my-dir/none", -1},
                 {"-", -1}};
    for (auto& c : cases) EXPECT_EQ(FILE_type(c.name), c.kind) << c.name;
}

TEST_F(FilesTest, OverwriteWithoutPrompt) {
    write("out.dat", "x");
    EXPECT_EQ(FILE_overwrite("new.dat", 1), 1);
    EXPECT_EQ(FILE_overwrite("-", 1), 1);
    EXPECT_EQ(FILE_overwrite("out.dat", 7), 0);
    FLAG_set(FL_file_param, 2);
    EXPECT_EQ(FILE_overwrite("out.dat", 1), 2);  // a given policy wins
    FLAG_set(FL_file_param, 0);
    FLAG_set_batch(1);
    EXPECT_EQ(FILE_overwrite("out.dat", 1), 3);
    EXPECT_EQ(FILE_overwrite("out.dat", 2), 3);
}

// The prompt reads the standard input: each answer runs in a child whose
// exit status carries the decision.
TEST_F(FilesTest, OverwritePromptAnswers) {
    write("out.dat", "x");
    struct {
        int flag;
        const char* answer;
        int decision;
    } cases[] = {{2, "y", 1}, {2, "N", 3}, {2, "over", 1}, {2, "u", 3}, {2, "App", 2}, {2, "", 3}, {2, "x", 3},
                 {1, "Y", 1}, {1, "o", 1}, {1, "a", 3},    {1, "n", 3}};
    std::string full = dir_ + "/out.dat";
    std::string answers = dir_ + "/answer.txt";
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " flag " + std::to_string(c.flag));
        write(answers, std::string(c.answer) + "\n");
        EXPECT_EXIT(
            {
                if (std::freopen(answers.c_str(), "r", stdin) == nullptr) std::_Exit(99);
                std::_Exit(FILE_overwrite(full.c_str(), c.flag));
            },
            ::testing::ExitedWithCode(c.decision), "");
    }
}

}  // namespace
