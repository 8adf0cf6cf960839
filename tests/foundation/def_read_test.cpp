// Defaults files: pattern keys, tag sections, file lookup and the
// environment lookup of a resource.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/def_read.h"
#include "foundation/def_read_internal.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "tests/common/test_util.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Writes small defaults files into a temporary directory, reads them back through DEF_open,
// DEF_get and DEF_close, and compares the settings in order. Other tests cover how a resource name
// and the program name form a key, and which environment variable supplies a value. The program
// name, title and tags are state shared by the library's calls, so each test starts from a reset
// with the program set to "plot". The command line must be in place before DEF_prog is called.
// Environment variables and the current directory belong to the process, not to the library, so
// the tests that change them undo it themselves.
class DefReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZOR_reset_all();
        dir_ = zor_test::make_temp_dir("zor_def_");
        ASSERT_FALSE(dir_.empty());
        set_program("/usr/local/bin/plot");
    }
    // argv_ and prog_ go away with the fixture, so the command line is replaced by an empty one
    // here. The directory name is quoted for the shell.
    void TearDown() override {
        ZOR_reset_all();
        RES_setCL(0, nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // argv_[0] points into prog_, which is a member so that the characters outlive this call. The
    // null entry ends the list as in main's argv. DEF_prog takes no argument, so it has to come
    // after RES_setCL.
    void set_program(const char* path) {
        prog_ = path;
        argv_[0] = prog_.data();
        argv_[1] = nullptr;
        RES_setCL(1, argv_);
        DEF_prog();
    }
    // A name used before is overwritten, and a directory within the name must already exist. The
    // temporary stream closes at the end of its statement, so the text is on disk before the path
    // is returned.
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Every setting of a file, in order.
    static Settings read_all(const std::string& path) {
        Settings out;
        // A file that cannot be opened gives the same empty list as a file without settings. Tests
        // that care about the difference call DEF_open directly.
        if (DEF_open(path.c_str()) != 0) return out;
        char resrc[50];
        // The value limit is 199 characters, which with the terminator fills this buffer.
        char value[200];
        while (DEF_get(resrc, value) == 1) out.emplace_back(resrc, value);
        DEF_close();
        return out;
    }
    std::string dir_;
    std::string prog_;
    char* argv_[2] = {nullptr, nullptr};
};

// The key is the program name, a dot and the resource, here "plot.file_path". A star may stand for
// any part of the program side, the dot included, but the resource itself must be spelled out, so
// "plot.*" and "*" do not match. Case counts.
TEST_F(DefReadTest, PatternsAgainstProgramKeys) {
    struct {
        const char* pattern;
        int match;
    } cases[] = {{"plot.file_path", 1}, {"*.file_path", 1}, {"*file_path", 1}, {"p*.file_path", 1},
                 {"plot.*", 0},         {"*", 0},           {"plot.file", 0},  {"Plot.file_path", 0},
                 {"*t.file_path", 1},   {"*o*.file_path", 1}, {"x*.file_path", 0}, {"plot.file_path.x", 0}};
    for (auto& c : cases) EXPECT_EQ(DEF_cmp("file_path", c.pattern), c.match) << c.pattern;

    // DEF_valid looks at the program side only, so any resource passes after "*." but another
    // program's name does not.
    EXPECT_EQ(DEF_valid("plot.file_path"), 1);
    EXPECT_EQ(DEF_valid("*.anything"), 1);
    EXPECT_EQ(DEF_valid("other.file_path"), 0);
    EXPECT_EQ(DEF_valid("nodots"), 0);

    char name[50];
    DEF_parse_name("plot.file_path", name);
    EXPECT_STREQ(name, "file_path");
    DEF_parse_name("*geometry", name);
    EXPECT_STREQ(name, "geometry");
    // With neither a dot nor a star in the name, the first character is dropped.
    DEF_parse_name("xcolor", name);
    EXPECT_STREQ(name, "color");
    std::string longname = "*" + std::string(80, 'r');
    DEF_parse_name(longname.c_str(), name);
    // The buffer has 50 bytes, so 49 characters of the 80 remain beside the terminator.
    EXPECT_EQ(std::strlen(name), 49u);
}

TEST_F(DefReadTest, TitleChangesTheKey) {
    // A title with a plus is added after the program name, giving "plot.day.file_path". DEF_title
    // below puts "night" in place of the program name instead.
    DEF_name("+day");
    EXPECT_EQ(DEF_cmp("file_path", "*.day.file_path"), 1);
    EXPECT_EQ(DEF_cmp("file_path", "plot.day.file_path"), 1);
    EXPECT_EQ(DEF_cmp("file_path", "plot.file_path"), 0);
    DEF_title("night");
    EXPECT_EQ(DEF_cmp("file_path", "night.file_path"), 1);
    EXPECT_EQ(DEF_cmp("file_path", "plot.file_path"), 0);

    // Titles are cut at 29 characters and keys at 39, never overflowing.
    std::string title = "+" + std::string(40, 't');
    DEF_name(title.c_str());
    std::string res(60, 'r');
    // The plus counts towards the 29 characters of the title, which leaves 28 of the 40 letters.
    // "plot." with these and the dot takes 34 characters, so 5 of the resource's 60 fit into a key
    // of 39.
    std::string cut_key = "plot." + std::string(28, 't') + ".rrrrr";
    EXPECT_EQ(DEF_cmp(res.c_str(), cut_key.c_str()), 1);
    EXPECT_EQ(DEF_cmp(res.c_str(), (cut_key + "r").c_str()), 0);
}

TEST_F(DefReadTest, LinesNamesAndQuotedValues) {
    std::string longline = "plot.long " + std::string(300, 'v');
    std::string path = file("def",
                            "# a comment\n"
                            "\n"
                            "   \n"
                            "PLOT.FILE_PATH: /data/x\n"
                            "*.title \"two words  here\"\n"
                            "*.open \"no end quote\n"
                            "lonely\n"
                            "a.b c extra words\n" +
                                longline + "\n");
    Settings s = read_all(path);
    // Stops here if settings are missing, as the checks below index the first five. The rest of
    // the long line is read as a further piece, so the test sets no exact count.
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s[0], (std::pair<std::string, std::string>("plot.file_path", "/data/x")));
    EXPECT_EQ(s[1].second, "two words  here");
    // A missing end quote lets the value run to the end of the line.
    EXPECT_EQ(s[2].second, "no end quote");
    // "lonely" has no value and gives no setting, so the line after it comes next. Without quotes
    // only the first word is the value.
    EXPECT_EQ(s[3], (std::pair<std::string, std::string>("a.b", "c")));
    EXPECT_EQ(s[4].first, "plot.long");
    EXPECT_EQ(s[4].second.size(), 199u);  // value cut at its limit
    // DEF_cmp is sensitive to case, so this upper-case name matches only because DEF_get turned it
    // into lower case.
    EXPECT_EQ(DEF_cmp("file_path", s[0].first.c_str()), 1);

    char resrc[50], value[200];
    EXPECT_EQ(DEF_get(resrc, value), -1);  // nothing open
    ASSERT_EQ(DEF_open(path.c_str()), 0);
    EXPECT_EQ(DEF_get(nullptr, value), -1);
    DEF_close();
    EXPECT_EQ(DEF_open((dir_ + "/missing").c_str()), -1);
    // A failed open leaves nothing to read, so DEF_get reports an error and not an end of file.
    EXPECT_EQ(DEF_get(resrc, value), -1);
}

