// The zormos program run as a child process: the whole help text, who wins
// among defaults files, the environment, the command line and a loop window,
// and the variable taken from a resource or the variable menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/zmqueue.h"
#include "tests/common/test_util.h"

extern char** environ;

namespace {

using zor_test::slurp;

std::string binary() { return zor_test::binary_dir() + "/zormos"; }

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs zormos in directory cwd with the arguments, the parent's environment
// less every zor* variable plus env, and stdin text as standard input;
// standard output goes to `out_path` when one is given.
Result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
           const std::string& cwd, const std::string& stdin_text, const char* out_path = nullptr) {
    char in_tmpl[] = "/tmp/zormos_in_XXXXXX", out_tmpl[] = "/tmp/zormos_out_XXXXXX",
         err_tmpl[] = "/tmp/zormos_err_XXXXXX";
    int in = mkstemp(in_tmpl), out = mkstemp(out_tmpl), err = mkstemp(err_tmpl);
    if (write(in, stdin_text.data(), stdin_text.size()) != (ssize_t)stdin_text.size()) ADD_FAILURE();
    lseek(in, 0, SEEK_SET);
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; e++)
        if (strncmp(*e, "zor", 3) != 0) envs.push_back(*e);
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::string bin = binary();
    // Everything the child needs is made before the fork: between fork and
    // exec it only calls what is safe there.
    std::vector<char*> argv{bin.data()};
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out_path != nullptr ? open(out_path, O_WRONLY) : out, 1);
        dup2(err, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(bin.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    Result r;
    // A run that does not end is stopped and fails the test.
    const int st = zor_test::finish_child(pid, zor_test::kCommandSeconds);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = slurp(out_tmpl);
    r.err = slurp(err_tmpl);
    close(in);
    close(out);
    close(err);
    unlink(in_tmpl);
    unlink(out_tmpl);
    unlink(err_tmpl);
    return r;
}

// The value of a resource in the listing that "set" prints at a prompt.
std::string listed(const std::string& out, const std::string& name) {
    std::istringstream s(out);
    std::string line;
    std::string found = "<unset>";
    bool in_list = false;
    while (std::getline(s, line)) {
        if (line.find("Set resources") != std::string::npos) {
            in_list = true;
            continue;
        }
        if (!in_list) continue;
        if (line.empty()) break;
        if (line == name + ":") found = "";
        if (line.rfind(name + ": ", 0) == 0) found = line.substr(name.size() + 2);
    }
    return found;
}

class Zormos : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        ASSERT_EQ(access(binary().c_str(), X_OK), 0) << binary();
        dir = zor_test::make_temp_dir("zormos_cwd_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::string cmd = "rm -rf " + dir;
        if (system(cmd.c_str()) != 0) ADD_FAILURE();
    }
    void file(const std::string& name, const std::string& text) {
        std::ofstream f(dir + "/" + name);
        f << text;
    }
    // Start-up, then "set" at the first prompt lists the store and "exit"
    // ends the program with status 0.
    Result listing(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        return run(args, env, dir, "set\nexit\n");
    }
};

}  // namespace

TEST_F(Zormos, HelpTextWhole) {
    Result r = run({"-h"}, {}, dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, slurp(ZOR_TEST_DATA "/station/zormos_help.txt"));
    EXPECT_EQ(r.err, "");
}

// A help that cannot be written (a full disk) is told on standard error and
// ends with the output status, not as a success.
TEST_F(Zormos, HelpToAFullOutputFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Result r = run({"-h"}, {}, dir, "", "/dev/full");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "MESS: Unable to write the standard output: No space left on device\n");
}

TEST_F(Zormos, HelpFromDefaultsFileAndEnvironment) {
    file(".zordef", "zormos.help on\n");
    Result r = run({}, {}, dir, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, slurp(ZOR_TEST_DATA "/station/zormos_help.txt"));
    std::string sub = dir + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    r = run({}, {{"zorhelp", ""}}, sub, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, slurp(ZOR_TEST_DATA "/station/zormos_help.txt"));
}

