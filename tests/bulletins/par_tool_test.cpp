// Bulletin files: heading patterns, product search, the header index file,
// and reading products up to their ends.

#include "bulletins/par_tool.h"
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bulletins/par_tool_internal.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"

namespace {

class ParTest : public testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        ZOR_reset_all();
        char tmpl[] = "/tmp/zor_par_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        ZOR_reset_all();
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Opens `text` as the bulletin file, without a template.
    int open_text(const std::string& text) {
        std::string path = write("bull.txt", text);
        FILE_set_filename(path.c_str());
        return PAR_open(nullptr);
    }

    // Reads the current product the way the decoders do: num counts the
    // lines received. Returns the lines up to the result 0 or -1.
    std::vector<std::string> read_product(int* last) {
        std::vector<std::string> out;
        char line[PAR_LINE_MAX + 1];
        int r;
        for (int num = 0; (r = PAR_read(0, 0, num, line)) == 1; num++) out.push_back(line);
        *last = r;
        return out;
    }
};

int open_fds() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    while (readdir(d) != nullptr) n++;
    closedir(d);
    return n;
}

TEST(ParCmp, HeadingPatterns) {
    struct {
        const char* hdr;
        const char* line;
        const char* pat;
        bool match;
    } cases[] = {
        {"FOUS14 KWNO 121200", "", "(FOUS14|FOAK2[56789])", true},
        {"FOAK27 PAFC 121200", "", "(FOUS14|FOAK2[56789])", true},
        {"FOAK24 PAFC 121200", "", "(FOUS14|FOAK2[56789])", false},
        {"** FOUS14 KWNO 121200", "", "(FOUS14|FOAK2[56789])", true},
        {"   FOUS14", "", "FOUS14", true},
        {"FOUS61 KWNO 121200", "", "FOUS[67]._KWNO", true},
        {"FOUS61 KWBC 121200", "", "FOUS[67]._KWNO", false},
        {"FOUS12 KWNO 121200", "", "FOUS1.*KWNO", true},
        {"FOUS12 KWBC 121200", "", "FOUS1.*KWNO", false},
        {"FOUS14", "", "FO[^A]", true},
        {"FOAK25", "", "FO[^A]", false},
        {"FOUS1?", "", "FOUS1?", true},
        {"ANYTHING", "", "all", true},
        {"ANYTHING", "", "ALL", true},
        {"", "", "all", false},
        {"", "", "FOUS", false},
        {"FOUS", "", "", true},
        // The heading ends inside the last alternative: it matches; ending
        // in a literal character it does not.
        {"FOAK2", "", "(FOUS14|FOAK2[56789])", true},
        {"FOUS1", "", "FOUS14", false},
        {"FOUS14 KWNO", "", "FOUS14-", true},
        {"FOUS14", "", "FOUS14-_KWNO", false},
        // Second line after "/".
        {"FOUS14 KWNO", "  MAVUSA", "FOUS14/MAV", true},
        {"FOUS14 KWNO", "METUSA", "FOUS14/MAV", false},
        {"FOUS14 KWNO", "", "FOUS14/MAV", false},
        {"GRIB HDR", "GRIB 3", "GRIB/M0G0", true},
        {"GRIB HDR", "GRIB 3", "GRIB/M7", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(PAR_cmp(c.hdr, c.line, c.pat) == 0, c.match)
            << "'" << c.hdr << "' '" << c.line << "' '" << c.pat << "'";
}

TEST_F(ParTest, SearchFindsHeadingsAndKeepsThemPending) {
    std::string text =
        "junk line\n"
        "FOAK24 PAFC 121200\n"
        "text a\n"
        "FOAK27 PAFC 121200\n"
        "text b\n"
        "** FOUS14 KWNO 121200\n"
        "text c\n";
    ASSERT_EQ(open_text(text), 0);
    // A literal lower-case pattern: the search upper-cases a private copy.
    EXPECT_EQ(PAR_search(0, "(fous14|foak2[56789])"), 1);
    char hdr[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_get_header(0, hdr), 1);
    EXPECT_STREQ(hdr, "FOAK27 PAFC 121200");
    EXPECT_EQ(PAR_get_pos(0), (long)text.find("FOAK27"));
    EXPECT_EQ(PAR_get_status(0), 1);
    // Nothing read in between: the pending heading is found again.
    EXPECT_EQ(PAR_search(0, "(FOUS14|FOAK2[56789])"), 1);
    EXPECT_EQ(PAR_get_pos(0), (long)text.find("FOAK27"));
    // The product's lines, then the "** " heading ends it and is pending.
    int last;
    auto lines = read_product(&last);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "FOAK27 PAFC 121200");
    EXPECT_EQ(lines[1], "text b");
    EXPECT_EQ(last, 0);
    EXPECT_EQ(PAR_get_status(0), 5);
    EXPECT_EQ(PAR_get_header(0, hdr), 1);
    EXPECT_STREQ(hdr, "** FOUS14 KWNO 121200");
    EXPECT_EQ(PAR_search(0, "FOUS14"), 1);
    EXPECT_EQ(PAR_search(0, "FOAK99"), -1);
    EXPECT_EQ(PAR_get_header(0, hdr), 0);
    EXPECT_EQ(PAR_get_status(0), 4);

    PAR_rewind(0);
    EXPECT_EQ(PAR_search(0, "all"), 1);
    PAR_get_header(0, hdr);
    EXPECT_STREQ(hdr, "junk line");
}

TEST_F(ParTest, ClosedSlotIsRefused) {
    char line[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_search(0, "all"), -1);
    EXPECT_EQ(PAR_read(0, 0, 0, line), -1);
    EXPECT_EQ(PAR_tell(0), -1);
    EXPECT_EQ(PAR_get_pos(0), -1);
    EXPECT_EQ(PAR_seek(0, 0), 0);
    EXPECT_EQ(PAR_rewind(0), 0);
    EXPECT_EQ(PAR_close(0), 0);
    ASSERT_EQ(open_text("x\n"), 0);
    EXPECT_EQ(PAR_search(-1, "all"), -1);
    EXPECT_EQ(PAR_read(-1, 0, 0, line), -1);
    EXPECT_EQ(PAR_read(0, 0, -1, line), -1) << "negative line number";
    EXPECT_EQ(PAR_close(-1), 0);
    EXPECT_EQ(PAR_close(0), 1);
    FILE_set_filename((dir + "/missing.txt").c_str());
    EXPECT_EQ(PAR_open(nullptr), -1);
}

// The MOS setting: a blank line ends each station block.
TEST_F(ParTest, BlankLineEndsEachBlock) {
    ASSERT_EQ(open_text("HEAD 1\nl1\nl2\nl3\n\nm1\nm2\n\n\nn1\n"), 0);
    PAR_set_end(256);
    ASSERT_EQ(PAR_search(0, "HEAD"), 1);
    char line[PAR_LINE_MAX + 1];
    // num 0 returns the heading and reads nothing, as often as asked.
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_STREQ(line, "HEAD 1");
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_STREQ(line, "HEAD 1");
    int num = 1;
    for (const char* want : {"l1", "l2", "l3"}) {
        EXPECT_EQ(PAR_read(0, 0, num++, line), 1);
        EXPECT_STREQ(line, want);
    }
    EXPECT_EQ(PAR_read(0, 0, num++, line), 0);
    EXPECT_EQ(PAR_get_status(0), 256);
    // The line after the blank line comes on the next call, whatever num is.
    EXPECT_EQ(PAR_read(0, 0, 7, line), 1);
    EXPECT_STREQ(line, "m1");
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_STREQ(line, "m2");
    // Two blank lines give two ends.
    EXPECT_EQ(PAR_read(0, 0, 0, line), 0);
    EXPECT_EQ(PAR_read(0, 0, 0, line), 0);
    EXPECT_EQ(PAR_get_status(0), 256);
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_STREQ(line, "n1");
    EXPECT_EQ(PAR_read(0, 0, 0, line), -1);
    EXPECT_EQ(PAR_get_status(0), 4);
}

TEST_F(ParTest, EndRules) {
    struct {
        int end;
        const char* text;
        int lines;   // lines delivered with 1
        int last;    // result that ended
        int status;
        const char* end_line;  // line given with the result 0, if any
    } cases[] = {
        {0, "H\na\n\x03\nb\n", 2, 0, 4, ""},
        {0, "H\na\n\x01\x0d\x0d\nb\n", 2, 0, 4, ""},
        {0, "H\na\n** NEXT\n", 2, 0, 5, ""},
        {0x800, "H\na\nlast=\nb\n", 2, 0, 2048, "last="},
        {0x800, "H\na\n\nb=\n", 3, 0, 2048, "b="},
        {0x400, "H\na\n$\n$$\nb\n", 3, 0, 1024, ""},
        {0x200, "H\na\n\n\n\nb\n", 4, 0, 512, ""},  // runs counted across calls
        {0, "H\na\nb\n", 3, -1, 4, ""},
    };
    for (auto& c : cases) {
        PAR_reset_module();
        ASSERT_EQ(open_text(c.text), 0);
        PAR_set_end(c.end);
        ASSERT_EQ(PAR_search(0, "H"), 1);
        char line[PAR_LINE_MAX + 1];
        int num = 0, r;
        while ((r = PAR_read(0, 0, num, line)) == 1) num++;
        EXPECT_EQ(num, c.lines) << c.text;
        EXPECT_EQ(r, c.last) << c.text;
        EXPECT_EQ(PAR_get_status(0), c.status) << c.text;
        EXPECT_STREQ(line, c.end_line) << c.text;
    }
}

// Line-by-line reading gets the line limit and the skip rules over the
// whole product; skipping only holds the first lines back, the end rules
// still end the product.
TEST_F(ParTest, LineLimitAndSkipRulesWhenReadingLineByLine) {
    struct {
        int end, max_lines, skip, skip_lines;
        const char* text;
        const char* delivered;  // lines given with 1, each followed by '|'
        int last;               // result that ended
        int status;
        const char* end_line;   // line given with the result 0
    } cases[] = {
        {0x10, 2, 0, 0, "H\na\nb\nc\nd\n", "H|a|b|", 0, 16, ""},
        {0, 2, 0, 0, "H\na\nb\nc\nd\n", "H|a|b|c|d|", -1, 4, ""},  // no end bit: no limit
        {0, 0, 0x10, 2, "H\na\nb\nc\nd\n", "H|c|d|", -1, 4, ""},
        {0x400, 0, 0x10, 2, "H\na\nb\nc\n$$\nd\n", "H|c|", 0, 1024, ""},
        {0x400, 0, 0x10, 2, "H\na\n$$\nb\n", "H|", 0, 1024, ""},
        {0x100, 0, 0x10, 1, "H\na\nb\n\nc\n", "H|b|", 0, 256, ""},
        {0x400, 0, 0x100, 0, "H\na\n\nb\n$$\n", "H||b|", 0, 1024, ""},
        {0x800, 0, 0x10, 2, "H\nx=\nb\n", "H|", 0, 2048, ""},  // "=" line still held back
        {0x800, 0, 0x10, 1, "H\na\nb=\nc\n", "H|", 0, 2048, "b="},
        {0x10, 3, 0x10, 2, "H\na\nb\nc\nd\ne\n", "H|c|", 0, 16, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        PAR_reset_module();
        ASSERT_EQ(open_text(c.text), 0);
        PAR_set_end(c.end);
        PAR_set_max_lines(c.max_lines);
        PAR_set_skip(c.skip);
        PAR_set_skip_lines(c.skip_lines);
        ASSERT_EQ(PAR_search(0, "H"), 1);
        char line[PAR_LINE_MAX + 1];
        std::string joined;
        int num = 0, r;
        for (; (r = PAR_read(0, 0, num, line)) == 1; num++) joined += std::string(line) + "|";
        EXPECT_EQ(joined, c.delivered);
        EXPECT_EQ(r, c.last);
        EXPECT_EQ(PAR_get_status(0), c.status);
        EXPECT_STREQ(line, c.end_line);
        if (c.end_line[0] != '\0') {
            PAR_get_line(0, line);
            EXPECT_STREQ(line, "");  // given with the end, not pending
        }
    }

    // After a line-limit end the line that ended it starts the next part.
    PAR_reset_module();
    ASSERT_EQ(open_text("H\na\nb\nc\nd\ne\n"), 0);
    PAR_set_end(0x10);
    PAR_set_max_lines(2);
    ASSERT_EQ(PAR_search(0, "H"), 1);
    std::string parts;
    int last = 0;
    while (last == 0) {
        for (const std::string& l : read_product(&last)) parts += l + " ";
        parts += "|";
    }
    EXPECT_EQ(parts, "H a b |c d |e |");

    // PAR_end: an end rule gives the status; a skip rule answers only for
    // a line that ends nothing, with the status left 0.
    PAR_reset_module();
    ASSERT_EQ(open_text("H\n"), 0);
    PAR_set_end(0x400);
    PAR_set_skip(0x10);
    char dollars[] = "$$", text[] = "text";
    EXPECT_EQ(PAR_end(0, dollars), 1024u);
    EXPECT_EQ(PAR_get_status(0), 1024);
    EXPECT_EQ(PAR_end(0, text), 16u);
    EXPECT_EQ(PAR_get_status(0), 0);
}

TEST_F(ParTest, OutputChoosesHeadingsAndTextLines) {
    ASSERT_EQ(open_text("HEAD\nfirst\nsecond\n"), 0);
    PAR_set_output(2);
    ASSERT_EQ(PAR_search(0, "HEAD"), 1);
    char line[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_STREQ(line, "first");
    EXPECT_EQ(PAR_read(0, 0, 1, line), 1);
    EXPECT_STREQ(line, "second");
}

// Control characters of the wire framing: CRs go, a leading RS byte
// becomes a blank, trailing control characters are cut.
TEST_F(ParTest, WireFramingIsCleaned) {
    ASSERT_EQ(open_text("\x01\r\r\n520 \r\r\nFEUS23 KWNO 101200\r\r\n\x1eKY63   GFSX MOS\r\r\nrow\x07\r\r\n"), 0);
    ASSERT_EQ(PAR_search(0, "FEUS2[123456]"), 1);
    char line[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_STREQ(line, "FEUS23 KWNO 101200");
    EXPECT_EQ(PAR_read(0, 0, 1, line), 1);
    EXPECT_STREQ(line, " KY63   GFSX MOS");
    EXPECT_EQ(PAR_read(0, 0, 2, line), 1);
    EXPECT_STREQ(line, "row");
}

// A NUL byte inside a line counts as a blank, so neither the rest of the
// line nor (for a NUL at its start) the rest of the block is lost; at the
// line's end it is dropped like the other trailing control characters.
TEST_F(ParTest, NulBytesDoNotCutLinesOrBlocks) {
    const struct {
        std::string text;
        std::vector<std::string> want;
        int status;  // after the last line delivered
    } cases[] = {
        {std::string("HEAD\nTMP 12\0 13 14\nnext\n", 24), {"TMP 12  13 14", "next"}, 4},
        {std::string("HEAD\n\0TMP 12\nnext\n", 18), {" TMP 12", "next"}, 4},
        {std::string("HEAD\nrow=\0\r\r\nnext\n", 19), {}, 2048},
        {std::string("HEAD\n\0\nnext\n", 12), {}, 256},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open_text(c.text), 0);
        PAR_set_end(256 | 0x800);
        ASSERT_EQ(PAR_search(0, "HEAD"), 1);
        char line[PAR_LINE_MAX + 1];
        ASSERT_EQ(PAR_read(0, 0, 0, line), 1);
        std::vector<std::string> got;
        for (int num = 1; PAR_read(0, 0, num, line) == 1 && num < 10; num++) got.push_back(line);
        EXPECT_EQ(got, c.want) << c.text.size();
        EXPECT_EQ(PAR_get_status(0), c.status) << c.text.size();
        PAR_close(0);
    }
}

// A product that runs to the end of the file is over once read there: the
// next search does not find its heading again, also when the heading is
// the file's last line (which a search-and-read loop would read forever).
TEST_F(ParTest, ProductReadToTheFileEndIsNotFoundAgain) {
    const struct {
        const char* text;
        std::vector<std::string> headings;
    } cases[] = {
        {"A 1\nx\n\nA 2\n", {"A 1", "A 2"}},
        {"A 1\nx\n** A 2\n", {"A 1", "** A 2"}},
        {"A 1\n", {"A 1"}},
        {"A 1", {"A 1"}},
        {"A 1\nx\n", {"A 1"}},
        {"junk\nA 1\n\nA 2", {"A 1", "A 2"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(open_text(c.text), 0);
        PAR_set_end(256);  // a blank line ends a product
        std::vector<std::string> got;
        char hdr[PAR_LINE_MAX + 1];
        int r = 0;
        for (int n = 0; n < 10 && (r = PAR_search(0, "A")) == 1; n++) {
            PAR_get_header(0, hdr);
            got.push_back(hdr);
            int last;
            read_product(&last);
        }
        EXPECT_EQ(r, -1) << c.text;
        EXPECT_EQ(got, c.headings) << c.text;
        EXPECT_EQ(PAR_get_header(0, hdr), 0) << c.text;
        PAR_close(0);
    }
}

// Lines are kept whole up to 128 characters; the rest of a longer line is
// dropped and does not come back as a line of its own.
TEST_F(ParTest, LongLinesAreCutAt128) {
    std::string head = "FOUS14 " + std::string(140, 'A');
    std::string body = std::string(100, 'b') + std::string(60, 'c');
    ASSERT_EQ(open_text(head + "\n" + body + "\nnext\n"), 0);
    ASSERT_EQ(PAR_search(0, "FOUS14"), 1);
    char hdr[PAR_LINE_MAX + 1];
    PAR_get_header(0, hdr);
    EXPECT_EQ(std::string(hdr), head.substr(0, 128));
    char line[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_EQ(PAR_read(0, 0, 1, line), 1);
    EXPECT_EQ(std::string(line), body.substr(0, 128));
    EXPECT_EQ(PAR_read(0, 0, 2, line), 1);
    EXPECT_STREQ(line, "next");
}

// A feed file longer than the search loop cap is searched to its end.
TEST_F(ParTest, LongFileIsSearchedToItsEnd) {
    std::string text;
    text.reserve(120000 * 6);
    for (int i = 0; i < 120000; i++) text += "line\n";
    text += "FOUS14 KWNO\n";
    ASSERT_EQ(open_text(text), 0);
    EXPECT_EQ(PAR_search(0, "FOUS14"), 1);
    EXPECT_EQ(PAR_get_pos(0), (long)text.find("FOUS14"));
}

// Lines keep their file offsets wherever they fall in the file: lines
// that run across the reader's blocks, a line longer than a block, carriage
// returns and a last line without its newline; going back to any line's
// offset, behind or ahead of what was read last, gives that line again.
TEST_F(ParTest, LinesAndOffsetsAcrossALargeFile) {
    std::string text;
    std::vector<long> offs;
    std::vector<std::string> want;
    auto add = [&](const std::string& raw, const std::string& got) {
        offs.push_back((long)text.size());
        text += raw;
        want.push_back(got);
    };
    for (int i = 0; text.size() < 300000; i++) {
        if (i == 500) {
            add(std::string(150000, 'L') + "\n", std::string(PAR_LINE_MAX, 'L'));
            continue;
        }
        std::string body = std::to_string(i) + std::string((size_t)(i * 37 % 140), 'x');
        if (i % 7 == 0)
            add(body + "\r\n", body.substr(0, PAR_LINE_MAX));
        else
            add(body + "\n", body.substr(0, PAR_LINE_MAX));
    }
    add("last", "last");
    ASSERT_EQ(open_text(text), 0);
    char line[PAR_LINE_MAX + 1];
    for (size_t k = 0; k < want.size(); k++) {
        ASSERT_EQ(PAR_read_line(0, line), 1) << k;
        ASSERT_EQ(PAR_get_pos(0), offs[k]) << k;
        ASSERT_EQ(std::string(line), want[k]) << k;
    }
    EXPECT_EQ(PAR_read_line(0, line), -1);
    EXPECT_EQ(PAR_tell(0), (long)text.size());
    // Back and forth over the whole file.
    for (size_t j = 0; j < want.size(); j++) {
        const size_t k = (j * 7919) % want.size();
        ASSERT_EQ(PAR_seek(0, offs[k]), 1);
        ASSERT_EQ(PAR_read_line(0, line), 1) << k;
        ASSERT_EQ(std::string(line), want[k]) << k;
        ASSERT_EQ(PAR_tell(0), k + 1 < offs.size() ? offs[k + 1] : (long)text.size()) << k;
    }
    ASSERT_EQ(PAR_rewind(0), 1);
    ASSERT_EQ(PAR_read_line(0, line), 1);
    EXPECT_EQ(std::string(line), want[0]);
}

// A product read line by line gives every line with its length, wherever
// the line falls in the file (across the reader's blocks, cut at 128, with
// CR LF), up to the blank line that ends it. A setting changed in the
// middle of a product holds from the next line on.
TEST_F(ParTest, ProductLinesAndTheirLengths) {
    std::string text = "HEAD\n";
    std::vector<std::string> want = {"HEAD"};
    for (int i = 0; text.size() < 200000; i++) {
        const std::string body = "L" + std::to_string(i) + std::string((size_t)(i * 37 % 150), 'x');
        text += body + (i % 5 == 0 ? "\r\n" : "\n");
        want.push_back(body.substr(0, PAR_LINE_MAX));
    }
    ASSERT_EQ(open_text(text + "\nNEXT\n"), 0);
    PAR_set_end(PAR_ST_BLANK);
    ASSERT_EQ(PAR_search(0, "HEAD"), 1);
    char line[PAR_LINE_MAX + 1];
    std::vector<std::string> got;
    int len = -1, r;
    for (int num = 0; (r = PAR_read_len(0, 0, num, line, &len)) == 1; num++) {
        ASSERT_EQ(len, (int)std::strlen(line)) << num;
        got.push_back(line);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(got, want);
    PAR_close(0);

    ASSERT_EQ(open_text("HEAD\na\nb\nc\n\nNEXT\nd\n"), 0);
    ASSERT_EQ(PAR_search(0, "HEAD"), 1);
    ASSERT_EQ(PAR_read_len(0, 0, 0, line, &len), 1);
    ASSERT_EQ(PAR_read_len(0, 0, 1, line, &len), 1);
    EXPECT_STREQ(line, "a");
    PAR_set_output(1);  // headings only: the text lines are read past
    EXPECT_EQ(PAR_read_len(0, 0, 2, line, &len), 0);
    EXPECT_EQ(len, 0);
    PAR_set_output(3);
    ASSERT_EQ(PAR_search(0, "NEXT"), 1);
    ASSERT_EQ(PAR_read_len(0, 0, 0, line, &len), 1);
    EXPECT_STREQ(line, "NEXT");
    ASSERT_EQ(PAR_read_len(0, 0, 1, line, &len), 1);
    EXPECT_STREQ(line, "d");
    EXPECT_EQ(len, 1);
}

// Line ends: LF, CR LF and the feeds' CR CR LF end one line; a CR that
// text follows ends one too (CR-only bulletins), each further CR of a run
// a blank line. The last line of a file that has no line end is reported
// as cut. A regular file (read in blocks) and a FIFO (read as a stream)
// give the same lines, also for long runs of line ends across the blocks.
TEST_F(ParTest, LineEndsAndTheCutLastLine) {
    constexpr size_t kRun = 200000;
    auto blanks = [](size_t n, std::vector<std::string> then) {
        std::vector<std::string> out(n);
        out.insert(out.end(), then.begin(), then.end());
        return out;
    };
    std::string crlf;
    for (size_t i = 0; i < kRun; i++) crlf += "\r\n";
    const struct {
        std::string text;
        std::vector<std::string> lines;
        bool cut;  // the last line has no line end
    } cases[] = {
        {"A\rB\r\rC\r", {"A", "B", "", "C"}, false},
        {"A\r\r\nB\r\nC\n\nD\n", {"A", "B", "C", "", "D"}, false},
        {"A\rTMP 53 5", {"A", "TMP 53 5"}, true},
        {"A\nTMP 53 5", {"A", "TMP 53 5"}, true},
        {"A\nB\r\r", {"A", "B"}, false},
        {std::string(70000, 'x') + "\rB", {std::string(PAR_LINE_MAX, 'x'), "B"}, true},
        {std::string(kRun, '\r') + "x\n", blanks(kRun, {"x"}), false},
        {"A" + std::string(kRun, '\r'), {"A"}, false},
        {std::string(kRun, '\n') + "B", blanks(kRun, {"B"}), true},
        {crlf, blanks(kRun, {}), false},
        {std::string(kRun, ' ') + "\rB", {std::string(PAR_LINE_MAX, ' '), "B"}, true},
    };
    const std::string fifo = dir + "/feed";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& c : cases) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(c.text.substr(0, 20) + (stream ? " (FIFO)" : " (file)"));
            std::thread writer;
            if (stream) {
                writer = std::thread([&] { std::ofstream(fifo, std::ios::binary) << c.text; });
                FILE_set_filename(fifo.c_str());
                ASSERT_EQ(PAR_open(nullptr), 0);
            } else {
                ASSERT_EQ(open_text(c.text), 0);
            }
            char line[PAR_LINE_MAX + 1];
            std::vector<std::string> got;
            int cut = -1;
            while (PAR_read_line(0, line) == 1 && got.size() <= kRun + 1) {
                got.push_back(line);
                cut = PAR_line_cut(0);
            }
            if (writer.joinable()) writer.join();
            EXPECT_EQ(got, c.lines);
            EXPECT_EQ(cut, c.cut ? 1 : 0);
            PAR_close(0);
        }
    }
}

// Runs of empty lines, with any line end and across the reader's blocks,
// are gone through at once by a search and, after a product that a blank
// line ended, by PAR_skip_blank_products: the heading is found at its
// place, and a reader looking for a line gets the same lines, status and
// positions as one that reads every empty line.
TEST_F(ParTest, RunsOfEmptyLinesGoneThroughAtOnce) {
    constexpr size_t kRun = 100000;
    struct Seen {
        long head = -1;
        std::vector<std::string> lines;  // every line that is not empty, with its status and place
        bool operator==(const Seen&) const = default;
    };
    for (const std::string end : {"\n", "\r\n", "\r", "\r\r\n"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r\n" ? "CR LF" : end == "\r" ? "CR" : "CR CR LF");
        std::string run;
        for (size_t i = 0; i < kRun; i++) run += end;
        const std::string text = run + "HEAD" + end + "a" + end + run + "TAG b" + end + run + "c" + end + run;
        int skipped = 0;
        auto walk = [&](bool skip) {
            Seen seen;
            EXPECT_EQ(open_text(text), 0);
            PAR_set_end(PAR_ST_BLANK);
            EXPECT_EQ(PAR_search(0, "HEAD"), 1);
            seen.head = PAR_get_pos(0);
            char line[PAR_LINE_MAX + 1];
            bool tag = false;
            for (int k = 0, r; (r = PAR_read(0, 0, k++, line)) != -1;) {
                if (line[0] != '\0')
                    seen.lines.push_back(std::string(line) + " " + std::to_string(r) + " " +
                                         std::to_string(PAR_get_status(0)) + " " + std::to_string(PAR_get_pos(0)));
                tag = tag || std::strstr(line, "TAG") != nullptr;
                // Looking for the tag line: past the empty lines at once.
                if (r == 0 && skip && !tag) skipped += PAR_skip_blank_products(0);
            }
            PAR_close(0);
            return seen;
        };
        const Seen all = walk(false), quick = walk(true);
        EXPECT_EQ(all.head, (long)run.size());
        EXPECT_EQ(all.lines.size(), 4u);
        EXPECT_EQ(quick, all);
        EXPECT_GT(skipped, 0);
    }
    // Only the empty lines behind a product that a blank line ended are
    // passed, and the last of them is read.
    ASSERT_EQ(open_text("HEAD\na\n\n\n\nb\n"), 0);
    PAR_set_end(PAR_ST_BLANK);
    ASSERT_EQ(PAR_search(0, "HEAD"), 1);
    char line[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_EQ(PAR_read(0, 0, 1, line), 1);
    EXPECT_EQ(PAR_skip_blank_products(0), 0);  // the product goes on
    EXPECT_EQ(PAR_read(0, 0, 2, line), 0);
    EXPECT_EQ(PAR_get_pos(0), 7);
    EXPECT_EQ(PAR_skip_blank_products(-1), 0);
    EXPECT_EQ(PAR_skip_blank_products(0), 1);
    EXPECT_EQ(PAR_read(0, 0, 3, line), 0);
    EXPECT_EQ(PAR_get_pos(0), 9);
    EXPECT_EQ(PAR_get_status(0), (int)PAR_ST_BLANK);
    EXPECT_EQ(PAR_skip_blank_products(0), 0);  // no empty line next
    EXPECT_EQ(PAR_read(0, 0, 4, line), 1);
    EXPECT_STREQ(line, "b");
}

// Mode "cont" waits at the end of the file and reads what is appended.
TEST_F(ParTest, ContinuousModeWaitsForAppendedData) {
    ASSERT_EQ(open_text("HEAD\na\n"), 0);
    PAR_set_flag(2);
    ASSERT_EQ(PAR_search(0, "HEAD"), 1);
    char line[PAR_LINE_MAX + 1];
    EXPECT_EQ(PAR_read(0, 0, 0, line), 1);
    EXPECT_EQ(PAR_read(0, 0, 1, line), 1);
    EXPECT_EQ(PAR_read(0, 0, 2, line), 0);  // one-second wait
    EXPECT_EQ(PAR_get_status(0), 4);
    std::ofstream(dir + "/bull.txt", std::ios::app) << "b\n";
    EXPECT_EQ(PAR_read(0, 0, 2, line), 1);
    EXPECT_STREQ(line, "b");
}

TEST_F(ParTest, HeaderIndexFileAndTemplates) {
    std::string prod =
        "FOUS14 KWNO 101200\nngm text\n\n"
        "FOUS46 KWNO 101200\nnam text\n";
    write("26121012.mos", prod);
    long off46 = (long)prod.find("FOUS46");
    write("26121012.idx",
          "0 FOUS14 KWNO 101200/NGMUSA\n"
          "not an offset line\n" +
              std::to_string(off46) + " FOUS46 KWNO 101200/METUSA\n");
    write("name_conv", "bull " + dir + "/%y%m%d%h.mos " + dir + "/%y%m%d%h.idx 0\n");
    RES_put("name_conv", (dir + "/name_conv").c_str());
    PAR_set_in_file("bull");
    Date d = {2026, 12, 10, -9999, -9999, 12, 0, 0};
    FILE_set_filename((dir + "/26121012.mos").c_str());
    ASSERT_EQ(PAR_open(&d), 0);
    // The second line of the index is searched too.
    EXPECT_EQ(PAR_search(0, "FOUS4./MET"), 1);
    EXPECT_EQ(PAR_get_pos(0), off46);
    char hdr[PAR_LINE_MAX + 1];
    PAR_get_header(0, hdr);
    EXPECT_STREQ(hdr, "FOUS46 KWNO 101200");
    EXPECT_EQ(PAR_search(0, "FOUS14"), -1);
    PAR_rewind(0);
    EXPECT_EQ(PAR_search(0, "FOUS14"), 1);
    EXPECT_EQ(PAR_get_pos(0), 0);

    // Opening again closes the file still open in the slot.
    int fds = open_fds();
    ASSERT_EQ(PAR_open(&d), 0);
    ASSERT_EQ(PAR_open(&d), 0);
    EXPECT_EQ(open_fds(), fds);

    // A standard stream is read without the template; a regular file
    // opened afterwards uses the template again.
    FILE_set_filename("-");
    ASSERT_EQ(PAR_open(&d), 0);
    FILE_set_filename((dir + "/26121012.mos").c_str());
    ASSERT_EQ(PAR_open(&d), 0);
    EXPECT_EQ(PAR_search(0, "FOUS4./MET"), 1);  // index file in use

    // A file named by the user is the file opened, even where its name
    // does not follow the template; the template's index file is not its
    // index. A missing named file is not replaced by another one.
    write("mine.txt", "FOUS46 KWNO 101200\nmine\n");
    FILE_set_filename((dir + "/mine.txt").c_str());
    ASSERT_EQ(PAR_open(&d), 0);
    EXPECT_EQ(PAR_search(0, "FOUS4./MET"), -1);
    PAR_rewind(0);
    ASSERT_EQ(PAR_search(0, "FOUS46"), 1);
    char line[PAR_LINE_MAX + 1];
    ASSERT_EQ(PAR_read(0, 0, 1, line), 1);
    EXPECT_STREQ(line, "mine");
    FILE_set_filename((dir + "/missing.txt").c_str());
    EXPECT_EQ(PAR_open(&d), -1);
    // Another date than the named file's opens that date's file.
    FILE_set_filename((dir + "/26121012.mos").c_str());
    write("26121112.mos", "FOUS14 KWNO 111200\nnext day\n");
    Date next = {2026, 12, 11, -9999, -9999, 12, 0, 0};
    ASSERT_EQ(PAR_open(&next), 0);
    ASSERT_EQ(PAR_search(0, "FOUS14"), 1);
    PAR_get_header(0, hdr);
    EXPECT_STREQ(hdr, "FOUS14 KWNO 111200");
    // No name yet: the template builds it, nothing waits on the terminal.
    FILE_set_filename("");
    ASSERT_EQ(PAR_open(&d), 0);
    EXPECT_EQ(PAR_search(0, "FOUS14"), 1);
    PAR_close(0);
}

}  // namespace
