// Line readers, byte swapping, interpolation and number packing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tools.h"
#include "foundation/tools_internal.h"

namespace {

// A stream holding the given bytes.
struct Stream {
    explicit Stream(const std::string& text) {
        f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
    }
    ~Stream() { std::fclose(f); }
    FILE* f;
};

// A pipe whose writer gives the bytes and ends: a stream that is no file.
struct Pipe {
    explicit Pipe(const std::string& text) {
        int fd[2];
        if (pipe(fd) != 0) return;
        f = fdopen(fd[0], "r");
        writer = std::thread([fd1 = fd[1], text] {
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = write(fd1, text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            close(fd1);
        });
    }
    ~Pipe() {
        if (f != nullptr) std::fclose(f);  // a writer still writing then ends
        if (writer.joinable()) writer.join();
    }
    FILE* f = nullptr;
    std::thread writer;
};

struct Read {
    int status;
    std::string text;
};

TEST(LineReaders, SuccessiveLines) {
    struct Case {
        std::string input;
        int len;  // 0: fgetline
        std::vector<Read> reads;
    } cases[] = {
        {"A\n\nB\n", 0, {{1, "A"}, {0, ""}, {1, "B"}, {-1, ""}}},
        {"\nX\n", 0, {{1, "X"}, {-1, ""}}},  // a leading newline ends a "previous" line
        {"last", 0, {{4, "last"}, {-1, ""}}},
        {"", 0, {{-1, ""}}},
        {"\n", 0, {{-1, ""}}},
        {"abcdefg\n", 5, {{5, "abcde"}, {2, "fg"}, {-1, ""}}},
        {"abcde\nfg\n", 5, {{5, "abcde"}, {2, "fg"}, {-1, ""}}},
        {"a\r\n\n\n", 3, {{2, "a\r"}, {0, ""}, {0, ""}, {-1, ""}}},
        {std::string(200, 'x') + "\n", 0, {{160, std::string(160, 'x')}, {40, std::string(40, 'x')}, {-1, ""}}},
    };
    for (const Case& c : cases) {
        Stream s(c.input);
        SCOPED_TRACE(c.input);
        for (const Read& r : c.reads) {
            char buf[200];
            std::strcpy(buf, "unchanged");
            int st = c.len == 0 ? fgetline(s.f, buf) : fgetnline(s.f, buf, c.len);
            EXPECT_EQ(st, r.status);
            if (st >= 0)
                EXPECT_EQ(std::string(buf), r.text);
            else
                EXPECT_STREQ(buf, "unchanged");  // end of file leaves the text alone
        }
    }
}

TEST(LineReaders, StringStatusAndRawCleaning) {
    Stream s("abc\n\nx\n");
    char buf[64];
    EXPECT_EQ(fgetstring(s.f, buf, 63), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(fgetstring(s.f, buf, 63), 0);
    EXPECT_EQ(fgetstring(s.f, buf, 63), 1);
    EXPECT_EQ(fgetstring(s.f, buf, 63), -1);

    struct {
        const char* input;
        const char* text;
    } raw[] = {{"ab\tc\r\n", "ab c"}, {"x\ry\n", "x"}, {"a\x01\x80z\n", "a  z"}, {"a\rb\rc\n", "a"}};
    for (auto& c : raw) {
        Stream r(c.input);
        EXPECT_EQ(fget_rawstring(r.f, buf, 63), 1) << c.input;
        EXPECT_STREQ(buf, c.text);
    }
    Stream e("");
    std::strcpy(buf, "keep");
    EXPECT_EQ(fget_rawstring(e.f, buf, 63), -1);
    EXPECT_STREQ(buf, "keep");
}

TEST(LineReaders, SkipLine) {
    Stream s("first\nsecond line\nthird\n");
    char buf[200];
    ASSERT_EQ(fgetline(s.f, buf), 5);
    // Right after a read the stream stands at the newline: nothing to skip.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fskipline(s.f), 0);
    ASSERT_EQ(fgetline(s.f, buf), 11);
    EXPECT_STREQ(buf, "second line");

    Stream t("skip me\nkeep\n");
    EXPECT_EQ(fskipline(t.f), 0);
    EXPECT_EQ(fgetline(t.f, buf), 4);
    EXPECT_STREQ(buf, "keep");
    Stream e("");
    EXPECT_EQ(fskipline(e.f), -1);
}

// n copies of a text, one after the other.
std::string repeat(size_t n, const std::string& text) {
    std::string out;
    out.reserve(n * text.size());
    for (size_t i = 0; i < n; i++) out += text;
    return out;
}

// n lines of the given text, and the lines of `then` behind them.
std::vector<std::string> lines_of(size_t n, const std::string& text, std::vector<std::string> then = {}) {
    std::vector<std::string> out(n, text);
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

// The lines of text files saved with any line end, as the readers of the
// lookup files and the bulletins take them. Long runs of one byte (a file
// of carriage returns, of newlines, of blanks or NULs without an end) give
// every line they hold, each once.
TEST(LineReaders, TextLinesWithAnyLineEnd) {
    constexpr size_t kRun = 300000;
    const struct {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {std::string(kRun, '\r') + "x\n", lines_of(kRun, "", {"x"})},
        {"a" + std::string(kRun, '\r') + "b", lines_of(1, "a", lines_of(kRun - 1, "", {"b"}))},
        {"a" + std::string(kRun, '\r'), {"a"}},  // a run at the end ends the last line
        {"a" + std::string(kRun, '\r') + "\nb", {"a", "b"}},
        {std::string(kRun, '\n'), lines_of(kRun, "")},
        {repeat(kRun, "\r\n"), lines_of(kRun, "")},
        {std::string(kRun, ' '), {std::string(kRun, ' ')}},
        {std::string(kRun, '\0'), {std::string(kRun, '\0')}},
        {repeat(2000, std::string(700, 'x') + "\r"), lines_of(2000, std::string(700, 'x'))},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb\r", {"a", "", "b"}},      // each further CR ends a blank line
        {"a\r\r\nb", {"a", "b"}},          // the CR CR LF of the feeds is one end
        {"a\n\nb", {"a", "", "b"}},         // the last line without its end
        {"a\rb\nc\r\n\rd", {"a", "b", "c", "", "d"}},
        {"\r\r", {""}},
        {"", {}},
        {std::string(3000, 'x') + "\r" + "y", {std::string(3000, 'x'), "y"}},
        // Empty lines at the start of a read, before text, and at the end.
        {"\rx\n\r", {"", "x", ""}},
        {"\n\r\n\r\r\nx\rx\r\ry", {"", "", "", "x", "x", "", "y"}},
        {"\r", {""}},
        {"\n", {""}},
    };
    for (const auto& c : cases)
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(c.input.substr(0, 20) + (piped ? " (pipe)" : " (file)"));
            Stream s(piped ? "" : c.input);
            Pipe p(piped ? c.input : "");
            TextLines lines(piped ? p.f : s.f);
            std::vector<std::string> got;
            std::string line;
            while (lines.next(line)) got.push_back(line);
            EXPECT_EQ(got, c.lines);
            EXPECT_EQ(lines.held(), 0u);
        }
    // A line as the file holds it, and whether it ends without a line end.
    Stream s("ab\r\ncd");
    TextLines lines(s.f);
    const char* p = nullptr;
    size_t n = 0;
    bool unended = true;
    ASSERT_TRUE(lines.raw(&p, &n, &unended));
    EXPECT_EQ(std::string(p, n), "ab\r\n");
    EXPECT_FALSE(unended);
    ASSERT_TRUE(lines.raw(&p, &n, &unended));
    EXPECT_EQ(std::string(p, n), "cd");
    EXPECT_TRUE(unended);
    EXPECT_FALSE(lines.raw(&p, &n, &unended));
}

// A stream that never ends (a device, an endless pipe) is read up to the
// bound and there taken as ended, told once with its name.
TEST(LineReaders, TextLinesOfAStreamThatNeverEnds) {
    FILE* f = std::fopen("/dev/zero", "r");
    ASSERT_NE(f, nullptr);
    TextLines lines(f);
    std::string line = "x";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lines.next(line));
    EXPECT_FALSE(lines.next(line));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/zero did not end within 256 MB; it is read no further\n");
    EXPECT_EQ(line, "");
    std::fclose(f);
}

// Readers that come back to a line (a record asked for again) take where
// it began and go there: every line of a file, with any line end, read
// again from its place gives itself and the lines after it. Binary bytes
// that follow a line are taken as the file holds them, those already read
// ahead first, and lines go on after them.
TEST(LineReaders, TextLinesComeBackToALineAndTakeBytes) {
    for (const std::string text :
         {"ab\ncd\n\nef", "ab\rcd\r\ref", "ab\r\ncd\r\n\r\nef", "a\r\r\r\rb\rc", "\r\n\n\rab\r\r\ncd\n\r"}) {
        SCOPED_TRACE(text);
        Stream s(text);
        TextLines lines(s.f);
        std::vector<long> at;
        std::vector<std::string> all;
        std::string line;
        for (;;) {
            const long pos = lines.tell();
            if (!lines.next(line)) break;
            at.push_back(pos);
            all.push_back(line);
        }
        for (size_t i = at.size(); i-- > 0;) {
            ASSERT_TRUE(lines.seek(at[i]));
            std::vector<std::string> rest;
            while (lines.next(line)) rest.push_back(line);
            EXPECT_EQ(rest, std::vector<std::string>(all.begin() + (long)i, all.end())) << i;
        }
    }
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        Stream s("head" + end + "\x01\n\r\x02" + end + "next" + end);
        TextLines lines(s.f);
        std::string line;
        ASSERT_TRUE(lines.next(line));
        EXPECT_EQ(line, "head");
        char b[4] = {};
        ASSERT_EQ(lines.bytes(b, 4), 4u);
        EXPECT_EQ(std::string(b, 4), "\x01\n\r\x02");
        ASSERT_TRUE(lines.next(line));
        EXPECT_EQ(line, "");
        ASSERT_TRUE(lines.next(line));
        EXPECT_EQ(line, "next");
        EXPECT_EQ(lines.bytes(b, 4), 0u);
    }
}

// A text held in memory with every line end made one LF.
TEST(LineReaders, TextWithLfEnds) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\nb\n", "a\nb\n"},      {"a\r\nb\r\n", "a\nb\n"}, {"a\rb\r", "a\nb\n"},
        {"a\r\rb", "a\n\nb"},      {"a\r\r\nb", "a\nb"},      {"a\rb\nc\r\n\rd", "a\nb\nc\n\nd"},
        {"a", "a"},                 {"", ""},                   {"a\r\r\r", "a\n"},
        {std::string(5, '\0'), std::string(5, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(text_with_lf_ends(c.in.data(), c.in.size()), c.out) << c.in;
    const std::string crs(300000, '\r');
    EXPECT_EQ(text_with_lf_ends(("x" + crs + "y").data(), crs.size() + 2), "x" + std::string(crs.size(), '\n') + "y");
}

bool little_endian_host() {
    unsigned int one = 1;
    unsigned char b;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

TEST(ByteOrder, SwapSetupAndSwaps) {
    TOOLS_reset_module();
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swap_long(b), 0);  // swapping is on until set up
    EXPECT_EQ(std::memcmp(b, "\4\3\2\1\5\6\7\10", 8), 0);

    swap_setup(-1);
    unsigned char c[4] = {1, 2, 3, 4};
    EXPECT_EQ(swap_long(c), -1);
    EXPECT_EQ(swap_short(c), -1);
    EXPECT_EQ(std::memcmp(c, "\1\2\3\4", 4), 0);

    // Big-endian data need swapping exactly on a little-endian host.
    swap_setup(1);
    EXPECT_EQ(swap_long(c), little_endian_host() ? 0 : -1);
    swap_setup(2);
    EXPECT_EQ(swap_long(c), little_endian_host() ? -1 : 0);

    swap_setup(0);  // always swap
    unsigned char d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swap_double(d), 0);
    EXPECT_EQ(std::memcmp(d, "\10\7\6\5\4\3\2\1", 8), 0);
    unsigned char e[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(swap_longs(e, 2), 0);
    EXPECT_EQ(std::memcmp(e, "\4\3\2\1\10\7\6\5", 8), 0);
    unsigned char f[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(swap_shorts(f, 3), 0);
    EXPECT_EQ(std::memcmp(f, "\2\1\4\3\6\5", 6), 0);
    TOOLS_reset_module();
}

TEST(ByteOrder, ReadAndWriteBigEndian) {
    TOOLS_reset_module();
    swap_setup(1);
    FILE* f = std::tmpfile();
    int value = 0x01020304;
    short sv = 0x0506;
    ASSERT_EQ(fwrite_long_swap(reinterpret_cast<unsigned char*>(&value), f), 1);
    ASSERT_EQ(fwrite_short_swap(reinterpret_cast<unsigned char*>(&sv), f), 1);
    // The caller's values are unchanged.
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(sv, 0x0506);
    double dv = 1.5;
    unsigned char dbytes[8];
    std::memcpy(dbytes, &dv, 8);
    swap_double(dbytes);
    std::fwrite(dbytes, 8, 1, f);

    std::rewind(f);
    unsigned char raw[6];
    ASSERT_EQ(std::fread(raw, 1, 6, f), 6u);
    EXPECT_EQ(std::memcmp(raw, "\1\2\3\4\5\6", 6), 0);  // file order is big-endian

    std::rewind(f);
    int back = 0;
    short sback = 0;
    double dback = 0;
    EXPECT_EQ(fread_long_swap(reinterpret_cast<unsigned char*>(&back), f), 1);
    EXPECT_EQ(fread_short_swap(reinterpret_cast<unsigned char*>(&sback), f), 1);
    EXPECT_EQ(fread_double_swap(reinterpret_cast<unsigned char*>(&dback), f), 1);
    EXPECT_EQ(back, 0x01020304);
    EXPECT_EQ(sback, 0x0506);
    EXPECT_EQ(dback, 1.5);
    EXPECT_EQ(fread_long_swap(reinterpret_cast<unsigned char*>(&back), f), 0);
    std::fclose(f);
    TOOLS_reset_module();
}

TEST(Numbers, Float2IntPacking) {
    struct {
        float x;
        int code;
    } cases[] = {{0.0f, 0},   {0.5f, 900},    {0.6f, 900},  {0.25f, 950}, {0.29f, 989},
                 {1.0f, 10},  {5.5f, 55},     {55.0f, 155}, {100.0f, 210}, {12345.0f, 412},
                 {-0.5f, -900}, {-55.0f, -155}, {0.05f, 800}, {0.123f, 923}, {999.9f, 299}, {2.5e6f, 625}};
    for (auto& c : cases) EXPECT_EQ(float2int(c.x), c.code) << c.x;
}

TEST(Numbers, InterpAndSwap) {
    EXPECT_FLOAT_EQ(linear_interp(5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 150.0f);
    EXPECT_FLOAT_EQ(linear_interp(-5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 50.0f);
    EXPECT_FLOAT_EQ(linear_interp(850.0f, 1000.0f, 700.0f, 20.0f, 5.0f), 12.5f);
    float a = 1.0f, b = 2.0f;
    EXPECT_EQ(fswap(&a, &b), 0);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 1.0f);
}

}  // namespace
