// Image files: GIF, PNG, XWD and own image files written from synthetic
// records and checked by independent readers, files made by other tools
// read back, and damaged files refused without a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "../common/test_util.h"
#include "foundation/reset_internal.h"
#include "graphics/gif.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"
#include "graphics/xdump.h"
#include "foundation/zstring.h"
#include "map/region.h"

// Weak, so the program links without the sanitizer too; the address is then null and must be
// tested before a call.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using zor_test::run_command;

// Fixture that gives each test its own temporary directory and resets the library's state before
// and after it.
class ImgFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        ZOR_reset_all();
        dir = zor_test::make_temp_dir("zorimg");
        // With an empty name path() would yield files in the root directory, so the test stops
        // here.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::string out;
        run_command("rm -rf " + dir, &out);
        ZOR_reset_all();
    }
    // path("") returns the directory with its final slash, which the test of overlong file names
    // builds on.
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// A palette image whose pixel (i, j) is (i + j * w) % ncol, with a grey
// ramp of ncol colours (values past 256 keep the table's size).
IMG_report palette_image(int w, int h, int ncol) {
    // The caller owns the record and releases it with IMG_free. Pixels and colours come from
    // malloc, so tests may also resize or free them with the C functions.
    IMG_report im;
    IMG_init(&im);
    im.width = w;
    im.height = h;
    im.depth = 8;
    im.bits_pixel = 8;
    im.bytes_line = w;
    im.color_type = 1;
    // The table stops at 256 entries, which is all a one-byte pixel can address, while the pixel
    // formula goes on using ncol.
    const int n = std::min(ncol, 256);
    im.num_colors = n;
    im.colors = static_cast<IMG_color*>(std::malloc(sizeof(IMG_color) * n));
    // Each entry differs from the others, as red alone counts up. None is black: entry 0 is pure
    // green, so black entries found in a file must have been added by a writer.
    for (int i = 0; i < n; ++i) im.colors[i] = {i / 255.0f, (255 - i) / 255.0f, (i * 7 % 256) / 255.0f};
    im.data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) im.data[j * w + i] = static_cast<unsigned char>((i + j * w) % ncol);
    return im;
}

// A true-colour image of 32 bits per pixel, most significant byte first.
IMG_report rgb_image(int w, int h) {
    // The masks and the byte order together put red, green and blue in bytes 1, 2 and 3 of each
    // pixel; callers skip byte 0 with "+ 1".
    IMG_report im;
    IMG_init(&im);
    im.width = w;
    im.height = h;
    im.depth = 24;
    im.bits_pixel = 32;
    im.bytes_line = w * 4;
    im.color_type = 0;
    im.red = 0xFF0000;
    im.grn = 0xFF00;
    im.blu = 0xFF;
    // Zeroed memory gives the spare byte 0 of every pixel a definite value, so whole records can
    // be compared byte by byte.
    im.data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(w) * 4, h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            unsigned char* p = im.data + j * w * 4 + i * 4;
            // The cast wraps at 256: column 10 gives 400, stored as 144.
            p[1] = static_cast<unsigned char>(i * 40);
            p[2] = static_cast<unsigned char>(j * 30);
            p[3] = static_cast<unsigned char>((i + j) % 3 * 100);
        }
    return im;
}

// RGB bytes of any image file as ImageMagick decodes it.
std::string decoded_rgb(const std::string& file) {
    // Messages are dropped to keep them out of the pixel bytes. If the conversion fails, the
    // result is short or empty and the caller's comparison fails.
    std::string out;
    run_command("/usr/bin/convert " + file + " -depth 8 rgb:- 2>/dev/null", &out);
    return out;
}

// RGB bytes of a palette record's pixels.
std::string record_rgb(const IMG_report& im) {
    // Steps through lines by bytes_line, so records with padded lines work too. The pixel is used
    // as an index unchecked: it must lie within the colour table.
    std::string s;
    for (int j = 0; j < im.height; ++j)
        for (int i = 0; i < im.width; ++i) {
            const IMG_color& c = im.colors[im.data[j * im.bytes_line + i]];
            // The conversion cuts off the fraction instead of rounding, so a component slightly
            // below a whole step would come out one lower.
            s.push_back(static_cast<char>(static_cast<unsigned char>(255 * c.r)));
            s.push_back(static_cast<char>(static_cast<unsigned char>(255 * c.g)));
            s.push_back(static_cast<char>(static_cast<unsigned char>(255 * c.b)));
        }
    return s;
}

std::string read_file(const std::string& p) {
    // Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string,
    // which later size checks catch.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& p, const std::string& s) {
    // Opening truncates, so tests can write one name again and again without remains of the longer
    // file before.
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// ---- GIF ----

TEST_F(ImgFiles, GifWriterTablesAndPixels) {
    // The screen descriptor needs at least one bit a pixel and the code size is at least 2, which
    // is why one colour gives 1 and 2, while three colours give 2 and 2.
    struct Case {
        int ncol;
        int interlace;
        const char* packed;  // giftext's view of the screen descriptor
        int code_size;
    };
    const Case cases[] = {{1, 0, "BitsPerPixel = 1", 2}, {3, 0, "BitsPerPixel = 2", 2}, {3, 1, "BitsPerPixel = 2", 2},
                          {256, 0, "BitsPerPixel = 8", 8}, {256, 1, "BitsPerPixel = 8", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ncol);
        // The interlace choice is a setting of the writer and not an argument of GIF_write, so
        // each case sets it before writing.
        GIF_interlace(c.interlace);
        IMG_report im = palette_image(40, 20, c.ncol);
        const std::string f = path("w.gif");
        ASSERT_EQ(GIF_write(f.c_str(), &im), 1);
        const std::string bytes = read_file(f);
        // Signature (6 bytes) and screen descriptor (7) make 13; the check lets byte 10 be read
        // below.
        ASSERT_GT(bytes.size(), 13u);
        const int n = c.ncol == 1 ? 1 : c.ncol == 3 ? 2 : 8;
        // Byte 10 packs the global table flag, the colour resolution less one and the table size
        // less one. For n = 2 that is 0x80 + 16 + 1 = 0x91, for n = 8 it is 0xF7.
        EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 0x80 + (n - 1) * 16 + (n - 1));
        std::string out;
        ASSERT_EQ(run_command("giftext " + f + " 2>&1", &out), 0) << out;
        EXPECT_NE(out.find(c.packed), std::string::npos) << out;
        EXPECT_NE(out.find(c.interlace ? "Image is Interlaced" : "Image is Non Interlaced"), std::string::npos) << out;
        // Values after the 256th take index 0, the colour of value 0.
        IMG_report expect = palette_image(40, 20, c.ncol);
        for (int k = 0; k < 40 * 20; ++k)
            if ((k % c.ncol) >= 256) expect.data[k] = 0;
        // Compared through an independent decoder first, so a mistake shared by our writer and
        // reader cannot hide.
        EXPECT_EQ(decoded_rgb(f), record_rgb(expect));
        // Our reader gives the same pixels back.
        IMG_report back;
        ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
        EXPECT_EQ(back.width, 40);
        EXPECT_EQ(record_rgb(back), record_rgb(expect));
        IMG_free(&back);
        IMG_free(&expect);
        IMG_free(&im);
    }
    // The code size byte of a one-colour image.
    GIF_interlace(0);
    IMG_report one = palette_image(4, 4, 1);
    ASSERT_EQ(GIF_write(path("one.gif").c_str(), &one), 1);
    const std::string b = read_file(path("one.gif"));
    EXPECT_EQ(b.substr(16, 3), std::string(3, '\0'));  // the second entry is black
    // 13 header bytes, 6 of a two-entry table and 10 of the image descriptor put the code size at
    // byte 29; the second table entry is at 16 to 18.
    EXPECT_EQ(static_cast<unsigned char>(b[29]), 2);     // code size after the descriptor
    IMG_free(&one);

    // 300 distinct values: more than a palette holds. Every pixel keeps a
    // colour near its own, from a palette of 256 built from the picture
    // (none turns black, as taking index 0 would make them).
    IMG_report many = rgb_image(300, 1);
    for (int i = 0; i < 300; ++i) {
        unsigned char* p = many.data + 4 * i;
        // Red is 1 for the first 256 pixels and 101 for the other 44, while green counts 0 to 255
        // and starts again. So all 300 colours differ, and neighbours are one step apart.
        p[1] = static_cast<unsigned char>(i / 256 * 100 + 1);
        p[2] = static_cast<unsigned char>(i % 256);
        p[3] = 7;
    }
    std::string want;
    for (int i = 0; i < 300; ++i) want.append(reinterpret_cast<char*>(many.data) + 4 * i + 1, 3);
    ASSERT_EQ(GIF_write(path("many.gif").c_str(), &many), 1);
    const std::string got = decoded_rgb(path("many.gif"));
    // Must hold before the loop below, which reads got at every index of want.
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    for (size_t k = 0; k < want.size(); ++k)
        worst = std::max(worst, std::abs(static_cast<unsigned char>(got[k]) - static_cast<unsigned char>(want[k])));
    // Merging close neighbours costs a step or two in a component; a pixel sent to some unrelated
    // entry would exceed this by far.
    EXPECT_LE(worst, 2);
    std::string out;
    ASSERT_EQ(zor_test::run_command("/usr/bin/convert " + path("many.gif") + " -format '%k' info:", &out), 0);
    EXPECT_EQ(std::atoi(out.c_str()), 256) << "colours in the file";
    IMG_free(&many);
}