TEST_F(Zormos, DefaultsEnvironmentCommandLinePrecedence) {
    file(".zordef", "*.plot_type ln\n*.variable temp\nzormos.time 12\n");
    Result r = listing({}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listed(r.out, "plot_type"), "ln");
    EXPECT_EQ(listed(r.out, "variable"), "temp");
    EXPECT_EQ(listed(r.out, "time"), "12");
    r = listing({}, {{"zorplot", "dln"}});
    EXPECT_EQ(listed(r.out, "plot_type"), "dln");
    EXPECT_EQ(listed(r.out, "variable"), "temp");
    r = listing({"-pl", "CF", "-va=dewp"}, {{"zorplot", "dln"}, {"zorzormos.time", "24"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listed(r.out, "plot_type"), "CF");
    EXPECT_EQ(listed(r.out, "variable"), "dewp");
    EXPECT_EQ(listed(r.out, "time"), "24");
}

TEST_F(Zormos, DefaultsPathOptionAndLaterFileWins) {
    std::string a = dir + "/a", b = dir + "/b";
    ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
    file("a/.zordef", "*.plot_type ln\n*.model gfs\n");
    file("b/.zordef", "*.plot_type cf\n");
    Result r = listing({"-df", a + ":" + b}, {});
    EXPECT_EQ(listed(r.out, "plot_type"), "cf");
    EXPECT_EQ(listed(r.out, "model"), "gfs");
    EXPECT_EQ(listed(r.out, "default"), a + ":" + b);
    // zordefault gives the path; -df=x wins over it.
    r = listing({}, {{"zordefault", a}});
    EXPECT_EQ(listed(r.out, "plot_type"), "ln");
    r = listing({"-df=" + b}, {{"zordefault", a}});
    EXPECT_EQ(listed(r.out, "plot_type"), "cf");
    EXPECT_EQ(listed(r.out, "model"), "<unset>");
}

TEST_F(Zormos, ProgramNameForPatterns) {
    file(".zordef", "zormos.plot_type ln\nother.plot_type cf\nother.model nam\n");
    Result r = listing({}, {});
    EXPECT_EQ(listed(r.out, "plot_type"), "ln");
    r = listing({"-na", "other"}, {});
    EXPECT_EQ(listed(r.out, "plot_type"), "cf");
    EXPECT_EQ(listed(r.out, "model"), "nam");
    EXPECT_EQ(listed(r.out, "name"), "other");
    // In capitals the option is neither the title nor a resource.
    r = listing({"-NA", "other"}, {});
    EXPECT_EQ(listed(r.out, "plot_type"), "ln");
    EXPECT_EQ(listed(r.out, "NA"), "<unset>");
}

TEST_F(Zormos, CommandLineForms) {
    Result r = listing({"-pl", "CF", "-in", "5", "--time", "6", "-ic=no", "-ta", "-unknown", "val", "--", "-me=+out1"},
                       {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listed(r.out, "plot_type"), "CF");
    EXPECT_EQ(listed(r.out, "con_interval"), "5");
    EXPECT_EQ(listed(r.out, "time"), "6");
    EXPECT_EQ(listed(r.out, "icon"), "no");
    EXPECT_EQ(listed(r.out, "ta"), "");  // no definition of the program: a resource of its own
    EXPECT_EQ(listed(r.out, "unknown"), "val");
    EXPECT_EQ(listed(r.out, "message"), "+out1");
    EXPECT_EQ(listed(r.out, "filename"), "<unset>");
    // Mask 0: nothing at all, not even prompts.
    r = run({"-ic=no", "-mes", "none"}, {}, dir, "exit\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Zormos, SwitchOptionsLeaveTheNextArgumentPositional) {
    // In batch mode without a file name the program ends with status 10
    // (no bulletin file); a positional name is taken as the bulletin file,
    // which the program then names as not found, with the same status.
    auto file_taken = [&](const std::vector<std::string>& args, const std::string& name) {
        Result r = run(args, {}, dir, "");
        return r.status == 10 && r.err.find("File not found: " + name + "\n") != std::string::npos;
    };
    EXPECT_EQ(run({"-ba"}, {}, dir, "").status, 10);
    EXPECT_TRUE(file_taken({"-ba", "x"}, "x"));
    EXPECT_TRUE(file_taken({"-b", "-ic", "no"}, "no"));
    EXPECT_EQ(run({"-b", "-ic=no"}, {}, dir, "").status, 10);
    EXPECT_TRUE(file_taken({"-ba", "-pl", "CF", "-in", "5", "x", "y", "z"}, "x"));
}

TEST_F(Zormos, BatchLowersMaskUnlessMessageSet) {
    // Batch: only print, error and warn; the banner (0xF00) is not shown.
    Result r = run({"-ba", "x"}, {}, dir, "");
    EXPECT_EQ(r.out.find("ZID AVER AZIZEZOD"), std::string::npos) << r.out;
    r = run({"x"}, {}, dir, "");
    EXPECT_NE(r.out.find("ZID AVER AZIZEZOD"), std::string::npos) << r.out;
    r = run({"-me", "mess", "-ba", "x"}, {}, dir, "");
    EXPECT_NE(r.out.find("ZID AVER AZIZEZOD"), std::string::npos) << r.out;
    r = run({"-me", "none", "-ba", "x"}, {}, dir, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// Region-file names in domain texts and in region files open files only: a
// name beginning with "|" is refused with a message and runs nothing.
TEST_F(Zormos, DomainTextsNeverRunCommands) {
    file("reg.txt", "x 0 0 |touch${IFS}ran:us\n");
    const std::vector<std::vector<std::string>> cases = {
        {"-pd", "|touch ran:us"}, {"-re", "|touch ran:us"},
        {"-pd", "fi:|touch ran"}, {"-pd", "reg.txt:x"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-ba"};
        args.insert(args.end(), c.begin(), c.end());
        args.push_back("x");
        Result r = run(args, {}, dir, "");
        SCOPED_TRACE(c[0] + " " + c[1]);
        EXPECT_NE((r.out + r.err).find("never run as a command"), std::string::npos) << r.out << r.err;
        EXPECT_NE(access((dir + "/ran").c_str(), F_OK), 0);
    }
}

// A word of the user's or of the data that a message quotes (a file name,
// an option's value, a line of a defaults file, a bulletin's words) shows
// its control bytes as escapes, so that none of them acts on the terminal
// (ESC [ 2 J would clear the screen, BEL ring).
TEST_F(Zormos, QuotedControlBytesAreEscaped) {
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string sample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
    const std::string word = "a\x1b[2J\x07" "b", shown = "a\\x1b[2J\\x07b";
    std::string bulletin = slurp(sample);
    bulletin.replace(bulletin.find("TMP  23 21 23 27"), 16, "TMP  23 21 23 \x1b\x07");
    file("damaged.mos", bulletin);
    file("my.def", "zormos.color_data " + word + "\n");
    const struct {
        std::vector<std::string> args;
        std::string said;  // empty: only no raw control byte
    } cases[] = {
        {{sample.substr(0, sample.rfind('/') + 1) + word}, "File not found: "},
        {{"-cf", word, sample}, "The station list "},
        {{"-re", word, sample}, "Invalid domain: \""},
        {{"-ft", word, sample}, "not a forecast time: "},
        {{"-mo", word, sample}, "Unknown model word: "},
        {{"-pp", word, sample}, "Plot parameter \""},
        {{"-cod", word, sample}, "color_data "},
        {{"-df", "my.def", sample}, "color_data "},
        {{"-me", "warn,fi:" + dir + "/damaged.mos/" + word, sample}, "cannot open log file "},
        {{"damaged.mos"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-ba", "-fp", etc, "-mo", "gfs", "-pr", "7", "-ft", "h24",
                                         "-va", "temp::value", "-de", "p," + dir + "/t.ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args, {}, dir, "");
        const std::string said = r.out + r.err;
        SCOPED_TRACE(c.args.front());
        if (!c.said.empty()) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_NE(said.find(shown), std::string::npos) << said;
        }
        EXPECT_EQ(said.find_first_of("\x1b\x07"), std::string::npos) << said;
    }
}

// A current-time text or a zorcurtime that is no date ends a batch run
// with status 10 and a message naming the text, not with the clock's file.
// A date after "#" or a file time (-ho) that is none (an hour past 23, a
// day the month lacks, text left over) ends it with status 18 and a message
// naming the text and the form to give; no message blames the other one
// or denies the bulletin its guidance lines.
TEST_F(Zormos, CurrentTimesThatAreNoDateEndTheRun) {
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string data = ZOR_SOURCE_DIR "/data/sample";
    const std::string file = data + "/26121000.mos";
    const std::string hash = "is refused: ", form = "give the date after \"#\" as YYYYMMDDHH";
    const std::string ho = "give an hour of 0 to 23 (-ho 12)";
    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string named;
        int status = 10;
        std::string form = "";
    } cases[] = {
        {{"-cu", "bogus"}, {{"zorcurtime", "2026121012"}}, "bogus"},
        {{"-cu", "#2147483648"}, {}, "#2147483648"},
        {{}, {{"zorcurtime", "#1+99999999999d"}}, "#1+99999999999d"},
        {{file + "#2026123124"}, {}, "\"#2026123124\" " + hash + "hour 24 is past 23", 18, form},
        {{file + "#2026113124"}, {}, "\"#2026113124\" " + hash + "11/2026 has no day 31", 18, form},
        {{file + "#2026113100"}, {}, "\"#2026113100\" " + hash + "11/2026 has no day 31", 18, form},
        {{file + "#2026022900"}, {}, "\"#2026022900\" " + hash + "2/2026 has no day 29", 18, form},
        {{file + "#2026121099"}, {}, "\"#2026121099\" " + hash + "hour 99 is past 23", 18, form},
        {{file + "#abc"}, {}, "\"#abc\" " + hash + "no digits", 18, form},
        {{file + "#2026121000junk"}, {}, "\"#2026121000junk\" " + hash + "\"junk\" is left over", 18, form},
        {{"-ho", "24", file}, {}, "-ho \"24\" " + hash + "hour 24 is past 23", 18, ho},
        {{"-ho", "36", file}, {}, "-ho \"36\" " + hash + "hour 36 is past 23", 18, ho},
        {{"-ho", "abc", file}, {}, "-ho \"abc\" " + hash + "no number", 18, ho},
        {{}, {{"zorhour", "12abc"}}, "-ho \"12abc\" " + hash + "\"abc\" is left over", 18, ho},
        // Fields that each exist, together a date no calendar has.
        {{"-ho", "3112", file + "#202611"}, {},
         "the file time override (-ho 3112 and the date \"#202611\") makes its date 11/31/2026 1200 UTC, which no "
         "calendar has", 18},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-ba", "-fp", etc, "-dp", data, "-mo", "gfs", "-ft", "h24", "-va", "temp",
                                         "-de", "p," + dir + "/t.ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args, c.env, dir, "");
        SCOPED_TRACE(c.named);
        EXPECT_EQ(r.status, c.status);
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_NE(said.find(c.form), std::string::npos) << said;
        EXPECT_EQ(said.find("(-ho)"), std::string::npos) << said;
        EXPECT_EQ(said.find("GUIDANCE\" line"), std::string::npos) << said;
        EXPECT_NE(access((dir + "/t.ps").c_str(), F_OK), 0) << "nothing drawn";
    }
}

// The sample bulletin (its line: 12/10/2026 0000 UTC) under names that give
// part of a date, with its date line and without one. A name, or the date
// after "#", gives only the fields it has and the bulletin the others;
// without the bulletin's date a name short of year, month, day and hour is
// refused, naming what it lacks. The label, the raw file's name and the
// messages carry the date used, never a field nothing gave.
TEST_F(Zormos, NamesGiveOnlyTheDateFieldsTheyHave) {
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string sample = slurp(ZOR_SOURCE_DIR "/data/sample/26121000.mos");
    ASSERT_NE(sample.find("GUIDANCE"), std::string::npos);
    std::string undated = sample;
    for (size_t at = 0; (at = undated.find("GUIDANCE", at)) != std::string::npos;) undated.replace(at, 8, "GUIDE");
    const std::string valid = "24 hour GFS valid 0Z FRI 11 DEC 26", own = "gfs26121000_24_temp.raw";
    const std::string from_bulletin = "date from the bulletin: 12/10/2026 0000 UTC";
    const struct {
        const char* name;  // the name given (a date after '#' included)
        bool dated;        // the bulletin keeps its date line
        int status;
        std::string label;  // the valid-time label ("" nothing drawn)
        std::string raw;    // the raw file written ("" none)
        std::string said;
    } cases[] = {
        {"26121000.mos", true, 0, valid, own, ""},
        {"26121012.mos", true, 0, "24 hour GFS valid 12Z FRI 11 DEC 26", "gfs26121012_24_temp.raw",
         "the file name gives 12/10/2026 1200 UTC, the bulletin 12/10/2026 0000 UTC; the name's date is used"},
        {"261210.mos", true, 0, valid, own, from_bulletin},
        {"2612.mos", true, 0, valid, own, from_bulletin},
        {"26.mos", true, 0, valid, own, from_bulletin},
        {"b.txt#202612", true, 0, valid, own, from_bulletin},
        {"b.txt#2026", true, 0, valid, own, from_bulletin},
        {"1210.mos", true, 0, valid, own,
         "the file name gives the year 2012 and the month 10, the bulletin 12/10/2026 0000 UTC; a name that gives "
         "only part of a date does not override the bulletin's: the bulletin's date is used"},
        {"b.txt#202611", true, 0, "24 hour GFS valid 0Z WED 11 NOV 26", "gfs26111000_24_temp.raw",
         "the file time override (the date \"#202611\") makes its date 11/10/2026 0000 UTC, the bulletin's is "
         "12/10/2026 0000 UTC"},
        // One digit is no two-digit year.
        {"7.txt", true, 0, valid, own, from_bulletin},
        {"0.txt", true, 0, valid, own, from_bulletin},
        {"26121000.mos", false, 0, valid, own, ""},
        {"b.txt#2026121000", false, 0, valid, own, ""},
        {"261210.mos", false, 18, "", "", "its name gives the year 2026, the month 12 and the day 10 but no hour"},
        {"2612.mos", false, 18, "", "", "its name gives the year 2026 and the month 12 but no day or hour"},
        {"26.mos", false, 18, "", "", "its name gives the year 2026 but no month, day or hour"},
        {"b.txt#202612", false, 18, "", "",
         "the date \"#202612\" gives the year 2026 and the month 12 but no day or hour"},
        {"b.txt#2026", false, 18, "", "", "the date \"#2026\" gives the year 2026 but no month, day or hour"},
        {"1210.mos", false, 18, "", "", "its name gives the year 2012 and the month 10 but no day or hour"},
        {"7.txt", false, 18, "", "", "its name gives none; give the date after \"#\" (./7.txt#YYYYMMDDHH)"},
        {"0.txt", false, 18, "", "", "its name gives none"},
    };
    const std::string meta = dir + "/n.meta", out = dir + "/out";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.dated ? " dated" : " undated"));
        const std::string bulletin = std::string(c.name).substr(0, std::string(c.name).find('#'));
        file(bulletin, c.dated ? sample : undated);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        // Messages shown too: "date from the bulletin" is one.
        Result r = run({"-ba", "-me", "mess", "-fp", etc, "-mo", "gfs", "-pr", "7", "-ft", "h24", "-va", "temp::value",
                        "-of", "zor", "-rp", out, "-de", "m," + meta, std::string("./") + c.name},
                       {}, dir, "");
        const std::string said = r.out + r.err;
        EXPECT_EQ(r.status, c.status) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.said << "\n" << said;
        EXPECT_EQ(said.find("-9999"), std::string::npos) << said;
        const std::string page = slurp(meta);
        if (c.label.empty())
            EXPECT_EQ(page, "");
        else
            EXPECT_NE(page.find(" " + c.label + "\n"), std::string::npos) << page;
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(out)) written.push_back(e.path().filename().string());
        EXPECT_EQ(written, c.raw.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.raw});
        std::filesystem::remove_all(out);
        std::filesystem::remove(meta);
        std::filesystem::remove(dir + "/" + bulletin);
    }

    // Typed at the file prompt, a date that is only part of one names no
    // file and is asked again; a whole one names the bulletin of that date.
    ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
    file("data/26121000.mos", sample);
    Result r = run({"-fp", etc, "-dp", "data", "-mo", "gfs", "-pr", "7", "-de", "m," + meta}, {}, dir,
                   "2612\n7\n26121000\nh24\ntemp::value\nexit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("File not found: data/2612\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File not found: data/7\n"), std::string::npos) << r.err;
    EXPECT_NE(slurp(meta).find(" " + valid + "\n"), std::string::npos) << slurp(meta);
}

TEST_F(Zormos, EndOfInputAtPromptFails) {
    Result r = run({}, {}, dir, "");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("End of standard input"), std::string::npos);
}

// ---- loop window ----

namespace {
std::string peer_binary() { return zor_test::binary_dir() + "/tests/loop_peer"; }

// The loop-window peer of the messaging tests, serving window N (offset 0,
// the only one zormos reaches) on a System V queue.
struct Peer {
    pid_t pid = -1;
    int window = -1;
    ~Peer() { stop(); }
    bool start(const std::vector<std::string>& values) {
        for (int attempt = 0; attempt < 20; attempt++) {
            int n = 30000 + (int)((getpid() * 53 + attempt * 997) % 20000);
            std::vector<std::string> args = {peer_binary(), std::to_string(n), "0", "queue"};
            args.insert(args.end(), values.begin(), values.end());
            std::string line;
            pid = zor_test::start_reading_line(args, &line);
            if (line == "ready") {
                window = n;
                return true;
            }
            stop();
        }
        return false;
    }
    void stop() { zor_test::stop_child(&pid); }
    // The window's value of a resource, asked as a client.
    std::string query(const std::string& name) {
        MQ_offset(0);
        MQ_timeout(30);
        int q = MQ_open(window);
        if (q < 0) return "<no queue>";
        int conn = MQ_connect(q);
        if (conn < 0) return "<no connection>";
        MQ_put(q, conn, "query res %s", name.c_str());
        std::string value = "<none>";
        char item[MQ_TEXT_MAX];
        for (;;) {
            int st = MQ_get(q, conn, item);
            if (st != 0) break;
            if (item[0] != '\0' && item[0] != '!' && item[0] != '\n') {
                value = item;
                value.pop_back();
            }
        }
        MQ_put(q, conn, "%s", "quit");
        MQ_get(q, conn, item);
        return value;
    }
};
}  // namespace

TEST_F(Zormos, LoopWindowExchange) {
    ASSERT_EQ(access(peer_binary().c_str(), X_OK), 0) << peer_binary();
    Peer peer;
    ASSERT_TRUE(peer.start({"plot_type=ln", "variable=temp", "model=nam"}));
    file(".zordef", "*.draw map\n*.model gfs\n");
    std::string path = ".:#" + std::to_string(peer.window);
    Result r = listing({"-df", path, "-pl", "CF", "-ft", "12"}, {});
    EXPECT_EQ(r.status, 0) << r.err;
    // The window's values replace the file's; the command line wins last.
    EXPECT_EQ(listed(r.out, "variable"), "temp");
    EXPECT_EQ(listed(r.out, "model"), "nam");
    EXPECT_EQ(listed(r.out, "draw"), "map");
    EXPECT_EQ(listed(r.out, "plot_type"), "CF");
    EXPECT_EQ(listed(r.out, "time"), "12");
    // Local values the window lacked, and every command-line setting, were sent.
    EXPECT_EQ(peer.query("draw"), "map");
    EXPECT_EQ(peer.query("plot_type"), "CF");
    EXPECT_EQ(peer.query("time"), "12");
    EXPECT_EQ(peer.query("model"), "nam");
}

TEST_F(Zormos, LoopWindowNotRunning) {
    Result r = listing({"-df", "#31999", "-pl", "CF"}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("VERadid window: 31999 not running or no message queue exists"), std::string::npos)
        << r.err;
    EXPECT_EQ(listed(r.out, "plot_type"), "CF");
}

// The variable comes from the resource `variable` (one pass) or from the
// "Variable Menu" on standard input; each answer is one plot.
TEST_F(Zormos, VariableFromResourceOrMenu) {
    const std::string etc = ZOR_SOURCE_DIR "/etc";
    const std::string sample = ZOR_SOURCE_DIR "/data/sample/26121000.mos";
    const std::string meta = dir + "/t.meta";
    const std::vector<std::string> base = {"-fp", etc, "-mo", "gfs", "-ft", "h24", "-de", "m," + meta, sample};
    // Time and variable given: exactly one plot, then status 0.
    std::vector<std::string> args = base;
    args.insert(args.end(), {"-va", "temp::value"});
    Result r = run(args, {}, dir, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Variable Menu"), std::string::npos) << r.out;
    EXPECT_NE(slurp(meta).find("Surface Temperature"), std::string::npos);

    // Row 2 of the shipped menu is the dew point; "0" goes back and ends the
    // loop, and the program ends with status 0.
    unlink(meta.c_str());
    r = run(base, {}, dir, "2\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Variable Menu"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Enter the variable: "), std::string::npos);
    EXPECT_NE(slurp(meta).find("Dew point"), std::string::npos);

    // Both menus answered: a time, a variable, back to the time menu, back.
    unlink(meta.c_str());
    std::vector<std::string> no_time = {"-fp", etc, "-mo", "gfs", "-de", "m," + meta, sample};
    r = run(no_time, {}, dir, "h24\ntemp\n0\n0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    size_t first = r.out.find("Forecast Time Menu");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Forecast Time Menu", first + 1), std::string::npos) << r.out;
    EXPECT_NE(slurp(meta).find("24 hour"), std::string::npos);

    // "exit" at the menu ends the program with status 0 without a plot.
    unlink(meta.c_str());
    r = run(base, {}, dir, "exit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(access(meta.c_str(), F_OK), -1);
}
