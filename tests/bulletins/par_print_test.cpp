// Product extraction: parameter words, "parse.lup" prefixes, zone lists,
// identifiers and the product printer, on a small file of products.

#include "bulletins/par_print.h"
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bulletins/par_print_internal.h"
#include "bulletins/par_tool.h"
#include "bulletins/par_tool_internal.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"

namespace {

const std::string kProducts = std::string(ZOR_TEST_DATA) + "/bulletins/products.txt";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ParPrintTest : public testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        reset();
        char tmpl[] = "/tmp/zor_parprint_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Only printed products and warnings reach the terminal.
        MESS_set(0, 0);
        MESS_set(1, 1 | 0xC0);
    }
    void TearDown() override {
        reset();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    static void reset() {
        ZOR_reset_all();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    // Sets the parameter words and opens `path` as the bulletin file.
    static void open(const char* parameter, const std::string& path = kProducts) {
        if (parameter != nullptr) RES_put("parameter", parameter);
        PAR_in_file("");
        FILE_set_filename(path.c_str());
        ASSERT_EQ(PAR_open(nullptr), 0);
    }
    static std::string out(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    // The printed lines of one PAR_print call, each followed by '|'.
    static std::string printed(int flag) {
        std::string o = out([&] { EXPECT_EQ(PAR_print(0, flag), 1); });
        std::string joined;
        std::istringstream in(o);
        for (std::string l; std::getline(in, l);) joined += l + "|";
        return joined;
    }
};

// ---- zones ----

TEST_F(ParPrintTest, ZoneListsWithRangesAllAndContinuations) {
    struct Case {
        const char* line;
        const char* id;
        int want;
    };
    const Case cases[] = {
        {"MNZ060-061>063-", "mnz062", 1},
        {"MNZ060-061>063-", "MNZ061", 1},
        {"MNZ060-061>063-", "MNZ063", 1},
        {"MNZ060-061>063-", "MNZ060", 1},
        {"MNZ060-061>063-", "MNZ064", 0},
        {"MNZ060-061>063-", "WIZ062", 0},
        {"MNZ060-061>063-", "", 1},
        {"MNZ060-061>063-MNC001-ALL-", "MNC099", 1},
        {"MNZ060-061>063-MNC001-ALL-", "MNZ099", 0},
        {"WINTER STORM WARNING", "MNZ060", 0},
        {"MN", "MNZ060", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PAR_zone_cmp(c.line, c.id), c.want) << c.line << " " << c.id;
    EXPECT_EQ(PAR_zone_cmp(nullptr, "MNZ060"), 0);

    // A continuation line uses the code of the zone line before it, but not
    // across a line that is no zone line.
    EXPECT_EQ(PAR_zone_cmp("MNZ060-", "MNZ070"), 0);
    EXPECT_EQ(PAR_zone_cmp("065-070-", "MNZ070"), 1);
    EXPECT_EQ(PAR_zone_cmp("MNZ060-", "MNZ070"), 0);
    EXPECT_EQ(PAR_zone_cmp("HEAVY SNOW", "MNZ070"), 0);
    EXPECT_EQ(PAR_zone_cmp("065-070-", "MNZ070"), 0);
}

// ---- lookup file and setup ----

TEST_F(ParPrintTest, LookupOfFileTemplatesByHeadingPrefix) {
    RES_put("file_path", dir.c_str());
    write("name_conv", "");
    char infile[PAR_INFILE_LEN] = "unchanged";
    EXPECT_EQ(PAR_lookup("FXUS63 KMPX", infile), -1) << "no parse.lup";
    EXPECT_STREQ(infile, "unchanged");

    write("parse.lup", "# prefix template\nFOUS1 mos_ngm_%y%m%d%h\nFXUS afd_%y%m%d\n"
                       "FX otherwise\nlonely\n");
    char heading[] = "fxus63 kmpx 121200";
    EXPECT_EQ(PAR_lookup(heading, infile), 1);
    EXPECT_STREQ(infile, "afd_%y%m%d") << "the first entry whose prefix fits wins";
    EXPECT_STREQ(heading, "fxus63 kmpx 121200") << "the caller's heading is left alone";
    EXPECT_EQ(PAR_lookup("FOUS14", infile), 1);
    EXPECT_STREQ(infile, "mos_ngm_%y%m%d%h");
    EXPECT_EQ(PAR_lookup("WWUS83", infile), 0);
    EXPECT_EQ(PAR_lookup("", infile), 0);
    EXPECT_EQ(PAR_lookup(nullptr, infile), 0);

    // Overlong words are cut to fit.
    write("parse.lup", "WWUS " + std::string(40, 'x') + "\n");
    EXPECT_EQ(PAR_lookup("WWUS83", infile), 1);
    EXPECT_EQ(std::string(infile), std::string(29, 'x'));

    // PAR_in_file: the product's template when in_file is not set, else the
    // last in_file entry.
    write("parse.lup", "FXUS afd_%y%m%d\n");
    RES_put("product", "fxus63");
    PAR_in_file("mos_dat");
    char conv[FILE_NAME_CONV_LEN];
    FILE_get_name_conv(conv);
    EXPECT_NE(std::string(conv).find("afd_%y%m%d"), std::string::npos) << conv;
    RES_put("in_file", "first_%y,second_%y");
    PAR_in_file("mos_dat");
    FILE_get_name_conv(conv);
    EXPECT_NE(std::string(conv).find("second_%y"), std::string::npos) << conv;
}

// ---- printing ----

TEST_F(ParPrintTest, ParameterWordsChooseEndsSkipsAndOutput) {
    struct Case {
        const char* parameter;
        const char* printed;
    };
    const Case cases[] = {
        {"blank", "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO|"},
        {"dollar", "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO||LINE FOUR=|LINE FIVE|"},
        {"equal", "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO||LINE FOUR=|"},
        {"LINE=3", "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO|"},
        {"line", "FXUS63 KMPX 121200|AFDMPX|"},
        // Without end words only the next "** " heading ends the product.
        {"", "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO||LINE FOUR=|LINE FIVE|$$|LINE SEVEN|"},
        // Skipping holds back the first lines; the end rules still end.
        {"Skip=2,dollar", "FXUS63 KMPX 121200|LINE TWO||LINE FOUR=|LINE FIVE|"},
        {"skip=2", "FXUS63 KMPX 121200|LINE TWO||LINE FOUR=|LINE FIVE|$$|LINE SEVEN|"},
        {"skip_blank,dollar", "FXUS63 KMPX 121200||LINE FOUR=|LINE FIVE|"},
        {"skip=3,equal", "FXUS63 KMPX 121200||LINE FOUR=|"},
        {"hdr,dollar", "FXUS63 KMPX 121200|"},
        {"prod,dollar", "AFDMPX|LINE ONE|LINE TWO||LINE FOUR=|LINE FIVE|"},
        {"hdr+prod,blank", "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        reset();
        MESS_set(0, 0);
        MESS_set(1, 1 | 0xC0);
        open(c.parameter);
        ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
        int r = 0;
        std::string o = out([&] { r = PAR_print(0, 0); });
        EXPECT_EQ(r, 1);
        std::string joined;
        std::istringstream in(o);
        for (std::string l; std::getline(in, l);) joined += l + "|";
        EXPECT_EQ(joined, c.printed);
        PAR_close(0);
    }
}

TEST_F(ParPrintTest, ThreeBlankLinesAndTheNextSearch) {
    open("3blank");
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    std::string o = out([] { EXPECT_EQ(PAR_print(0, 0), 1); });
    // The first product ends at the "** " heading, which the next search
    // finds without reading on.
    EXPECT_EQ(o.substr(o.size() - 11), "LINE SEVEN\n") << o;
    long before = PAR_tell(0);
    ASSERT_EQ(PAR_search(0, "WWUS83"), 1);
    EXPECT_EQ(PAR_tell(0), before);

    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    o = out([] { EXPECT_EQ(PAR_print(0, 0), 1); });
    EXPECT_EQ(o, "** FXUS63 KMPX 121800\nAFDMPX\nSECOND DISCUSSION\n\n\n");
    // The end of the file ends the search.
    EXPECT_EQ(PAR_search(0, "FXUS63"), -1);
    EXPECT_EQ(PAR_print(0, 0), -1);
}

TEST_F(ParPrintTest, IdentifiersSelectLinesOfProducts) {
    struct Case {
        const char* ids;
        const char* heading;
        int want;
        const char* printed;
    };
    const Case cases[] = {
        {"zn:MNZ062", "WWUS83",
         1, "** WWUS83 KMPX 121300|061>063-WIZ014-|121800-|WINTER STORM WARNING IN EFFECT|"},
        {"%wiz014", "WWUS83", 1,
         "** WWUS83 KMPX 121300|061>063-WIZ014-|121800-|WINTER STORM WARNING IN EFFECT|"},
        {"zn:MNZ070", "WWUS83", 0, ""},
        {"ua:72202", "USUS01", 1, "** USUS01 KWBC 121200|TTAA 62121 72202 99013 20456|"},
        {"ua:72201", "USUS01", 1,
         "** USUS01 KWBC 121200|TTAA 62121 72201 99012 20456|TTAA 62121 72202 99013 20456|"},
        {"KMSP", "WFUS53", 1,
         "** WFUS53 KMPX 121400|kmsp airport line|"
         "THE NATIONAL WEATHER SERVICE HAS ISSUED A TORNADO WARNING|"},
        {"KXYZ,+TORNADO", "WFUS53", 1,
         "** WFUS53 KMPX 121400|THE NATIONAL WEATHER SERVICE HAS ISSUED A TORNADO WARNING|"},
        {"+tornado", "WFUS53", 0, ""},
        {"+TORM", "WFUS53", 1, "** WFUS53 KMPX 121400|TORMPX|kmsp airport line|"
                               "THE NATIONAL WEATHER SERVICE HAS ISSUED A TORNADO WARNING|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        reset();
        MESS_set(0, 0);
        MESS_set(1, 1 | 0xC0);
        open("dollar");
        PAR_set_identifier(c.ids);
        ASSERT_EQ(PAR_search(0, c.heading), 1);
        EXPECT_EQ(PAR_identifier(0), c.want);
        if (c.want != 1) {
            PAR_close(0);
            continue;
        }
        std::string o = out([] { EXPECT_EQ(PAR_print(0, 0), 1); });
        std::string joined;
        std::istringstream in(o);
        for (std::string l; std::getline(in, l);) joined += l + "|";
        EXPECT_EQ(joined, c.printed);
        PAR_close(0);
    }
}

TEST_F(ParPrintTest, IdentifierScanAcrossProductsAndFileEnd) {
    open("dollar");
    // Without identifiers the answer comes from the status at once.
    PAR_set_identifier(nullptr);
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    EXPECT_EQ(PAR_identifier(0), 1);

    // A product without a match ends at the next heading; the search then
    // starts from that heading.
    PAR_set_identifier("KXYZ");
    ASSERT_EQ(PAR_search(0, "WWUS83"), 1);
    EXPECT_EQ(PAR_identifier(0), 0);
    long before = PAR_tell(0);
    ASSERT_EQ(PAR_search(0, "USUS01"), 1);
    EXPECT_EQ(PAR_tell(0), before);

    // The identifier resource is read when none was given.
    PAR_print_reset_module();
    RES_put("identifier", "ua:72202");
    EXPECT_EQ(PAR_identifier(0), 1);

    // The end of the file while scanning.
    PAR_set_identifier("KXYZ");
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    EXPECT_EQ(PAR_identifier(0), -1);
    PAR_close(0);
    EXPECT_EQ(PAR_identifier(0), -1) << "no file";
    EXPECT_EQ(PAR_identifier(-1), -1);
}

// A long product is scanned to its match: only waits for a growing file
// count towards giving up.
TEST_F(ParPrintTest, LongProductsAreScannedWhole) {
    std::string text = "FXUS63 KMPX 121200\n";
    for (int i = 0; i < 100010; i++) text += "FILLER\n";
    text += "KMSP FOUND\n$$\n";
    write("long.txt", text);
    open("dollar", dir + "/long.txt");
    PAR_set_identifier("KMSP");
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    EXPECT_EQ(PAR_identifier(0), 1);
    std::string o = out([] { EXPECT_EQ(PAR_print(0, 1), 1); });
    EXPECT_EQ(o, "FXUS63 KMPX 121200\nKMSP FOUND\n");
    EXPECT_EQ(PAR_tell(0), -1) << "flag 1 closes the file";
}

TEST_F(ParPrintTest, OutputFileAndModeLast) {
    EXPECT_EQ(PAR_out_file(nullptr), -1) << "out_file not set";

    RES_put("file_path", dir.c_str());
    write("name_conv", "");
    const std::string outname = dir + "/sub/products.out";
    RES_put("out_file", outname.c_str());
    MESS_set(1, 0xF00);
    open("last,dollar");
    // Nothing saved yet.
    EXPECT_EQ(PAR_print(0, 1), -1);
    ASSERT_EQ(PAR_open(nullptr), 0);
    int saved = 0;
    while (PAR_search(0, "FXUS63") == 1) {
        EXPECT_EQ(PAR_print(0, 0), 1);
        saved++;
    }
    EXPECT_EQ(saved, 2);
    std::string o = out([] { EXPECT_EQ(PAR_print(0, 1), 1); });
    EXPECT_NE(o.find("Writing to: " + outname + "\n"), std::string::npos) << o;
    const char* last = "** FXUS63 KMPX 121800\nAFDMPX\nSECOND DISCUSSION\n\n\n\nAFTER THREE BLANKS\n";
    EXPECT_NE(o.find(last), std::string::npos) << o;
    EXPECT_EQ(o.find("LINE ONE"), std::string::npos) << "only the last product";
    EXPECT_EQ(slurp(outname), last);
    EXPECT_EQ(PAR_tell(0), -1) << "flag 1 closes the file";
}

// End rules, what is printed and the search mode set directly on the
// bulletin-file layer hold for the printer and the identifier test, and
// stay as they were set.
TEST_F(ParPrintTest, OptionsSetDirectlyHoldForPrinting) {
    open(nullptr);
    PAR_set_end(0x400);
    PAR_set_output(2);
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    EXPECT_EQ(printed(0), "AFDMPX|LINE ONE|LINE TWO||LINE FOUR=|LINE FIVE|");

    PAR_set_identifier("KMSP");
    ASSERT_EQ(PAR_search(0, "WFUS53"), 1);
    EXPECT_EQ(PAR_identifier(0), 1);
    EXPECT_EQ(printed(0), "kmsp airport line|THE NATIONAL WEATHER SERVICE HAS ISSUED A TORNADO WARNING|");
    EXPECT_EQ(PAR_get_output(), 2);
    EXPECT_EQ(PAR_get_end(), 0x400);

    // Mode "last" set directly: each print keeps the product, flag 1
    // prints the last one kept.
    PAR_set_identifier(nullptr);
    PAR_set_flag(1);
    PAR_rewind(0);
    while (PAR_search(0, "FXUS63") == 1) EXPECT_EQ(printed(0), "");
    EXPECT_EQ(printed(1), "AFDMPX|SECOND DISCUSSION||||AFTER THREE BLANKS|");
    EXPECT_EQ(PAR_get_flag(), 1);
    EXPECT_EQ(PAR_get_output(), 2);
}

// The output file is named for the date of the bulletin file in the slot.
TEST_F(ParPrintTest, OutputFileIsNamedForTheSlotsDate) {
    RES_put("file_path", dir.c_str());
    write("name_conv", "");
    RES_put("out_file", (dir + "/%y%m%d%h.out").c_str());
    RES_put("parameter", "dollar");
    PAR_in_file("");
    FILE_set_filename(kProducts.c_str());
    Date d = {2026, 12, 10, -9999, -9999, 12, 0, 0};
    ASSERT_EQ(PAR_open(&d), 0);
    Date got;
    ASSERT_EQ(PAR_get_date(0, &got), 1);
    EXPECT_EQ(got.year, 2026);
    EXPECT_EQ(got.hour, 12);
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    EXPECT_EQ(printed(0), "FXUS63 KMPX 121200|AFDMPX|LINE ONE|LINE TWO||LINE FOUR=|LINE FIVE|");
    EXPECT_EQ(slurp(dir + "/26121012.out"),
              "FXUS63 KMPX 121200\nAFDMPX\nLINE ONE\nLINE TWO\n\nLINE FOUR=\nLINE FIVE\n");
}

// Mode "cont": the printer waits at the end of the file and prints the
// lines appended to the product.
TEST_F(ParPrintTest, ContinuousModePrintsAppendedLines) {
    write("feed.txt", "FXUS63 KMPX 121200\nfirst\n");
    open("cont,dollar", dir + "/feed.txt");
    ASSERT_EQ(PAR_search(0, "FXUS63"), 1);
    std::thread feed([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::ofstream(dir + "/feed.txt", std::ios::app) << "second\n$$\n";
    });
    std::string o = printed(0);
    feed.join();
    EXPECT_EQ(o, "FXUS63 KMPX 121200|first|second|");
    EXPECT_EQ(PAR_get_status(0), 1024);
}

}  // namespace
