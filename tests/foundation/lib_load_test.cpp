// Libraries loaded on first use: when one cannot be loaded, a message
// names it, and the calls into it fail the way their callers handle, never
// a crash or a failure taken for success.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/lib_load.h"
#include "foundation/reset_internal.h"
#include "graphics/img_png.h"
#include "graphics/img_tool.h"
#include "grib/j2k_decode.h"
#include "tests/common/test_util.h"

namespace {

// A 4 x 3 image of one byte per pixel, no palette.
IMG_report small_image() {
    IMG_report im;
    IMG_init(&im);
    im.width = 4;
    im.height = 3;
    im.depth = 8;
    im.bits_pixel = 8;
    im.bytes_line = 4;
    im.data = static_cast<unsigned char*>(std::calloc(12, 1));
    return im;
}

struct Case {
    const char* name;
    const char* env;      // the variable naming the library file to load
    const char* message;  // what the one message says
    std::function<bool(const std::string& dir)> fails;  // the calls fail as their callers expect
};

TEST(LibLoad, MissingLibraryIsReportedAndItsCallsFail) {
    const Case cases[] = {
        {"PNG", "ZOR_PNG_LIB", "PNG library not available: /nonexistent_zor_dir/lib.so",
         [](const std::string& dir) {
             IMG_report im = small_image();
             const bool failed = PNG_write((dir + "/a.png").c_str(), &im) == 0;
             IMG_free(&im);
             return failed;
         }},
        {"zlib", "ZOR_ZLIB_LIB", "zlib library not available: /nonexistent_zor_dir/lib.so",
         [](const std::string& dir) {
             // Compressed pixels cannot be written: a failure, not a file
             // without pixels reported as written.
             IMG_report im = small_image();
             const bool failed = IMG_write((dir + "/a.img").c_str(), &im, 1) == 0;
             IMG_free(&im);
             return failed;
         }},
        {"JPEG 2000", "ZOR_JP2_LIB", "JPEG 2000 library not available: /nonexistent_zor_dir/lib.so",
         [](const std::string&) {
             const unsigned char stream[] = {0xFF, 0x4F, 0xFF, 0x51, 0, 0x29};
             J2kImage image;
             return !image.decode(stream, sizeof stream, 1000) && image.width() == 0;
         }},
        {"X11", "ZOR_X11_LIB", "X11 library not available: /nonexistent_zor_dir/lib.so",
         [](const std::string&) {
             return XOpenDisplay(nullptr) == nullptr && std::strcmp(XDisplayName(nullptr), "") == 0 &&
                    std::strcmp(XDisplayName(":7"), ":7") == 0;
         }},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = zor_test::make_temp_dir("zor_lib_load_");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A library is loaded once per process: each case runs in a fresh
        // one.
        EXPECT_EXIT(
            {
                setenv(c.env, "/nonexistent_zor_dir/lib.so", 1);
                std::exit(c.fails(dir) ? 0 : 1);
            },
            testing::ExitedWithCode(0), c.message);
    }
    std::string out;
    zor_test::run_command("rm -rf " + dir, &out);
}

// A function outside the checked list that the library lacks (as an older
// version lacks a newer call) leaves the library loaded: the function
// alone is missing.
TEST(LibLoad, OptionalFunctionMissingKeepsTheLibrary) {
    const char* const names[] = {"opj_version", nullptr};
    zor_lib::Lib lib{"JPEG 2000", "libopenjp2.so.7", nullptr, names};
    EXPECT_EQ(zor_lib::symbol(lib, "opj_no_such_function_zor"), nullptr);
    EXPECT_EQ(lib.state, 1);
    EXPECT_NE(zor_lib::symbol(lib, "opj_version"), nullptr);
}

}  // namespace
