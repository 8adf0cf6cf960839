// String helpers.
#include "foundation/zstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Pins the results of the string helpers, with the edge cases spelled out as literal inputs. The
// splitting calls hand back a count and a vector through output arguments; after a success the
// tests read the entries and pass both to free_parsed_array before using the variables again.
// Helpers that edit in place get local char arrays, because string literals must not be written
// to. Number formatting is checked for its text and, with buffers filled with 'x', for how far it
// writes.
TEST(Zstring, StricmpRules) {
    EXPECT_EQ(stricmp("Temp", "TEMP"), 0);
    EXPECT_LT(stricmp("abc", "abd"), 0);
    EXPECT_LT(stricmp("ab", "abc"), 0);
    EXPECT_GT(stricmp("abd", "ABC"), 0);
    // A null on either side gives 1, even when both are null, so 1 does not always mean that the
    // first text sorts later.
    EXPECT_EQ(stricmp(nullptr, "a"), 1);
    EXPECT_EQ(stricmp("a", nullptr), 1);
    EXPECT_EQ(stricmp(nullptr, nullptr), 1);
}

TEST(Zstring, StrnicmpRules) {
    EXPECT_EQ(strnicmp("TEMPERATURE", "temp", 4), 0);
    EXPECT_NE(strnicmp("te", "temp", 4), 0);
    // A count of 0 or less still compares the first character: "abc" and "xyz" differ there, while
    // "abc" and "ayz" pass with -3 because the second character is not reached.
    EXPECT_NE(strnicmp("abc", "xyz", 0), 0);
    EXPECT_EQ(strnicmp("abc", "ayz", 1), 0);
    EXPECT_EQ(strnicmp("abc", "ayz", -3), 0);
    EXPECT_NE(strnicmp("abc", "", 0), 0);
    EXPECT_EQ(strnicmp("", "", 0), 0);
    EXPECT_EQ(strnicmp(nullptr, "a", 3), 1);
}

// Turns the entry into a std::string so that EXPECT_EQ compares text instead of pointers.
static std::string field(char** v, int i) { return v[i]; }