// A line longer than 249 characters is read in pieces of 249, each a line
// of its own, with any line end: the setting behind a long comment counts.
TEST_F(DefReadTest, LongLinesReadInPieces) {
    // The hash and 248 dashes fill one piece exactly, so whatever follows starts the next piece
    // and is no longer part of the comment.
    const std::string comment = "#" + std::string(248, '-');
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        const std::string e = end;
        const std::string path =
            file("pieces", comment + "a.behind \"x y\"" + e + comment + e + std::string(249, 'v') + "b.after 2" + e);
        EXPECT_EQ(read_all(path), (Settings{{"a.behind", "x y"}, {"b.after", "2"}}));
    }
}

TEST_F(DefReadTest, TagSections) {
    std::string ifelse = file("ifelse", "IF night\na.one 1\nELSE\na.two 2\nEND\na.after 3\n");
    EXPECT_EQ(read_all(ifelse), (Settings{{"a.two", "2"}, {"a.after", "3"}}));
    char tag[] = "NIGHT";
    // Upper case on purpose: the tag still selects the section written as "IF night".
    DEF_tag(tag);
    tag[0] = 'X';  // the tag is a copy
    EXPECT_EQ(read_all(ifelse), (Settings{{"a.one", "1"}, {"a.after", "3"}}));

    DEF_clr_tag();
    DEF_tag("a");
    DEF_tag("b");
    std::string elif = file("elif", "IF a\nx.a 1\nELIF b\nx.b 2\nELSE\nx.c 3\nEND\n");
    // Both tags are set, but only the first branch that fits is taken, so x.b is skipped along
    // with the ELSE part.
    EXPECT_EQ(read_all(elif), (Settings{{"x.a", "1"}}));
    DEF_clr_tag();
    DEF_tag("b");
    EXPECT_EQ(read_all(elif), (Settings{{"x.b", "2"}}));
    DEF_clr_tag();
    EXPECT_EQ(read_all(elif), (Settings{{"x.c", "3"}}));

    // DEF and UNDEF act in skipped sections too; an unknown UNDEF changes
    // nothing.
    std::string defs = file("defs",
                            "IF never\nDEF inner\nEND\n"
                            "UNDEF nothing\n"
                            "IF inner\nx.inner 1\nEND\n"
                            "UNDEF INNER\n"
                            "IF inner\nx.gone 1\nEND\n");
    // "never" is not set, yet the DEF inside its section takes effect and x.inner is read. UNDEF
    // INNER then removes the tag whatever its case, so x.gone is skipped.
    EXPECT_EQ(read_all(defs), (Settings{{"x.inner", "1"}}));

    // Nested levels.
    DEF_clr_tag();
    DEF_tag("a");
    std::string nest = file("nest", "IF a\nIF b\nx.ab 1\nELSE\nx.a 2\nEND\nx.a2 3\nEND\n");
    // The inner ELSE belongs to "IF b", and its END returns to the outer section, which is still
    // taken, so x.a2 is read.
    EXPECT_EQ(read_all(nest), (Settings{{"x.a", "2"}, {"x.a2", "3"}}));
}

