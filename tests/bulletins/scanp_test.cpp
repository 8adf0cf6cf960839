// Column scanner: conversions, widths, missing markers, sets and
// alternatives, and the state helpers.

#include "bulletins/scanp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One scan case. `kinds` gives the pointer arguments in order: i int,
// f float, s text, c four characters without terminator (shown up to the
// first unwritten byte). `stored` lists the values after the scan,
// separated by '|'; preset values are -1, -1.0 and "?".
struct Case {
    const char* text;
    int off;
    const char* pat;
    const char* kinds;
    int result;
    int len;
    int done;
    const char* stored;
};

std::string run(const Case& c, parse_param* p) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", c.text);
    scanp_set(p, text);
    scanp_off(p, c.off);
    int iv[4] = {-1, -1, -1, -1};
    float fv[4] = {-1.f, -1.f, -1.f, -1.f};
    char sv[4][100];
    void* args[4] = {nullptr, nullptr, nullptr, nullptr};
    int n = (int)std::strlen(c.kinds);
    for (int k = 0; k < n; k++) {
        std::memset(sv[k], 0, sizeof sv[k]);
        std::strcpy(sv[k], "?");
        if (c.kinds[k] == 'i') args[k] = &iv[k];
        if (c.kinds[k] == 'f') args[k] = &fv[k];
        if (c.kinds[k] == 's' || c.kinds[k] == 'c') {
            if (c.kinds[k] == 'c') std::memset(sv[k], 0, sizeof sv[k]);
            args[k] = sv[k];
        }
    }
    int r = scanp(p, c.pat, args[0], args[1], args[2], args[3]);
    EXPECT_EQ(r, c.result) << c.pat << " on '" << c.text << "'";
    std::string out;
    for (int k = 0; k < n; k++) {
        char buf[32] = "";
        if (c.kinds[k] == 'i') std::snprintf(buf, sizeof buf, "%d", iv[k]);
        if (c.kinds[k] == 'f') std::snprintf(buf, sizeof buf, "%g", fv[k]);
        if (k) out += "|";
        out += (c.kinds[k] == 's' || c.kinds[k] == 'c') ? std::string(sv[k]) : std::string(buf);
    }
    return out;
}