TEST(Zstring, ParseStringFields) {
    int argc = 5;
    // The odd starting values show that the call overwrites both outputs without relying on what
    // they held; following this pointer would crash.
    char** argv = reinterpret_cast<char**>(1);
    // Empty fields at the end are dropped, so two separators after "b" add nothing. Empty fields
    // at the start or in the middle are kept, as the next cases show.
    ASSERT_EQ(parse_string("a,b,,", ',', &argc, &argv), 0);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(field(argv, 0), "a");
    EXPECT_EQ(field(argv, 1), "b");
    free_parsed_array(argc, argv);

    ASSERT_EQ(parse_string(",a", ',', &argc, &argv), 0);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(field(argv, 0), "");
    EXPECT_EQ(field(argv, 1), "a");
    free_parsed_array(argc, argv);

    ASSERT_EQ(parse_string("a b", ',', &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(field(argv, 0), "a b");
    free_parsed_array(argc, argv);

    ASSERT_EQ(parse_string("a,,b,,", ',', &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_EQ(field(argv, 0), "a");
    EXPECT_EQ(field(argv, 1), "");
    EXPECT_EQ(field(argv, 2), "b");
    free_parsed_array(argc, argv);
}

TEST(Zstring, ParseStringEmptyAndSeparatorsOnly) {
    // Starts at 7 so that the 0 seen after the failure must have been written by the call.
    int argc = 7;
    char** argv = nullptr;
    EXPECT_EQ(parse_string("", ',', &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
    EXPECT_EQ(parse_string(nullptr, ',', &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
    // Every field here is empty and counts as trailing, so nothing is left and the result is the
    // same as for empty text.
    EXPECT_EQ(parse_string(",,,", ',', &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
}

TEST(Zstring, ParseStringEntryZeroOwnsTheCopy) {
    const char* text = "x\ny\nz";
    int argc = 0;
    char** argv = nullptr;
    ASSERT_EQ(parse_string(text, '\n', &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_NE(argv[0], text);
    // Every field lies inside the one copy that entry 0 starts.
    EXPECT_EQ(argv[1], argv[0] + 2);
    // Each field is one character followed by its separator, which puts "y" at offset 2 and "z" at
    // offset 4.
    EXPECT_EQ(argv[2], argv[0] + 4);
    EXPECT_EQ(field(argv, 2), "z");
    free_parsed_array(argc, argv);
}

TEST(Zstring, FreeParsedArrayNoop) {
    EXPECT_EQ(free_parsed_array(0, nullptr), 0);
    char* p = nullptr;
    EXPECT_EQ(free_parsed_array(0, &p), 0);
    // A count without a vector is accepted as nothing to free.
    EXPECT_EQ(free_parsed_array(3, nullptr), 0);
}

TEST(Zstring, ParseCommandQuotes) {
    int argc = 0;
    char** argv = nullptr;
    // Runs of blanks separate words without making empty ones, while blanks between quotes stay in
    // the word and the quotes themselves go.
    ASSERT_EQ(parse_command("  plot  \"a b\"  c  ", &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_EQ(field(argv, 0), "plot");
    EXPECT_EQ(field(argv, 1), "a b");
    EXPECT_EQ(field(argv, 2), "c");
    // The vector ends with a null entry just past the count, as the argv of main does.
    EXPECT_EQ(argv[3], nullptr);
    free_parsed_array(argc, argv);

    EXPECT_EQ(parse_command("", &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(parse_command("    ", &argc, &argv), -1);
    EXPECT_EQ(argc, 0);
}

TEST(Zstring, ParseCommandQuoteRunsToEndAndWordAfterQuote) {
    int argc = 0;
    char** argv = nullptr;
    // A quote that is never closed takes the rest of the text, blanks included.
    ASSERT_EQ(parse_command("a \"b c", &argc, &argv), 0);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(field(argv, 1), "b c");
    free_parsed_array(argc, argv);
    // A character directly behind a closing quote starts a new word, and
    // the vector holds every word.
    ASSERT_EQ(parse_command("a \"b\"c d", &argc, &argv), 0);
    // The two blanks alone would suggest three words; the closing quote makes a fourth, so the
    // null entry has to sit at index 4.
    ASSERT_EQ(argc, 4);
    EXPECT_EQ(field(argv, 1), "b");
    EXPECT_EQ(field(argv, 2), "c");
    EXPECT_EQ(field(argv, 3), "d");
    EXPECT_EQ(argv[4], nullptr);
    free_parsed_array(argc, argv);
}

TEST(Zstring, ParseCommandLine) {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_EQ(parse_command_line("ls", "  -x  *.dat", &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_EQ(field(argv, 0), "ls");
    EXPECT_EQ(field(argv, 1), "-x");
    EXPECT_EQ(field(argv, 2), "*.dat");
    EXPECT_EQ(argv[3], nullptr);
    free_parsed_array(argc, argv);
    // Null arguments fail even though a command is given.
    EXPECT_EQ(parse_command_line("ls", nullptr, &argc, &argv), -1);
    EXPECT_EQ(parse_command_line("", "", &argc, &argv), -1);
    // Empty command: entry 0 is the blank and the first word, which is also entry 1.
    ASSERT_EQ(parse_command_line("", "go now", &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_EQ(field(argv, 0), " go");
    EXPECT_EQ(field(argv, 1), "go");
    EXPECT_EQ(field(argv, 2), "now");
    free_parsed_array(argc, argv);
}

TEST(Zstring, InPlaceEdits) {
    // Trailing blanks and line ends go together here, while wsstrip_string below also removes the
    // carriage return between the letters.
    char a[] = "ab \r\n";
    wstrim_string(a);
    EXPECT_STREQ(a, "ab");
    char b[] = "a\rb\n";
    wsstrip_string(b);
    EXPECT_STREQ(b, "ab");
    // Only the blank is trimmed; the tab before it stops the trimming.
    char c[] = "a\t ";
    trim_string(c);
    EXPECT_STREQ(c, "a\t");
    char d[] = "a\\,b";
    strip_escape(d);
    EXPECT_STREQ(d, "a,b");
    // The literal holds two backslashes: the first escapes the second, so one survives.
    char e[] = "\\\\";
    strip_escape(e);
    EXPECT_STREQ(e, "\\");
    // Each run shrinks to one blank and the trailing run goes entirely, but a leading run still
    // leaves one blank.
    char f[] = "  a   b  ";
    strip_spaces(f);
    EXPECT_STREQ(f, " a b");
    char g[] = "abcdef";
    // A negative shift drops characters from the front and a positive one from the end. From
    // "abcdef", -2 leaves "cdef" and then 1 leaves "cde"; 10 is more than the three left and
    // empties the text.
    shift_string(g, -2);
    EXPECT_STREQ(g, "cdef");
    shift_string(g, 1);
    EXPECT_STREQ(g, "cde");
    shift_string(g, 10);
    EXPECT_STREQ(g, "");
    char h[] = "a.b.c";
    // The same array runs through the next four calls, so each expected text depends on the step
    // before it.
    fill_string(h, '.', '_');
    EXPECT_STREQ(h, "a_b_c");
    strip_string(h, '_');
    EXPECT_STREQ(h, "abc");
    EXPECT_EQ(up_string(h), 1);
    EXPECT_STREQ(h, "ABC");
    EXPECT_EQ(low_string(h), 1);
    EXPECT_STREQ(h, "abc");
    EXPECT_EQ(up_string(nullptr), 0);
    char empty[] = "";
    EXPECT_EQ(low_string(empty), 0);
    char cr[] = "ab\r\r";
    trim_cr_string(cr);
    EXPECT_STREQ(cr, "ab");
}

TEST(Zstring, CleanLine) {
    // The 0x01, 0xC3 and 0xA0 bytes become blanks and the trailing line end is cut. The blank made
    // from 0xA0 stays, because only controls are removed at the end.
    unsigned char l[] = {'a', 0x01, 'b', 0xC3, 'c', 0xA0, '\r', '\n', 0};
    EXPECT_EQ(clean_line(l), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(l), "a b c ");
    EXPECT_EQ(clean_line(nullptr), 0);

    // Long lines are checked several characters at a time: a control or
    // high character anywhere, in any position of such a group, is found.
    const std::string plain = "TMP  48 46 45 44 56 65 67 59 56 53 51 ~~";
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_EQ(clean_line(reinterpret_cast<unsigned char*>(std::string(plain).data())), 1);
    for (size_t at = 0; at < plain.size(); at++) {
        // The values sit at the edges of the classes: 0x1F is the last control below the blank,
        // 0x7F is left as it is, and 0x80 is the first high byte.
        for (unsigned char bad : {0x01, 0x1F, 0x7F, 0x80, 0xFF}) {
            std::string t = plain;
            t[at] = static_cast<char>(bad);
            std::string want = plain;
            want[at] = bad == 0x7F ? static_cast<char>(bad) : ' ';
            if (bad < 0x20 && at == plain.size() - 1) want.pop_back();  // trailing controls go
            clean_line(reinterpret_cast<unsigned char*>(t.data()));
            // Compares as C strings because cutting the text moves the terminator but leaves the
            // size of t unchanged.
            EXPECT_STREQ(t.c_str(), want.c_str()) << at << " " << int(bad);
        }
    }
}

TEST(Zstring, Predicates) {
    // A lone minus sign counts as a number, although empty text does not.
    EXPECT_EQ(string_is_num("-"), 1);
    EXPECT_EQ(string_is_num("-12"), 1);
    EXPECT_EQ(string_is_num("1.5"), 0);
    EXPECT_EQ(string_is_num(""), 0);
    // The exponent letter is accepted in upper case only.
    EXPECT_EQ(string_is_float("1e5"), 0);
    EXPECT_EQ(string_is_float("1E5"), 1);
    EXPECT_EQ(string_is_float("1.5"), 1);
    EXPECT_EQ(string_is_blank("\t \r"), 1);
    EXPECT_EQ(string_is_blank("\xA0\xA0"), 1);
    EXPECT_EQ(string_is_blank(nullptr), 1);
    EXPECT_EQ(string_is_blank(" a"), 0);
    EXPECT_EQ(string_is_alpha("abZ"), 1);
    EXPECT_EQ(string_is_alpha("ab1"), 0);
    // Only the first three characters are judged, so the 'a' is not seen. Text shorter than the
    // length fails, and a length of 0 passes whatever the text.
    EXPECT_EQ(string_is_num_len("123a", 3), 1);
    EXPECT_EQ(string_is_num_len("12", 3), 0);
    EXPECT_EQ(string_is_num_len("x", 0), 1);
}

TEST(Zstring, CreateAndJoin) {
    char* s = create_string("abc");
    EXPECT_STREQ(s, "abc");
    char* t = create_strcat(s, "/", "d");
    EXPECT_STREQ(t, "abc/d");
    // A null last part gives null and not the shorter "abc/".
    EXPECT_EQ(create_strcat(s, "/", nullptr), nullptr);
    EXPECT_EQ(create_string(nullptr), nullptr);
    // Both results are heap copies that the caller releases with free.
    free(s);
    free(t);
}

TEST(Zstring, Strlstr) {
    char s[] = "abcabc";
    // Finds the last match: "bc" occurs at offsets 1 and 4.
    EXPECT_EQ(strlstr(s, "bc"), s + 4);
    EXPECT_EQ(strlstr(s, "x"), nullptr);
    // An empty search text gives the last character, not the terminator at s + 6.
    EXPECT_EQ(strlstr(s, ""), s + 5);
    char e[] = "";
    EXPECT_EQ(strlstr(e, ""), e);
    EXPECT_EQ(strlstr(e, "a"), e);
}

TEST(Zstring, StrntcpyStopsAtShortSource) {
    char buf[10];
    memset(buf, 'x', sizeof buf);
    strntcpy(buf, "ab", 5);
    EXPECT_STREQ(buf, "ab");
    // The terminator is also written at the index given by the count, so the buffer needs count +
    // 1 bytes even when the source is shorter.
    EXPECT_EQ(buf[5], '\0');
    strntcpy(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");
    strntcpy(buf, "abc", 0);
    EXPECT_STREQ(buf, "");
}

TEST(Zstring, Strmcat) {
    char buf[8] = "abc";
    // The limit is the length of the whole result, not of the added part: 3 characters are there,
    // so 2 of the 5 fit. The return is 1 although the rest was left out.
    EXPECT_EQ(strmcat(buf, "defgh", 5), 1);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(strmcat(buf, "x", 5), 0);
    EXPECT_EQ(strmcat(buf, nullptr, 7), 0);
}

TEST(Zstring, SetNum) {
    char buf[64];
    // The format reads as width, significant digits and least number of decimals. Three digits
    // would need no decimals here, but the minimum of 1 adds one, and the text grows past the
    // width of 5 instead of being cut.
    EXPECT_STREQ(set_num(buf, "5.3.1", 1234.5f), "1234.5");
    EXPECT_STREQ(set_num(buf, "5.3.1", 12.345f), " 12.3");
    EXPECT_STREQ(set_num(buf, "5.3.1", 0.012345f), "0.0123");
    EXPECT_STREQ(set_num(buf, "5.3.1", 0.0f), "  0.0");
    EXPECT_STREQ(set_num(buf, "5.3.1", -9999.0f), "-9999.0");
    // One significant digit does not round the integer part to 30; all of its digits are written.
    EXPECT_STREQ(set_num(buf, "1.1.0", 25.0f), "25");
    EXPECT_STREQ(set_num(buf, "1.1.0", 0.5f), "0.5");
    EXPECT_STREQ(set_num(buf, "3.3.0", 1013.25f), "1013");
    // Values this small print as zero, so no long run of decimals appears.
    EXPECT_STREQ(set_num(buf, "1.1.1", 0.000004f), "0.0");
    EXPECT_STREQ(set_num(buf, "5.3.1", 0.000009f), "  0.0");
}

TEST(Zstring, SetNumHugeValueStaysBounded) {
    char buf[64];
    set_num(buf, "9.3.1", 3.0e38f);
    EXPECT_LT(strlen(buf), sizeof buf);
    set_num(buf, "5.30.30", 1e-4f);
    EXPECT_LT(strlen(buf), sizeof buf);
    // Values without a magnitude and a negative minimum of decimals still
    // give a plain number text.
    EXPECT_STREQ(set_num(buf, "5.3.1", std::numeric_limits<float>::infinity()), "  inf");
    EXPECT_STREQ(set_num(buf, "5.3.1", -std::numeric_limits<float>::infinity()), " -inf");
    EXPECT_STREQ(set_num(buf, "5.1.-1", 1234.0f), " 1234");
    // Extreme widths and digit counts in the format used to overflow.
    struct Extreme {
        const char* format;
        const char* want;
    };
    // Extreme numbers in a format are limited instead of being used as given. In the first row
    // 12.5 lies halfway between 12 and 13 and comes out as 12.
    for (const Extreme& e : {Extreme{"-2147483648.1.0", "12"}, Extreme{"0.-2147483648.0", "12"},
                             Extreme{"0.2147483647.0", "12.50000000000000000000"},
                             Extreme{"5.-2147483648.2147483647", "12.50000000000000000000"},
                             Extreme{"5.3.-2147483648", " 12.5"}}) {
        SCOPED_TRACE(e.format);
        EXPECT_STREQ(set_num(buf, e.format, 12.5f), e.want);
    }
}

// Texts that do not fit the buffer: exponent form with as many of the
// significant digits as fit, else nothing; no byte past the buffer.
TEST(Zstring, SetNumStaysInsideItsBuffer) {
    struct Case {
        float x;
        const char* format;
        int size;
        const char* want;
    };
    // Size counts the terminator. With 8 bytes, "1.0e+24" takes 7 characters and just fits, while
    // a third digit would not; with 4 bytes even "1e+24" is too long, so the text is empty.
    const Case cases[] = {
        {1234.5f, "5.3.1", 32, "1234.5"},
        {1e30f, "5.1.1", 32, "1e+30"},
        {-3e38f, "5.3.1", 32, "-3.00e+38"},
        {1e24f, "5.3.1", 8, "1.0e+24"},
        {123456.0f, "5.3.1", 6, "1e+05"},
        {1e24f, "5.3.1", 4, ""},
        {12.5f, "0.2147483647.0", 16, "1.25000000e+01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.size));
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_STREQ(set_num(buf, c.format, c.x, c.size), c.want);
        // Every byte from the stated size onward must still hold the fill.
        for (size_t k = static_cast<size_t>(c.size); k < sizeof buf; k++) ASSERT_EQ(buf[k], 'x') << k;
    }
    // Without a size the text holds at most SET_NUM_LEN bytes.
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    set_num(buf, "9.3.1", 3.0e38f);
    EXPECT_LT(strlen(buf), static_cast<size_t>(SET_NUM_LEN));
    EXPECT_EQ(buf[SET_NUM_LEN], 'x');
}

TEST(Zstring, ChkArg) {
    char a[] = "alpha", b[] = "beta";
    char* items[] = {a, b};
    // A matching text gives its index counted from 0, so "beta" gives 1. A number gives itself if
    // it lies from 1 to the count, so "2" is accepted while "0" and "3" give -9999.
    EXPECT_EQ(chk_arg("beta", items, 2), 1);
    EXPECT_EQ(chk_arg("2", items, 2), 2);
    EXPECT_EQ(chk_arg("3", items, 2), -9999);
    EXPECT_EQ(chk_arg("x", items, 2), -9999);
    EXPECT_EQ(chk_arg("0", items, 2), -9999);
}

TEST(Zstring, Searchstr) {
    char a[] = "alpha", b[] = "beta";
    char* items[] = {a, b};
    EXPECT_EQ(searchstr(items, 2, "BETA"), 1);
    // The count bounds the search, so "beta" at index 1 is not looked at.
    EXPECT_EQ(searchstr(items, 1, "beta"), 0);
}

// Formatted text is appended whole, short or longer than any buffer.
TEST(Zstring, FormatAndAppend) {
    EXPECT_EQ(zor_format("%s-%03d", "ab", 7), "ab-007");
    std::string out = "x";
    zor_appendf(out, "%d", 42);
    EXPECT_EQ(out, "x42");
    const std::string big(1000, 'q');
    zor_appendf(out, "[%s]", big.c_str());
    EXPECT_EQ(out, "x42[" + big + "]");
    EXPECT_EQ(zor_format("%s", ""), "");
}

// Words split at any white space; runs of it and the ends give no empty
// words.
TEST(Zstring, Words) {
    using W = std::vector<std::string>;
    const struct {
        const char* text;
        W words;
    } cases[] = {
        {"mos_dat %y%m%d%h.mos - 100", {"mos_dat", "%y%m%d%h.mos", "-", "100"}},
        {"  \tKWBC\t  gfs.lup\r\n", {"KWBC", "gfs.lup"}},
        {"one", {"one"}},
        {"", {}},
        {" \t\n", {}},
        {nullptr, {}},
    };
    // Null text gives no words, but streaming a null char pointer is undefined, so the message
    // substitutes a label.
    for (const auto& c : cases) EXPECT_EQ(zor_words(c.text), c.words) << (c.text ? c.text : "(null)");
}