TEST_F(DefReadTest, UnbalancedAndTooDeepDirectives) {
    std::string path = file("bad", "ELSE\nELIF x\nEND\nx.ok 1\n");
    testing::internal::CaptureStderr();
    Settings s = read_all(path);
    std::string err = testing::internal::GetCapturedStderr();
    // Stray directives are reported and otherwise ignored; the setting after them is still read.
    EXPECT_EQ(s, (Settings{{"x.ok", "1"}}));
    EXPECT_NE(err.find("DEF_get: else without an if\n"), std::string::npos);
    EXPECT_NE(err.find("DEF_get: elif without an if\n"), std::string::npos);
    EXPECT_NE(err.find("DEF_get: end without an if\n"), std::string::npos);

    // Twelve nested levels, all taken: the two beyond the limit are refused
    // with a warning and their contents skipped, and the ENDs still balance.
    DEF_tag("t");
    std::string text;
    for (int i = 0; i < 12; ++i) text += "IF t\nx.level" + std::to_string(i + 1) + " 1\n";
    for (int i = 0; i < 12; ++i) text += "END\n";
    text += "x.outside 1\n";
    std::string deep = file("deep", text);
    // Only one capture of stderr can be active at a time, so the first had to be fetched before
    // this one starts.
    testing::internal::CaptureStderr();
    s = read_all(deep);
    err = testing::internal::GetCapturedStderr();
    // Ten levels are taken and give one setting each, and x.outside after the last END makes 11.
    // It would be missing if skipping went on past the refused levels.
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s[9].first, "x.level10");
    EXPECT_EQ(s[10].first, "x.outside");
    EXPECT_NE(err.find("nested IF"), std::string::npos);
}