TEST(Scanp, TableOfCases) {
    const Case cases[] = {
        // Right-aligned cells of a MOS row.
        {" X/N  64 43  5", 5, "%<3D", "i", 1, 3, 1, "64"},
        {" X/N  64 43  5", 11, "%<3D", "i", 1, 3, 1, "5"},
        {"TMP     1", 4, "%<3D", "i", 0, 0, 0, "-1"},
        {"TMP     1", 4, "%<3!   !D", "i", 1, 3, 1, "-9999"},
        {"3/4", 0, "%1! !D/%1! !D", "ii", 2, 3, 1, "3|4"},
        {" / ", 0, "%1! !D/%1! !D", "ii", 2, 3, 1, "-9999|-9999"},
        {"  3/ 0", 0, "%<3D/%<2D", "ii", 2, 6, 1, "3|0"},
        {" 25/18", 0, "%<3D/%<2D", "ii", 2, 6, 1, "25|18"},
        // Markers, %n and trailing blanks.
        {"- 12.5 ", 0, "%!-!f %n%!-!f ", "fif", 3, 7, 1, "-9999|2|12.5"},
        {"12 ab", 0, "%d %s ", "is", 2, 5, 0, "12|ab"},
        {"X", 0, "%!M!dX", "i", 0, 1, 1, "-1"},
        // Alternatives, skips and sets.
        {"TTAA 62121 72201", 0, "%*(TT|PP)%*s %*s ", "", 3, 11, 1, ""},
        {"ABCxx12", 0, "%3s%*2c%2d", "si", 3, 7, 1, "ABC|12"},
        {"PPBB", 0, "%(TT|PP)%s", "ss", 2, 4, 1, "PP|BB"},
        {"XY", 0, "%<(AB|CD)", "s", 1, 0, 1, "?"},
        {"XY", 0, "%(AB|CD)", "s", 0, 0, 0, "?"},
        {"-X", 0, "%2!--!(AB|CD)", "s", 1, 1, 1, ""},
        {"12N4x", 0, "%[/N]", "s", 1, 4, 1, "12N4"},
        {"ab/c1", 0, "%[^/N]", "s", 1, 4, 1, "ab/c"},
        {"a//b", 1, "%[//]", "s", 1, 2, 1, "//"},
        // Widths: exact and bounded.
        {"12 ", 0, "%3d", "i", 0, 0, 0, "-1"},
        {"12 ", 0, "%<3d", "i", 1, 2, 1, "12"},
        {" 5", 0, "%d", "i", 0, 0, 0, "-1"},
        {" 5", 0, "%D", "i", 1, 2, 1, "5"},
        {"-17x", 0, "%d", "i", 1, 3, 1, "-17"},
        {"1.5e", 0, "%f", "f", 1, 3, 1, "1.5"},
        {" 1.5E ", 0, "%F", "f", 1, 4, 1, "1.5"},
        {"2.5e+2x", 0, "%f", "f", 1, 6, 1, "250"},
        {"ab", 0, "%c", "c", 1, 1, 1, "a"},
        {" b", 0, "%c", "c", 1, 1, 1, " "},
        {"ab", 0, "%3c", "c", 0, 0, 0, ""},
        {"ab", 0, "%<3c", "c", 1, 2, 1, "ab"},
        {"Hello World", 0, "%A%W%S", "sss", 3, 11, 1, "Hello| |World"},
        {"12a", 0, "%N%A", "ss", 2, 3, 1, "12|a"},
        // A letter that is no conversion is an ordinary pattern character.
        {"x", 0, "%%x", "", 0, 1, 1, ""},
    };
    for (const Case& c : cases) {
        parse_param p;
        std::string got = run(c, &p);
        EXPECT_EQ(got, c.stored) << c.pat << " on '" << c.text << "'";
        EXPECT_EQ(p.len, c.len) << c.pat << " on '" << c.text << "'";
        EXPECT_EQ(p.done, c.done) << c.pat << " on '" << c.text << "'";
    }
}

TEST(Scanp, StartAtEndOrEmptyPatternIsError) {
    char text[] = "abc";
    parse_param p;
    scanp_set(&p, text);
    int n = -5;
    scanp_off(&p, 3);
    EXPECT_EQ(scanp(&p, "%n", &n), -1);
    EXPECT_EQ(n, -5);
    EXPECT_EQ(p.matched, 0);
    scanp_off(&p, 0);
    EXPECT_EQ(scanp(&p, ""), -1);
    scanp_off(&p, -2);
    EXPECT_EQ(scanp(&p, "%n", &n), -1);
}

// A field never holds more than 79 characters, whatever the width says.
TEST(Scanp, FieldsStopAt79Characters) {
    std::string longtext(120, 'x');
    std::string digits(100, '7');
    struct {
        std::string text;
        const char* pat;
    } rows[] = {{longtext, "%s"}, {longtext, "%S"}, {longtext, "%A"},
                {longtext, "%200S"}, {longtext, "%<200S"}, {digits, "%N"}};
    for (auto& r : rows) {
        parse_param p;
        std::string t = r.text;
        scanp_set(&p, t.data());
        char out[200];
        std::memset(out, 'Z', sizeof out);
        int res = scanp(&p, r.pat, out);
        if (std::strcmp(r.pat, "%200S") == 0) {
            EXPECT_EQ(res, 0);  // an exact width beyond the field limit cannot match
            continue;
        }
        EXPECT_EQ(res, 1) << r.pat;
        EXPECT_EQ(std::strlen(out), 79u) << r.pat;
        EXPECT_EQ(p.len, 79) << r.pat;
    }
    // A long number is read from its first 79 characters and does not overrun.
    parse_param p;
    std::string t = digits;
    scanp_set(&p, t.data());
    int v = 0;
    EXPECT_EQ(scanp(&p, "%D", &v), 1);
    EXPECT_EQ(p.len, 79);
}