TEST_F(ImgFiles, GifInterlacedRowOrderAndTransparency) {
    GIF_interlace(1);
    // Interlaced passes take rows 0, 8, ..., then 4, ..., then 2, 6, ..., then 1, 3, .... With
    // three rows the first pass has row 0, the second none, the third row 2 and the last row 1.
    IMG_report im = palette_image(1, 3, 3);  // rows hold 0, 1, 2
    ASSERT_EQ(GIF_write(path("i.gif").c_str(), &im), 1);
    // Rows stored 0, 2, 1: decoding sequentially shows that order.
    std::string bytes = read_file(path("i.gif"));
    // The search starts after the header and the table of four entries (12 bytes), so that a
    // colour byte of 0x2C is not taken for the separator.
    size_t desc = bytes.find('\x2C', 13 + 12);
    ASSERT_NE(desc, std::string::npos);
    // Offset 9 is the descriptor's flag byte, after the separator and four 16-bit numbers. Zero is
    // right for the whole byte because the image has no table of its own.
    bytes[desc + 9] = 0;  // clear the interlace flag
    write_file(path("s.gif"), bytes);
    IMG_report seq;
    ASSERT_EQ(IMG_read(path("s.gif").c_str(), &seq, 0), 1);
    EXPECT_EQ(seq.data[0], 0);
    EXPECT_EQ(seq.data[1], 2);
    EXPECT_EQ(seq.data[2], 1);
    IMG_free(&seq);
    IMG_free(&im);

    // Transparency names the palette index of the background's pixel
    // (0 without a window); none when no pixel has it.
    GIF_interlace(0);
    GIF_transparent(1);
    // Pixel values run 0, 1, 2, so index 0, the one named as transparent without a window, is in
    // use.
    IMG_report with = palette_image(6, 2, 3);
    ASSERT_EQ(GIF_write(path("t.gif").c_str(), &with), 1);
    std::string out;
    run_command("giftext " + path("t.gif") + " 2>&1", &out);
    EXPECT_NE(out.find("Transparency on"), std::string::npos) << out;
    IMG_free(&with);
    IMG_report without = palette_image(6, 2, 3);
    // With every pixel 1, no pixel has the background's index and the file must carry no
    // transparency at all.
    for (int k = 0; k < 12; ++k) without.data[k] = 1;
    ASSERT_EQ(GIF_write(path("n.gif").c_str(), &without), 1);
    run_command("giftext " + path("n.gif") + " 2>&1", &out);
    EXPECT_EQ(out.find("Transparency"), std::string::npos) << out;
    IMG_free(&without);
}