TEST_F(DefReadTest, FileLookupInADirectory) {
    std::string d = dir_ + "/etc";
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    // The files are added in rising order of precedence and the earlier ones stay, so each read
    // shows the new file winning: Zor.res, then .zordef, then zor.cfg.
    file("etc/Zor.res", "a.res 1\n");
    EXPECT_EQ(read_all(d), (Settings{{"a.res", "1"}}));
    file("etc/.zordef", "a.zordef 1\n");
    EXPECT_EQ(read_all(d + "/"), (Settings{{"a.zordef", "1"}}));
    file("etc/zor.cfg", "a.cfg 1\n");
    EXPECT_EQ(read_all(d), (Settings{{"a.cfg", "1"}}));

    // No name: ".zordef" in the current directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(d.c_str()), 0);
    Settings s = read_all("");
    // The current directory holds for the whole process, so it is restored before the result is
    // checked.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(s, (Settings{{"a.zordef", "1"}}));
}

TEST_F(DefReadTest, EnvironmentLookupOrder) {
    char value[200] = "";
    // Variables set by the shell that runs the tests would otherwise be found first.
    unsetenv("zorplot.file_path");
    unsetenv("zorfile");
    unsetenv("zorfile_path");
    EXPECT_EQ(DEF_env("file_path", "zorfile", value), 0);

    // The variables are set from the lowest precedence to the highest, each while the lower ones
    // remain, so every step shows which one wins.
    setenv("zorfile_path", "third", 1);
    ASSERT_EQ(DEF_env("file_path", "zorfile", value), 1);
    EXPECT_STREQ(value, "third");
    setenv("zorfile", "second", 1);
    ASSERT_EQ(DEF_env("file_path", "zorfile", value), 1);
    EXPECT_STREQ(value, "second");
    // "zorfile" is still set here, but with an empty name the lookup passes over that step.
    ASSERT_EQ(DEF_env("file_path", "", value), 1);  // no own variable
    EXPECT_STREQ(value, "third");
    setenv("zorplot.file_path", "first", 1);
    ASSERT_EQ(DEF_env("file_path", "zorfile", value), 1);
    EXPECT_STREQ(value, "first");

    DEF_name("+day");
    setenv("zorplot.day.file_path", std::string(300, 'v').c_str(), 1);
    // The title is part of the program's own variable name, so this one is found and not
    // "zorplot.file_path", which is still set.
    ASSERT_EQ(DEF_env("file_path", "zorfile", value), 1);
    EXPECT_EQ(std::strlen(value), 199u);
    unsetenv("zorplot.file_path");
    unsetenv("zorplot.day.file_path");
    unsetenv("zorfile");
    unsetenv("zorfile_path");

    // Names longer than the environment takes are looked up cut: the
    // program's own at 44 characters, the others at 19.
    const char* longest = "a_resource_name_longer_than_any_variable_name";
    const struct {
        const char* var;  // the variable set
        const char* env;  // the resource's variable
    } cuts[] = {
        {"zorplot.day.a_resource_name_longer_than_any_", ""},
        {"zorvariable_name_to", "zorvariable_name_too_long"},
        {"zora_resource_name_", ""},
    };
    // The title "+day" still holds, so "zorplot.day." takes 12 of the 44 characters and leaves 32
    // for the resource. Finding nothing once the variable is removed shows that the value came
    // from the cut name.
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.var);
        // Clears the value of the pass before, which would otherwise look like a hit.
        value[0] = '\0';
        setenv(c.var, "cut", 1);
        ASSERT_EQ(DEF_env(longest, c.env, value), 1);
        EXPECT_STREQ(value, "cut");
        unsetenv(c.var);
        EXPECT_EQ(DEF_env(longest, c.env, value), 0);
    }

    // A resource's variable of another name is found with no "zor"
    // variable about.
    setenv("OTHER_NAME", "other", 1);
    ASSERT_EQ(DEF_env("file_path", "OTHER_NAME", value), 1);
    EXPECT_STREQ(value, "other");
    unsetenv("OTHER_NAME");
}

}  // namespace