TEST(Scanp, StateHelpers) {
    char text[] = "KJFK   GFS MOS GUIDANCE";
    parse_param p;
    p.len = 7;
    scanp_set(&p, text);
    EXPECT_EQ(p.length, 23);
    EXPECT_EQ(p.off, 0);
    EXPECT_EQ(p.len, 7);  // the counters keep their values
    char id[10];
    EXPECT_EQ(scanp(&p, "%s ", id), 1);
    EXPECT_STREQ(id, "KJFK");
    scanp_inc(&p);
    EXPECT_EQ(scanp_get_off(&p), 7);
    EXPECT_STREQ(scanp_str(&p), "GFS MOS GUIDANCE");
    EXPECT_EQ(scanp_char(&p, 1), 'F');
    scanp_inc_off(&p, 4);
    EXPECT_EQ(scanp_get_off(&p), 11);

    // Search goes from column 0, also back before off.
    EXPECT_EQ(scanp_search(&p, "GFS"), 1);
    EXPECT_EQ(p.off, 7);
    EXPECT_EQ(scanp_search(&p, "NAM"), 0);
    EXPECT_EQ(p.off, 7);

    // Character access and replacement check their column.
    EXPECT_EQ(scanp_replace(&p, 0, 'X'), 'X');
    EXPECT_EQ(text[7], 'X');
    EXPECT_EQ(scanp_char(&p, 100), '\0');
    EXPECT_EQ(scanp_char(&p, -50), '\0');
    EXPECT_EQ(scanp_replace(&p, 16, '!'), 0);  // column 23 is the terminator
    EXPECT_EQ(scanp_replace(&p, -8, '!'), 0);
    EXPECT_EQ(text[23], '\0');

    testing::internal::CaptureStdout();
    scanp_off(&p, 11);
    scanp(&p, "%s", id);
    scanp_print(&p);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scanp:MOS GUIDANCE:3:1:1:1\n");
}

}  // namespace

// The fast number reader gives what the pattern "%<wD" (or, with blank
// missing values, "%<w!   !D") gives: result, value and every field of
// the state, on cells of blanks, signs, digits and other characters, at
// every start column and near the end of the text.
TEST(Scanp, FastNumberReaderAgreesWithThePattern) {
    const char alphabet[] = {' ', ' ', '-', '0', '4', '9', '7', 'X', '/', '\t', '.'};
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int trial = 0; trial < 20000; trial++) {
        char text[16];
        const int len = (int)(next() % 9);
        for (int i = 0; i < len; i++) text[i] = alphabet[next() % sizeof alphabet];
        text[len] = '\0';
        const int width = 1 + (int)(next() % 4);
        const int off = (int)(next() % 10) - 1;
        const bool blank = next() % 2 == 0;
        char pat[16];
        std::snprintf(pat, sizeof pat, blank ? "%%<%d!%*s!D" : "%%<%dD", width, width, "");
        parse_param a, b;
        scanp_set(&a, text);
        scanp_set(&b, text);
        scanp_off(&a, off);
        scanp_off(&b, off);
        int va = -1, vb = -1;
        const int ra = scanp(&a, pat, &va);
        const int rb = scanp_int(&b, width, blank, &vb);
        SCOPED_TRACE(std::string("'") + text + "' from " + std::to_string(off) + " with " + pat);
        ASSERT_EQ(rb, ra);
        ASSERT_EQ(vb, va);
        ASSERT_EQ(b.len, a.len);
        ASSERT_EQ(b.matched, a.matched);
        ASSERT_EQ(b.assigned, a.assigned);
        ASSERT_EQ(b.done, a.done);
    }
}