TEST_F(ImgFiles, GifReaderTakesFilesOfOtherTools) {
    const std::string src = path("src.png");
    std::string out;
    // The picture's exact pixels do not matter: each expectation below is decoded from the very
    // file that our reader gets.
    ASSERT_EQ(run_command("/usr/bin/convert -size 37x23 plasma:fractal -seed 4 -colors 40 " + src + " 2>&1", &out), 0);
    struct Case {
        const char* name;
        std::string make;
    };
    // The 600-byte comment does not fit one data block of 255 bytes, so the reader must skip a
    // chain of blocks. The animated file has two images, of which the first is the one to be read.
    const Case cases[] = {
        {"plain", "/usr/bin/convert " + src + " " + path("plain.gif")},
        {"interlaced", "/usr/bin/convert " + src + " -interlace GIF " + path("interlaced.gif")},
        {"comment", "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + src +
                        "').convert('P'); im.save('" + path("comment.gif") + "', comment=b'x'*600)\""},
        {"animated", "/usr/bin/convert " + src + " " + src + " -loop 0 " + path("animated.gif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run_command(c.make + " 2>&1", &out), 0) << out;
        const std::string f = path(std::string(c.name) + ".gif");
        IMG_report im;
        ASSERT_EQ(IMG_read(f.c_str(), &im, 0), 1);
        std::string expect;
        // "[0]" selects the first image of the file; the quotes keep the shell from treating the
        // brackets as a pattern.
        run_command("/usr/bin/convert '" + f + "[0]' -depth 8 rgb:-", &expect);
        EXPECT_EQ(record_rgb(im), expect);
        IMG_free(&im);
        IMG_report q;
        // Query mode gives size, depth and number of colours but no pixels.
        ASSERT_EQ(IMG_read(f.c_str(), &q, 1), 1);
        EXPECT_EQ(q.width, 37);
        EXPECT_EQ(q.height, 23);
        EXPECT_EQ(q.depth, 8);
        EXPECT_GT(q.num_colors, 0);
        EXPECT_EQ(q.data, nullptr);
        IMG_free(&q);
    }
    // A leading "** " line; a first image smaller than the screen.
    write_file(path("star.gif"), "** a text line\n" + read_file(path("plain.gif")));
    IMG_report s;
    ASSERT_EQ(IMG_read(path("star.gif").c_str(), &s, 0), 1);
    EXPECT_EQ(s.width, 37);
    IMG_free(&s);
    // Leaves a 10 x 5 image on a screen of 37 x 23; the record takes the size of the screen.
    ASSERT_EQ(run_command("/usr/bin/convert " + src + " -crop 10x5+0+0 -page 37x23+0+0 " + path("small.gif"), &out),
              0);
    IMG_report sm;
    ASSERT_EQ(IMG_read(path("small.gif").c_str(), &sm, 0), 1);
    EXPECT_EQ(sm.width, 37);
    std::string corner;
    run_command("/usr/bin/convert " + path("small.gif") + " -depth 8 rgb:-", &corner);
    // Ten pixels of three bytes are the first row of the small image. What fills the screen beyond
    // it is not compared.
    corner.resize(30);
    EXPECT_EQ(record_rgb(sm).substr(0, 30), corner);
    IMG_free(&sm);
}

// A GIF written by hand: screen of w x h, a global and/or a local table
// of 2^(size + 1) entries, and the pixels coded as literal codes only,
// never clearing the string table (a decoder keeps going on a full table).
std::string literal_gif(int w, int h, int size, bool global, bool local, const std::vector<int>& px) {
    std::string g = "GIF89a";
    // GIF numbers are 16 bits with the low byte first.
    auto u16 = [&g](int v) {
        g.push_back(static_cast<char>(v & 0xFF));
        g.push_back(static_cast<char>(v >> 8));
    };
    const int entries = 1 << (size + 1);
    auto table = [&] {
        // The steps differ by entry and by component, so a swap of either shows in the decoded
        // colours.
        for (int i = 0; i < entries; ++i)
            for (int k = 0; k < 3; ++k) g.push_back(static_cast<char>((i * 50 + k * 90) % 256));
    };
    u16(w);
    u16(h);
    g.push_back(static_cast<char>((global ? 0x80 : 0) | size));
    g.push_back(0);
    g.push_back(0);
    if (global) table();
    g.push_back(0x2C);
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    g.push_back(static_cast<char>(local ? 0x80 | size : 0));
    if (local) table();
    // The smallest code size GIF allows is 2, so a table of two entries (size 0) still gets 2.
    // This also leaves room for pixel values 2 and 3, which lie past that table.
    const int code_size = std::max(size + 1, 2);
    g.push_back(static_cast<char>(code_size));
    std::string data;
    unsigned long acc = 0;
    // Codes start one bit wider than the code size. For code size 2 the clear code is 4, the end
    // code 5, the first free entry 6 and the width 3 bits.
    int bits = 0, width = code_size + 1, next = (1 << code_size) + 2;
    // Packs codes from the low bit up and passes on each full byte: at 3 bits, codes 4 and 1 give
    // 4 + (1 << 3) = 12, with 6 bits waiting.
    auto emit = [&](int code) {
        acc |= static_cast<unsigned long>(code) << bits;
        for (bits += width; bits >= 8; bits -= 8, acc >>= 8) data.push_back(static_cast<char>(acc & 0xFF));
    };
    // The stream opens with a clear code, the single one in it.
    emit(1 << code_size);
    for (size_t k = 0; k < px.size(); ++k) {
        emit(px[k]);
        // Every code after the first makes the decoder add an entry.
        if (k > 0 && next < 4096) {
            // The width must grow exactly when the decoder's does. With code size 2 the second
            // pixel adds entry 6 and the third adds entry 7, which fills 3 bits, so the fourth
            // pixel is written with 4 bits. The width stops at 12.
            if (next == (1 << width) - 1 && width < 12) ++width;
            ++next;
        }
    }
    emit((1 << code_size) + 1);
    // The end code seldom finishes a byte; the remaining bits go out padded with zeros.
    if (bits > 0) data.push_back(static_cast<char>(acc & 0xFF));
    // Image data travels in blocks of at most 255 bytes, each led by its length.
    for (size_t k = 0; k < data.size(); k += 255) {
        const size_t n = std::min<size_t>(255, data.size() - k);
        g.push_back(static_cast<char>(n));
        g += data.substr(k, n);
    }
    // A block of length 0 ends the image data; the semicolon ends the file.
    g.push_back(0);
    g.push_back(';');
    return g;
}

TEST_F(ImgFiles, GifReaderHandMadeCodeStreams) {
    struct Case {
        const char* name;
        int w, h, size;
        bool global, local;
        int values;        // pixel values drawn from 0 .. values - 1
        int num_colors;    // reported colour count
        bool magick;       // compare with ImageMagick's pixels
    };
    // In the first case the table starts at entry 6 and gains one entry per pixel after the first,
    // so it holds 4096 after 4091 pixels, and the other 1909 are decoded with a full table.
    // Without any colour table the values pass unchanged, but there are no colours to compare.
    const Case cases[] = {
        // 6000 literals fill the table: it stops growing and decoding goes on.
        {"full table", 100, 60, 1, true, false, 4, 4, true},
        {"local table only", 30, 20, 2, false, true, 8, 8, true},
        {"no table", 30, 20, 2, false, false, 8, 0, false},
        // Values 2 and 3 lie past a table of two colours: they take index 0.
        {"values past the table", 30, 20, 0, true, false, 4, 2, false},
    };
    // The standard fixes the sequence of this generator for a given seed, so every run tests the
    // same pixels.
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> px(static_cast<size_t>(c.w) * c.h);
        for (int& v : px) v = static_cast<int>(rng() % c.values);
        const std::string f = path("hand.gif");
        write_file(f, literal_gif(c.w, c.h, c.size, c.global, c.local, px));
        IMG_report im;
        testing::internal::CaptureStderr();
        ASSERT_EQ(IMG_read(f.c_str(), &im, 0), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "") << "a whole image reads without a warning";
        EXPECT_EQ(im.num_colors, c.num_colors);
        int wrong = 0;
        // Expected is the pixel itself if it lies in the table or if there is no table, otherwise
        // 0: with two colours a 3 reads as 0, with none it stays 3.
        for (size_t k = 0; k < px.size(); ++k) wrong += im.data[k] != (px[k] < c.num_colors || c.num_colors == 0 ? px[k] : 0);
        EXPECT_EQ(wrong, 0);
        if (c.magick) {
            std::string want;
            run_command("/usr/bin/convert " + f + " -depth 8 rgb:- 2>/dev/null", &want);
            EXPECT_EQ(record_rgb(im), want);
        }
        IMG_free(&im);
    }
}

// ---- PNG ----

TEST_F(ImgFiles, PngWriterPaletteAndTexts) {
    // Two colours are enough to show that the writer fills the palette up to 256 entries, which
    // pngcheck reports and our reader then returns.
    IMG_report im = palette_image(30, 10, 2);
    const std::string f = path("w.png");
    ASSERT_EQ(PNG_write(f.c_str(), &im), 1);
    std::string out;
    ASSERT_EQ(run_command("pngcheck -vt " + f + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("30 x 10 image, 8-bit palette"), std::string::npos) << out;
    EXPECT_NE(out.find("256 palette entries"), std::string::npos) << out;
    EXPECT_NE(out.find("keyword: Software\n    ZOR - Tarvex v5.0"), std::string::npos) << out;
    EXPECT_NE(out.find("keyword: Creation Time"), std::string::npos) << out;
    EXPECT_NE(out.find("keyword: Title"), std::string::npos) << out;
    EXPECT_EQ(decoded_rgb(f), record_rgb(im));
    // 254 black entries after the two colours.
    IMG_report back;
    ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
    ASSERT_EQ(back.num_colors, 256);
    int black = 0;
    // Entries 0 and 1 are the image's own and are left out of the count; each black one after them
    // adds 1.
    for (int i = 2; i < 256; ++i) black += back.colors[i].r == 0 && back.colors[i].g == 0 && back.colors[i].b == 0;
    EXPECT_EQ(black, 254);
    EXPECT_EQ(record_rgb(back), record_rgb(im));
    IMG_free(&back);
    IMG_free(&im);

    IMG_report rgb = rgb_image(7, 5);
    ASSERT_EQ(PNG_write(f.c_str(), &rgb), 1);
    std::string expect;
    // 35 pixels are 7 x 5, each without its spare first byte.
    for (int k = 0; k < 35; ++k) expect.append(reinterpret_cast<char*>(rgb.data) + k * 4 + 1, 3);
    EXPECT_EQ(decoded_rgb(f), expect);
    IMG_free(&rgb);

    // More than 256 colours: an RGB file with every pixel's own colour.
    IMG_report many = rgb_image(300, 2);
    // Red repeats after 256 pixels, but by then green (k / 3) has moved on by 85, so all 600
    // colours are distinct. Green ends at 199 and does not wrap.
    for (int k = 0; k < 600; ++k) {
        unsigned char* p = many.data + 4 * k;
        p[1] = static_cast<unsigned char>(k % 256);
        p[2] = static_cast<unsigned char>(k / 3);
        p[3] = static_cast<unsigned char>(255 - k % 256);
    }
    ASSERT_EQ(PNG_write(f.c_str(), &many), 1);
    ASSERT_EQ(run_command("pngcheck -v " + f + " 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("300 x 2 image, 24-bit RGB"), std::string::npos) << out;
    expect.clear();
    for (int k = 0; k < 600; ++k) expect.append(reinterpret_cast<char*>(many.data) + k * 4 + 1, 3);
    EXPECT_EQ(decoded_rgb(f), expect);
    IMG_free(&many);
}

TEST_F(ImgFiles, PngReaderKinds) {
    // One small picture is converted into each kind of PNG, and our reader's pixels are compared
    // with the independent decoder's for the same file.
    std::string out;
    const std::string src = path("src.ppm");
    ASSERT_EQ(run_command("/usr/bin/convert -size 9x6 gradient:red-blue " + src, &out), 0);
    const std::string pixels = decoded_rgb(src);
    struct Case {
        const char* name;
        const char* opts;
        int bits_pixel;
        const char* kind;  // pngcheck's name of the file's pixels, "" unchecked
        bool wide;         // 16-bit samples: the high byte of each is kept
    };
    // Grey (with or without alpha) reads as RGB, 16-bit samples as 8.
    const Case cases[] = {
        {"rgb", "PNG24:", 24, "", false},
        {"rgba", "PNG32:", 32, "", false},
        {"inter", "-interlace PNG PNG24:", 24, "", false},
        {"grey", "-colorspace Gray PNG8:", 24, "", false},
        {"grey8", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=8 PNG:", 24, "8-bit grayscale,",
         false},
        {"greyalpha", "-colorspace Gray -alpha set -define png:color-type=4 PNG:", 32, "-bit grayscale+alpha", true},
        {"grey16", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=16 PNG:", 24, "16-bit grayscale,",
         true},
        {"rgb16", "-depth 16 PNG48:", 24, "48-bit RGB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = path(std::string(c.name) + ".png");
        ASSERT_EQ(run_command("/usr/bin/convert " + src + " " + c.opts + f + " 2>&1", &out), 0) << out;
        // Checks that the converter really wrote the kind intended. It may choose a simpler one,
        // and then the case would test something else.
        if (c.kind[0] != '\0') {
            run_command("pngcheck -v " + f + " 2>&1", &out);
            EXPECT_NE(out.find(c.kind), std::string::npos) << out;
        }
        IMG_report im;
        ASSERT_EQ(IMG_read(f.c_str(), &im, 0), 1);
        EXPECT_EQ(im.width, 9);
        EXPECT_EQ(im.byte_order, 1);
        EXPECT_EQ(std::string(im.info), "PNG");
        std::string want = decoded_rgb(f);
        // The reader keeps the high byte of a 16-bit sample, while a rounding conversion may go
        // up: 0x12FF would give 0x13 instead of 0x12. So the expectation is cut from 16-bit
        // output, every first byte of a pair.
        if (c.wide) {
            std::string w16;
            run_command("/usr/bin/convert " + f + " -depth 16 -endian MSB rgb:-", &w16);
            want.clear();
            for (size_t k = 0; k < w16.size(); k += 2) want.push_back(w16[k]);
        }
        std::string got;
        // A file with a palette is compared through its colour table; the others through their
        // bytes and masks.
        if (im.color_type == 1) {
            got = record_rgb(im);
        } else {
            EXPECT_EQ(im.depth, 24);
            EXPECT_EQ(im.bits_pixel, c.bits_pixel);
            EXPECT_EQ(im.red, 0xFF0000u);
            EXPECT_EQ(im.grn, 0xFF00u);
            EXPECT_EQ(im.blu, 0xFFu);
            // Either 3 or 4 bytes a pixel; with 4 the colour begins one byte later.
            const int bpp = im.bits_pixel / 8;
            for (int j = 0; j < im.height; ++j)
                for (int i = 0; i < im.width; ++i)
                    got.append(reinterpret_cast<char*>(im.data) + j * im.bytes_line + i * bpp + (bpp == 4 ? 1 : 0),
                               3);
            if (bpp == 4) {
                // The leading byte of a four-byte pixel repeats red and does not hold the alpha
                // value.
                EXPECT_EQ(im.data[0], im.data[1]);  // R, R, G, B
            }
        }
        EXPECT_EQ(got, want);
        IMG_free(&im);
    }
    // Query mode reads the header only.
    IMG_report q;
    // Uses the file left by the first case of the loop above.
    ASSERT_EQ(IMG_read(path("rgb.png").c_str(), &q, 1), 1);
    EXPECT_EQ(q.width, 9);
    EXPECT_EQ(q.height, 6);
    EXPECT_EQ(q.data, nullptr);
    IMG_free(&q);
}

// ---- XWD ----

TEST_F(ImgFiles, XwdTrueColourAndPaletteRoundTrips) {
    IMG_report im = rgb_image(11, 4);
    // The text has 11 characters; it is stored as the window's name and moves everything after it
    // in the file.
    zor_strlcpy(im.info, "plot window", sizeof im.info);
    const std::string f = path("w.xwd");
    ASSERT_EQ(XWD_write(f.c_str(), &im), 1);
    const std::string bytes = read_file(f);
    // Header words are 32 bits with the most significant byte first, whatever the machine's own
    // order.
    auto word = [&](int k) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * k;
        return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    // The header size counts the name with its final zero: 100 + 11 + 1 = 112.
    EXPECT_EQ(word(0), 100 + 11 + 1);
    EXPECT_EQ(word(13), 4);  // visual class
    EXPECT_EQ(word(19), 0);  // colour entries
    std::string expect, out;
    for (int k = 0; k < 44; ++k) expect.append(reinterpret_cast<char*>(im.data) + k * 4 + 1, 3);
    EXPECT_EQ(decoded_rgb("xwd:" + f), expect);
    ASSERT_EQ(run_command("xwdtopnm " + f + " 2>/dev/null | /usr/bin/convert ppm:- -depth 8 rgb:-", &out), 0);
    EXPECT_EQ(out, expect);

    IMG_report back;
    IMG_init(&back);
    // XWD_read takes the depth as input: it is the deepest picture the caller accepts, and a
    // deeper file is refused.
    back.depth = 24;
    ASSERT_EQ(XWD_read(f.c_str(), &back, 0), 1);
    EXPECT_STREQ(back.info, "plot window");
    EXPECT_EQ(back.width, 11);
    EXPECT_EQ(back.bits_pixel, 32);
    EXPECT_EQ(back.bytes_line, 44);
    EXPECT_EQ(back.color_type, 0);
    EXPECT_EQ(back.red, 0xFF0000u);
    // Four lines of 44 bytes, spare bytes included, must come back unchanged.
    EXPECT_EQ(0, std::memcmp(back.data, im.data, 44 * 4));
    IMG_free(&back);
    IMG_free(&im);

    // A palette image: 12-byte colour entries that xwdtopnm reads.
    IMG_report pal = palette_image(8, 3, 5);
    pal.bits_pixel = 8;
    ASSERT_EQ(XWD_write(f.c_str(), &pal), 1);
    ASSERT_EQ(run_command("xwdtopnm " + f + " 2>/dev/null | /usr/bin/convert ppm:- -depth 8 rgb:-", &out), 0);
    EXPECT_EQ(out, record_rgb(pal));
    IMG_init(&back);
    back.depth = 8;
    ASSERT_EQ(XWD_read(f.c_str(), &back, 0), 1);
    EXPECT_EQ(back.num_colors, 5);
    EXPECT_EQ(record_rgb(back), record_rgb(pal));
    IMG_free(&back);

    // The same file with 16-byte colour entries (pixel, a zero word, the
    // three colours, flags, a pad byte) still reads: its size shows them.
    std::string twelve = read_file(f), sixteen = twelve.substr(0, 101);
    // Header and empty name end at byte 101, and entry i starts 12 * i bytes later. Four zero
    // bytes go in after the pixel number, which makes each entry 16 bytes.
    for (int i = 0; i < 5; ++i) {
        const std::string e = twelve.substr(101 + 12 * i, 12);
        sixteen += e.substr(0, 4) + std::string(4, '\0') + e.substr(4, 8);
    }
    // The pixels follow the five short entries (60 bytes). The header still says the same, so the
    // 20 extra bytes are the sole sign of the longer entries.
    sixteen += twelve.substr(101 + 60);
    write_file(f, sixteen);
    IMG_init(&back);
    back.depth = 8;
    ASSERT_EQ(XWD_read(f.c_str(), &back, 0), 1);
    EXPECT_EQ(record_rgb(back), record_rgb(pal));
    IMG_free(&back);
    IMG_free(&pal);
}

// Starts from one valid file and spoils a single header word at a time, or the accepted depth.
TEST_F(ImgFiles, XwdRefusals) {
    IMG_report im = rgb_image(3, 2);
    const std::string f = path("r.xwd");
    ASSERT_EQ(XWD_write(f.c_str(), &im), 1);
    IMG_free(&im);
    std::string good = read_file(f);
    struct Case {
        // -1 leaves the file as it is; the refusal then comes from the depth alone.
        int word;
        unsigned int value;
        int depth;
        const char* message;
    };
    // A header of 50 bytes is shorter than the fixed 100. A line length of 2 cannot hold three
    // pixels of 32 bits, which need 12.
    const Case cases[] = {{1, 6, 24, "XWD file format version mismatch\n"},
                          {-1, 0, 8, "Incorrect depth: 24 > 8\n"},
                          {0, 50, 24, "XWD header size is too small.\n"},
                          {0, 0x7FFFFFF0, 24, "XWD header size is too large.\n"},
                          {12, 2, 24, "XWD image size or line length is invalid.\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string b = good;
        // Word n starts at byte 4 * n; the shifts 24, 16, 8 and 0 store it with the high byte
        // first.
        if (c.word >= 0)
            for (int k = 0; k < 4; ++k) b[4 * c.word + k] = static_cast<char>(c.value >> (24 - 8 * k));
        write_file(f, b);
        IMG_report r;
        IMG_init(&r);
        r.depth = c.depth;
        testing::internal::CaptureStderr();
        EXPECT_EQ(XWD_read(f.c_str(), &r, 0), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        IMG_free(&r);
    }
}

// ---- own image files ----

TEST_F(ImgFiles, OwnFilesCompressedAndSizeLine) {
    // 250 x 100 pixels are 25000 bytes, which does not divide evenly into the compressed pieces of
    // 10000, so the last piece is a short one.
    IMG_report im = palette_image(250, 100, 200);
    im.num_colors = 0;  // plain bytes, compressed as they are
    std::free(im.colors);
    im.colors = nullptr;
    const std::string f = path("z.img");
    ASSERT_EQ(IMG_write(f.c_str(), &im, 1), 1);
    std::string out;
    // The script skips the four text lines, then unpacks one zlib stream after another, each
    // starting in the bytes the previous one left over, and prints their unpacked lengths. The
    // same command serves for the second file.
    const std::string check =
        "/usr/bin/python3 -c \"\nimport zlib\nd=open('" + f +
        "','rb').read()\nfor i in range(4): d=d[d.index(b'\\\\n')+1:]\nn=[]\nwhile d:\n o=zlib.decompressobj()\n "
        "n.append(len(o.decompress(d)))\n d=o.unused_data\nprint(n)\"";
    ASSERT_EQ(run_command(check, &out), 0) << out;
    EXPECT_EQ(out, "[10000, 10000, 5000]\n");
    IMG_report back;
    ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
    EXPECT_EQ(back.source, 50);
    EXPECT_EQ(back.width, 250);
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(0, std::memcmp(back.data, im.data, 25000));
    IMG_free(&back);
    IMG_free(&im);

    // A palette image with padded lines is converted to one byte a pixel
    // (its indices) and compressed all the same.
    im = palette_image(120, 100, 7);
    im.bytes_line = 128;
    // 100 lines of 128 bytes instead of 120: the pixels must be spread out to their new places.
    im.data = static_cast<unsigned char*>(std::realloc(im.data, 128 * 100));
    for (int j = 99; j >= 0; --j) std::memmove(im.data + j * 128, im.data + j * 120, 120);
    ASSERT_EQ(IMG_write(f.c_str(), &im, 1), 1);
    EXPECT_EQ(read_file(f).compare(0, 8, "ZORIMGZ\n"), 0);
    ASSERT_EQ(run_command(check, &out), 0) << out;
    // 12000 bytes in all, so the 8 padding bytes of each line were not written.
    EXPECT_EQ(out, "[10000, 2000]\n");
    ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
    int wrong = 0;
    // The record read back has lines of 120 bytes, the one written lines of 128. Counting whole
    // lines that differ reports a failure once, not per pixel.
    for (int j = 0; j < 100; ++j) wrong += std::memcmp(back.data + j * 120, im.data + j * 128, 120) != 0;
    EXPECT_EQ(wrong, 0);
    IMG_free(&back);
    IMG_free(&im);

    // The fourth line gives just a size. It becomes the image's and the domain's dimensions, and
    // the projection stays at the missing value -9999.
    write_file(f, "ZORIMG\n12Z 1 JAN 2024\nsome info\n640 512\n" + std::string(640 * 512, '\x05'));
    ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.bytes_line, 640);
    EXPECT_EQ(back.domain.nx, 640);
    EXPECT_EQ(back.domain.ny, 512);
    EXPECT_EQ(back.domain.proj, -9999);
    EXPECT_STREQ(back.info, "some info");
    IMG_free(&back);

    // The leading "** " line that a GIF file may have is not accepted before an own image: the
    // type is looked for in the first line.
    write_file(f, "** header\nZORIMG\n\n\n2 2\nabcd");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(IMG_read(f.c_str(), &back, 0), 0);
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("IMG_read_zor: Invalid image type\n"), std::string::npos) << said;
}

// An own image file holds one byte a pixel and no colour table: it reads
// as a grey image whatever the record held before, so that the display
// and the writers never take stale channel masks for its colours.
TEST_F(ImgFiles, OwnFileReadsAsGreyIntoAnyRecord) {
    const std::string f = path("g.img");
    write_file(f, "ZORIMG\n\n\n3 2\n" + std::string("\x01\x02\x03\x04\x05\x06", 6));
    IMG_report im;
    // Every byte is filled with rubbish so that a field which IMG_init leaves out shows in the
    // checks.
    std::memset(&im, 0xA5, sizeof im);
    IMG_init(&im);
    EXPECT_EQ(im.color_type, 0);
    EXPECT_EQ(im.red | im.grn | im.blu, 0u);
    EXPECT_EQ(im.xres, 0);
    EXPECT_EQ(im.yoff, 0);
    // No IMG_init this time: IMG_read must set up the record itself, and must not free the
    // pointers it finds in it, as they are rubbish.
    std::memset(&im, 0xA5, sizeof im);
    ASSERT_EQ(IMG_read(f.c_str(), &im, 0), 1);
    EXPECT_EQ(im.color_type, 1);
    EXPECT_EQ(im.num_colors, 0);
    EXPECT_EQ(im.colors, nullptr);
    EXPECT_EQ(im.red | im.grn | im.blu, 0u);
    EXPECT_EQ(im.depth, 8);
    IMG_free(&im);
}

// Covers which header form the writer picks for a domain, and that either form reads back to the
// same projection and centre.
TEST_F(ImgFiles, OwnFilesProjectionTokens) {
    struct Case {
        int proj;
        float plat, plon, p0, p1;
        const char* magic;
        const char* token;
    };
    // A domain whose token holds it whole keeps the token line; one with a
    // field the token does not carry (a pole latitude of a polar
    // stereographic map, a satellite's second parameter) or a projection
    // without a token is written as its domain string.
    const Case cases[] = {
        {2, -9999, -9999, -9999, -9999, "ZORIMG\n", "LL "},
        {3, -9999, -9999, -9999, -9999, "ZORIMG\n", "ME "},
        {1, -9999, -105, -9999, -9999, "ZORIMG\n", "PS:-105.000000 "},
        {1, -9999, -9999, -9999, -9999, "ZORIMG\n", "PS "},
        {1, 90, -105, -9999, -9999, "ZORIMG4\n", "polar:90:-105:-9999:-9999:-9999:-9999,40,-100,64,32,1.5,1.5\n"},
        {4, 25, -95, 25, 25, "ZORIMG\n", "LC:25.000000:-95"},
        {4, -9999, -95, -9999, -9999, "ZORIMG\n", "LC:-95.000000 "},
        {4, -9999, -9999, -9999, -9999, "ZORIMG\n", "LC "},
        {9, 0, -75, 35786, -9999, "ZORIMG\n", "SAT:0.000000:-75.000000:35786"},
        {9, 0, -75, 35786, 1, "ZORIMG4\n", "sat:0:-75:35786:1:-9999:-9999,40,-100,64,32,1.5,1.5\n"},
        {7, -9999, -9999, -9999, -9999, "ZORIMG4\n", "mo:-9999:-9999:-9999:-9999:-9999:-9999,40,-100,64,32,1.5,1.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        IMG_report im = palette_image(64, 32, 1);
        // Without colours the pixels are written as plain bytes and the palette does not come into
        // play.
        im.num_colors = 0;
        DOM_init(&im.domain);
        // In this order: projection, pole, parameters, centre, grid spacing, grid size, ellipsoid.
        // The grid size must equal the image's 64 x 32. The domain string puts the size before the
        // spacing: 40,-100,64,32,1.5,1.5.
        im.domain = {c.proj, c.plat, c.plon, {c.p0, c.p1, -9999, -9999, -9999}, 40, -100, 1.5f, 1.5f, 64, 32, 0};
        const std::string f = path("p.img");
        ASSERT_EQ(IMG_write(f.c_str(), &im, 0), 1);
        const std::string text = read_file(f);
        // Looking from position 0 backwards finds the text at the very start or not at all. The
        // newline in the magic keeps "ZORIMG" from matching "ZORIMG4".
        EXPECT_EQ(text.rfind(c.magic, 0), 0u) << text.substr(0, 40);
        EXPECT_NE(text.find(c.token), std::string::npos) << text.substr(0, 120);
        IMG_report back;
        ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
        EXPECT_EQ(back.width, 64);
        EXPECT_EQ(back.height, 32);
        EXPECT_EQ(back.domain.proj, c.proj);
        EXPECT_FLOAT_EQ(back.domain.clon, -100);
        // For a missing pole longitude nothing is demanded here, as the reader may put another
        // value in its place.
        if (c.plon != -9999) {
            EXPECT_FLOAT_EQ(back.domain.plon, c.plon);
        }
        EXPECT_EQ(std::memcmp(back.data, im.data, 64 * 32), 0);
        IMG_free(&back);
        IMG_free(&im);
    }
}

// Every field of the domain comes back from the file, for every map
// projection and a diagram, with the satellite's scan-angle switch and
// the ellipsoid, plain and compressed.
TEST_F(ImgFiles, OwnFilesKeepEveryDomainField) {
    // Values with fractions, negative values and a pole on either side of the globe are included,
    // so a number that is shortened or loses its sign in the text shows up.
    const Domain domains[] = {
        {1, 90, -105, {60, -9999, -9999, -9999, -9999}, 45.5f, -100.25f, 1.2f, 1.2f, 40, 30, 0},
        {1, -90, 0, {-71, -9999, -9999, -9999, -9999}, -70, 10, 0.5f, 0.5f, 40, 30, 0},
        {2, -9999, -9999, {-9999, -9999, -9999, -9999, -9999}, 40, -100, 0.0125f, 0.0125f, 40, 30, 0},
        {2, 10, 180, {-9999, -9999, -9999, -9999, -9999}, 0, 0, 5, 5, 40, 30, 0},
        {3, -9999, -157.5f, {22.5f, -9999, -9999, -9999, -9999}, 20.6f, -157.5f, 0.3f, 0.3f, 40, 30, 0},
        {4, 25, -95, {25, 25, 1.01f, -9999, -9999}, 38, -98, 0.4f, 0.4f, 40, 30, 0},
        {4, 45, -100, {30, 60, -9999, -9999, -9999}, 48, -100, 1.2f, 1.2f, 40, 30, 0},
        {5, 40, -95, {-9999, -9999, -9999, -9999, -9999}, 40, -95, 2, 2, 40, 30, 0},
        {6, 50, 10, {-9999, -9999, -9999, -9999, -9999}, 50, 10, 0.7f, 0.7f, 40, 30, 0},
        {7, -9999, 30, {-9999, -9999, -9999, -9999, -9999}, 0, 30, 2, 2, 40, 30, 0},
        {8, 52, 10, {-9999, -9999, -9999, -9999, -9999}, 52, 10, 1, 1, 40, 30, 0},
        {9, 0, -75, {421.64f, -9999, -9999, -9999, -9999}, 0, -75, 2, 2, 40, 30, 0},
        {9, 0, -75, {421.64f, 1, -9999, -9999, -9999}, 0, -75, 0.25f, 0.25f, 40, 30, 0},
        {9, 0, 140.7f, {421.64f, 1, -9999, -9999, -9999}, 10, 140.7f, 0.25f, 0.25f, 40, 30, 1},
        {9, 0, -75, {-9999, -9999, -9999, -9999, -9999}, 0, -75, 2, 2, 40, 30, 1},
        {20, -9999, -9999, {-9999, -9999, -9999, -9999, -9999}, 0, 0, 2.5f, -3, 40, 30, 0},
    };
    // Type 0 writes the pixels plainly, type 1 compressed; the domain must survive both ways.
    for (int type : {0, 1})
        for (const Domain& d : domains) {
            SCOPED_TRACE(testing::Message() << "projection " << d.proj << " ellipse " << d.ellipse << " type " << type);
            IMG_report im = palette_image(40, 30, 1);
            im.num_colors = 0;
            im.domain = d;
            const std::string f = path("d.img");
            ASSERT_EQ(IMG_write(f.c_str(), &im, type), 1);
            IMG_report back;
            ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
            const Domain& b = back.domain;
            EXPECT_EQ(b.proj, d.proj);
            // A missing pole stands for the centre.
            EXPECT_FLOAT_EQ(b.plat == -9999 ? b.clat : b.plat, d.plat == -9999 ? d.clat : d.plat);
            // For a domain centred on longitude -100 without a pole, the file may return -9999 or
            // -100; both count as the same map.
            EXPECT_FLOAT_EQ(b.plon == -9999 ? b.clon : b.plon, d.plon == -9999 ? d.clon : d.plon);
            for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(b.param[k], d.param[k]) << k;
            EXPECT_FLOAT_EQ(b.clat, d.clat);
            EXPECT_FLOAT_EQ(b.clon, d.clon);
            EXPECT_FLOAT_EQ(b.dx, d.dx);
            EXPECT_FLOAT_EQ(b.dy, d.dy);
            // The grid size is exact, so it is compared as integers, unlike the fields stored as
            // decimal text and read back to floats.
            EXPECT_EQ(b.nx, d.nx);
            EXPECT_EQ(b.ny, d.ny);
            EXPECT_EQ(b.ellipse, d.ellipse);
            EXPECT_EQ(back.width, 40);
            EXPECT_EQ(back.height, 30);
            EXPECT_EQ(std::memcmp(back.data, im.data, 40 * 30), 0);
            IMG_free(&back);
            IMG_free(&im);
        }
}

TEST_F(ImgFiles, OwnFileCutShortWaitsThenKeepsWhatItHas) {
    // 20000 pixels make two compressed streams of 10000 each.
    IMG_report im = palette_image(200, 100, 7);
    im.num_colors = 0;
    const std::string f = path("c.img");
    ASSERT_EQ(IMG_write(f.c_str(), &im, 1), 1);
    std::string b = read_file(f);
    // Takes the last 20 bytes away, so the second stream never reaches its end.
    write_file(f, b.substr(0, b.size() - 20));
    IMG_report back;
    const time_t start = time(nullptr);
    ASSERT_EQ(IMG_read(f.c_str(), &back, 0), 1);
    // The reader keeps trying for the rest of the file before giving up, which makes this a slow
    // test: at least nine seconds by a clock of whole seconds.
    EXPECT_GE(time(nullptr) - start, 9);
    EXPECT_EQ(0, std::memcmp(back.data, im.data, 10000));  // the first stream is whole
    IMG_free(&back);
    IMG_free(&im);
}

TEST_F(ImgFiles, CopyOwnsItsPixelsAndColours) {
    IMG_report a = palette_image(5, 3, 4);
    a.bytes_line = 8;  // padded lines
    // Three lines of 8 bytes. A copy sized by width times height would take just 15 of the 24.
    a.data = static_cast<unsigned char*>(std::realloc(a.data, 24));
    std::memset(a.data, 9, 24);
    IMG_report b;
    IMG_copy(&b, &a);
    ASSERT_NE(b.data, a.data);
    ASSERT_NE(b.colors, a.colors);
    EXPECT_EQ(0, std::memcmp(b.data, a.data, 24));
    EXPECT_EQ(b.colors[3].r, a.colors[3].r);
    // The original goes first. If the copy shared any memory with it, the second call would free
    // that memory again.
    IMG_free(&a);
    IMG_free(&b);  // no double free
}

// ---- damaged files ----

// Seeded mutations of small valid files of every format: each read ends
// with 0 or 1, never a crash, a hang or an out-of-bounds read.
TEST_F(ImgFiles, DamagedFilesAreRefusedOrZeroFilled) {
    IMG_report im = palette_image(23, 17, 11);
    ASSERT_EQ(GIF_write(path("g").c_str(), &im), 1);
    ASSERT_EQ(PNG_write(path("p").c_str(), &im), 1);
    ASSERT_EQ(XWD_write(path("x").c_str(), &im), 1);
    // The first three writers need the palette; the own format is tested here with plain bytes.
    im.num_colors = 0;
    ASSERT_EQ(IMG_write(path("i").c_str(), &im, 0), 1);
    IMG_free(&im);
    std::mt19937 rng(23);
    // The name has no suffix, so the reader must tell the format from the contents, which may
    // themselves be damaged.
    const std::string damaged = path("d");
    // Captured for the whole loop since hundreds of messages are expected; the texts are thrown
    // away at the end.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (const char* kind : {"g", "p", "x", "i"}) {
        const std::string good = read_file(path(kind));
        // Each kind of damage gets 50 of the 150 rounds, for each of the four formats.
        for (int t = 0; t < 150; ++t) {
            std::string b = good;
            switch (t % 3) {
                case 0:  // cut short
                    // The remainder can be 0, so an empty file is among the cases.
                    b.resize(rng() % b.size());
                    break;
                case 1:  // bytes changed
                    for (int k = 0; k < 4; ++k) b[rng() % b.size()] = static_cast<char>(rng());
                    break;
                // Aimed at the first 40 bytes, where sizes and counts stand, to provoke huge
                // dimensions.
                default:  // header bytes set large
                    for (int k = 0; k < 3; ++k) b[rng() % std::min<size_t>(b.size(), 40)] = '\xFF';
            }
            // Own files keep a whole header, so no wait for more data.
            if (kind[0] == 'i' && t % 3 == 0) b.resize(std::max<size_t>(b.size(), 20));
            write_file(damaged, b);
            IMG_report r;
            // Query mode reads an XWD file whole at a depth of 32 bits
            // (without a window, reading mode refuses every depth).
            int res = IMG_read(damaged.c_str(), &r, kind[0] == 'x' ? 1 : 0);
            EXPECT_TRUE(res == 0 || res == 1);
            // A refused file must leave no pixels in the record.
            if (res == 0) {
                EXPECT_EQ(r.data, nullptr);
            }
            // Called after either result, so IMG_free has to accept the record of a failed read.
            IMG_free(&r);
        }
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

// Big-endian word k of an XWD header set to v.
std::string with_word(std::string b, int k, unsigned int v) {
    // The string is passed by value, so the caller's valid file stays unchanged and calls can be
    // nested to set several words.
    for (int i = 0; i < 4; ++i) b[4 * k + i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}

// A PNG whose IHDR says width x height, its checksum made good.
std::string png_sized(std::string b, unsigned int width, unsigned int height) {
    // After the 8-byte signature come the length and the name IHDR; the width is at 16 to 19 and
    // the height at 20 to 23.
    for (int i = 0; i < 4; ++i) {
        b[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        b[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The checksum covers the name and the 13 data bytes, 17 from byte 12 on, and is stored at 29.
    // Left wrong, it would make the file fail for the checksum before its size was looked at.
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(b.data() + 12), 17);
    for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return b;
}

// Damaged files of each format, one fault each: a message naming it, and
// result 0 with nothing allocated, or 1 with the missing pixels zero.
TEST_F(ImgFiles, MalformedFilesGiveAMessageAndAResult) {
    IMG_report im = palette_image(23, 17, 11);
    zor_strlcpy(im.info, "plot", sizeof im.info);
    ASSERT_EQ(GIF_write(path("g").c_str(), &im), 1);
    ASSERT_EQ(PNG_write(path("p").c_str(), &im), 1);
    ASSERT_EQ(XWD_write(path("x").c_str(), &im), 1);
    IMG_free(&im);
    const std::string gif = read_file(path("g")), png = read_file(path("p")), xwd = read_file(path("x"));
    // 11 colours need a table of 16 entries, so the descriptor starts at 13 + 48 = 61.
    const size_t desc = 13 + 3 * 16;  // image descriptor of the GIF
    // The name "plot" and its zero take 5 bytes after the header, so the colours run from 105 to
    // 105 + 132 = 237, where the pixels start.
    const size_t xname = 100 + 5, xcolors = xname + 11 * 12;
    const std::string own = "ZORIMG\n12Z 1 JAN 2024\ninfo\n";
    // A separate pixel file whose name is the first 159 characters of the
    // one the header gives.
    std::string long_name = path("");
    // Filled up to exactly 159 characters, which requires a temporary directory with a shorter
    // name.
    long_name += std::string(159 - long_name.size(), 'n');
    write_file(long_name, "wxyz");

    struct Case {
        const char* name;
        std::string bytes;
        int result;
        const char* message;  // part of what is said
        const char* pixels;   // first pixels of a result of 1
    };
    // Offsets from desc: the width is at 5, the code size at 10, the first block's length at 11
    // and its codes from 12. The XWD case of 0x10000 lines of 0x10000 bytes needs 2^32 bytes,
    // which would be 0 in 32 bits. The literal ending in \xFE is split because the letters of
    // "abcd" would otherwise be read as hex digits.
    const Case cases[] = {
        {"gif cut in the header", gif.substr(0, 9), 0, "GIF_read: Truncated header", nullptr},
        {"gif screen too large", gif.substr(0, 6) + "\xFF\xFF\xFF\xFF" + gif.substr(10), 0, "Invalid image size",
         nullptr},
        {"gif screen of width 0", gif.substr(0, 6) + std::string(2, '\0') + gif.substr(8), 0, "Invalid image size",
         nullptr},
        {"gif cut in the colour table", gif.substr(0, 30), 0, "GIF_read: Truncated colour table", nullptr},
        {"gif without an image", gif.substr(0, desc) + ";", 0, "GIF_read: No image in the file", nullptr},
        {"gif cut in the image descriptor", gif.substr(0, desc + 5), 0, "GIF_read: Truncated image descriptor",
         nullptr},
        {"gif code size 12", gif.substr(0, desc + 10) + "\x0C" + gif.substr(desc + 11), 0,
         "GIF_read: Invalid code size 12", nullptr},
        {"gif image wider than the screen",
         gif.substr(0, desc + 5) + "\xFF\xFF" + gif.substr(desc + 7), 1, "GIF_read: Short image data", nullptr},
        {"gif first code past the table", gif.substr(0, desc + 12) + "\xFF\xFF\xFF" + gif.substr(desc + 15), 1,
         "GIF_read: Damaged image data", nullptr},
        {"png cut in the header", png.substr(0, 20), 0, "PNG_read: Unable to read PNG file", nullptr},
        {"png header checksum wrong", png.substr(0, 17) + "\x7F" + png.substr(18), 0,
         "PNG_read: Unable to read PNG file", nullptr},
        {"png too large", png_sized(png, 100000, 100000), 0, "Invalid image size", nullptr},
        {"png cut in the pixels", png.substr(0, png.size() - 30), 0, "PNG_read: Unable to read PNG file", nullptr},
        {"xwd cut in the header", xwd.substr(0, 60), 0, "Unable to read dump file header", nullptr},
        {"xwd cut in the name", xwd.substr(0, xname - 2), 0, "Unable to read window name from dump file.", nullptr},
        {"xwd cut in the colours", xwd.substr(0, xcolors - 5), 0, "Unable to read color map from dump file.",
         nullptr},
        {"xwd cut in the pixels", xwd.substr(0, xwd.size() - 1), 0, "Unable to read pixmap from dump file.",
         nullptr},
        {"xwd too large", with_word(with_word(with_word(xwd, 4, 0x10000), 5, 0x10000), 12, 0x10000), 0,
         "XWD image size or line length is invalid.", nullptr},
        {"xwd width past 31 bits", with_word(xwd, 4, 0xFFFFFFFF), 0, "XWD image size or line length is invalid.",
         nullptr},
        {"xwd no bits a pixel", with_word(xwd, 11, 0), 0, "XWD image size or line length is invalid.", nullptr},
        {"xwd colours past 65536", with_word(xwd, 19, 0x7FFFFFFF), 0, "XWD colour map is too large.", nullptr},
        {"own not an image", "ZORIMX\n\n\n2 2\nabcd", 0, "IMG_read_zor: Invalid image type", nullptr},
        {"own size too large", own + "100000 100000\nabcd", 0, "IMG_read_zor: Invalid image size", nullptr},
        {"own negative size", own + "-2 2\nabcd", 0, "IMG_read_zor: Invalid image size", nullptr},
        {"own domain too large", own + "LL 40 -100 1 1 99999 99999\nabcd", 0, "IMG_read_zor: Invalid image size",
         nullptr},
        {"own no size", own + "\nabcd", 0, "IMG_read_zor: Invalid image size", nullptr},
        {"own pixels short", own + "3 2\nabcd", 1, "IMG_read_zor: Short pixel data: 4 of 6", "abcd\0\0"},
        {"own compressed pixels damaged", "ZORIMGZ\n\n\n3 2\nnot zlib", 1, "IMG_read_zor: Short pixel data: 0 of 6",
         "\0\0\0\0\0\0"},
        {"own negative skip counts 0", "ZORIMGC\n\n\n2 2\n\x01\x02\x03\xFE" "abcd", 1, "", "abcd"},
        {"own file name cut at 159", "ZORIMG*\n\n\n2 2\n" + long_name + "more", 1, "", "wxyz"},
    };
    // An empty message matches whatever was said, so those cases test the result and the pixels
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path("d"), c.bytes);
        IMG_report r;
        testing::internal::CaptureStdout();
        // The first letter of the case's name selects the mode, so a new XWD case must have a name
        // starting with "x", and the others must not.
        testing::internal::CaptureStderr();
        // Query mode: an XWD file is read whole at a depth of 32 bits.
        const int result = IMG_read(path("d").c_str(), &r, c.name[0] == 'x' ? 1 : 0);
        // Messages may go to either stream; they are joined so the cases need not say which.
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        if (c.result == 0) {
            EXPECT_EQ(r.data, nullptr);
            EXPECT_EQ(r.colors, nullptr);
        } else if (c.pixels != nullptr) {
            ASSERT_NE(r.data, nullptr);
            // Compares by length and not as text, because the expected pixels contain zero bytes:
            // "abcd\0\0" for a file with 4 of its 6 pixels.
            EXPECT_EQ(0, std::memcmp(r.data, c.pixels, static_cast<size_t>(r.width) * r.height));
        }
        IMG_free(&r);
    }
}

// A PNG that fails in its pixels frees what the reading took: the row
// table of a tall picture (40 kB here) does not stay behind each time.
TEST_F(ImgFiles, DamagedPngKeepsNoMemory) {
    if (__sanitizer_get_current_allocated_bytes == nullptr)
        GTEST_SKIP() << "no allocation counter in this build (it comes with the address sanitizer)";
    // 5000 rows need a table of 5000 pointers, 40 kB with 8-byte pointers, enough to stand out
    // from small allocations.
    IMG_report im = palette_image(8, 5000, 7);
    ASSERT_EQ(PNG_write(path("p").c_str(), &im), 1);
    IMG_free(&im);
    const std::string png = read_file(path("p"));
    write_file(path("d"), png.substr(0, png.size() / 2));
    auto read_damaged = [&] {
        IMG_report r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(IMG_read(path("d").c_str(), &r, 0), 0);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        IMG_free(&r);
    };
    // One read before measuring, so memory that the libraries take once and keep is not counted as
    // lost.
    read_damaged();
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < 10; i++) read_damaged();
    // Ten lost row tables would add about 400 kB; the allowance of 100 kB leaves room for small
    // changes elsewhere but not for that.
    EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 100000);
}

TEST_F(ImgFiles, TruncatedGifIsZeroFilledWithAWarning) {
    IMG_report im = palette_image(50, 40, 30);
    ASSERT_EQ(GIF_write(path("g").c_str(), &im), 1);
    std::string b = read_file(path("g"));
    // Half of the file still holds the header, the colour table and the first codes, so reading
    // succeeds with part of the picture.
    write_file(path("t"), b.substr(0, b.size() / 2));
    IMG_report r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(IMG_read(path("t").c_str(), &r, 0), 1);
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("GIF_read: Short image data"), std::string::npos) << said;
    // In the original the last pixel is (49 + 39 * 50) % 30 = 19, so a 0 here shows that the
    // missing part was filled and not decoded.
    EXPECT_EQ(r.data[50 * 40 - 1], 0);
    // The first line of 50 pixels comes before the cut and must be intact.
    EXPECT_EQ(0, std::memcmp(r.data, im.data, 50));
    IMG_free(&r);
    // No image at all.
    write_file(path("n"), b.substr(0, 13 + 3 * 32) + ";");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(IMG_read(path("n").c_str(), &r, 0), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    IMG_free(&im);
}

}  // namespace
